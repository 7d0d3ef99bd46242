// The graph's geometry without a window, and the budget as CSV.
#include "budget/budget_csv.h"
#include "budget/engine_output.h"
#include "budget/graph_geometry.h"
#include "common/file_io.h"

#include <QtTest>

using namespace quilvan;

namespace {

std::string Fixture(const char* name)
{
    return std::string(QUILVAN_TEST_DATA) + "/results/" + name;
}

EngineOutput Read(const char* name)
{
    auto read = ReadEngineOutput(Fixture(name));
    if (!read)
        qFatal("%s", read.error().Message().c_str());
    return *read;
}

std::vector<double> Ys(const std::vector<GraphLine>& lines)
{
    std::vector<double> ys;
    for (const GraphLine& line : lines)
        ys.push_back(line.from.y);
    return ys;
}

std::vector<std::string> Texts(const std::vector<GraphText>& texts)
{
    std::vector<std::string> all;
    for (const GraphText& text : texts)
        all.push_back(text.text);
    return all;
}

} // namespace

class BudgetExportsTest : public QObject {
    Q_OBJECT
private slots:
    void frameOfTheWorkedExample();
    void curvesOfTheWorkedExample();
    void geometryTakesAnyPoints();
    void csvOfOneYearIsTheTable();
    void csvOfTwoYears();
    void delimitedCells_data();
    void delimitedCells();
    void unwritableCsvIsReported();
};

void BudgetExportsTest::frameOfTheWorkedExample()
{
    // LeftTop 8 (LeftStep 562.5), RightTop 3, RightBottom -2 (RightStep 900).
    const EngineOutput output = Read("worked_example.n1c");
    const GraphFrame frame = FrameGeometry(MonthlyGraphData(output.entries, output.scale));
    QCOMPARE(Ys(frame.leftTicks),
             (std::vector<double>{400, 962.5, 1525, 2087.5, 2650, 3212.5, 3775, 4337.5}));
    QCOMPARE(Texts(frame.leftLabels),
             (std::vector<std::string>{" 7 ", " 6 ", " 5 ", " 4 ", " 3 ", " 2 ", " 1 ", " 0 ", "-1 "}));
    QCOMPARE(frame.leftLabels.back().at, (GraphPoint{510, 4900}));
    QCOMPARE(Ys(frame.rightTicks), (std::vector<double>{400, 1300, 2200, 3100, 4000}));
    QCOMPARE(Texts(frame.rightLabels), (std::vector<std::string>{" 3 ", " 2 ", " 1 ", " 0 ", "-1 ", "-2 "}));
    QCOMPARE(frame.rightLabels[3].at, (GraphPoint{8620, 3100}));
    // Ticks between the months, none at the axes; the month labels under them.
    QCOMPARE(frame.xTicks.size(), std::size_t(10));
    QCOMPARE(frame.xTicks.front(), (GraphLine{{1504, 4850}, {1504, 4900}, {0, 0, 0}, 2, false}));
    QCOMPARE(frame.xLabels.front().text, std::string("OCT."));
    QCOMPARE(frame.xLabels.back().at, (GraphPoint{620 + 704 * 11, 4960}));
    QCOMPARE(Texts(frame.captions), (std::vector<std::string>{"Year: 2001-2002", "(cm)", "(cm)"}));
    QCOMPARE(frame.captions.back().place, TextPlace::TopRight);
}

void BudgetExportsTest::curvesOfTheWorkedExample()
{
    const EngineOutput output = Read("worked_example.n1c");
    using Q = BudgetQuantity;
    const std::vector<Q> plotted{Q::Precipitation, Q::SoilStorage, Q::Balance, Q::EtPlant};
    const GraphPicture picture =
        GraphGeometry(MonthlyGraphData(output.entries, output.scale), std::span<const Q>(plotted));
    // BALANCE is never plotted.
    QCOMPARE(picture.curves.size(), std::size_t(3));

    // A PRECIPITATION of 0 lies one step above the x axis, at the lowest tick.
    const GraphCurve& precipitation = picture.curves[0];
    QCOMPARE(precipitation.points.size(), std::size_t(kMonthCount));
    QCOMPARE(precipitation.points.front(), (GraphPoint{805, 4900 - 562.5}));
    QCOMPARE(precipitation.points.back().x, 8535.0);
    QCOMPARE(precipitation.legend, (GraphLine{{375, 5680}, {1545, 5680}, {255, 0, 0}, 2, false}));
    QCOMPARE(precipitation.name.text, std::string("Precipitation"));

    // Right-axis curves and strokes are one pixel wide and dashed; a SOIL
    // STORAGE of 2.4 lies at RightZeroY - 2.4 steps.
    const GraphCurve& storage = picture.curves[1];
    QVERIFY(storage.dashed && storage.legend.dashed);
    QCOMPARE(storage.width, 1);
    QCOMPARE(storage.legend.width, 1);
    QCOMPARE(storage.points.front().y, 3100 - 900 * 2.4);

    // ET PLANT has no button: it shares the stroke and the name of TRANSPIRATION.
    const GraphCurve& etPlant = picture.curves[2];
    const GraphCurve transpiration =
        CurveGeometry(MonthlyGraphData(output.entries, output.scale), Q::Transpiration);
    QCOMPARE(etPlant.legend, transpiration.legend);
    QCOMPARE(etPlant.name, transpiration.name);
    QCOMPARE(etPlant.name.text, std::string("Transpiration/Plant Et"));
}

void BudgetExportsTest::geometryTakesAnyPoints()
{
    // A graph of a point per year fills the same data: three points, their
    // own labels; the curves follow them, nothing assumes twelve months.
    GraphData data;
    data.scale = ComputeGraphScale(EngineOutputEntries{});
    data.pointX = {805, 4670, 8535};
    data.xLabels = {{"2001", {620, 4960}}, {"2002", {4485, 4960}}, {"2003", {8350, 4960}}};
    data.caption = "Years: 2001-2003";
    data.values[RowNumber(BudgetQuantity::Runoff) - 1] = {0, 0.5, 1};
    const std::vector<BudgetQuantity> plotted{BudgetQuantity::Runoff};
    const GraphPicture picture = GraphGeometry(data, std::span<const BudgetQuantity>(plotted));
    QCOMPARE(picture.frame.xTicks.size(), std::size_t(0));
    QCOMPARE(Texts(picture.frame.xLabels), (std::vector<std::string>{"2001", "2002", "2003"}));
    QCOMPARE(Texts(picture.frame.captions), std::vector<std::string>{"Years: 2001-2003"});
    // RightTop 1, RightBottom 0: 0 on the x axis, 1 at the top.
    QCOMPARE(picture.curves.front().points,
             (std::vector<GraphPoint>{{805, 4900}, {4670, 2650}, {8535, 400}}));
    // Their scale follows the rules of the months' one: the worked example's
    // maxima give its scale, whatever the values stand for.
    const GraphScale worked =
        ComputeGraphScale(std::vector<double>{7.3, 5.0, 0.5}, std::vector<double>{-1.2, 2.4});
    QCOMPARE(worked, (GraphScale{8, 562.5, 4900 - 562.5, 3, -2, 5, 900, 3100}));
    // Fewer values than points draw only as far as the values go.
    QCOMPARE(PlotLeftSeries(data, std::vector<double>{1}).size(), std::size_t(1));
}

void BudgetExportsTest::csvOfOneYearIsTheTable()
{
    // The expected file was written from the engine output's lines, by the
    // slot layout, apart from this code.
    const EngineOutput output = Read("water_year.n1c");
    const auto expected = ReadWholeFile(Fixture("water_year.csv"));
    QVERIFY(expected);
    QCOMPARE(FormatBudgetCsv(std::span(&output.entries, 1)), *expected);

    QTemporaryDir dir;
    const std::string path = dir.filePath("budget.csv").toStdString();
    QVERIFY(
        WriteFileAtomically(path, "an older file, longer than the new one will be" + std::string(5000, 'x')));
    const auto written = WriteBudgetCsv(std::span(&output.entries, 1), path);
    QVERIFY2(written, written ? "" : written.error().Message().c_str());
    QCOMPARE(*ReadWholeFile(path), *expected);
}

void BudgetExportsTest::csvOfTwoYears()
{
    const EngineOutput first = Read("water_year.n1c");
    EngineOutputEntries second = first.entries;
    for (int month = 1; month <= kMonthCount; ++month)
        second.Store(MonthLabelSlot(month),
                     std::string(MonthName(first.entries, month)) + (month <= 3 ? " 2002" : " 2003"));
    second.Store(MonthValueSlot(BudgetQuantity::Runoff, 5), "0.25");
    const std::vector<EngineOutputEntries> years{first.entries, second};
    const std::string csv = FormatBudgetCsv(years);

    // Each year's block as it stands alone, one empty line between them.
    const auto one = ReadWholeFile(Fixture("water_year.csv"));
    QVERIFY(one);
    QVERIFY(csv.starts_with(*one + "\r\n"));
    const std::string block = csv.substr(one->size() + 2);
    QCOMPARE(block, FormatBudgetCsv(std::span(&second, 1)));
    QVERIFY(block.starts_with("Quantity,ANNUAL,OCT. 2002,NOV. 2002,DEC. 2002,JAN. 2003,"));
    QVERIFY(block.find("\r\nRUNOFF,1313.5000,13.0113,13.0213,13.0313,13.0413,0.25,13.0613,") !=
            std::string::npos);
    QCOMPARE(std::count(csv.begin(), csv.end(), '\n'), 2 * 19 + 1);
}

void BudgetExportsTest::delimitedCells_data()
{
    QTest::addColumn<char>("separator");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("written");
    QTest::newRow("plain") << ',' << "1.0101"
                           << "1.0101";
    QTest::newRow("empty") << ',' << ""
                           << "";
    QTest::newRow("comma") << ',' << "a,b"
                           << "\"a,b\"";
    QTest::newRow("quote") << ',' << "5\" rain"
                           << "\"5\"\" rain\"";
    QTest::newRow("line end") << ',' << "a\r\nb"
                              << "\"a\r\nb\"";
    QTest::newRow("tab in CSV") << ',' << "a\tb"
                                << "a\tb";
    QTest::newRow("tab in TSV") << '\t' << "a\tb"
                                << "\"a\tb\"";
    QTest::newRow("comma in TSV") << '\t' << "a,b"
                                  << "a,b";
}

void BudgetExportsTest::delimitedCells()
{
    QFETCH(char, separator);
    QFETCH(QString, cell);
    QFETCH(QString, written);
    const TextRows rows{{"x", cell.toStdString(), "y"}};
    const std::string sep(1, separator);
    QCOMPARE(FormatDelimited(rows, separator, "\n"), "x" + sep + written.toStdString() + sep + "y\n");
}

void BudgetExportsTest::unwritableCsvIsReported()
{
    // A folder that is a regular file: nothing can be created in it.
    const std::string path = Fixture("water_year.n1c") + "/budget.csv";
    const EngineOutputEntries entries;
    const auto written = WriteBudgetCsv(std::span(&entries, 1), path);
    QVERIFY(!written);
    QCOMPARE(written.error().file, path);
    QVERIFY(written.error().problem.starts_with("cannot be created"));
}

QTEST_APPLESS_MAIN(BudgetExportsTest)
#include "test_budget_exports.moc"
