#include "common/file_io.h"
#include "data/climate_rows.h"
#include "data/data_file.h"

#include <QtTest>

#include <filesystem>

using namespace quilvan;

namespace {

std::string Fixture(const char* name)
{
    return std::string(QUILVAN_TEST_DATA) + "/datafile/" + name;
}

QStringList ToList(const std::vector<std::string>& texts)
{
    QStringList list;
    for (const auto& text : texts)
        list << QString::fromStdString(text);
    return list;
}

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
    void miscCountLine_data();
    void miscCountLine();
    void emptyDataSetWritesEmptyLines();
    void keepsClimateEntriesBeyondTheNewCount();
    void refusedFiles_data();
    void refusedFiles();
    void unwritableFileKeepsOldOne();
    void februaryLength_data();
    void februaryLength();
};

void DataFileTest::readsEveryLineOfTheLayout()
{
    InputDataSet dataSet;
    dataSet.Gravity = "9.81";    // typed by a user; every read restores the built-in text
    dataSet.AirPressure = "old"; // a field the file carries is replaced
    const auto read = ReadDataFile(Fixture("two_layers.in"), dataSet);
    QVERIFY2(read.has_value(), read ? "" : read.error().Message().c_str());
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
    QCOMPARE(dataSet.LayerExtraLine[1], "6 7 8 9 10");
    QCOMPARE(dataSet.Porosity[0], "0.450");
    QCOMPARE(dataSet.SatConductivity[1], "60.000");
    QCOMPARE(dataSet.Porosity[2], "N/A");
    // Five soil water values fill slots 1 to 5; the rest stay N/A.
    QCOMPARE(dataSet.SoilWater[4][0], "0.150");
    QCOMPARE(dataSet.SoilWater[5][0], "N/A");
    QCOMPARE(dataSet.SoilWater[8][1], "0.070"); // a tenth item is ignored
    QCOMPARE(dataSet.SoilWaterPotential[5][1], "-20000.000");
    QCOMPARE(dataSet.SoilWaterPotential[6][1], "N/A");
    QCOMPARE(dataSet.SoilWater[0][2], "N/A"); // layers beyond the count
    QCOMPARE(dataSet.MiscBlockCount, "1");
    QCOMPARE(dataSet.MiscBlockTitle, "Misc values, set A");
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
    for (auto* set : {&first, &second})
        std::fill(set->ClimateLines.begin() + 2, set->ClimateLines.end(), std::string());
    // An empty first item followed by values is written as leading blanks,
    // which the reader drops: the next value moves into the first slot. The
    // file without layers has one such line on purpose.
    if (first.InitialWater[0].empty()) {
        QCOMPARE(second.InitialWater[0], first.InitialWater[1]);
        second.InitialWater[0] = "";
    }
    QVERIFY(second == first);
    // Rewriting is stable: the second write gives the same bytes.
    const std::string outAgain = dir.filePath("again2.in").toStdString();
    QVERIFY(WriteDataFile(outAgain, second, FreshClimateGridRows(second)).has_value());
    QCOMPARE(ReadWholeFile(outAgain).value(), ReadWholeFile(out).value());
}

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

void DataFileTest::valueLineZones()
{
    const std::vector<std::string> site = {"180.000", "15.000", "45.000"};
    QCOMPARE(FormatValueLine(site), std::string("180.000       15.000        45.000"));
    // A 13-character item still leaves its one blank before column 15; a
    // 14-character one pushes the next item to column 29.
    const std::vector<std::string> wide = {"1234567890123", "x", "12345678901234", "y"};
    QCOMPARE(FormatValueLine(wide), std::string("1234567890123 x             12345678901234              y"));
    const std::vector<std::string> gap = {"a", "", "c"};
    QCOMPARE(FormatValueLine(gap), std::string("a                           c"));
}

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

void DataFileTest::miscCountLine()
{
    QFETCH(QString, count);
    QFETCH(QString, line);
    InputDataSet dataSet;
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
    dataSet.SoilLayerCount = "1";
    const QStringList lines = QString::fromStdString(FormatDataFile(dataSet, {})).split("\r\n");
    QCOMPARE(lines.at(2), QString()); // layer title
    QCOMPARE(lines.at(4), QString()); // layer extra line
    QCOMPARE(lines.at(8), QString()); // misc count
    QCOMPARE(lines.at(9), QString()); // misc title
    QCOMPARE(lines.size(), 2 + 6 + 13 + 6 + 1);
}

void DataFileTest::keepsClimateEntriesBeyondTheNewCount()
{
    InputDataSet dataSet = ReadOrFail(Fixture("five_layers.in"));
    QCOMPARE(dataSet.ClimateLines[4], "lonely");
    QCOMPARE(dataSet.ClimateTable[2][5], "lonely");
    QCOMPARE(dataSet.ClimateTable[1][5], "5 6 7");
    int count = 0;
    ReadOrFail(Fixture("two_layers.in"), &count); // warm-up: fixture reads alone
    const auto read = ReadDataFile(Fixture("no_layers.in"), dataSet);
    QCOMPARE(read.value(), 1);
    QCOMPARE(dataSet.ClimateLines[0], "Only title");
    QCOMPARE(dataSet.ClimateLines[1], "31 29 31");
    QCOMPARE(dataSet.ClimateLines[4], "lonely");
    QCOMPARE(dataSet.ClimateTable[2][5], "lonely");
    // Layers beyond the new count are reset, whatever the older file held.
    QCOMPARE(dataSet.Porosity[4], "N/A");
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
}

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
    QTest::newRow("31 28 31") << "31 28 31 30" << 28 << 365;
    QTest::newRow("31 29 31") << "31 29 31 30" << 29 << 366;
    QTest::newRow("empty") << "" << 0 << 337;
    QTest::newRow("short line") << "31" << 0 << 337;
    QTest::newRow("text") << "Jan Feb" << 0 << 337;
    QTest::newRow("above 29: the grid's rows limit it") << "31 31" << 31 << 366;
}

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
    QCOMPARE(int(rows.size()), 366);
    QCOMPARE(rows[0][0], "Jan:1");
}

QTEST_APPLESS_MAIN(DataFileTest)
#include "test_data_file.moc"
