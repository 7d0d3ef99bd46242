#include "budget/graph_pieces.h"
#include "calibrate/bar_chart.h"
#include "calibrate/fit_chart.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

using namespace quilvan;

namespace {

// 1000 by 560 pixels, text 14 pixels high and digits 7 wide.
const DailyGraphLook kLook{15000, 8400, 210, 105};

// Days from 2001-01-01, simulated v(d) = 0.1 d, observed just above it
// except every third day.
FitChartData Days(int count)
{
    FitChartData data;
    data.title =
        "Best fit of daily drainage: KGE = 0.9910 (r = 0.9950, \xCE\xB1 = 1.0100, \xCE\xB2 = 0.9900)";
    data.axisCaption = "drainage (cm)";
    int year = 2001, month = 1, day = 1;
    for (int d = 0; d < count; ++d) {
        data.dates.push_back({year, month, day});
        data.simulated.push_back(0.1 * (d % 50));
        data.observed.push_back(d % 3 == 2 ? std::optional<double>() : 0.1 * (d % 50) + 0.01);
        if (++day > DaysInMonth(year, month)) {
            day = 1;
            if (++month > 12)
                month = 1, ++year;
        }
    }
    return data;
}

double Top(const GraphPicture& picture)
{
    return picture.frame.axes[0].from.y;
}

double Bottom(const GraphPicture& picture)
{
    return picture.frame.axes[0].to.y;
}

// The value a y stands for, read off the left axis's labels.
double ValueAt(const GraphPicture& picture, double y)
{
    const double high = std::stod(picture.frame.leftLabels.back().text);
    const double low = std::stod(picture.frame.leftLabels.front().text);
    return low + (Bottom(picture) - y) / (Bottom(picture) - Top(picture)) * (high - low);
}

std::vector<std::string> Texts(const std::vector<GraphText>& texts)
{
    std::vector<std::string> shown;
    for (const GraphText& text : texts)
        shown.push_back(text.text);
    return shown;
}

} // namespace

class CalibrateChartsTest : public QObject {
    Q_OBJECT
private slots:
    void axisSteps_data();
    void axisSteps();
    void fitOfAFewDays();
    void storeAxisSpansItsValues();
    void fitOfManyYearsKeepsThePeaks();
    void fitMarksTheTime_data();
    void fitMarksTheTime();
    void barsPerField();
};

void CalibrateChartsTest::axisSteps_data()
{
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("top");
    QTest::addColumn<int>("decimals");
    QTest::newRow("0 to 7.3") << 0.0 << 7.3 << 2.0 << 8.0 << 0;
    QTest::newRow("0 to 0.45") << 0.0 << 0.45 << 0.1 << 0.5 << 1;
    QTest::newRow("below zero") << -0.2 << 1.0 << 0.5 << 1.0 << 1;
    QTest::newRow("nothing to show") << 0.0 << 0.0 << 0.2 << 1.0 << 1;
}

void CalibrateChartsTest::axisSteps()
{
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(double, step);
    QFETCH(double, top);
    QFETCH(int, decimals);
    const ValueAxis axis = NiceAxis(low, high);
    QVERIFY(std::fabs(axis.step - step) < 1e-12);
    QVERIFY(std::fabs(axis.high - top) < 1e-12);
    QVERIFY(axis.low <= low);
    QCOMPARE(axis.decimals, decimals);
}

// Fewer days than pixel columns: a point a day, a mark an observation and
// none for a gap, the title, the unit and a legend naming both.
void CalibrateChartsTest::fitOfAFewDays()
{
    const FitChartData data = Days(59);
    const GraphPicture picture = FitChartGeometry(data, kLook);
    QVERIFY(picture.utf8Texts);
    QCOMPARE(picture.frame.captions.front().text, data.title);
    const auto captions = Texts(picture.frame.captions);
    QVERIFY(std::ranges::count(captions, "drainage (cm)") == 1);
    QVERIFY(std::ranges::count(captions, "observed") == 1);
    QCOMPARE(picture.curves.size(), std::size_t(1));
    QCOMPARE(picture.curves[0].name.text, std::string("simulated"));
    QCOMPARE(picture.curves[0].points.size(), std::size_t(59));
    // 59 days, 19 of them gaps; the legend's mark first.
    QCOMPARE(picture.marks.size(), std::size_t(59 - 19 + 1));
    for (std::size_t k = 1; k < picture.marks.size(); ++k) {
        const GraphLine& mark = picture.marks[k];
        QVERIFY(mark.from.y == mark.to.y && mark.from.x < mark.to.x);
        QVERIFY(mark.from.y > Top(picture) && mark.from.y < Bottom(picture));
    }
    // Each mark stands at its day: the third day (a gap) has none, so the
    // third mark is the fourth day's.
    const double x3 = (picture.marks[3].from.x + picture.marks[3].to.x) / 2;
    QVERIFY(std::fabs(x3 - picture.curves[0].points[3].x) < 1e-9);
    QVERIFY(std::fabs(ValueAt(picture, picture.marks[3].from.y) - 0.31) < 1e-9);
    QVERIFY(std::fabs(ValueAt(picture, picture.curves[0].points[3].y) - 0.3) < 1e-9);
}

// A store's axis spans its values; a flux's begins at zero.
void CalibrateChartsTest::storeAxisSpansItsValues()
{
    FitChartData data = Days(59);
    for (double& v : data.simulated)
        v += 20;
    for (auto& v : data.observed)
        if (v)
            *v += 20;
    const GraphPicture flux = FitChartGeometry(data, kLook);
    QCOMPARE(flux.frame.leftLabels.front().text, std::string("0"));
    data.fromZero = false;
    const GraphPicture store = FitChartGeometry(data, kLook);
    QCOMPARE(store.frame.leftLabels.front().text, std::string("20"));
    QCOMPARE(store.frame.leftLabels.back().text, std::string("25"));
}

// Forty years of days in a thousand pixels: at most two points and two
// marks a column, and the highest day of both series stays.
void CalibrateChartsTest::fitOfManyYearsKeepsThePeaks()
{
    FitChartData data = Days(14610);
    data.simulated[7000] = 9.5;
    data.observed[9001] = 8.25;
    const GraphPicture picture = FitChartGeometry(data, kLook);
    const double width = picture.frame.axes[1].to.x - picture.frame.axes[1].from.x;
    const auto columns = static_cast<std::size_t>(width / 15);
    const auto& points = picture.curves[0].points;
    QVERIFY(points.size() <= 2 * columns);
    QVERIFY(picture.marks.size() <= 2 * columns + 1);
    const auto highest = std::ranges::min(points, {}, &GraphPoint::y);
    QVERIFY(std::fabs(ValueAt(picture, highest.y) - 9.5) < 1e-9);
    // The legend's mark first.
    const auto highestMark = std::ranges::min(std::span(picture.marks).subspan(1), {},
                                              [](const GraphLine& m) { return m.from.y; });
    QVERIFY(std::fabs(ValueAt(picture, highestMark.from.y) - 8.25) < 1e-9);
    // The years, some left out so that they do not crowd.
    QVERIFY(picture.frame.xLabels.size() < 40);
    QCOMPARE(picture.frame.xLabels.front().text, std::string("2001"));
}

void CalibrateChartsTest::fitMarksTheTime_data()
{
    QTest::addColumn<int>("days");
    QTest::addColumn<bool>("monthly");
    QTest::addColumn<QStringList>("labels");
    QTest::newRow("a year of days") << 365 << false
                                    << QStringList{"Jan 2001", "Feb", "Mar", "Apr", "May", "Jun",
                                                   "Jul",      "Aug", "Sep", "Oct", "Nov", "Dec"};
    QTest::newRow("five years of days")
        << 1826 << false << QStringList{"2001", "2002", "2003", "2004", "2005"};
    QTest::newRow("a year of months")
        << 365 << true << QStringList{"Jan 2001", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul",      "Aug", "Sep", "Oct", "Nov", "Dec"};
}

void CalibrateChartsTest::fitMarksTheTime()
{
    QFETCH(int, days);
    QFETCH(bool, monthly);
    QFETCH(QStringList, labels);
    FitChartData data = Days(days);
    if (monthly) {
        FitChartData months;
        for (std::size_t d = 0; d < data.dates.size(); ++d)
            if (data.dates[d].day == 1) {
                months.dates.push_back({data.dates[d].year, data.dates[d].month, 0});
                months.simulated.push_back(data.simulated[d]);
                months.observed.push_back(data.observed[d]);
            }
        data = months;
    }
    const GraphPicture picture = FitChartGeometry(data, kLook);
    QStringList shown;
    for (const GraphText& label : picture.frame.xLabels)
        shown << QString::fromStdString(label.text);
    QCOMPARE(shown, labels);
}

// A bar a field in the order given, as long as its value on the axis; a
// value that is no number draws none but keeps its label.
void CalibrateChartsTest::barsPerField()
{
    const std::vector<Bar> bars = {{"SatConductivity[2]", 3.5}, {"Slope", 1.25}, {"LeafLength", NAN}};
    const double height = BarChartHeight(bars.size(), kLook.lineHeight);
    DailyGraphLook look = kLook;
    look.height = height;
    const GraphPicture picture = BarChartGeometry("Morris \xCE\xBC* of drainage_cm", "\xCE\xBC*", bars, look);
    QVERIFY(picture.utf8Texts);
    QCOMPARE(picture.frame.captions.front().text, std::string("Morris \xCE\xBC* of drainage_cm"));
    QCOMPARE(Texts(picture.frame.leftLabels),
             (std::vector<std::string>{"SatConductivity[2]", "Slope", "LeafLength"}));
    QCOMPARE(Texts(picture.frame.xLabels), (std::vector<std::string>{"0", "1", "2", "3", "4"}));
    std::vector<GraphLine> drawn;
    std::ranges::copy_if(picture.bars, std::back_inserter(drawn),
                         [](const GraphLine& line) { return line.from.y == line.to.y; });
    QCOMPARE(drawn.size(), std::size_t(2));
    const double left = picture.frame.axes[1].from.x, right = picture.frame.axes[1].to.x;
    QVERIFY(std::fabs((drawn[0].to.x - left) / (right - left) - 3.5 / 4) < 1e-9);
    QVERIFY(std::fabs((drawn[1].to.x - left) / (right - left) - 1.25 / 4) < 1e-9);
    QVERIFY(drawn[0].from.y < drawn[1].from.y);
    // Everything stands within the picture's height.
    for (const GraphText& text : picture.frame.xLabels)
        QVERIFY(text.at.y + text.boxHeight <= height);
    QVERIFY(picture.frame.captions.back().at.y + kLook.lineHeight <= height);
}

QTEST_APPLESS_MAIN(CalibrateChartsTest)
#include "test_calibrate_charts.moc"
