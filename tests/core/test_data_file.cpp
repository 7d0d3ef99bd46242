/*
 * Checks the reader and writer of the input data file against fixtures and against small files
 * built in the tests. Most tests follow one path: read a file into an InputDataSet, change a slot
 * or the climate rows, write it, read it back and compare fields or bytes. The data set holds
 * climate data twice, as raw ClimateLines and as the split ClimateTable, and the writer takes its
 * day rows as a separate argument, usually from FreshClimateGridRows. The line count a read
 * returns says how many climate entries belong to that file, since older entries stay behind it.
 * Refusals are checked as closely as successes: they must name the place and leave the data set or
 * the old file as it was.
 */
#include "common/file_io.h"
#include "common/text.h"
#include "data/climate_rows.h"
#include "data/data_fields.h"
#include "data/data_file.h"

#include <QtTest>

#include <filesystem>
#include <set>

using namespace quilvan;

namespace {

std::string Fixture(const char* name)
{
    return std::string(QUILVAN_TEST_DATA) + "/datafile/" + name;
}

// QCOMPARE on string lists names the first element that differs, which a comparison of the
// standard containers would not show.
QStringList ToList(const std::vector<std::string>& texts)
{
    QStringList list;
    for (const auto& text : texts)
        list << QString::fromStdString(text);
    return list;
}

// A failed read does not end the test here: it prints a warning, gives -1 through lines and
// returns the data set as the read left it. The caller's own comparisons have to catch it.
InputDataSet ReadOrFail(const std::string& path, int* lines = nullptr)
{
    InputDataSet dataSet;
    const auto read = ReadDataFile(path, dataSet);
    if (!read)
        qWarning("%s", read.error().Message().c_str());
    if (lines)
        *lines = read.value_or(-1);
    return dataSet;
}

} // namespace

// Qt Test runs each private slot and calls the slot of the same name with _data before it to fill
// the table of rows. A renamed test must therefore have its _data slot renamed with it, or its
// QFETCH finds no data.
class DataFileTest : public QObject {
    Q_OBJECT
private slots:
    void readsEveryLineOfTheLayout();
    void lineEndStyles_data();
    void lineEndStyles();
    void rewriteMatchesHandWrittenFile_data();
    void rewriteMatchesHandWrittenFile();
    void roundTrip_data();
    void roundTrip();
    void splitClimateLine_data();
    void splitClimateLine();
    void splitValueItems_data();
    void splitValueItems();
    void valueLineZones();
    void fieldTextsKeepTheirPlace_data();
    void fieldTextsKeepTheirPlace();
    void dayRowsKeepTheirColumns_data();
    void dayRowsKeepTheirColumns();
    void textsThatWouldBreakALine_data();
    void textsThatWouldBreakALine();
    void slotNames_data();
    void slotNames();
    void everySlotComesBack();
    void miscCountLine_data();
    void miscCountLine();
    void emptyDataSetWritesEmptyLines();
    void keepsClimateEntriesBeyondTheNewCount();
    void refusedFiles_data();
    void refusedFiles();
    void climateBlocks_data();
    void climateBlocks();
    void furtherBlocksThatWouldNotReadBack_data();
    void furtherBlocksThatWouldNotReadBack();
    void unwritableFileKeepsOldOne();
    void februaryLength_data();
    void februaryLength();
    void rewriteKeepsEveryDay_data();
    void rewriteKeepsEveryDay();
};

// Reads the two-layer fixture into a data set that already holds other texts, then checks fields
// from each part of the file. Array indexes count from 0 with the value before the layer, so
// SoilWater[4][0] is the fifth value of layer 1, which a slot name writes as SoilWater[5][1].
void DataFileTest::readsEveryLineOfTheLayout()
{
    InputDataSet dataSet;
    dataSet.Gravity = "9.81";    // typed by a user; every read restores the built-in text
    dataSet.AirPressure = "old"; // a field the file carries is replaced
    const auto read = ReadDataFile(Fixture("two_layers.in"), dataSet);
    QVERIFY2(read.has_value(), read ? "" : read.error().Message().c_str());
    // The count covers the climate lines only, without blank ones: the title, the month-length
    // line and three day lines make 5.
    QCOMPARE(*read, 5);

    QCOMPARE(dataSet.Aspect, "180.000");
    QCOMPARE(dataSet.Slope, "15.000");
    QCOMPARE(dataSet.Latitude, "45.123");
    QCOMPARE(dataSet.SoilLayerCount, "2");
    QCOMPARE(dataSet.SwpValueCount, "5");
    QCOMPARE(dataSet.ConductivityIncrements, "24");
    // Values repeated in every block: the last block wins.
    QCOMPARE(dataSet.ResidualWater, "0.060");
    QCOMPARE(dataSet.UnsatConductivityExponent, "12.000");
    QCOMPARE(dataSet.LayerTitle[0], "Upper layer, sandy loam");
    // The extra line is kept as text, not split into values.
    QCOMPARE(dataSet.LayerExtraLine[1], "6 7 8 9 10");
    QCOMPARE(dataSet.Porosity[0], "0.450");
    QCOMPARE(dataSet.SatConductivity[1], "60.000");
    QCOMPARE(dataSet.Porosity[2], "N/A");
    // Five soil water values fill slots 1 to 5; the rest stay N/A.
    QCOMPARE(dataSet.SoilWater[4][0], "0.150");
    QCOMPARE(dataSet.SoilWater[5][0], "N/A");
    QCOMPARE(dataSet.SoilWater[8][1], "0.070"); // a tenth item is ignored
    // The value count of 5 does not cap what is read. Layer 2 has six potentials and nine soil
    // water values on its lines, and all of them are kept.
    QCOMPARE(dataSet.SoilWaterPotential[5][1], "-20000.000");
    QCOMPARE(dataSet.SoilWaterPotential[6][1], "N/A");
    QCOMPARE(dataSet.SoilWater[0][2], "N/A"); // layers beyond the count
    QCOMPARE(dataSet.MiscBlockCount, "1");
    QCOMPARE(dataSet.MiscBlockTitle, "Misc values, set A");
    // Thickness does not follow the layer count: the file has two layers but three thicknesses,
    // and the third is kept. Only slots without an item on the line read as N/A.
    QCOMPARE(ToList({dataSet.LayerThickness.begin(), dataSet.LayerThickness.end()}),
             QStringList({"10.000", "20.000", "30.000", "N/A", "N/A"}));
    QCOMPARE(ToList({dataSet.InitialWater.begin(), dataSet.InitialWater.end()}),
             QStringList({"2.500", "6.000", "N/A", "N/A", "N/A"}));
    QCOMPARE(dataSet.AirPressure, "1.013");
    QCOMPARE(dataSet.HiddenCanopyValue, "100.000");
    QCOMPARE(dataSet.RootPercent[1], "35.000");
    QCOMPARE(dataSet.SoilNetEnergyFlux, "0.000");
    QCOMPARE(dataSet.HiddenVegetationValue3, "289.000");
    QCOMPARE(dataSet.MaxLeafAreaIndex, "5.500");
    QCOMPARE(dataSet.LeafFallEnd, "315.000");
    QCOMPARE(dataSet.AlbedoWinter, "14.000");
    QCOMPARE(dataSet.LitterResistance, "3.000");
    QCOMPARE(dataSet.Gravity, "980.0");
    QCOMPARE(dataSet.SurfaceTension, "73.490");
    QCOMPARE(dataSet.WaterDensity, "0.999");
    QCOMPARE(dataSet.WaterViscosity, "0.01138");
    QCOMPARE(dataSet.WaterTemperature, "15.0");
    // The climate section: blank lines skipped, lines trimmed, days split.
    QCOMPARE(dataSet.ClimateLines[0], "Test climate, station A");
    QCOMPARE(dataSet.ClimateLines[1], "31 28 31 30 31 30 31 31 30 31 30 31  1");
    // The raw line loses its outer blanks only; the run of blanks inside stays. Day lines start at
    // index 2 of ClimateLines but at index 0 of ClimateTable, so this line is row 1 of the table.
    QCOMPARE(dataSet.ClimateLines[3], "Jan:2    0.50 100 7 1.5 2");
    QCOMPARE(ToList({dataSet.ClimateTable[0].begin(), dataSet.ClimateTable[0].end()}),
             QStringList({"Jan:1", "0.00", "412.30", "8.10", "-2.40", "3.20"}));
    QCOMPARE(ToList({dataSet.ClimateTable[2].begin(), dataSet.ClimateTable[2].end()}),
             QStringList({"Jan:3", "1.2", "", "", "", "3"}));
}

void DataFileTest::lineEndStyles_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("lone LF, last line unended") << "two_layers_lf.in";
    QTest::newRow("lone CR") << "two_layers_cr.in";
    QTest::newRow("byte order mark before the aspect") << "two_layers_bom.in";
}

// The two files must agree in the whole data set, raw climate lines included, so a stray carriage
// return or byte order mark left in a text makes the test fail. The equal counts show that no line
// was joined or split differently.
void DataFileTest::lineEndStyles()
{
    QFETCH(QString, name);
    int crLfLines = 0;
    int otherLines = 0;
    const InputDataSet crLf = ReadOrFail(Fixture("two_layers.in"), &crLfLines);
    const InputDataSet other = ReadOrFail(Fixture(name.toUtf8().constData()), &otherLines);
    QCOMPARE(otherLines, crLfLines);
    QVERIFY(other == crLf);
}

void DataFileTest::rewriteMatchesHandWrittenFile_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("two layers, commas, short lines, blank climate lines") << "two_layers.in"
                                                                          << "two_layers.rewritten";
    QTest::newRow("no layer, empty lines, no month line") << "no_layers.in"
                                                          << "no_layers.rewritten";
}

// Compares the written bytes with a file made by hand. Unlike a round trip, this also catches a
// mistake that the reader and the writer share.
void DataFileTest::rewriteMatchesHandWrittenFile()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    const InputDataSet dataSet = ReadOrFail(Fixture(input.toUtf8().constData()));
    QTemporaryDir dir;
    const std::string out = dir.filePath("out.in").toStdString();
    QVERIFY(WriteDataFile(out, dataSet, FreshClimateGridRows(dataSet)).has_value());
    const std::string written = ReadWholeFile(out).value();
    const std::string wanted = ReadWholeFile(Fixture(expected.toUtf8().constData())).value();
    if (written != wanted) {
        // Show the first line that differs rather than two long blobs.
        const auto a = QString::fromLatin1(written).split("\r\n");
        const auto b = QString::fromLatin1(wanted).split("\r\n");
        // QCOMPARE returns from the test at the first difference, and the line number put before
        // both texts appears in the message. If one file is only longer, all shared lines match
        // and the comparison of sizes after the loop reports it.
        for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i)
            QCOMPARE(QString("%1: %2").arg(i + 1).arg(a[i]), QString("%1: %2").arg(i + 1).arg(b[i]));
        QCOMPARE(a.size(), b.size());
    }
}

void DataFileTest::roundTrip_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("blocks");
    QTest::newRow("0 layers") << "no_layers.in" << 0;
    QTest::newRow("2 layers") << "two_layers.in" << 2;
    QTest::newRow("5 layers") << "five_layers.in" << 5;
}

// Reads, writes and reads again, then evens out the two changes the writer is allowed to make
// before comparing whole data sets. Any further difference is a lost or moved value.
void DataFileTest::roundTrip()
{
    QFETCH(QString, input);
    QFETCH(int, blocks);
    int firstCount = 0;
    InputDataSet first = ReadOrFail(Fixture(input.toUtf8().constData()), &firstCount);
    QCOMPARE(LayerBlockCount(first), blocks);
    QTemporaryDir dir;
    const std::string out = dir.filePath("again.in").toStdString();
    QVERIFY(WriteDataFile(out, first, FreshClimateGridRows(first)).has_value());
    int secondCount = 0;
    InputDataSet second = ReadOrFail(out, &secondCount);
    // The day lines come back in the same grid rows; only their spacing,
    // held in the raw climate lines, is the writer's own.
    QCOMPARE(ToList({second.ClimateLines.begin(), second.ClimateLines.begin() + 2}),
             ToList({first.ClimateLines.begin(), first.ClimateLines.begin() + 2}));
    // Entries 0 and 1, the title and the month-length line, were compared just above and stay.
    // From index 2 on the raw day lines are blanked in both sets, since the table rows already
    // carry their content.
    for (auto* set : {&first, &second})
        std::fill(set->ClimateLines.begin() + 2, set->ClimateLines.end(), std::string());
    // An empty cell of a day row that holds anything comes back as "N/A".
    for (auto& row : first.ClimateTable)
        if (std::ranges::any_of(row, [](const std::string& cell) { return !cell.empty(); }))
            std::ranges::replace(row, std::string(), std::string("N/A"));
    // Every parameter, an empty first item before values among them (the
    // file without layers has one on purpose), comes back in its slot.
    QVERIFY(second == first);
    // Rewriting is stable: the second write gives the same bytes.
    const std::string outAgain = dir.filePath("again2.in").toStdString();
    // The first write may change spacing and fill empty cells with N/A. From then on nothing may
    // change, so the second output is compared with the first and not with the fixture.
    QVERIFY(WriteDataFile(outAgain, second, FreshClimateGridRows(second)).has_value());
    QCOMPARE(ReadWholeFile(outAgain).value(), ReadWholeFile(out).value());
}

// A day line is cut at blanks five times at most, and whatever remains goes into field 6. With
// seven tokens the cuts give a to e and leave "f g"; with three they give two fields, and the last
// token lands in field 6 while fields 3 to 5 stay empty. A line without a blank is all remainder.
void DataFileTest::splitClimateLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("six tokens, runs of blanks")
        << "Jan:1 0.00  412.30   8.10    -2.40 3.20"
        << QStringList{"Jan:1", "0.00", "412.30", "8.10", "-2.40", "3.20"};
    QTest::newRow("three tokens: last lands in field 6")
        << "Jan:1 0.00 412.30" << QStringList{"Jan:1", "0.00", "", "", "", "412.30"};
    QTest::newRow("seven tokens: field 6 keeps the rest")
        << "a b c d e f g" << QStringList{"a", "b", "c", "d", "e", "f g"};
    QTest::newRow("no blank") << "Jan:1" << QStringList{"", "", "", "", "", "Jan:1"};
    // A blank at the start ends an empty first token, so five numbers fill fields 2 to 6. The
    // reader trims its climate lines first, so this matters to direct callers.
    QTest::newRow("leading blank: empty first field")
        << " 1 2 3 4 5" << QStringList{"", "1", "2", "3", "4", "5"};
    QTest::newRow("tab is no separator") << "a\tb c" << QStringList{"a\tb", "", "", "", "", "c"};
    QTest::newRow("empty") << "" << QStringList{"", "", "", "", "", ""};
}

void DataFileTest::splitClimateLine()
{
    QFETCH(QString, line);
    QFETCH(QStringList, fields);
    QCOMPARE(ToList(SplitClimateLine(line.toStdString(), 6)), fields);
}

// Value lines follow other rules than day lines: outer blanks are dropped, a run of blanks is one
// separator, and a comma with the blanks around it is also one. Only a second comma can hold an
// empty item in the middle, which the writer depends on in valueLineZones.
void DataFileTest::splitValueItems_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("blanks") << "  1   2 3  " << QStringList{"1", "2", "3"};
    QTest::newRow("commas") << "1,2,3" << QStringList{"1", "2", "3"};
    QTest::newRow("comma with blanks is one separator") << "1 , 2 ,3" << QStringList{"1", "2", "3"};
    QTest::newRow("two commas hold an empty item") << "1,,3" << QStringList{"1", "", "3"};
    QTest::newRow("empty line: one empty item") << "   " << QStringList{""};
    QTest::newRow("N/A") << "N/A 2" << QStringList{"N/A", "2"};
}

void DataFileTest::splitValueItems()
{
    QFETCH(QString, line);
    QFETCH(QStringList, items);
    QCOMPARE(ToList(SplitValueItems(line.toStdString())), items);
}

// Items are written in zones of 14 columns. "180.000" has 7 characters and gets 7 blanks, "15.000"
// has 6 and gets 8, and the last item gets none.
void DataFileTest::valueLineZones()
{
    const std::vector<std::string> site = {"180.000", "15.000", "45.000"};
    QCOMPARE(FormatValueLine(site), std::string("180.000       15.000        45.000"));
    // A 13-character item still leaves its one blank before column 15; a
    // 14-character one pushes the next item to column 29.
    const std::vector<std::string> wide = {"1234567890123", "x", "12345678901234", "y"};
    // Here x starts at column 15 and the long item at column 29. That item fills its zone up to
    // column 42, so the whole next zone stays blank to keep a separator, and y starts at column
    // 57.
    QCOMPARE(FormatValueLine(wide), std::string("1234567890123 x             12345678901234              y"));
    // An empty item before a filled one: single commas, blanks dropped.
    const std::vector<std::string> gap = {"a", "", "c"};
    // Zones would write the empty item as blanks only, and SplitValueItems would take them for one
    // separator and move c into the second place. Commas hold the place open.
    QCOMPARE(FormatValueLine(gap), std::string("a,,c"));
    const std::vector<std::string> blankFirst = {" ", " 2.000", "52.100"};
    // An item of blanks counts as empty, and the leading comma keeps the first place for it. The
    // blank before 2.000 goes as well.
    QCOMPARE(FormatValueLine(blankFirst), std::string(",2.000,52.100"));
    // Empty items at the end only, or nothing but empty items: the zones.
    const std::vector<std::string> emptyEnd = {"a", "b", ""};
    // No filled item follows the empty one, so nothing can move into its place and the zones can
    // stay. The two filled items take 28 columns and the third adds nothing.
    QCOMPARE(FormatValueLine(emptyEnd), std::string("a             b             "));
    const std::vector<std::string> allEmpty = {"", "", ""};
    QCOMPARE(FormatValueLine(allEmpty), std::string(28, ' '));
}

// A typed text, stored as the pages store it (without its outer blanks), at
// each place of the site line; the other two values are filled. It is
// written, read back, and every field must hold its own value again, or the
// write is refused naming the field and the file stays as it was.
void DataFileTest::fieldTextsKeepTheirPlace_data()
{
    // Each of the eight texts is tried at each of the three positions, which makes 24 rows. The
    // read column is empty for refused rows, because the test returns before it would use it.
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("read"); // what the field holds after the read
    QTest::addColumn<bool>("refused");
    const char* places[] = {"Aspect", "Slope", "Latitude"};
    struct Case {
        const char* typed;
        const char* read;
        bool refused;
    };
    // A comma or an inner blank would turn one text into two items and move the values after it,
    // so these texts are refused. Numbers come back with three decimals, so "3" returns as "3.000"
    // and "1e3" as "1000.000", while N/A passes unchanged.
    const Case cases[] = {
        {"", "", false},   {" ", "", false},        {"2,5", "", true},     {"2 .5", "", true},
        {"a b", "", true}, {" 3 ", "3.000", false}, {"N/A", "N/A", false}, {"1e3", "1000.000", false},
    };
    for (int position = 0; position < 3; ++position)
        for (const Case& c : cases)
            QTest::addRow("%s \"%s\"", places[position], c.typed)
                << position << c.typed << c.read << c.refused;
}

void DataFileTest::fieldTextsKeepTheirPlace()
{
    QFETCH(int, position);
    QFETCH(QString, typed);
    QFETCH(QString, read);
    QFETCH(bool, refused);
    InputDataSet dataSet = ReadOrFail(Fixture("two_layers.in"));
    const InputDataSet original = dataSet;
    const FieldSlot site[] = {{&FieldNamed("Aspect")}, {&FieldNamed("Slope")}, {&FieldNamed("Latitude")}};
    const char* others[] = {"180.000", "2.000", "52.100"};
    // SlotText gives access to the stored text itself, so assigning to it changes the data set.
    // The typed text is trimmed here, which makes " " an empty value and " 3 " a plain 3.
    for (int k = 0; k < 3; ++k)
        SlotText(dataSet, site[k]) = k == position ? std::string(TrimBlanks(typed.toStdString())) : others[k];

    QTemporaryDir dir;
    const std::string path = dir.filePath("out.in").toStdString();
    // With an old file already in place, a refused write can be shown to leave its bytes alone and
    // not just to report an error.
    QVERIFY(WriteFileAtomically(path, "old\r\n").has_value());
    const auto written = WriteDataFile(path, dataSet, FreshClimateGridRows(dataSet));
    if (refused) {
        QVERIFY(!written.has_value());
        QCOMPARE(written.error().file, path);
        const QString problem = QString::fromStdString(written.error().problem);
        QVERIFY2(problem.contains(SlotName(site[position]).c_str()) && problem.contains(typed),
                 qPrintable(problem));
        QCOMPARE(ReadWholeFile(path).value(), std::string("old\r\n"));
        return;
    }
    QVERIFY2(written.has_value(), written ? "" : written.error().Message().c_str());
    InputDataSet back;
    QVERIFY(ReadDataFile(path, back).has_value());
    for (int k = 0; k < 3; ++k)
        QCOMPARE(QString::fromStdString(SlotText(back, site[k])), k == position ? read : QString(others[k]));
    // The rest of the file is untouched by what the site line holds.
    QCOMPARE(back.LayerThickness, original.LayerThickness);
    QCOMPARE(back.LeafFallEnd, original.LeafFallEnd);
}

// A grid row with one empty cell, in each column, amid filled ones: the
// filled cells must come back in their columns and the empty one as "N/A",
// which the engine reads as missing, as it reads an empty cell.
void DataFileTest::dayRowsKeepTheirColumns_data()
{
    QTest::addColumn<int>("empty");
    for (int column = 0; column < kClimateColumns; ++column)
        QTest::addRow("column %d empty", column) << column;
    // The value -1 stands for a row that keeps only its first cell, the longest gap a row can have
    // with something still in it.
    QTest::addRow("columns 1 to 5 empty") << -1;
}

// Without a text in its place, an empty cell would vanish in the blanks between its neighbours,
// and SplitClimateLine would shift the cells after it to the left. The writer therefore puts N/A
// there, and the test compares cell by cell.
void DataFileTest::dayRowsKeepTheirColumns()
{
    QFETCH(int, empty);
    InputDataSet dataSet = ReadOrFail(Fixture("two_layers.in"));
    // The rows before and after the changed one stay full, so the test also notices a gap that
    // disturbs a neighbouring line.
    std::vector<ClimateRow> rows(3, ClimateRow{"Jan:1", "0.10", "412.30", "8.10", "-2.40", "3.20"});
    for (int c = 0; c < kClimateColumns; ++c)
        if (c == empty || (empty < 0 && c > 0))
            rows[1][static_cast<std::size_t>(c)] = "";
    // A row of empty cells only is written as the blanks it always was.
    rows.push_back(ClimateRow{});
    const std::string bytes = FormatDataFile(dataSet, rows);
    // Six empty cells make five zones of 14 columns, 70 blanks in all, since the last cell gets no
    // padding. The line must also be the last one of the file.
    QVERIFY(bytes.ends_with("\r\n" + std::string(70, ' ') + "\r\n"));

    QTemporaryDir dir;
    const std::string path = dir.filePath("out.in").toStdString();
    QVERIFY(WriteDataFile(path, dataSet, rows).has_value());
    InputDataSet back;
    QVERIFY(ReadDataFile(path, back).has_value());
    // Only three rows are compared: the fourth was written as blanks, and the reader skips blank
    // climate lines.
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t c = 0; c < kClimateColumns; ++c)
            QCOMPARE(back.ClimateTable[r][c], rows[r][c].empty() ? std::string("N/A") : rows[r][c]);
}

// Slot names count from 1, value before layer, so SoilWater[3][1] is the third value of layer 1. A
// line break inside any text would add a line and shift the lines below it.
void DataFileTest::textsThatWouldBreakALine_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QString>("text");
    QTest::newRow("layer title") << "LayerTitle[2]"
                                 << "Upper\r\nlayer";
    QTest::newRow("misc title") << "MiscBlockTitle"
                                << "Misc\n";
    QTest::newRow("soil water value") << "SoilWater[3][1]"
                                      << "0.2\r0.3";
    QTest::newRow("misc count with a comma") << "MiscBlockCount"
                                             << "1,5";
    QTest::newRow("layer count with a blank") << "SoilLayerCount"
                                              << "2 5";
    // The reader finds the end of the layer blocks by expecting one number or nothing on the misc
    // count line. A word written there would make the file unreadable.
    QTest::newRow("misc count that is a word") << "MiscBlockCount"
                                               << "one";
}

void DataFileTest::textsThatWouldBreakALine()
{
    QFETCH(QString, slot);
    QFETCH(QString, text);
    InputDataSet dataSet = ReadOrFail(Fixture("two_layers.in"));
    const auto found = FindFieldSlot(slot.toStdString());
    QVERIFY(found.has_value());
    SlotText(dataSet, *found) = text.toStdString();
    QTemporaryDir dir;
    const auto written = WriteDataFile(dir.filePath("out.in").toStdString(), dataSet, {});
    QVERIFY(!written.has_value());
    QVERIFY2(QString::fromStdString(written.error().problem).contains(slot), written.error().problem.c_str());
    // The check runs before any file is created, so a refusal leaves no empty or partial file.
    QVERIFY(!QFile::exists(dir.filePath("out.in")));
}

// The name must carry exactly the indexes its field has: none for a single value, the layer for a
// layered one, value and then layer for the soil water tables. Indexes run from 1 to the field's
// own limit, so layer 3 is unknown for RootArea although Porosity accepts it.
void DataFileTest::slotNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("known");
    QTest::newRow("single value") << "Aspect" << true;
    QTest::newRow("single value with a slot") << "Aspect[1]" << false;
    QTest::newRow("layer 2") << "Porosity[2]" << true;
    QTest::newRow("layer 6") << "Porosity[6]" << false;
    QTest::newRow("layer 0") << "Porosity[0]" << false;
    QTest::newRow("layer missing") << "Porosity" << false;
    QTest::newRow("root layer 3") << "RootArea[3]" << false;
    QTest::newRow("value 9 of layer 5") << "SoilWaterPotential[9][5]" << true;
    QTest::newRow("value 10") << "SoilWater[10][1]" << false;
    QTest::newRow("value without layer") << "SoilWater[1]" << false;
    QTest::newRow("trailing text") << "Porosity[2]x" << false;
    QTest::newRow("unknown") << "Aspekt" << false;
    QTest::newRow("climate lines are no field") << "ClimateLines[1]" << false;
}

void DataFileTest::slotNames()
{
    QFETCH(QString, name);
    QFETCH(bool, known);
    const auto slot = FindFieldSlot(name.toStdString());
    QCOMPARE(slot.has_value(), known);
    // A name that is found must also be what SlotName writes, since error messages use that text
    // to point at a slot.
    if (known)
        QCOMPARE(QString::fromStdString(SlotName(*slot)), name);
}

// Every slot of the registry gets a text of its own: no two slots share a
// member, each name finds its slot again, and a written file gives each
// slot on a line of the file back, on its own line and item.
void DataFileTest::everySlotComesBack()
{
    InputDataSet dataSet;
    std::vector<FieldSlot> every;
    QSet<QString> names;
    // Builds one FieldSlot for each layer and value of each field. A single value has one of both,
    // so it passes the inner loops once.
    for (const DataField& field : DataFields()) {
        QVERIFY(!names.contains(QString::fromUtf8(field.name.data(), qsizetype(field.name.size()))));
        names.insert(QString::fromUtf8(field.name.data(), qsizetype(field.name.size())));
        for (int layer = 1; layer <= field.layers; ++layer)
            for (int value = 1; value <= field.values; ++value)
                every.push_back({&field, value, layer});
    }
    // The terms add up to 174 slots, 90 of them from 2 * 9 * 5. A field added to or removed from
    // the registry must be counted here too.
    QCOMPARE(int(every.size()), 13 + 3 * 5 + 4 + 2 * 2 + 2 + 7 + 4 + 6 + 7 + 2 * 5 + 2 * 9 * 5 + 2 * 5 + 2);
    for (std::size_t k = 0; k < every.size(); ++k) {
        const FieldSlot& slot = every[k];
        const bool text = slot.field->reading == Reading::Plain;
        // The text carries the slot's own position: slot 7 gets "t7" if it is read as plain text,
        // or else "7.000", which already has the three decimals of a number read back and so
        // returns unchanged.
        SlotText(dataSet, slot) = text ? "t" + std::to_string(k) : std::to_string(k) + ".000";
        const auto found = FindFieldSlot(SlotName(slot));
        QVERIFY(found && found->field == slot.field && found->value == slot.value &&
                found->layer == slot.layer);
    }
    // The counts are read as counts; the repeated ones are single values.
    dataSet.SoilLayerCount = "5";
    dataSet.SwpValueCount = "9";
    dataSet.ConductivityIncrements = "24";
    dataSet.MiscBlockCount = "3";
    // This needs a loop of its own after all the assignments. Had two slots shared a member, the
    // later one would have overwritten the earlier text, and the number at its end would be wrong.
    for (std::size_t k = 0; k < every.size(); ++k) {
        const std::string& text = SlotText(dataSet, every[k]);
        // The four counts were given fixed texts above and are left out by value. No other slot
        // can match these, because its text starts with t or ends in ".000".
        if (!std::set<std::string>{"5", "9", "24", "3"}.contains(text))
            QVERIFY(text.ends_with(std::to_string(k) +
                                   (every[k].field->reading == Reading::Plain ? "" : ".000")));
    }
    QTemporaryDir dir;
    const std::string path = dir.filePath("every.in").toStdString();
    QVERIFY(WriteDataFile(path, dataSet, {}).has_value());
    InputDataSet back;
    QVERIFY(ReadDataFile(path, back).has_value());
    for (const auto& slot : every)
        if (slot.field->line != FileLine::None)
            QCOMPARE(SlotText(back, slot), SlotText(dataSet, slot));
}

// A number is written with a place for its sign in front and one blank behind, so 1 becomes " 1 "
// and -2.5 becomes "-2.5 ". Other text stays as it is.
void DataFileTest::miscCountLine_data()
{
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("line");
    QTest::newRow("1") << "1"
                       << " 1 ";
    QTest::newRow("negative") << "-2.5"
                              << "-2.5 ";
    QTest::newRow("text") << "one"
                          << "one";
    QTest::newRow("never set") << ""
                               << "";
}

// Calls FormatDataFile directly, which formats "one" without refusing it; WriteDataFile is the one
// that refuses such a count.
void DataFileTest::miscCountLine()
{
    QFETCH(QString, count);
    QFETCH(QString, line);
    InputDataSet dataSet;
    // With no layer block in between, the misc count line comes directly after the two head lines,
    // at index 2.
    dataSet.SoilLayerCount = "0";
    dataSet.MiscBlockCount = count.toStdString();
    const std::string file = FormatDataFile(dataSet, {});
    // Lines: site, count, then the misc count line.
    QCOMPARE(QString::fromStdString(file).split("\r\n").at(2), line);
}

void DataFileTest::emptyDataSetWritesEmptyLines()
{
    // An Enter-Data data set never set the texts that are on no page.
    InputDataSet dataSet;
    // One layer puts a block of six lines at indexes 2 to 7, which moves the misc count to index 8
    // and its title to 9.
    dataSet.SoilLayerCount = "1";
    const QStringList lines = QString::fromStdString(FormatDataFile(dataSet, {})).split("\r\n");
    QCOMPARE(lines.at(2), QString()); // layer title
    QCOMPARE(lines.at(4), QString()); // layer extra line
    QCOMPARE(lines.at(8), QString()); // misc count
    QCOMPARE(lines.at(9), QString()); // misc title
    QCOMPARE(lines.size(), 2 + 6 + 13 + 6 + 1);
}

// Reads a short file into a data set that still holds a longer one. Climate entries past the new
// count keep the older file's texts, so code that uses them must go by the count the read
// returned.
void DataFileTest::keepsClimateEntriesBeyondTheNewCount()
{
    InputDataSet dataSet = ReadOrFail(Fixture("five_layers.in"));
    QCOMPARE(dataSet.ClimateLines[4], "lonely");
    QCOMPARE(dataSet.ClimateTable[2][5], "lonely");
    // This day line has seven tokens or more, and field 6 keeps everything after the fifth cut.
    QCOMPARE(dataSet.ClimateTable[1][5], "5 6 7");
    int count = 0;
    ReadOrFail(Fixture("two_layers.in"), &count); // warm-up: fixture reads alone
    const auto read = ReadDataFile(Fixture("no_layers.in"), dataSet);
    QCOMPARE(read.value(), 1);
    QCOMPARE(dataSet.ClimateLines[0], "Only title");
    // The second file has only one climate line, so this month-length line still comes from the
    // first file.
    QCOMPARE(dataSet.ClimateLines[1], "31 29 31");
    QCOMPARE(dataSet.ClimateLines[4], "lonely");
    QCOMPARE(dataSet.ClimateTable[2][5], "lonely");
    // Layers beyond the new count are reset, whatever the older file held.
    QCOMPARE(dataSet.Porosity[4], "N/A");
    // Titles are not part of that reset: the fifth title of the earlier file stays, although the
    // new file has no layer.
    QCOMPARE(dataSet.LayerTitle[4], "Layer 5: loam, 50 cm");
}

void DataFileTest::refusedFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("problem");
    const QByteArray head = "1 2 3\r\n0\r\n";
    QByteArray misc;
    for (int i = 0; i < 13; ++i)
        misc += "1\r\n";
    QTest::newRow("empty file") << QByteArray() << 1 << "ends before the potential line";
    QTest::newRow("ends inside a layer block")
        << QByteArray("1 2 3\r\n1\r\ntitle\r\n1 2 3\r\n") << 5 << "ends before the potential line";
    QTest::newRow("ends before the potential line")
        << head + misc.left(misc.size() - 3) << 15 << "ends before the potential line";
    QTest::newRow("layer count above 5") << QByteArray("1 2 3\r\n6\r\n") + misc << 2 << "above 5";
    QTest::newRow("layer count no number") << QByteArray("1 2 3\r\nfive\r\n") + misc << 2 << "no number";
    QTest::newRow("empty layer count") << QByteArray("1 2 3\r\n\r\n") + misc << 2 << "no number";
    QByteArray tooMany = head + misc;
    for (int i = 0; i < 370; ++i)
        tooMany += "Jan:1 1 2 3 4 5\r\n\r\n";
    QTest::newRow("370 climate lines") << tooMany << 15 + 369 * 2 + 1 << "more than 369";
    const QByteArray monthLine = "31 28 31 30 31 30 31 31 30 31 30 31  1\r\n";
    QByteArray longSecond =
        head + misc + "First\r\n" + monthLine + "Jan:1 1 2 3 4 5\r\nSecond\r\n" + monthLine;
    for (int i = 0; i < 368; ++i)
        longSecond += "Jan:1 1 2 3 4 5\r\n";
    QTest::newRow("370 lines in block 2")
        << longSecond << 15 + 3 + 370 << "climate block 2 \"Second\" holds more than 369";
    QByteArray blocks = head + misc;
    for (int b = 1; b <= 201; ++b)
        blocks += "Year " + QByteArray::number(b) + "\r\n" + monthLine + "Jan:1 1 2 3 4 5\r\n";
    QTest::newRow("201 blocks") << blocks << 15 + 200 * 3 + 1 << "more than 200 blocks";

    // A layer count that is not the file's count of layer blocks, or a line
    // lost from a block: the lines after it would land in other fields.
    const QByteArray twoLayers = QByteArray::fromStdString(ReadWholeFile(Fixture("two_layers.in")).value());
    // Splitting at the line feed leaves the carriage return on each piece, so the new text needs
    // one of its own to keep the line ends alike. Numbers count from 1, as in the error messages.
    const auto withLine = [&](int number, const QByteArray& text) {
        QList<QByteArray> lines = twoLayers.split('\n');
        lines[number - 1] = text + "\r";
        return lines.join('\n');
    };
    const auto withoutLine = [&](int number) {
        QList<QByteArray> lines = twoLayers.split('\n');
        lines.removeAt(number - 1);
        return lines.join('\n');
    };
    QTest::newRow("layer count 0 over two layer blocks")
        << withLine(2, "0") << 3
        << "\"Upper layer, sandy loam\" stands where the misc count belongs (one number, or nothing): the "
           "file's lines do not follow the layer count 0 on line 2 (no layer block)";
    QTest::newRow("layer count -1 over two layer blocks")
        << withLine(2, "-1") << 3 << "layer count -1 on line 2";
    QTest::newRow("layer count 1 over two layer blocks")
        << withLine(2, "1") << 9 << "\"Lower layer\" stands where the misc count belongs";
    QTest::newRow("layer count 3 over two layer blocks")
        << withLine(2, "3") << 21
        << "\"1.5 0.8\" stands where the misc count belongs (one number, or nothing): the file's lines do "
           "not follow the layer count 3 on line 2 (3 layer blocks of six lines)";
    QTest::newRow("a layer block without its exponent line")
        << withoutLine(6) << 15 << "\"Misc values, set A\" stands where the misc count belongs";
}

// A further block starts where a title is followed by a month-length line: twelve lengths that sum
// to 365 or 366, then a start month from 1 to 12. Without such a line the would-be title is an
// ordinary day line of the current block.
void DataFileTest::climateBlocks_data()
{
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QList<int>>("dayCounts");
    const QByteArray monthLine = "31 28 31 30 31 30 31 31 30 31 30 31  1\r\n";
    const QByteArray day = "Jan:1   1 2 3 4 5\r\n";
    QTest::newRow("one block") << "\r\nA\r\n\r\n" + monthLine + day + day << QStringList{"A"}
                               << QList<int>{2};
    QTest::newRow("two blocks, empty lines between")
        << "A\r\n" + monthLine + day + "\r\nB\r\n\r\n\r\n" + monthLine + "\r\n" + day + day + day + "\r\n"
        << QStringList{"A", "B"} << QList<int>{1, 3};
    QTest::newRow("a block of no days")
        << "A\r\n" + monthLine + "B\r\n" + monthLine + day << QStringList{"A", "B"} << QList<int>{0, 1};
    // Block 1's own month-length line is not read as a further block.
    QTest::newRow("title then two month lines")
        << "A\r\n" + monthLine + monthLine + day << QStringList{"A"} << QList<int>{2};
    // With 26 as the last length the sum is 360, so no block starts. The one real day, "B" and the
    // line of numbers all count as days of block 1, which gives 3.
    QTest::newRow("a month line of 13 numbers that sum to 360 is a day line")
        << "A\r\n" + monthLine + day + "B\r\n31 28 31 30 31 30 31 31 30 31 30 26  1\r\n"
        << QStringList{"A"} << QList<int>{3};
    QTest::newRow("start month 13 is no month line")
        << "A\r\n" + monthLine + day + "B\r\n31 28 31 30 31 30 31 31 30 31 30 31 13\r\n"
        << QStringList{"A"} << QList<int>{3};
    QTest::newRow("block 2 zero-padded")
        << "A\r\n" + monthLine + day + "B\r\n031 028 031 030 031 030 031 031 030 031 030 031 001\r\n" + day
        << QStringList{"A", "B"} << QList<int>{1, 1};
    QTest::newRow("block 2 with commas and tabs")
        << "A\r\n" + monthLine + day + "B\r\n31,28,31,30,31,30,31,31,30,31,30,31,\t1\r\n" + day
        << QStringList{"A", "B"} << QList<int>{1, 1};
    QTest::newRow("leap year block") << "A\r\n" + monthLine + day +
                                            "B\r\n31 29 31 30 31 30 31 31 30 31 30 31 10\r\n" + day
                                     << QStringList{"A", "B"} << QList<int>{1, 1};
}

// Puts each climate section behind a minimal file head and checks how it is divided into blocks.
// Then it writes the data set and reads it back, to show that the division survives.
void DataFileTest::climateBlocks()
{
    QFETCH(QByteArray, section);
    QFETCH(QStringList, titles);
    QFETCH(QList<int>, dayCounts);
    QByteArray head = "1 2 3\r\n0\r\n";
    for (int i = 0; i < 13; ++i)
        head += "1\r\n";
    QTemporaryDir dir;
    const std::string path = dir.filePath("blocks.in").toStdString();
    QVERIFY(WriteFileAtomically(path, (head + section).toStdString()).has_value());
    InputDataSet dataSet;
    const auto read = ReadDataFile(path, dataSet);
    QVERIFY2(read.has_value(), read ? "" : read.error().Message().c_str());
    // The count from the read is passed along because the data set alone does not tell which
    // climate entries belong to this file.
    const auto blocks = ClimateBlocks(dataSet, *read);
    QStringList readTitles;
    QList<int> readCounts;
    for (const auto& block : blocks) {
        readTitles << QString::fromStdString(block.title);
        readCounts << static_cast<int>(block.days.size());
    }
    QCOMPARE(readTitles, titles);
    QCOMPARE(readCounts, dayCounts);
    // Starts at the second block, because in some rows the first one holds a title or a month line
    // as a day. The days of further blocks all come from the same line.
    for (std::size_t b = 1; b < blocks.size(); ++b)
        for (const auto& row : blocks[b].days)
            QCOMPARE(ToList({row.begin(), row.end()}), QStringList({"Jan:1", "1", "2", "3", "4", "5"}));

    // Written back and read again: the same blocks, and a second write gives the same bytes.
    const std::string out = dir.filePath("out.in").toStdString();
    const std::string bytes = FormatDataFile(dataSet, FreshClimateGridRows(dataSet));
    QVERIFY(WriteDataFile(out, dataSet, FreshClimateGridRows(dataSet)).has_value());
    InputDataSet back;
    const auto again = ReadDataFile(out, back);
    QVERIFY(again.has_value());
    QCOMPARE(back.FurtherClimateBlocks, dataSet.FurtherClimateBlocks);
    QCOMPARE(FormatDataFile(back, FreshClimateGridRows(back)), bytes);
}

// The data set is filled from a good file first, so the last comparison can show that a refused
// read changes nothing, even when the error comes late in the file.
void DataFileTest::refusedFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(int, line);
    QFETCH(QString, problem);
    QTemporaryDir dir;
    const std::string path = dir.filePath("bad.in").toStdString();
    QVERIFY(WriteFileAtomically(path, content.toStdString()).has_value());

    InputDataSet dataSet = ReadOrFail(Fixture("two_layers.in"));
    const InputDataSet before = dataSet;
    const auto read = ReadDataFile(path, dataSet);
    QVERIFY(!read.has_value());
    QCOMPARE(read.error().file, path);
    QCOMPARE(read.error().line, line);
    QVERIFY2(QString::fromStdString(read.error().problem).contains(problem), read.error().problem.c_str());
    QVERIFY(dataSet == before);
}

// Each row breaks something the reader relies on to find the block again: the title on a line of
// its own, a month-length line it recognises, and day lines that are not blank. A blank day line
// would be skipped on reading and its day lost.
void DataFileTest::furtherBlocksThatWouldNotReadBack_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("monthLengths");
    QTest::addColumn<QString>("dayLine");
    QTest::addColumn<QString>("problem");
    const QString month = "31 28 31 30 31 30 31 31 30 31 30 31  1";
    QTest::newRow("line break in the title") << "B\nC" << month << "Jan:1 1"
                                             << "line break";
    QTest::newRow("no month-length line") << "B"
                                          << "31 28"
                                          << "Jan:1 1"
                                          << "month-length line";
    QTest::newRow("empty day line") << "B" << month << "  "
                                    << "day line 1 of climate block 2";
}

void DataFileTest::furtherBlocksThatWouldNotReadBack()
{
    QFETCH(QString, title);
    QFETCH(QString, monthLengths);
    QFETCH(QString, dayLine);
    QFETCH(QString, problem);
    InputDataSet dataSet = ReadOrFail(Fixture("two_layers.in"));
    // The fixture's own climate is block 1, so this one is block 2 in the messages. The check
    // alone is called and no file is written.
    dataSet.FurtherClimateBlocks.push_back(
        {title.toStdString(), monthLengths.toStdString(), {dayLine.toStdString()}});
    const auto writable = CheckWritable(dataSet, FreshClimateGridRows(dataSet));
    QVERIFY(!writable.has_value());
    QVERIFY2(QString::fromStdString(writable.error().problem).contains(problem),
             writable.error().problem.c_str());
}

void DataFileTest::unwritableFileKeepsOldOne()
{
    InputDataSet dataSet = ReadOrFail(Fixture("two_layers.in"));
    // A folder that is a regular file: nothing can be created in it.
    const auto failed = WriteDataFile(Fixture("two_layers.in") + "/out.in", dataSet, {});
    QVERIFY(!failed.has_value());
    QVERIFY(failed.error().problem.find("cannot be created") != std::string::npos);

    const auto missing = ReadDataFile(Fixture("no_such_file.in"), dataSet);
    QVERIFY(!missing.has_value());
    QCOMPARE(missing.error().line, 0);
    QVERIFY(missing.error().problem.find("cannot be opened") != std::string::npos);
}

void DataFileTest::februaryLength_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("february");
    QTest::addColumn<int>("filled");
    QTest::newRow("31 28 31 ... 1") << "31 28 31 30 31 30 31 31 30 31 30 31  1" << 28 << 365;
    QTest::newRow("31 29 31 ... 1") << "31 29 31 30 31 30 31 31 30 31 30 31  1" << 29 << 366;
    // Read by their numbers, as the engine reads them: no character in a fixed place.
    QTest::newRow("two blanks apart") << "31  28  31  30  31  30  31  31  30  31  30  31  1" << 28 << 365;
    QTest::newRow("leading blanks, leap year")
        << "   31   29   31   30   31   30   31   31   30   31   30   31   1" << 29 << 366;
    QTest::newRow("zero-padded") << "031 028 031 030 031 030 031 031 030 031 030 031 001" << 28 << 365;
    QTest::newRow("commas") << "31,28,31,30,31,30,31,31,30,31,30,31,1" << 28 << 365;
    QTest::newRow("tabs") << "31\t28\t31\t30\t31\t30\t31\t31\t30\t31\t30\t31\t1" << 28 << 365;
    // The filled rows follow the sum of the lengths and not February: 31 days in the eleventh
    // month bring the year to 366 although February has 28.
    QTest::newRow("decimals: their whole parts") << "31.0 28.0 31 30 31 30 31 31 30 31 30 31 1" << 28 << 365;
    QTest::newRow("February 28 in a year of 366 days")
        << "31 28 31 30 31 30 31 31 30 31 31 31  1" << 28 << 366;
    // No twelve lengths: a second number of 28 or 29 still says which
    // February; else every row, so that no day record is left out.
    QTest::newRow("cut short after 31 28") << "31 28 31 30" << 28 << 365;
    QTest::newRow("cut short after 31 29") << "31 29 31 30" << 29 << 366;
    QTest::newRow("empty") << "" << 0 << 366;
    QTest::newRow("short line") << "31" << 0 << 366;
    QTest::newRow("text") << "Jan Feb" << 0 << 366;
    QTest::newRow("February 31") << "31 31" << 0 << 366;
    // A sum of 364 is no year, so the twelve lengths are not used as such. The second number, 28,
    // then decides, which gives 365 rows.
    QTest::newRow("twelve lengths summing to 364") << "31 28 31 30 31 30 31 31 30 31 30 30  1" << 28 << 365;
    QTest::newRow("zero-padded, cut short") << "031 028" << 28 << 365;
}

// February is 0 when the line does not tell its length, and the number of filled rows is then 366,
// so that a day is rather kept than dropped.
void DataFileTest::februaryLength()
{
    QFETCH(QString, line);
    QFETCH(int, february);
    QFETCH(int, filled);
    InputDataSet dataSet;
    dataSet.ClimateLines[1] = line.toStdString();
    dataSet.ClimateTable[0] = {"Jan:1", "1", "2", "3", "4", "5"};
    QCOMPARE(FebruaryLength(dataSet), february);
    QCOMPARE(FilledClimateRowCount(dataSet), filled);
    const auto rows = FreshClimateGridRows(dataSet);
    // The grid has 366 rows whatever the line says; only the number of rows that are filled
    // varies.
    QCOMPARE(int(rows.size()), 366);
    QCOMPARE(rows[0][0], "Jan:1");
}

void DataFileTest::rewriteKeepsEveryDay_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("days");
    QTest::newRow("as converted") << "31 28 31 30 31 30 31 31 30 31 30 31  1" << 365;
    QTest::newRow("two blanks apart") << "31  28  31  30  31  30  31  31  30  31  30  31  1" << 365;
    QTest::newRow("zero-padded") << "031 028 031 030 031 030 031 031 030 031 030 031 001" << 365;
    QTest::newRow("commas") << "31,28,31,30,31,30,31,31,30,31,30,31,1" << 365;
    QTest::newRow("tabs") << "31\t28\t31\t30\t31\t30\t31\t31\t30\t31\t30\t31\t1" << 365;
    QTest::newRow("leap year, two blanks apart")
        << "31  29  31  30  31  30  31  31  30  31  30  31  1" << 366;
    // Without lengths all 366 rows are carried over, so the last day is kept even though the line
    // gives no hint of a leap year.
    QTest::newRow("no month lengths at all") << "Month lengths: see the station's notes" << 366;
}

// What "Simulation..." after a Yes and the batch tool's rewrite do: read,
// fill a fresh grid, write. Every day record comes back, whatever the
// spacing of the month-length line (a line spaced "31  28" once lost the 26
// days from 6 December).
void DataFileTest::rewriteKeepsEveryDay()
{
    QFETCH(QString, line);
    QFETCH(int, days);
    InputDataSet dataSet = ReadOrFail(Fixture("two_layers.in"));
    dataSet.ClimateLines[0] = "Station 1990";
    dataSet.ClimateLines[1] = line.toStdString();
    std::vector<ClimateRow> rows;
    // Each day has its own label, so the check of the last row also shows that no day was dropped
    // or doubled before it.
    for (int d = 1; d <= days; ++d)
        rows.push_back({"D" + std::to_string(d), "0.25", "300", "10", "12", "2"});
    QTemporaryDir dir;
    const std::string in = dir.filePath("in.in").toStdString();
    QVERIFY(WriteDataFile(in, dataSet, rows).has_value());

    const std::string out = dir.filePath("out.in").toStdString();
    InputDataSet read;
    // The title and the month-length line come before the days, so 365 days give a count of 367.
    QCOMPARE(ReadDataFile(in, read).value(), 2 + days);
    QVERIFY(WriteDataFile(out, read, FreshClimateGridRows(read)).has_value());
    InputDataSet back;
    // For 365 days the fresh grid still has one empty row at its end. It is written as blanks and
    // skipped on reading, so the count stays the same.
    QCOMPARE(ReadDataFile(out, back).value(), 2 + days);
    QCOMPARE(back.ClimateLines[1], line.toStdString());
    double rain = 0;
    for (int d = 0; d < days; ++d)
        rain += std::stod(back.ClimateTable[static_cast<std::size_t>(d)][1]);
    // A quarter has an exact binary form, so the sum has no rounding error: 365 days give 91.25,
    // and one lost day would lower it by 0.25.
    QCOMPARE(rain, 0.25 * days);
    QCOMPARE(back.ClimateTable[static_cast<std::size_t>(days - 1)][0], "D" + std::to_string(days));
}

// Supplies a main function that creates no application object. The moc file included below it is
// needed because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_APPLESS_MAIN(DataFileTest)
#include "test_data_file.moc"
