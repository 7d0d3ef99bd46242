/*
 * Builds station weather tables as text in memory, runs them through the table reader and compares
 * the days, notes or error text that come back. The helpers turn a header, a row of cells and a
 * span of dates into a table, and a short string into reader options. Read() ends the process when
 * a table is refused, so the cases that expect a refusal call ReadStationTable() themselves.
 * Data-driven cases come as a pair: the _data slot lists rows, and its namesake fetches them by
 * column name. The last cases carry the days on into an InputDataSet, and once through a data file
 * on disk and back.
 */
#include "data/data_file.h"
#include "data/model_keys.h"
#include "station/station_climate.h"
#include "station/station_table.h"

#include <QtTest>

#include <chrono>
#include <cmath>

using namespace quilvan;
using namespace std::chrono;

namespace {

const std::string kFile = "station.csv";
// The order after the date is that of the values array in conversions(), and refusals_data() cuts
// off the last column to lose the wind. A change of order here must be followed there.
const QString kHeader = "date,precipitation_mm,radiation_MJ_m2,vapour_pressure_hPa,temperature_C,wind_m_s";
// Five values without the date, so cell k - 1 belongs to header column k. The 8 hPa lie below
// saturation at 8 degrees C (about 10.7 mbar), which saturationNote() relies on for a table
// without notes.
const QString kCells = "1.5,10,8,8,3";

// Saturation vapour pressure in mbar, FAO-56 eq. 11, written out here.
double Saturation(double celsius)
{
    // At 20 degrees C: 17.27 * 20 / 257.3 = 1.342, its exponential is 3.828, and times 6.108 that
    // is 23.38 mbar.
    return 6.108 * std::exp(17.27 * celsius / (celsius + 237.3));
}

// Month and day are padded to two digits because the ISO form refuses "1990-3-04", as dates_data()
// checks.
QString Iso(sys_days day)
{
    const year_month_day date{day};
    return QString::asprintf("%04d-%02u-%02u", static_cast<int>(date.year()),
                             static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
}

// A table of one row a day from first to last (ISO dates), every row the
// date and cells ("{date}" in cells stands for the date elsewhere).
std::string Table(const QString& header, const QString& cells, sys_days first, sys_days last,
                  const QString& delimiter = ",")
{
    QString text = header + "\n";
    // Both ends are included. With "{date}" in the cells the delimiter goes unused, as the cells
    // then bring their own; replace() changes its string in place and so works on a copy.
    for (sys_days day = first; day <= last; day += days(1))
        text += (cells.contains("{date}") ? QString(cells).replace("{date}", Iso(day))
                                          : Iso(day) + delimiter + cells) +
                "\n";
    return text.toStdString();
}

// The default 1990 is no leap year, so the table has 365 rows, and as it is a complete calendar
// year the reader does not refuse it for a partial one.
std::string YearTable(const QString& header, const QString& cells, int year = 1990)
{
    return Table(header, cells, sys_days{std::chrono::year(year) / 1 / 1},
                 sys_days{std::chrono::year(year) / 12 / 31});
}

// Options written as the batch command's: "decimal-comma", "fill-gaps=2",
// "date-format=DD.MM.YYYY", "wind-height=10", "drop-partial-years",
// separated by blanks.
StationOptions Options(const QString& written)
{
    StationOptions options;
    // Skipping empty parts lets an empty string stand for the default options.
    for (const QString& item : written.split(' ', Qt::SkipEmptyParts)) {
        const QString key = item.section('=', 0, 0);
        // Everything after the first "=", and empty for a bare flag such as "decimal-comma".
        const QString value = item.section('=', 1);
        if (key == "decimal-comma")
            options.decimalComma = true;
        else if (key == "drop-partial-years")
            options.dropPartialYears = true;
        else if (key == "fill-gaps")
            options.fillGaps = value.toInt();
        else if (key == "wind-height")
            options.windHeight = value.toDouble();
        else if (key == "date-format")
            options.dateFormat = *DateFormatNamed(value.toStdString());
        else
            qFatal("unknown option %s", qPrintable(item));
    }
    return options;
}

// For tables that must be accepted: a refusal stops the whole run with the reader's message
// instead of failing a single test.
StationTable Read(const std::string& text, const QString& options = {})
{
    const auto table = ReadStationTable(text, kFile, Options(options));
    if (!table)
        qFatal("%s", table.error().Message().c_str());
    return *table;
}

} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot ending in _data is no
// test of its own: it runs before its namesake, which is then called once for each row added.
class StationTest : public QObject {
    Q_OBJECT
private slots:
    void conversions_data();
    void conversions();
    void humidity_data();
    void humidity();
    void windHeight();
    void layouts_data();
    void layouts();
    void dates_data();
    void dates();
    void ignoredColumns();
    void fillGaps();
    void dropPartialYears();
    void saturationNote();
    void temperatureRange();
    void refusals_data();
    void refusals();
    void climateBlocks();
    void tooManyYears();
};

// Each understood name turns its unit into the data file's.
void StationTest::conversions_data()
{
    // Names and types of the columns must match the QFETCH lines in conversions(), which look them
    // up at run time.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<double>("expected");
    QTest::newRow("mm") << "precipitation_mm"
                        << "12.3" << 1.23;
    QTest::newRow("cm") << "precipitation_cm"
                        << "1.23" << 1.23;
    // One inch is 2.54 cm, and the days hold precipitation in cm.
    QTest::newRow("in") << "precipitation_in"
                        << "1" << 2.54;
    // The upper-case name must be understood like the lower-case one: 4 mm give 0.4 cm.
    QTest::newRow("case ignored") << "PRECIPITATION_MM"
                                  << "4" << 0.4;
    // The days hold radiation in langleys a day, and a langley is 0.04184 MJ m-2: 4.184 / 0.04184
    // = 100.
    QTest::newRow("MJ") << "radiation_MJ_m2"
                        << "4.184" << 100.0;
    // A mean flux over the day: 100 W m-2 over 86400 s are 8.64 MJ m-2, about 206.5 langleys.
    QTest::newRow("W m-2") << "radiation_W_m2"
                           << "100" << 8.64 / 0.04184;
    QTest::newRow("langley") << "radiation_langley"
                             << "250" << 250.0;
    QTest::newRow("kPa") << "vapour_pressure_kPa"
                         << "1.2" << 12.0;
    QTest::newRow("hPa") << "vapour_pressure_hPa"
                         << "12" << 12.0;
    QTest::newRow("mbar") << "vapour_pressure_mbar"
                          << "12" << 12.0;
    // The spelling "vapor" is taken as well as "vapour"; 0.8 kPa are 8 mbar.
    QTest::newRow("vapor kPa") << "vapor_pressure_kPa"
                               << "0.8" << 8.0;
    // (50 - 32) * 5 / 9 = 10 degrees C.
    QTest::newRow("F") << "temperature_F"
                       << "50" << 10.0;
    QTest::newRow("K") << "temperature_K"
                       << "283.15" << 10.0;
    QTest::newRow("C") << "temperature_C"
                       << "-3.5" << -3.5;
    QTest::newRow("km/h") << "wind_km_h"
                          << "36" << 10.0;
    QTest::newRow("mph") << "wind_mph"
                         << "10" << 4.4704;
    // A knot is 1852 m an hour, so 10 knots are 18520 m in 3600 s, about 5.144 m/s.
    QTest::newRow("kn") << "wind_kn"
                        << "10" << 18520.0 / 3600.0;
    QTest::newRow("m/s") << "wind_m_s"
                         << "3" << 3.0;
}

void StationTest::conversions()
{
    QFETCH(QString, name);
    QFETCH(QString, cell);
    QFETCH(double, expected);
    // The column of the same quantity in the plain header gives way.
    QStringList header = kHeader.split(',');
    // The "{date}" in front gives cells and header the same indices, so one k serves both in the
    // loop below.
    QStringList cells = ("{date}," + kCells).split(',');
    // Four letters in lower case tell the quantities apart: "prec", "radi", "vapo", "temp" and
    // "wind". "PRECIPITATION_MM" thus finds its column too.
    const QString stem = name.toLower().left(4);
    // Starts at 1 to leave the date column alone.
    for (qsizetype k = 1; k < header.size(); ++k)
        if (header[k].left(4) == stem.left(4) || (stem == "vapo" && header[k].startsWith("vapour"))) {
            header[k] = name;
            cells[k] = cell;
        }
    const StationTable table = Read(YearTable(header.join(','), cells.join(',')));
    QCOMPARE(table.days.size(), std::size_t{365});
    // All rows hold the same cells, so one day from the middle stands for the whole table.
    const StationDay& day = table.days[100];
    // In the order of the header's columns after the date, so that header column c is element c -
    // 1.
    const std::array values = {day.precipitation, day.radiation, day.vapourPressure, day.temperature,
                               day.wind};
    // The exact name is searched, in the case it was written. If the loop had replaced no column,
    // find() would give header.size(), which is 6, and the check below would stop before the array
    // is read out of range.
    const qsizetype column = std::find(header.begin(), header.end(), name) - header.begin();
    QVERIFY(column >= 1 && column <= 5);
    QVERIFY2(std::abs(values[static_cast<std::size_t>(column - 1)] - expected) < 1e-9,
             qPrintable(QString::number(values[static_cast<std::size_t>(column - 1)], 'g', 17)));
}

// A relative humidity needs the temperature: with the extremes, FAO-56
// eq. 19 takes the saturation at each, not at the mean.
void StationTest::humidity_data()
{
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("cells");
    QTest::addColumn<double>("vapour");
    QTest::addColumn<double>("temperature");
    // Without extremes the saturation is taken at the day's temperature: 60 % of 23.38 mbar is
    // about 14.03 mbar.
    QTest::newRow("mean")
        << "date,precipitation_mm,radiation_MJ_m2,relative_humidity_pct,temperature_C,wind_m_s"
        << "1,10,60,20,3" << 0.6 * Saturation(20) << 20.0;
    // Saturation is about 31.68 mbar at 25 degrees and 17.05 at 15. Their mean of 24.37 gives
    // 14.62 mbar at 60 %, clearly apart from the 14.03 that the mean temperature of 20 would give.
    QTest::newRow("extremes")
        << "date,precipitation_mm,radiation_MJ_m2,relative_humidity_pct,tmax_C,tmin_C,wind_m_s"
        << "1,10,60,25,15,3" << 0.6 * (Saturation(25) + Saturation(15)) / 2 << 20.0;
    // 77 and 59 degrees F are 25 and 15 degrees C. The extremes decide the vapour pressure while
    // the day's temperature comes from its own column, 19.5 and not the extremes' 20.
    QTest::newRow("extremes in F beside a mean")
        << "date,precipitation_mm,radiation_MJ_m2,relative_humidity_pct,temperature_C,tmax_F,tmin_F,wind_m_s"
        << "1,10,60,19.5,77,59,3" << 0.6 * (Saturation(25) + Saturation(15)) / 2 << 19.5;
    // The 1.1 kPa are 11 mbar and win; the 60 % would have given about 14.62.
    QTest::newRow("vapour pressure before humidity")
        << "date,precipitation_mm,radiation_MJ_m2,relative_humidity_pct,vapour_pressure_kPa,tmax_C,tmin_C,"
           "wind_m_s"
        << "1,10,60,1.1,25,15,3" << 11.0 << 20.0;
}

void StationTest::humidity()
{
    QFETCH(QString, header);
    QFETCH(QString, cells);
    QFETCH(double, vapour);
    QFETCH(double, temperature);
    const StationTable table = Read(YearTable(header, cells));
    QVERIFY(std::abs(table.days[0].vapourPressure - vapour) < 1e-9);
    QVERIFY(std::abs(table.days[0].temperature - temperature) < 1e-9);
}

// FAO-56 eq. 47; its example 14 brings 3.2 m/s at 10 m to 2.4 m/s.
void StationTest::windHeight()
{
    // The formula alone gives 4.87 / ln(130.18), about 1.0002, at 2 m. The comparison is far
    // tighter than that, so wind measured at 2 m must pass unscaled.
    QCOMPARE(WindAtTwoMetresFactor(2.0), 1.0);
    QVERIFY(std::abs(WindAtTwoMetresFactor(10.0) - 4.87 / std::log(67.8 * 10 - 5.42)) < 1e-15);
    // ln(672.58) is about 6.511, the factor 0.748 and the product 2.393 m/s. The example's 2.4 is
    // rounded, hence the wide tolerance.
    QVERIFY(std::abs(3.2 * WindAtTwoMetresFactor(10.0) - 2.4) < 0.01);
    const StationTable table = Read(YearTable(kHeader, "0,10,12,8,3.2"), "wind-height=10");
    QVERIFY(std::abs(table.days[0].wind - 3.2 * WindAtTwoMetresFactor(10.0)) < 1e-12);
}

// The same values in the usual ways of writing a table.
void StationTest::layouts_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("options");
    QTest::addColumn<char>("delimiter");
    // Each layout below is this one table rewritten, so layouts() can expect the same values from
    // all of them.
    const std::string plain = YearTable(kHeader, "1.5,10,12,8,3");
    QTest::newRow("comma") << QByteArray::fromStdString(plain) << "" << ',';
    QString semicolon = QString::fromStdString(plain).replace(',', ';');
    QTest::newRow("semicolon") << semicolon.toUtf8() << "" << ';';
    // Only the 1.5 holds a point, since ISO dates and the header have none. With semicolons
    // between the cells, the comma is free to be the decimal mark.
    QTest::newRow("semicolon, decimal comma")
        << QString(semicolon).replace('.', ',').toUtf8() << "decimal-comma" << ';';
    // The byte order mark stands before a comment line, and two comment lines come before the
    // header. The reader has to get past all of these and the carriage returns.
    QTest::newRow("tab, CR LF, BOM, comments")
        << "\xEF\xBB\xBF# Station 1\r\n#\r\n" +
               QString::fromStdString(plain).replace(',', '\t').replace("\n", "\r\n").toUtf8()
        << "" << '\t';
    // Comma is both delimiter and decimal mark here, and only the quotes keep "1,5" in one cell.
    // The "{date}" puts the date into a row that holds its own delimiters.
    QTest::newRow("comma, quoted decimal commas")
        << QByteArray::fromStdString(
               YearTable("\"date\"," + kHeader.section(',', 1), "{date},\"1,5\",10,12,8,3"))
        << "decimal-comma" << ',';
    // Doubling each line end puts an empty line after the header and after every row.
    QTest::newRow("blanks around cells, empty lines")
        << QString::fromStdString(plain).replace(",", " , ").replace("\n", "\n\n").toUtf8() << "" << ',';
}

void StationTest::layouts()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, options);
    QFETCH(char, delimiter);
    const StationTable table = Read(text.toStdString(), options);
    QCOMPARE(table.header.delimiter, delimiter);
    QCOMPARE(table.days.size(), std::size_t{365});
    // The last day shows that the layout was read through to the end, not just in its first rows.
    const StationDay& day = table.days[364];
    QCOMPARE(day.date, std::chrono::year(1990) / 12 / 31);
    // 1.5 mm in cm.
    QCOMPARE(day.precipitation, 0.15);
    QCOMPARE(day.radiation, 10 / 0.04184);
    QCOMPARE(day.vapourPressure, 12.0);
    QCOMPARE(day.temperature, 8.0);
    QCOMPARE(day.wind, 3.0);
}

void StationTest::dates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected"); // ISO, or empty for no date
    // "YYYY-MM-DD" and "iso", used in the next rows, name the same form.
    QTest::newRow("iso") << "1990-03-04"
                         << "YYYY-MM-DD"
                         << "1990-03-04";
    QTest::newRow("iso leap day") << "2000-02-29"
                                  << "iso"
                                  << "2000-02-29";
    // A year divisible by 100 is a leap year only if 400 divides it too, so 2000 has a February 29
    // and 1900 has none.
    QTest::newRow("iso no leap day") << "1900-02-29"
                                     << "iso"
                                     << "";
    // The ISO form insists on two digits, whereas DD.MM.YYYY takes "4.3.1990" below.
    QTest::newRow("iso one digit") << "1990-3-04"
                                   << "iso"
                                   << "";
    // Text after a valid date refuses the whole cell; the time is not cut off.
    QTest::newRow("iso with time") << "1990-03-04T00:00"
                                   << "iso"
                                   << "";
    QTest::newRow("iso month 13") << "1990-13-01"
                                  << "iso"
                                  << "";
    QTest::newRow("dmy") << "4.3.1990"
                         << "DD.MM.YYYY"
                         << "1990-03-04";
    // The name of the form is understood in lower case as well.
    QTest::newRow("dmy two digits") << "04.03.1990"
                                    << "dd.mm.yyyy"
                                    << "1990-03-04";
    // A year of two digits is refused, not completed to a century.
    QTest::newRow("dmy short year") << "04.03.90"
                                    << "DD.MM.YYYY"
                                    << "";
    // Under the dotted form the same digits would mean the third of April, so the form must come
    // from the option and cannot be told from the cell.
    QTest::newRow("mdy") << "03/04/1990"
                         << "MM/DD/YYYY"
                         << "1990-03-04";
    QTest::newRow("mdy day 31 in April") << "04/31/1990"
                                         << "MM/DD/YYYY"
                                         << "";
    QTest::newRow("iso text under mdy") << "1990-03-04"
                                        << "MM/DD/YYYY"
                                        << "";
}

void StationTest::dates()
{
    QFETCH(QString, text);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    const auto dateFormat = DateFormatNamed(format.toStdString());
    QVERIFY(dateFormat);
    const auto date = ParseStationDate(text.toStdString(), *dateFormat);
    // No date becomes an empty string, which compares equal to the empty "expected" of the refused
    // rows.
    QCOMPARE(date ? QString::fromStdString(IsoDate(*date)) : QString(), expected);
}

// Columns that are not read are named, in the header's order, those made
// needless by a better column among them.
void StationTest::ignoredColumns()
{
    // The trailing semicolon opens a twelfth column with an empty name. It is counted among the
    // cells and, having no name, is reported as "(column 12)".
    const auto header =
        ReadStationHeader("station;date;Tmax_C;quality;tmin_C;temperature_C;precipitation_mm;radiation_W_m2;"
                          "vapour_pressure_hPa;relative_humidity_pct;wind_kn;\n",
                          kFile, {});
    QVERIFY(header);
    QCOMPARE(header->delimiter, ';');
    QCOMPARE(header->cells, 12);
    // The extremes beside a mean are read for the day's temperature range.
    const std::vector<std::string> ignored = {"station", "quality", "relative_humidity_pct", "(column 12)"};
    QCOMPARE(header->columns.ignored, ignored);
    // The date, both extremes, the mean temperature, precipitation, radiation, vapour pressure and
    // wind. The relative humidity is left out because a vapour pressure column is there.
    QCOMPARE(header->columns.used.size(), std::size_t{8});
    // Counted from 0, unlike the 12 in "(column 12)", which counts from 1.
    QCOMPARE(header->columns.Find(StationQuantity::Wind)->index, 10);

    // One extreme beside a mean gives no range: it is not read.
    const auto lone = ReadStationHeader("date,tmax_C,temperature_C,precipitation_mm,radiation_W_m2,"
                                        "vapour_pressure_hPa,wind_m_s\n",
                                        kFile, {});
    QVERIFY(lone);
    QCOMPARE(lone->columns.ignored, std::vector<std::string>{"tmax_C"});
}

// Short gaps are filled day by day between their neighbours, and each
// filled day is reported.
void StationTest::fillGaps()
{
    std::string text = YearTable(kHeader, "1,10,8,8,3");
    // Replaces the first occurrence only. The text must be there: find() would otherwise give
    // npos, and replace() would throw.
    const auto replace = [&](const std::string& from, const std::string& to) {
        text.replace(text.find(from), from.size(), to);
    };
    replace("1990-03-01,1,10,8,8,3\n1990-03-02,1,10,8,8,3\n1990-03-03,1,10,8,8,3\n1990-03-04,1,10,8,8,3\n",
            "1990-03-01,1,10,8,8,3\n1990-03-04,40,10,8,11,6\n");
    // The gap is exactly as long as the option allows; refusals_data() has the case of one day
    // more.
    const StationTable table = Read(text, "fill-gaps=2");
    QCOMPARE(table.days.size(), std::size_t{365});
    // Index 60 is the 61st day, March 2: the filled days sit in the sequence at their own place.
    const StationDay& second = table.days[60];
    const StationDay& third = table.days[61];
    QCOMPARE(second.date, std::chrono::year(1990) / 3 / 2);
    QCOMPARE(second.line, 0);
    // From 0.1 cm on March 1 to 4.0 cm on March 4 is 3.9 over three steps, or 1.3 a day: 1.4 and
    // then 2.7.
    QVERIFY(std::abs(second.precipitation - 1.4) < 1e-12 && std::abs(third.precipitation - 2.7) < 1e-12);
    // The temperature runs 8, 9, 10, 11 and the wind 3, 4, 5, 6.
    QVERIFY(std::abs(second.temperature - 9) < 1e-12 && std::abs(third.wind - 5) < 1e-12);
    QCOMPARE(table.days[62].line, 62);
    const std::vector<std::string> notes = {"filled the missing day 1990-03-02 by linear interpolation "
                                            "between 1990-03-01 (line 61) and 1990-03-04 "
                                            "(line 62)",
                                            "filled the missing day 1990-03-03 by linear interpolation "
                                            "between 1990-03-01 (line 61) and 1990-03-04 "
                                            "(line 62)"};
    QCOMPARE(table.notes, notes);
}

void StationTest::dropPartialYears()
{
    // Two complete years, 1990 and 1991, between a partial one at each end.
    const std::string text = Table(kHeader, kCells, sys_days{std::chrono::year(1989) / 7 / 1},
                                   sys_days{std::chrono::year(1992) / 3 / 31});
    const StationTable table = Read(text, "drop-partial-years");
    QCOMPARE(table.days.size(), std::size_t{365 + 365});
    QCOMPARE(table.days.front().date, std::chrono::year(1990) / 1 / 1);
    QCOMPARE(table.days.back().date, std::chrono::year(1991) / 12 / 31);
    // July to December are 184 days, and January to March of the leap year 1992 are 31 + 29 + 31 =
    // 91.
    const std::vector<std::string> notes = {
        "left out 1989, which the table holds from 1989-07-01 only (184 of 365 days)",
        "left out 1992, which the table holds up to 1992-03-31 only (91 of 366 days)"};
    QCOMPARE(table.notes, notes);
    // A table that begins on January 1 keeps its first year and loses only the last, so there is a
    // single note.
    const StationTable one = Read(Table(kHeader, kCells, sys_days{std::chrono::year(1990) / 1 / 1},
                                        sys_days{std::chrono::year(1991) / 1 / 30}),
                                  "drop-partial-years");
    QCOMPARE(one.notes,
             std::vector<std::string>{"left out 1991, which the table holds up to 1991-01-30 only (30 "
                                      "of 365 days)"});
}

// Saturated days at the extremes exceed saturation at the mean; the engine
// caps them, and the import says so once.
void StationTest::saturationNote()
{
    // At 12 and 4 degrees C saturation is about 14.03 and 8.13 mbar, their mean 11.08. At the
    // day's mean of 8 degrees it is 10.73, so every one of the 365 days lies above it.
    const StationTable table =
        Read(YearTable("date,precipitation_mm,radiation_MJ_m2,relative_humidity_pct,tmax_C,tmin_C,wind_m_s",
                       "1,10,100,12,4,3"));
    // One note with a count of days, not one for each day.
    QCOMPARE(table.notes.size(), std::size_t{1});
    QVERIFY(
        table.notes[0].starts_with("on 365 days the vapour pressure lies above saturation at the day's mean "
                                   "temperature; the engine takes it at saturation there (from a relative "
                                   "humidity, FAO-56 eq. 19"));
    QVERIFY(Read(YearTable(kHeader, kCells)).notes.empty());
}

// Tmax and Tmin give the model section's temperature range: the mean of
// Tmax - Tmin over each calendar month of every year, in degrees C.
void StationTest::temperatureRange()
{
    // Range 8 + month in 1990 and 10 + month in 1991: the means are 9 + month.
    QString text = "date,precipitation_mm,radiation_MJ_m2,relative_humidity_pct,tmax_C,tmin_C,wind_m_s\n";
    for (sys_days day = sys_days{year(1990) / 1 / 1}; day <= sys_days{year(1991) / 12 / 31}; day += days(1)) {
        const year_month_day date{day};
        // January has 9 in 1990 and 11 in 1991, mean 10; December has 20 and 22, mean 21.
        const int range =
            8 + static_cast<int>(static_cast<unsigned>(date.month())) + (date.year() == year(1991) ? 2 : 0);
        // The minimum stays at -1.5 and the maximum is the range less 1.5, so their difference is
        // exactly the range.
        text += Iso(day) + QString(",1,10,70,%1,-1.5,3\n").arg(range - 1.5);
    }
    const StationTable table = Read(text.toStdString());
    QVERIFY(table.monthlyTemperatureRange);
    for (std::size_t m = 0; m < 12; ++m)
        QCOMPARE((*table.monthlyTemperatureRange)[m], 10.0 + static_cast<double>(m));
    // The day's mean stays the mean of the two.
    QCOMPARE(table.days.front().temperature, (7.5 - 1.5) / 2);

    // Degrees F give their range in degrees C.
    const StationTable fahrenheit =
        Read(YearTable("date,precipitation_mm,radiation_MJ_m2,vapour_pressure_hPa,tmax_F,tmin_F,wind_m_s",
                       "1,10,8,50,32,3"));
    QVERIFY(fahrenheit.monthlyTemperatureRange);
    QCOMPARE((*fahrenheit.monthlyTemperatureRange)[6], 10.0);
    // A table without both gives none.
    QVERIFY(!Read(YearTable(kHeader, kCells)).monthlyTemperatureRange);
    // Beside a mean temperature the extremes give the range, and the day's
    // temperature stays the mean column's.
    const StationTable withMean =
        Read(YearTable("date,precipitation_mm,radiation_MJ_m2,vapour_pressure_hPa,temperature_C,tmax_C,"
                       "tmin_C,wind_m_s",
                       "1,10,8,4,9,-1,3"));
    QVERIFY(withMean.monthlyTemperatureRange);
    QCOMPARE((*withMean.monthlyTemperatureRange)[0], 10.0);
    QCOMPARE(withMean.days.front().temperature, 4.0);

    // Into a data set's section: a section of its own, or beside its lines.
    InputDataSet dataSet;
    // The data set has no model section yet, so the call has to create one with the single line.
    ApplyTemperatureRange(dataSet, *fahrenheit.monthlyTemperatureRange);
    QCOMPARE(*dataSet.ModelSection,
             std::vector<std::string>{"temperature_range_C = 10 10 10 10 10 10 10 10 10 10 10 10"});
    // With a line of that key already there, only this line is replaced; the comment before it and
    // the key after it keep their text and place.
    dataSet.ModelSection = {"# plot 7", "temperature_range_C = 1 1 1 1 1 1 1 1 1 1 1 1", "root_beta = 0.9"};
    ApplyTemperatureRange(dataSet, *table.monthlyTemperatureRange);
    QCOMPARE(
        *dataSet.ModelSection,
        (std::vector<std::string>{"# plot 7", "temperature_range_C = 10 11 12 13 14 15 16 17 18 19 20 21",
                                  "root_beta = 0.9"}));
    // The written line has to pass the model's own check of the key, or the import would produce a
    // data file with a value the model refuses.
    QVERIFY(CheckModelValue(ModelKeyOf(ModelKeyId::TemperatureRange),
                            ModelKeyText(*dataSet.ModelSection, "temperature_range_C").value()));
    QVERIFY(TemperatureRangeNote(*table.monthlyTemperatureRange)
                .ends_with("temperature_range_C = 10 11 12 13 14 15 16 17 18 19 20 21"));

    // A range the model does not take is refused, naming the month.
    const auto wide = ReadStationTable(
        YearTable("date,precipitation_mm,radiation_MJ_m2,vapour_pressure_hPa,tmax_C,tmin_C,wind_m_s",
                  "1,10,8,45,-5,3"),
        kFile, {});
    QVERIFY(!wide);
    QCOMPARE(QString::fromStdString(wide.error().Message()),
             QString("station.csv: the mean of Tmax - Tmin in January is 50 degrees C, more than the model's "
                     "temperature_range_C takes ([0, 40] degrees C): are the columns' units right?"));
}

void StationTest::refusals_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("options");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("problem");
    // With no lines given this leaves the header and an empty line, which serves the faults of the
    // header and the table without rows.
    const auto rows = [](const QString& header, const QStringList& lines) {
        return (header + "\n" + lines.join('\n') + "\n").toUtf8();
    };
    // A single day is no complete year either, so these cases also need the fault of a cell to be
    // reported before that of the year.
    const auto one = [&](const QString& cells) { return rows(kHeader, {"1990-01-01," + cells}); };
    // Puts the column in place of the plain one of the same quantity, so that no quantity is
    // missing or doubled. A relative humidity takes the place of the vapour pressure, which would
    // otherwise win over it.
    const auto with = [&](const QString& column, const QString& cell) {
        QStringList header = kHeader.split(',');
        QStringList cells = kCells.split(',');
        for (qsizetype k = 1; k < header.size(); ++k)
            if (header[k].left(4) == column.left(4).toLower() ||
                (column.startsWith("relative") && header[k].startsWith("vapour"))) {
                // The cells have no date in front here, so they lie one index below the header,
                // unlike in conversions().
                header[k] = column;
                cells[k - 1] = cell;
            }
        return rows(header.join(','), {"1990-01-01," + cells.join(',')});
    };
    const auto add = [](const char* name, const QByteArray& text, const QString& options, int line,
                        const QString& problem) {
        QTest::newRow(name) << text << options << line << problem;
    };

    add("empty cell", one(",10,12,8,3"), "", 2,
        "column \"precipitation_mm\": the value is missing (the cell is empty)");
    add("missing mark", one("1.5,NA,12,8,3"), "", 2,
        "column \"radiation_MJ_m2\": the value is missing (\"NA\")");
    add("no number", one("1.5,10,12,abc,3"), "", 2, "column \"temperature_C\": \"abc\" is no number");
    add("blank inside a number", one("1 5,10,12,8,3"), "", 2,
        "column \"precipitation_mm\": \"1 5\" is no number");
    // The delimiters must become semicolons before the point becomes a comma; the other way round
    // would turn the decimal comma into a semicolon as well.
    add("decimal comma unasked",
        QString(one("1.5,10,12,8,3")).replace(',', ';').replace("1.5", "1,5").toUtf8(), "", 2,
        "column \"precipitation_mm\": \"1,5\" is no number (a decimal comma is read only with the "
        "decimal-comma "
        "option)");
    add("point under decimal comma", QString(one("1.5,10,12,8,3")).replace(',', ';').toUtf8(),
        "decimal-comma", 2,
        "column \"precipitation_mm\": \"1.5\" is no number with a decimal comma (a point is no decimal mark "
        "then)");
    add("no date", rows(kHeader, {"1990/01/01," + kCells}), "", 2,
        "column \"date\": \"1990/01/01\" is no date in the form YYYY-MM-DD (DD.MM.YYYY and MM/DD/YYYY are "
        "read "
        "with the date-format option)");
    add("no such day", rows(kHeader, {"1999-02-29," + kCells}), "", 2,
        "column \"date\": \"1999-02-29\" is no date in the form YYYY-MM-DD (DD.MM.YYYY and MM/DD/YYYY are "
        "read "
        "with the date-format option)");
    add("other date form", rows(kHeader, {"1990-01-01," + kCells}), "date-format=DD.MM.YYYY", 2,
        "column \"date\": \"1990-01-01\" is no date in the form DD.MM.YYYY");
    // Both offending rows matter: the error carries the later line, 3, and the text names the
    // earlier one.
    add("duplicate date", rows(kHeader, {"1990-01-01," + kCells, "1990-01-01," + kCells}), "", 3,
        "column \"date\": \"1990-01-01\" repeats the date 1990-01-01 of line 2: a duplicate date");
    add("date going back", rows(kHeader, {"1990-01-02," + kCells, "1990-01-01," + kCells}), "", 3,
        "column \"date\": \"1990-01-01\" comes before 1990-01-02 of line 2: the rows must run day after day");
    add("gap of a day", rows(kHeader, {"1990-01-01," + kCells, "1990-01-03," + kCells}), "", 3,
        "column \"date\": \"1990-01-03\" follows 1990-01-01 of line 2: the day 1990-01-02 is missing; the "
        "fill-gaps option fills short gaps by interpolation");
    // Two missing days against a limit of one: the gap is refused as a whole and not filled in
    // part.
    add("gap longer than filled", rows(kHeader, {"1990-01-01," + kCells, "1990-01-04," + kCells}),
        "fill-gaps=1", 3,
        "column \"date\": \"1990-01-04\" follows 1990-01-01 of line 2: 2 days are missing (1990-01-02 to "
        "1990-01-03); the fill-gaps option fills at most 1 day");
    add("negative precipitation", with("precipitation_mm", "-0.1"), "", 2,
        "column \"precipitation_mm\": \"-0.1\" lies outside the possible 0 to 1000 mm");
    // The limit is shown in the column's own unit: 1000 mm / 25.4 = 39.37 in. A number too large
    // for a double must still count as out of range and not as "no number".
    add("precipitation beyond a double", with("precipitation_in", "1e400"), "", 2,
        "column \"precipitation_in\": \"1e400\" lies outside the possible 0 to 39.37 in");
    add("radiation too high", with("radiation_MJ_m2", "70"), "", 2,
        "column \"radiation_MJ_m2\": \"70\" lies outside the possible 0 to 62.76 MJ m-2 d-1");
    // Zero itself is excluded, hence "above 0" where precipitation and radiation say "0 to".
    add("no vapour pressure", with("vapour_pressure_hPa", "0"), "", 2,
        "column \"vapour_pressure_hPa\": \"0\" lies outside the possible above 0 up to 100 hPa");
    add("vapour pressure too high", with("vapour_pressure_kPa", "10.5"), "", 2,
        "column \"vapour_pressure_kPa\": \"10.5\" lies outside the possible above 0 up to 10 kPa");
    add("relative humidity above 100", with("relative_humidity_pct", "101"), "", 2,
        "column \"relative_humidity_pct\": \"101\" lies outside the possible above 0 up to 100 %");
    // The humidity is within its own limits, but saturation at -50 degrees C is only about 0.061
    // mbar, and 0.001 % of that is some 0.0000006 mbar. With the three decimals of the data file
    // this would be written as 0.
    add("humidity too dry to write",
        rows("date,precipitation_mm,radiation_MJ_m2,relative_humidity_pct,temperature_C,wind_m_s",
             {"1990-01-01,0,1,0.001,-50,1"}),
        "", 2,
        "column \"relative_humidity_pct\": \"0.001\" gives a vapour pressure of 0 mbar at that temperature, "
        "outside the possible above 0 up to 100 mbar");
    // The limits are -60 to 60 degrees C in the column's unit; 150 degrees F would be about 65.6.
    add("temperature too hot", with("temperature_F", "150"), "", 2,
        "column \"temperature_F\": \"150\" lies outside the possible -76 to 140 degrees F");
    add("temperature too cold", with("temperature_K", "200"), "", 2,
        "column \"temperature_K\": \"200\" lies outside the possible 213.15 to 333.15 K");
    add("wind too strong", with("wind_km_h", "250"), "", 2,
        "column \"wind_km_h\": \"250\" lies outside the possible 0 to 216 km/h");
    // The limit of 60 m/s holds for the wind at 2 m. It is turned back to the measuring height for
    // the message: 60 / 0.748 = 80.219 m/s at 10 m.
    add("wind too strong at 10 m", with("wind_m_s", "90"), "wind-height=10", 2,
        "column \"wind_m_s\": \"90\" lies outside the possible 0 to 80.219 m/s at 10 m");
    // The minimum's column stands first here, yet the message must still match each value with its
    // own column.
    add("minimum above maximum",
        rows("date,precipitation_mm,radiation_MJ_m2,vapour_pressure_hPa,tmin_C,tmax_C,wind_m_s",
             {"1990-01-01,0,10,10,12,10,3"}),
        "", 2, "column \"tmin_C\": \"12\" lies above the maximum \"10\" of column \"tmax_C\"");
    add("cell count", rows(kHeader, {"1990-01-01,1.5,10,12,8"}), "", 2,
        "holds 5 cells where the header (line 1) has 6 (cut at each comma)");
    add("unclosed quote", rows(kHeader, {"1990-01-01,\"1.5,10,12,8,3"}), "", 2,
        "a quoted cell is not closed, or text follows its closing quote");
    add("unit missing from a name",
        rows("date,precipitation_mm,radiation_MJ_m2,vapour_pressure_hPa,temperature,wind_m_s", {}), "", 1,
        "column \"temperature\" names no unit: call it temperature_C, temperature_F or temperature_K");
    add("quantity twice", rows(kHeader + ",precipitation_in", {}), "", 1,
        "columns \"precipitation_mm\" and \"precipitation_in\" both hold the precipitation; keep one");
    // Keeps the date and four quantities. A name that is not understood, "wind_speed", counts as
    // no wind column at all.
    add("no wind column", rows(kHeader.section(',', 0, 4) + ",wind_speed", {}), "", 1,
        "the header names no wind column (understood: wind_m_s, wind_km_h, wind_mph or wind_kn, case "
        "ignored)");
    add("no humidity column", rows("date,precipitation_mm,radiation_MJ_m2,temperature_C,wind_m_s", {}), "", 1,
        "the header names no humidity column (understood: vapour_pressure_kPa, _hPa or _mbar, "
        "vapor_pressure_..., or relative_humidity_pct, case ignored)");
    add("minimum without maximum",
        rows("date,precipitation_mm,radiation_MJ_m2,vapour_pressure_hPa,tmin_C,wind_m_s", {}), "", 1,
        "a minimum temperature without a maximum: both are needed, for their mean (tmin_C and tmax_C, or in "
        "F or "
        "K)");
    add("no delimiter", "# station\ndate\n", "", 2,
        "the header line \"date\" holds no comma, semicolon or tab: a station table has a date column and "
        "five "
        "more");
    add("no header", "# station\n\n", "", 0, "holds no header line of column names");
    add("no rows", rows(kHeader, {}), "", 0, "holds no rows below its header");
    add("first year incomplete",
        QByteArray::fromStdString(Table(kHeader, kCells, sys_days{std::chrono::year(1990) / 1 / 2},
                                        sys_days{std::chrono::year(1991) / 12 / 31})),
        "", 2,
        "the table begins on 1990-01-02: the year 1990 is not complete (a year of the data file runs from "
        "January 1 to December 31); the drop-partial-years option leaves it out");
    add("last year incomplete",
        QByteArray::fromStdString(Table(kHeader, kCells, sys_days{std::chrono::year(1990) / 1 / 1},
                                        sys_days{std::chrono::year(1990) / 12 / 30})),
        "", 365,
        "the table ends on 1990-12-30: the year 1990 is not complete (a year of the data file runs from "
        "January 1 to December 31); the drop-partial-years option leaves it out");
    // The only year lacks January 1. Dropping it leaves nothing, which is a fault and not an empty
    // result.
    add("no complete year",
        QByteArray::fromStdString(Table(kHeader, kCells, sys_days{std::chrono::year(1990) / 1 / 2},
                                        sys_days{std::chrono::year(1990) / 12 / 31})),
        "drop-partial-years", 0, "holds no complete calendar year");
    // The row itself is in order; the fault lies in the option, so no line is given.
    add("wind height", one(kCells), "wind-height=0.2", 0, "the wind height 0.2 m lies outside 0.5 to 100 m");
}

// Every fault refuses the whole table with the file, the line, the column
// and the text.
void StationTest::refusals()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, options);
    QFETCH(int, line);
    QFETCH(QString, problem);
    // Called directly, because Read() would end the run at the first refusal.
    const auto table = ReadStationTable(text.toStdString(), kFile, Options(options));
    QVERIFY(!table);
    QCOMPARE(table.error().file, kFile);
    // The problem alone, without the file name that Message() puts in front.
    QCOMPARE(QString::fromStdString(table.error().problem), problem);
    QCOMPARE(table.error().line, line);
}

// Two years, the second a leap year, as the data file writes and reads
// them back.
void StationTest::climateBlocks()
{
    const std::string text =
        Table(kHeader, "{date},0.04,4.184,12.3456,-0.0004,3", sys_days{std::chrono::year(1999) / 1 / 1},
              sys_days{std::chrono::year(2000) / 12 / 31});
    const auto blocks = StationClimateBlocks(Read(text), "lindenhof.csv");
    QCOMPARE(blocks.size(), std::size_t{2});
    QCOMPARE(blocks[0].title, std::string("1999 daily weather of the station table lindenhof.csv"));
    QCOMPARE(blocks[0].monthLengths, std::string("31 28 31 30 31 30 31 31 30 31 30 31  1"));
    QCOMPARE(blocks[1].monthLengths, std::string("31 29 31 30 31 30 31 31 30 31 30 31  1"));
    QCOMPARE(blocks[0].days.size(), std::size_t{365});
    QCOMPARE(blocks[1].days.size(), std::size_t{366});
    const ClimateRow leapDay = {"Feb:29", "0.004", "100.000", "12.346", "0.000", "3.000"};
    // 31 days of January and 28 of February come before it, so February 29 has index 59.
    QCOMPARE(blocks[1].days[59], leapDay);
    QCOMPARE(blocks[1].days[365][0], std::string("Dec:31"));

    InputDataSet dataSet;
    dataSet.Aspect = "180.000";
    dataSet.SoilLayerCount = "1";
    // Remains of an earlier climate, here and in the further block below, to show that the import
    // replaces them and does not add to them.
    dataSet.ClimateLines[300] = "left over";
    dataSet.FurtherClimateBlocks.push_back(
        {"old", "31 28 31 30 31 30 31 31 30 31 30 31  1", {"Jan:1 1 1 1 1 1"}});
    const auto climate = ApplyClimateBlocks(dataSet, blocks);
    QVERIFY(climate);
    // The 365 days of 1999 and two entries before them.
    QCOMPARE(climate->climateLineCount, 367);
    QCOMPARE(climate->firstBlockRows, blocks[0].days);
    QCOMPARE(dataSet.Aspect, std::string("180.000"));
    // October 26 is the 299th day of 1999; with two entries before the first day it falls on index
    // 300, over the remains set above.
    QCOMPARE(dataSet.ClimateLines[300],
             std::string("Oct:26        0.004         100.000       12.346        0.000         3.000"));
    // The days of 1999 end at index 366.
    QCOMPARE(dataSet.ClimateLines[367], std::string());
    // The first year goes into ClimateLines and the others into this list. Only the year 2000 is
    // left in it, as the "old" block has gone.
    QCOMPARE(dataSet.FurtherClimateBlocks.size(), std::size_t{1});

    // The directory and the file in it are removed when this object goes out of scope.
    QTemporaryDir dir;
    const std::string path = dir.filePath("two.in").toStdString();
    QVERIFY(WriteDataFile(path, dataSet, climate->firstBlockRows));
    // A fresh data set, so that whatever is compared below can only have come from the file.
    InputDataSet back;
    const auto lines = ReadDataFile(path, back);
    QVERIFY(lines);
    QCOMPARE(*lines, 367);
    // Joins the first block and the further ones again, in the order of the years, to be compared
    // with what the table gave.
    const auto read = ClimateBlocks(back, *lines);
    QCOMPARE(read.size(), std::size_t{2});
    for (std::size_t b = 0; b < read.size(); ++b) {
        QCOMPARE(read[b].title, blocks[b].title);
        QCOMPARE(read[b].monthLengths, blocks[b].monthLengths);
        QCOMPARE(read[b].days, blocks[b].days);
    }
}

void StationTest::tooManyYears()
{
    // One block over the limit. Title, month lengths and days are mere fillers: the same blocks
    // are accepted below once there are 200, so the number alone decides.
    std::vector<ClimateBlockRows> blocks(kMaxClimateBlocks + 1, ClimateBlockRows{"t", "m", {}});
    InputDataSet dataSet;
    dataSet.Aspect = "1";
    const auto climate = ApplyClimateBlocks(dataSet, blocks);
    QVERIFY(!climate);
    QCOMPARE(climate.error().problem,
             std::string("the table holds 201 years; a data file holds at most 200"));
    QCOMPARE(dataSet.Aspect, std::string("1"));
    // Exactly the limit, 200 blocks, is still accepted.
    blocks.pop_back();
    QVERIFY(ApplyClimateBlocks(dataSet, blocks));
}

// Gives a main() without an application object, which none of these tests uses. The include below
// it brings in the meta-object code, needed here because the Q_OBJECT class is defined in a source
// file and not in a header.
QTEST_APPLESS_MAIN(StationTest)
#include "test_station.moc"
