// make_station_table OUT [--years N] [--first-year YYYY] [--imperial] [--decimal-comma]
//                        [--comma|--tab] [--dmy] [--gap YYYY-MM-DD]...
//
// Writes a made-up daily station table (station_table_writer.h) for trying
// `quilvan-batch climate` and for its benchmark.
#include "station_table_writer.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

using namespace quilvan::station_fixture;

// Options only fill in the layout, in any order, and a repeated single-value option overwrites the
// earlier one, so --comma --tab gives tabs. Nothing is written until the whole command line has
// been accepted.
int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    StationTableLayout layout;
    std::string out;
    for (std::size_t k = 0; k < args.size(); ++k) {
        const std::string& arg = args[k];
        // A value option standing last fails its own branch and, since it starts with "--", cannot
        // become OUT either, so it ends at the usage message.
        const bool hasValue = k + 1 < args.size();
        if (arg == "--years" && hasValue)
            layout.years = std::stoi(args[++k]);
        else if (arg == "--first-year" && hasValue)
            layout.firstYear = std::stoi(args[++k]);
        else if (arg == "--imperial")
            layout.units = UnitFamily::Imperial;
        else if (arg == "--decimal-comma")
            layout.decimalComma = true;
        else if (arg == "--comma")
            layout.delimiter = ',';
        else if (arg == "--tab")
            layout.delimiter = '\t';
        else if (arg == "--dmy")
            layout.isoDates = false;
        else if (arg == "--gap" && hasValue) {
            int y = 0;
            unsigned m = 0, d = 0;
            if (std::sscanf(args[++k].c_str(), "%d-%u-%u", &y, &m, &d) != 3) {
                std::cerr << "make_station_table: --gap needs YYYY-MM-DD\n";
                return 2;
            }
            // Gaps add up, one day per --gap; a day outside the table's years matches no record
            // and changes nothing.
            layout.leftOut.emplace_back(std::chrono::year(y), std::chrono::month(m), std::chrono::day(d));
        } else if (!arg.starts_with("--") && out.empty())
            out = arg;
        else {
            std::cerr << "usage: make_station_table OUT [--years N] [--first-year YYYY] [--imperial] "
                         "[--decimal-comma] [--comma|--tab] [--dmy] [--gap YYYY-MM-DD]...\n";
            return 2;
        }
    }
    if (out.empty() || layout.years < 1) {
        std::cerr << "usage: make_station_table OUT [--years N] ...\n";
        return 2;
    }
    // Binary mode keeps the text's own line ends: a text stream on Windows would turn CR LF into
    // CR CR LF.
    std::ofstream file(out, std::ios::binary);
    file << StationTableText(layout);
    // Closing flushes the last buffered bytes, so the single check below catches a failed open, a
    // failed write and a failed flush.
    file.close();
    if (!file) {
        std::cerr << "make_station_table: cannot write " << out << '\n';
        return 2;
    }
    return 0;
}
