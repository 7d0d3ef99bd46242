// The reader of the engine's daily file: columns by name wherever they
// stand, and every damaged file refused with its line, column and text.
#include "budget/budget_csv.h"
#include "budget/daily_file.h"
#include "budget/daily_graph.h"

#include <algorithm>
#include <cmath>
#include <ranges>

#include <QtTest>

using namespace quilvan;

namespace {

// The tests here feed small texts to ParseDailyFile and check both what it returns and the exact
// wording of each refusal. The parsed days are then passed on to DailyCells for CSV rows, and
// through DailyPlotSeries to DailyGraphGeometry for a drawing whose coordinates are checked
// without any painting. Most cases build on this one header, whose six names fix the cell order of
// the rows appended to it. The graph tests use generated days instead, because they need decades
// of rows with known extremes.
const std::string kHeader = "date,simulated_year,precipitation_cm,drainage_cm,water_1_cm,water_2_cm\r\n";

} // namespace

// Qt Test finds the private slots through the meta-object and runs them by name. A slot ending in
// _data is not a test itself: it fills the table for the slot of the same name, which then runs
// once for each row.
class DailyValuesTest : public QObject {
    Q_OBJECT
private slots:
    void columnsAreFoundByName_data();
    void columnsAreFoundByName();
    void damagedFilesAreRefused_data();
    void damagedFilesAreRefused();
    void cellThatIsNoNumberIsNamed_data();
    void cellThatIsNoNumberIsNamed();
    void cellsForACsv();
    void graphOfManyYearsKeepsEveryPeak();
    void graphMarksTheTime_data();
    void graphMarksTheTime();
};

namespace {

// count days from 1 January 1981, rain on every seventh day rising with
// the day, drainage a sine, one layer.
std::string SyntheticDays(int count)
{
    // This header differs from kHeader: it has a runoff column, a single water layer and plain LF
    // line ends.
    std::string text = "date,simulated_year,precipitation_cm,runoff_cm,drainage_cm,water_1_cm\n";
    DailyDate date{1981, 1, 1};
    int year = 1;
    for (int i = 0; i < count; ++i) {
        // Rain grows with the row number, so the last wet day is the wettest. With 14610 days that
        // is row 14609 = 7 * 2087, giving 14.609 cm, a single peak that thinning the points could
        // easily lose.
        const double rain = i % 7 == 0 ? 0.001 * i : 0;
        // The water cell cycles through 10 to 22 in steps of one, since i % 13 runs from 0 to 12.
        // The graph test relies on exactly these two extremes.
        text += DateText(date) + "," + std::to_string(year) + "," + std::to_string(rain) + ",0," +
                std::to_string(0.5 + 0.5 * std::sin(i / 20.0)) + "," + std::to_string(10 + i % 13) + "\n";
        static constexpr int kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        // Division by four is enough for the years generated here, 1981 to 2020, because 2000 was
        // a leap year too.
        const bool leap = date.year % 4 == 0;
        // The day is raised first and then compared, so 28 February 1981 becomes 29, exceeds 28
        // and rolls over to 1 March; in 1984 the limit is 29 and the day stays. The simulated year
        // moves with the calendar year, as the series starts on 1 January.
        if (++date.day > kLengths[date.month - 1] + (date.month == 2 && leap ? 1 : 0)) {
            date.day = 1;
            if (++date.month > 12) {
                date.month = 1;
                ++date.year;
                ++year;
            }
        }
    }
    return text;
}

} // namespace

void DailyValuesTest::columnsAreFoundByName_data()
{
    // The name given here must match the variable in the test's QFETCH, which looks the column up
    // by that text.
    QTest::addColumn<QString>("text");
    QTest::newRow("as the engine writes it")
        << QString::fromStdString(kHeader + "2001-01-01,1,0.5,0.01,3.25,8\r\n"
                                            "2001-01-02,1,0,0.02,3.5,7.75\r\n");
    // Columns added later, before, between and after, change nothing.
    QTest::newRow("more columns anywhere")
        << "leaf_out_day,date,uptake_3_cm,simulated_year,precipitation_cm,drainage_cm,water_1_cm,water_2_cm,"
           "water_table_flux_cm\r\n"
           "120,2001-01-01,0.125,1,0.5,0.01,3.25,8,-1e-05\r\n"
           "120,2001-01-02,0,1,0,0.02,3.5,7.75,2\r\n";
    // The last row has no line end and must still count as a day, or RowCount would be 1.
    QTest::newRow("other order, LF, no last line end")
        << "water_2_cm,drainage_cm,water_1_cm,precipitation_cm,simulated_year,date\n"
           "8,0.01,3.25,0.5,1,2001-01-01\n"
           "7.75,0.02,3.5,0,1,2001-01-02";
}

void DailyValuesTest::columnsAreFoundByName()
{
    // All three texts carry the same two days, so one set of expectations serves every layout.
    QFETCH(QString, text);
    const auto days = ParseDailyFile(text.toStdString(), "days.csv");
    // The error is asked for its message only when the parse failed; the conditional keeps a
    // successful result from being asked for one.
    QVERIFY2(days, days ? "" : days.error().Message().c_str());
    QCOMPARE(days->RowCount(), 2);
    QCOMPARE(days->YearCount(), 1);
    // In the wider file, uptake_3_cm and water_table_flux_cm must not be taken for layers: only
    // water_1_cm and water_2_cm count.
    QCOMPARE(days->LayerCount(), 2);
    QCOMPARE(days->Dates()[1], (DailyDate{2001, 1, 2}));
    QCOMPARE(std::vector<double>(days->Numbers("precipitation_cm")->begin(),
                                 days->Numbers("precipitation_cm")->end()),
             (std::vector<double>{0.5, 0}));
    QCOMPARE(days->Numbers("water_1_cm").value()[1], 3.5);
    QCOMPARE(days->Numbers("water_2_cm").value()[0], 8.0);
    QCOMPARE(days->Numbers("drainage_cm").value()[1], 0.02);
}

void DailyValuesTest::damagedFilesAreRefused_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    const QString header = QString::fromStdString(kHeader);
    const QString day = "2001-01-01,1,0.5,0.01,3.25,8\r\n";
    QTest::newRow("empty") << ""
                           << "days.csv: is empty: a daily file begins with a line of column names";
    QTest::newRow("no date") << "simulated_year,rain\r\n1,2\r\n"
                             << "days.csv: line 1: has no column date: is it the engine's daily file?";
    QTest::newRow("no simulated year")
        << "date,rain\r\n2001-01-01,2\r\n"
        << "days.csv: line 1: has no column simulated_year: is it the engine's daily file?";
    // This text and the next have no day rows either. The expected messages show that a fault in
    // the header is reported before the lack of days.
    QTest::newRow("a name twice") << "date,simulated_year,rain,rain\r\n"
                                  << "days.csv: line 1: the column rain is named twice";
    QTest::newRow("a column without name") << "date,,simulated_year\r\n"
                                           << "days.csv: line 1: column 2 has no name";
    QTest::newRow("header alone") << header << "days.csv: holds no day: only its header line";
    QTest::newRow("a cell short") << header + day + "2001-01-02,1,0.5,0.01,3.25\r\n"
                                  << "days.csv: line 3: holds 5 cells; the header names 6";
    QTest::newRow("a cell more") << header + "2001-01-01,1,0.5,0.01,3.25,8,9\r\n"
                                 << "days.csv: line 2: holds 7 cells; the header names 6";
    // 2001 is not a leap year, so the text has the right form but names no real day.
    QTest::newRow("a day that is none") << header + "2001-02-29,1,0.5,0.01,3.25,8\r\n"
                                        << "days.csv: line 2: column date: \"2001-02-29\" is not a date "
                                           "(YYYY-MM-DD)";
    QTest::newRow("another date form") << header + "01.01.2001,1,0.5,0.01,3.25,8\r\n"
                                       << "days.csv: line 2: column date: \"01.01.2001\" is not a date "
                                          "(YYYY-MM-DD)";
    QTest::newRow("first year not 1") << header + "2001-01-01,2,0.5,0.01,3.25,8\r\n"
                                      << "days.csv: line 2: column simulated_year: \"2\" does not follow "
                                         "the start (1)";
    // The simulated year may stay or rise by one from row to row. Here it jumps from 1 to 3, and
    // the message names the year it should have followed.
    QTest::newRow("a year left out") << header + day + "2001-01-02,3,0.5,0.01,3.25,8\r\n"
                                     << "days.csv: line 3: column simulated_year: \"3\" does not follow "
                                        "year 1";
    QTest::newRow("year no number") << header + "2001-01-01,one,0.5,0.01,3.25,8\r\n"
                                    << "days.csv: line 2: column simulated_year: \"one\" does not follow "
                                       "the start (1)";
    // The line end that closes a file is no empty line, but one with further text after it is, and
    // it is refused at its own line number.
    QTest::newRow("an empty line inside") << header + day + "\r\n" + day << "days.csv: line 3: is empty";
}

void DailyValuesTest::damagedFilesAreRefused()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    const auto days = ParseDailyFile(text.toStdString(), "days.csv");
    QVERIFY(!days);
    QCOMPARE(QString::fromStdString(days.error().Message()), message);
}

void DailyValuesTest::cellThatIsNoNumberIsNamed_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("message");
    // Accepted numbers are narrower than what many parsers take: no plus sign, no leading space,
    // no hexadecimal, no nan or inf, and nothing beyond the range of a double, such as 1e400.
    for (const char* text : {"abc", "", "nan", "inf", "+1", "1e400", "0;5", "0x10", " 1"})
        QTest::newRow(text)
            << text << QString("days.csv: line 3: column drainage_cm: \"%1\" is not a number").arg(text);
    // Sixty characters are cut to the first 40 and three dots, so a damaged file cannot flood the
    // message.
    QTest::newRow("long text cut")
        << QString(60, 'x')
        << QString("days.csv: line 3: column drainage_cm: \"%1...\" is not a number").arg(QString(40, 'x'));
}

void DailyValuesTest::cellThatIsNoNumberIsNamed()
{
    QFETCH(QString, cell);
    QFETCH(QString, message);
    const std::string text = kHeader + "2001-01-01,1,0.5,0.01,3.25,8\r\n2001-01-02,1,0.5," +
                             cell.toStdString() + ",3.25,8\r\n2001-01-03,1,0.5,xyz,3.25,8\r\n";
    const auto days = ParseDailyFile(text, "days.csv");
    QVERIFY(days);
    // The file reads; the column is refused where it is needed, the others serve.
    const auto drainage = days->Numbers("drainage_cm");
    QVERIFY(!drainage);
    QCOMPARE(QString::fromStdString(drainage.error().Message()), message);
    QVERIFY(days->Numbers("water_1_cm"));
    // A column that is absent altogether gives a message without a line number, since no single
    // row is at fault.
    QCOMPARE(QString::fromStdString(days->Numbers("runoff_cm").error().Message()),
             QString("days.csv: has no column runoff_cm"));
}

void DailyValuesTest::cellsForACsv()
{
    const auto days = ParseDailyFile(kHeader + "2001-01-01,1,0.1,0.30000000000000004,3.25,8\r\n"
                                               "2001-01-02,1,1e-05,0.02,3.5,7.75\r\n"
                                               "2002-01-01,2,0,0,3,7\r\n",
                                     "days.csv");
    QVERIFY(days);
    // The pair is half open: year 2 is row 2 alone, so it runs from 2 up to but not including 3.
    QCOMPARE(days->YearRows(2), std::make_pair(2, 3));
    const std::vector<std::string> names{"precipitation_cm", "drainage_cm"};
    // Rows 0 and 1 are taken, the end again excluded. The date column comes first without being
    // asked for, and the values must keep every digit, as 0.30000000000000004 shows.
    const TextRows rows = DailyCells(*days, 0, 2, names);
    QCOMPARE(QString::fromStdString(FormatDelimited(rows, ',', "\n")),
             QString("date,precipitation_cm,drainage_cm\n"
                     "2001-01-01,0.1,0.30000000000000004\n"
                     "2001-01-02,1e-05,0.02\n"));
}

void DailyValuesTest::graphOfManyYearsKeepsEveryPeak()
{
    // 14610 days are forty full years, 1981 to 2020: 40 * 365 plus ten leap days. That is far more
    // days than the graph has columns, so points have to be merged.
    const auto days = ParseDailyFile(SyntheticDays(14610), "days.csv");
    QVERIFY(days);
    const auto series = DailyPlotSeries(*days);
    QVERIFY(series);
    const DailyGraphLook look{12000, 7000, 200, 100};
    const DailyGraph graph = DailyGraphGeometry(*series, 0, days->RowCount(), "All years", look);
    // A pixel column is taken as 15 graph units here. Two points for each are enough to keep both
    // the lowest and the highest value of the days that fall into it.
    const int columns = static_cast<int>((graph.plotRight - graph.plotLeft) / 15);
    // No more than two points a pixel column, a bar at most; the wettest day's
    // bar and the layer's lowest and highest water stay.
    for (const GraphCurve& curve : graph.picture.curves)
        QVERIFY(static_cast<int>(curve.points.size()) <= 2 * columns);
    QVERIFY(static_cast<int>(graph.picture.bars.size()) <= columns + 1);
    // Rain hangs down from the top of the hydrograph panel and y grows downwards, so the largest
    // end point belongs to the wettest day.
    const auto deepest =
        std::ranges::max(graph.picture.bars, {}, [](const GraphLine& bar) { return bar.to.y; });
    const double wettest = std::ranges::max(series->precipitation);
    const double hydroBottom = graph.picture.frame.axes[1].from.y;
    // The scale is read back from the drawing: the last label on the right is taken as the rain
    // value at full panel height. Were it 15, the 14.609 cm bar would have to reach about 97
    // percent of the way down.
    const double rainTop = std::stod(graph.picture.frame.rightLabels.back().text);
    QVERIFY(std::abs(deepest.to.y -
                     (graph.hydrographTop + wettest / rainTop * (hydroBottom - graph.hydrographTop))) < 1e-6);
    // The layer's water, 10 to 22 cm, reaches both of its values.
    const GraphCurve& layer = graph.picture.curves[2];
    QCOMPARE(layer.name.text, std::string("Layer 1"));
    const double waterTop = graph.picture.frame.axes[4].from.y;
    std::vector<double> waterMarks;
    // The left labels of both panels share one list. Those of the water panel are picked by
    // height, with one line height of slack so that the label at its upper edge is not missed.
    for (const GraphText& label : graph.picture.frame.leftLabels)
        if (label.at.y >= waterTop - look.lineHeight)
            waterMarks.push_back(std::stod(label.text));
    // This relies on the labels being listed from the lowest value to the highest.
    const double low = waterMarks.front(), high = waterMarks.back();
    const auto yOf = [&](double v) {
        return graph.waterBottom - (v - low) / (high - low) * (graph.waterBottom - waterTop);
    };
    const auto ys = layer.points | std::views::transform(&GraphPoint::y);
    // Because y grows downwards, the lowest water of 10 cm is the largest y and the highest of 22
    // cm the smallest.
    QVERIFY(std::abs(std::ranges::max(ys) - yOf(10)) < 1e-6);
    QVERIFY(std::abs(std::ranges::min(ys) - yOf(22)) < 1e-6);
    // The years under the panel, some left out so that they do not crowd.
    QVERIFY(graph.picture.frame.xLabels.size() < 40);
    QCOMPARE(graph.picture.frame.xLabels.front().text, std::string("1981"));
    // Positions outside the plot are clamped to the first and the last row instead of giving an
    // invalid index.
    QCOMPARE(graph.RowAt(graph.plotLeft - 100), 0);
    QCOMPARE(graph.RowAt(graph.plotRight + 100), days->RowCount() - 1);
}

void DailyValuesTest::graphMarksTheTime_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<QStringList>("labels");
    // Rows count from 0 at 1 January 1981 and the end is excluded: row 31 is 1 February, and 38
    // stops after 7 February.
    QTest::newRow("a week") << 31 << 38
                            << QStringList{"1 Feb", "2 Feb", "3 Feb", "4 Feb", "5 Feb", "6 Feb", "7 Feb"};
    // Row 90 is 1 April, after 31 + 28 + 31 days, and 181 ends the range after 30 June. With
    // months as marks, the year is written only at the first label and at each January.
    QTest::newRow("a season") << 90 << 181 << QStringList{"Apr 1981", "May", "Jun"};
    QTest::newRow("two years") << 0 << 730 << QStringList{"Jan 1981", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul",      "Aug", "Sep", "Oct", "Nov", "Dec",
                                                          "Jan 1982", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul",      "Aug", "Sep", "Oct", "Nov", "Dec"};
    QTest::newRow("ten years") << 0 << 3652 << QStringList{"1981", "1982", "1983", "1984", "1985",
                                                           "1986", "1987", "1988", "1989", "1990"};
}

void DailyValuesTest::graphMarksTheTime()
{
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(QStringList, labels);
    // 3652 days are the ten years 1981 to 1990 with the leap days of 1984 and 1988, just enough
    // for the longest range in the table.
    const auto days = ParseDailyFile(SyntheticDays(3652), "days.csv");
    QVERIFY(days);
    const DailyGraph graph =
        DailyGraphGeometry(*DailyPlotSeries(*days), first, last, "Daily water", {30000, 7000, 200, 100});
    QStringList shown;
    for (const GraphText& label : graph.picture.frame.xLabels)
        shown << QString::fromStdString(label.text);
    // The whole list is compared, so a missing, extra or misplaced label fails as well as a wrong
    // text.
    QCOMPARE(shown, labels);
    // A tick under each panel at every start.
    QCOMPARE(graph.picture.frame.xTicks.size() % 2, std::size_t(0));
    // At this size nothing may be merged: even the ten year range keeps one point for each day.
    QCOMPARE(graph.picture.curves.front().points.size(), std::size_t(last - first));
}

// The generated main runs the slots without creating an application object, which suffices as
// nothing here needs an event loop or a window. The moc output is included below because the
// Q_OBJECT class is defined in this source file, not in a header.
QTEST_APPLESS_MAIN(DailyValuesTest)
#include "test_daily_values.moc"
