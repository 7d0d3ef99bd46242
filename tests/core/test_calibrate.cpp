#include "calibrate/designs.h"
#include "calibrate/field_range.h"
#include "calibrate/morris.h"
#include "calibrate/objectives.h"
#include "calibrate/observed_series.h"
#include "calibrate/plan_design.h"
#include "calibrate/sobol.h"
#include "calibrate/svg_chart.h"

#include <QXmlStreamReader>
#include <QtTest>

#include <charconv>
#include <cmath>
#include <set>
#include <string>
#include <vector>

using namespace quilvan;

namespace {

double Number(const std::string& text)
{
    double v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

// The stratum of [0, 1) cut in n: a value within 1e-9 of an edge stands on
// it (a value of three decimals on the edge of 0.1:0.3 cut in 200 is off by
// an ulp) and belongs to the stratum above, as [a, b) says.
std::size_t StratumOf(double u, std::size_t n)
{
    return std::min(n - 1, static_cast<std::size_t>(std::floor(u * static_cast<double>(n) + 1e-9)));
}

// Whether the text is well-formed XML, and how many elements of a name it holds.
int CountElements(const std::string& svg, const QString& name)
{
    QXmlStreamReader xml(QByteArray::fromStdString(svg));
    int count = 0;
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == name)
            ++count;
    return xml.hasError() ? -1 : count;
}

} // namespace

class CalibrateTest : public QObject {
    Q_OBJECT
private slots:
    void scores_data();
    void scores();
    void observationProblems();
    void objectiveLoss();
    void readSeries();
    void refuseSeriesRows_data();
    void refuseSeriesRows();
    void fieldRanges_data();
    void fieldRanges();
    void rangeMapping();
    void latinHypercubeStrata();
    void latinPlanKeepsStrataAtThreeDecimals();
    void sobolFirstPoints();
    void sobolDirectionNumbers();
    void sobolStratifies();
    void grid();
    void morrisTrajectories();
    void morrisEffectsOfKnownFunction();
    void morrisRefusesOtherPlans();
    void planNotes();
    void designRoundTrip();
    void charts();
};

void CalibrateTest::scores_data()
{
    QTest::addColumn<std::vector<double>>("simulated");
    QTest::addColumn<std::vector<double>>("observed");
    QTest::addColumn<double>("r");
    QTest::addColumn<double>("alpha");
    QTest::addColumn<double>("beta");
    QTest::addColumn<double>("kge");
    QTest::addColumn<double>("nse");
    QTest::addColumn<double>("rmse");
    QTest::addColumn<double>("pbias");
    // o = 1 2 3 4: mean 2.5, deviations -1.5 -0.5 0.5 1.5, sum of squares 5,
    // sigma_o = sqrt(5/4). s = 2 2 4 4: mean 3, deviations -1 -1 1 1, sum of
    // squares 4, sigma_s = 1. Cross sum 1.5 + 0.5 + 0.5 + 1.5 = 4, so
    // r = 4 / sqrt(4 * 5) = 2/sqrt(5) = 0.894427; alpha = 1 / sqrt(1.25) =
    // 2/sqrt(5) as well; beta = 3 / 2.5 = 1.2. KGE = 1 - sqrt(2 (1 - 2/sqrt 5)^2
    // + 0.2^2) = 1 - sqrt(0.0222912 + 0.04) = 0.7504179. Errors 1 0 1 0: SSE 2,
    // NSE = 1 - 2/5 = 0.6, RMSE = sqrt(2/4) = 0.7071068, PBIAS = 100 (12 - 10) / 10 = 20.
    QTest::newRow("hand-worked") << std::vector<double>{2, 2, 4, 4} << std::vector<double>{1, 2, 3, 4}
                                 << 0.8944272 << 0.8944272 << 1.2 << 0.7504179 << 0.6 << 0.7071068 << 20.0;
    QTest::newRow("perfect") << std::vector<double>{0.5, 0, 1.5} << std::vector<double>{0.5, 0, 1.5} << 1.0
                             << 1.0 << 1.0 << 1.0 << 1.0 << 0.0 << 0.0;
    // s constant at 2: no correlation (r = 0 by convention), sigma_s = 0, so
    // alpha = 0; beta = 2 / 2.5 = 0.8. KGE = 1 - sqrt(1 + 1 + 0.04) = -0.4282857.
    // Errors 1 0 -1 -2: SSE 6, NSE = 1 - 6/5 = -0.2, RMSE = sqrt(6/4),
    // PBIAS = 100 (8 - 10) / 10 = -20: the simulation gives less.
    QTest::newRow("flat simulation") << std::vector<double>{2, 2, 2, 2} << std::vector<double>{1, 2, 3, 4}
                                     << 0.0 << 0.0 << 0.8 << -0.4282857 << -0.2 << 1.2247449 << -20.0;
    // Twice the observations: r = 1, alpha = 2, beta = 2, KGE = 1 - sqrt(2).
    // Errors 1 2 3: SSE 14, deviations of o -1 0 1: 2, NSE = 1 - 7 = -6.
    QTest::newRow("doubled") << std::vector<double>{2, 4, 6} << std::vector<double>{1, 2, 3} << 1.0 << 2.0
                             << 2.0 << 1 - std::sqrt(2.0) << -6.0 << std::sqrt(14.0 / 3) << 100.0;
}

void CalibrateTest::scores()
{
    QFETCH(std::vector<double>, simulated);
    QFETCH(std::vector<double>, observed);
    const FitScores s = ScoreFit(simulated, observed);
    QCOMPARE(s.count, observed.size());
    const auto near = [](double a, double b) { return std::fabs(a - b) < 5e-7; };
    QFETCH(double, r);
    QFETCH(double, alpha);
    QFETCH(double, beta);
    QFETCH(double, kge);
    QFETCH(double, nse);
    QFETCH(double, rmse);
    QFETCH(double, pbias);
    QVERIFY2(near(s.r, r), std::to_string(s.r).c_str());
    QVERIFY2(near(s.alpha, alpha), std::to_string(s.alpha).c_str());
    QVERIFY2(near(s.beta, beta), std::to_string(s.beta).c_str());
    QVERIFY2(near(s.kge, kge), std::to_string(s.kge).c_str());
    QVERIFY2(near(s.nse, nse), std::to_string(s.nse).c_str());
    QVERIFY2(near(s.rmse, rmse), std::to_string(s.rmse).c_str());
    QVERIFY2(near(s.pbias, pbias), std::to_string(s.pbias).c_str());
}

void CalibrateTest::observationProblems()
{
    QVERIFY(ObservationProblem(std::vector<double>{1}).has_value());
    QVERIFY(ObservationProblem(std::vector<double>{3, 3, 3}).has_value());
    QVERIFY(ObservationProblem(std::vector<double>{-1, 1}).has_value());
    QVERIFY(!ObservationProblem(std::vector<double>{0, 0, 0.2}).has_value());
}

void CalibrateTest::objectiveLoss()
{
    FitScores s;
    s.kge = 0.75;
    s.nse = 0.6;
    s.rmse = 0.3;
    s.pbias = -12;
    QCOMPARE(ObjectiveLoss(Objective::Kge, s), 0.25);
    QCOMPARE(ObjectiveLoss(Objective::Nse, s), 0.4);
    QCOMPARE(ObjectiveLoss(Objective::Rmse, s), 0.3);
    QCOMPARE(ObjectiveLoss(Objective::Bias, s), 12.0);
    QCOMPARE(ObjectiveScore(Objective::Bias, s), -12.0);
    for (const char* name : {"kge", "nse", "rmse", "bias"})
        QCOMPARE(ObjectiveName(*ObjectiveNamed(name)), std::string_view(name));
    QVERIFY(!ObjectiveNamed("KGE"));
}

void CalibrateTest::readSeries()
{
    const auto daily =
        ParseObservedSeries("\xEF\xBB\xBF"
                            "date,drainage_mm\r\n2001-01-03,2.5\r\n2001-01-01,+1e1\r\n\r\n"
                            "2001-01-02,\r\n2001-01-04,NA\r\n2001-01-05, n/a \r\n2000-02-29,0\r\n",
                            "obs.csv", SeriesUnit::Mm);
    QVERIFY2(daily, daily ? "" : daily.error().Message().c_str());
    QCOMPARE(daily->period, SeriesPeriod::Daily);
    QCOMPARE(daily->values.size(), std::size_t{3}); // three gaps left out
    QCOMPARE(daily->values[0].date, (SeriesDate{2000, 2, 29}));
    QCOMPARE(daily->values[1].date, (SeriesDate{2001, 1, 1}));
    QCOMPARE(daily->values[1].value, 1.0); // 10 mm
    QCOMPARE(daily->values[2].value, 0.25);

    const auto monthly = ParseObservedSeries("2001-02,3.5\n2001-01,1\n", "m.csv", SeriesUnit::Cm);
    QVERIFY(monthly);
    QCOMPARE(monthly->period, SeriesPeriod::Monthly);
    QCOMPARE(monthly->values.front().date, (SeriesDate{2001, 1, 0}));
    QCOMPARE(monthly->values.back().value, 3.5);
    QCOMPARE(SeriesDateText({2001, 2, 0}), std::string("2001-02"));
    QCOMPARE(SeriesDateText({987, 12, 5}), std::string("0987-12-05"));
}

void CalibrateTest::refuseSeriesRows_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("no such day") << "date,v\n2001-02-29,1\n"
                                 << "obs.csv: line 2: \"2001-02-29,1\": \"2001-02-29\" is no date";
    QTest::newRow("month 13") << "2001-13-01,1\n"
                              << "obs.csv: line 1: \"2001-13-01,1\": \"2001-13-01\" is no date";
    QTest::newRow("other form") << "d,v\n3/4/2001,1\n"
                                << "line 2: \"3/4/2001,1\": \"3/4/2001\" is no date";
    QTest::newRow("decimal comma") << "2001-01-01,1,5\n"
                                   << "line 1: \"2001-01-01,1,5\": more than two cells";
    QTest::newRow("word") << "2001-01-01,1\n2001-01-02,wet\n"
                          << "line 2: \"2001-01-02,wet\": \"wet\" is not a number";
    QTest::newRow("infinite") << "2001-01-01,inf\n"
                              << "\"inf\" is not a number";
    QTest::newRow("nan") << "2001-01-01,nan\n"
                         << "\"nan\" is not a number";
    QTest::newRow("no value cell") << "date\n2001-01-01\n"
                                   << "line 2: \"2001-01-01\": expected DATE,VALUE";
    QTest::newRow("twice") << "2001-01-01,1\n2001-01-02,1\n2001-01-01,2\n"
                           << "line 3: \"2001-01-01,2\": 2001-01-01 stands on line 1 already";
    QTest::newRow("month among days") << "2001-01-01,1\n2001-02,1\n"
                                      << "line 2: \"2001-02,1\": a month among days";
    QTest::newRow("day among months") << "2001-01,1\n2001-02-01,1\n"
                                      << "a day among months";
    QTest::newRow("only gaps") << "date,v\n2001-01-01,\n"
                               << "obs.csv: holds no observed value";
    QTest::newRow("empty") << ""
                           << "obs.csv: holds no observed value";
}

void CalibrateTest::refuseSeriesRows()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    const auto series = ParseObservedSeries(text.toStdString(), "obs.csv", SeriesUnit::Cm);
    QVERIFY(!series);
    QVERIFY2(QString::fromStdString(series.error().Message()).contains(message),
             series.error().Message().c_str());
}

void CalibrateTest::fieldRanges_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("problem"); // empty: read
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<bool>("log");
    QTest::newRow("plain") << "Slope=5:30"
                           << ""
                           << "Slope" << 5.0 << 30.0 << false;
    QTest::newRow("log") << "log:SatConductivity[2]=1:1e3"
                         << ""
                         << "SatConductivity[2]" << 1.0 << 1000.0 << true;
    QTest::newRow("negative") << " Aspect = -180 : 180 "
                              << ""
                              << "Aspect" << -180.0 << 180.0 << false;
    QTest::newRow("reversed") << "Slope=30:5"
                              << "LOW must be below HIGH"
                              << "" << 0.0 << 0.0 << false;
    QTest::newRow("equal") << "Slope=5:5"
                           << "LOW must be below HIGH"
                           << "" << 0.0 << 0.0 << false;
    QTest::newRow("log from zero") << "log:Slope=0:5"
                                   << "a log range must lie above zero"
                                   << "" << 0.0 << 0.0 << false;
    QTest::newRow("no colon") << "Slope=5"
                              << "expected FIELD=LOW:HIGH"
                              << "" << 0.0 << 0.0 << false;
    QTest::newRow("no equals") << "Slope"
                               << "expected FIELD=LOW:HIGH"
                               << "" << 0.0 << 0.0 << false;
    QTest::newRow("comma") << "Slope=0,5:3"
                           << "LOW and HIGH must be numbers"
                           << "" << 0.0 << 0.0 << false;
    QTest::newRow("infinite") << "Slope=0:inf"
                              << "LOW and HIGH must be numbers"
                              << "" << 0.0 << 0.0 << false;
    QTest::newRow("no name") << "=0:1"
                             << "no field named"
                             << "" << 0.0 << 0.0 << false;
}

void CalibrateTest::fieldRanges()
{
    QFETCH(QString, text);
    QFETCH(QString, problem);
    const auto range = ParseFieldRange(text.toStdString());
    if (!problem.isEmpty()) {
        QVERIFY(!range);
        QVERIFY2(QString::fromStdString(range.error()).contains(problem), range.error().c_str());
        QVERIFY(QString::fromStdString(range.error()).contains(text)); // the text is quoted
        return;
    }
    QVERIFY2(range, range ? "" : range.error().c_str());
    QFETCH(QString, name);
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(bool, log);
    QCOMPARE(QString::fromStdString(range->name), name);
    QCOMPARE(range->low, low);
    QCOMPARE(range->high, high);
    QCOMPARE(range->log, log);
    const auto again = ParseFieldRange(FieldRangeText(*range));
    QVERIFY(again && again->name == range->name && again->low == low && again->high == high &&
            again->log == log);
}

void CalibrateTest::rangeMapping()
{
    const FieldRange linear{"Slope", 10, 30, false};
    const FieldRange log{"SatConductivity[2]", 1, 1000, true};
    QCOMPARE(RangeValue(linear, 0.25), 15.0);
    QCOMPARE(RangeUnit(linear, 15), 0.25);
    QVERIFY(std::fabs(RangeValue(log, 0.5) - std::sqrt(1000.0)) < 1e-9); // the geometric middle
    QVERIFY(std::fabs(RangeValue(log, 1.0 / 3) - 10) < 1e-9);
    QVERIFY(std::fabs(RangeUnit(log, 100) - 2.0 / 3) < 1e-12);
    QCOMPARE(DataFileText(2.0005), std::string("2.001"));
    QCOMPARE(DataFileText(0.0004), std::string("0.000"));
    QCOMPARE(DataFileValue(31.6227766), 31.623);
}

void CalibrateTest::latinHypercubeStrata()
{
    for (const std::size_t n : {std::size_t{1}, std::size_t{7}, std::size_t{64}}) {
        const UnitPoints points = LatinHypercube(n, 3, 42);
        QCOMPARE(points.size(), n);
        for (std::size_t f = 0; f < 3; ++f) {
            std::set<std::size_t> strata;
            for (const auto& p : points) {
                QVERIFY(p[f] >= 0 && p[f] < 1);
                strata.insert(StratumOf(p[f], n));
            }
            QCOMPARE(strata.size(), n); // n rows in n different strata: one in each
        }
    }
    QCOMPARE(LatinHypercube(20, 2, 7), LatinHypercube(20, 2, 7));
    QVERIFY(LatinHypercube(20, 2, 7) != LatinHypercube(20, 2, 8));
    // The fields' strata are paired at random, not in step.
    const UnitPoints points = LatinHypercube(50, 2, 3);
    std::size_t same = 0;
    for (const auto& p : points)
        same += StratumOf(p[0], 50) == StratumOf(p[1], 50);
    QVERIFY(same < 10);
}

void CalibrateTest::latinPlanKeepsStrataAtThreeDecimals()
{
    // 200 strata of 0.1:0.3 are 0.001 wide, about one value of three
    // decimals each: rounding alone would push many into their neighbours.
    PlanRequest request;
    request.fields = {{"FieldCapacity[1]", 0.1, 0.3, false},
                      {"SatConductivity[2]", 1, 1000, true},
                      {"Slope", 0, 45, false}};
    request.samples = 200;
    request.seed = 5;
    const auto plan = MakePlan(request);
    QVERIFY(plan);
    QCOMPARE(plan->rows.size(), std::size_t{200});
    for (std::size_t f = 0; f < 3; ++f) {
        std::set<std::size_t> strata;
        for (const auto& row : plan->rows) {
            QCOMPARE(row[f], DataFileText(Number(row[f]))); // three decimals, as the file holds them
            strata.insert(StratumOf(RangeUnit(request.fields[f], Number(row[f])), 200));
        }
        QVERIFY2(strata.size() == 200, std::to_string(f).c_str());
    }
    QVERIFY(plan->notes.empty());
}

void CalibrateTest::sobolFirstPoints()
{
    // From the definition: dimension 1 has V_k = 2^-k; dimension 2 (s = 1,
    // m_1 = 1) has m_k = 2 m_(k-1) ^ m_(k-1): 1, 3, 5, so V = 0.5, 0.75, 0.625;
    // dimension 3 (s = 2, a = 1, m = 1, 3) has m_3 = 2*3 ^ 4*1 ^ 1 = 3, so
    // V = 0.5, 0.75, 0.375. In Gray-code order x_i = x_(i-1) ^ V_c, c the
    // lowest zero bit of i - 1 (1-based): c = 1, 2, 1, 3, 1, 2, 1.
    // Dimension 1: 0.5, 0.75, 0.25, 0.375, 0.875, 0.625, 0.125.
    // Dimension 2: 0.5, 0.25, 0.75, 0.375, 0.875, 0.125, 0.625.
    // Dimension 3: 0.5, 0.25, 0.75, 0.625, 0.125, 0.875, 0.375.
    const std::vector<std::vector<double>> expected = {
        {0.5, 0.5, 0.5},       {0.75, 0.25, 0.25},    {0.25, 0.75, 0.75},    {0.375, 0.375, 0.625},
        {0.875, 0.875, 0.125}, {0.625, 0.125, 0.875}, {0.125, 0.625, 0.375},
    };
    QCOMPARE(SobolPoints(7, 3), expected);
    // Through a plan on 0:1, as the file writes them.
    PlanRequest request;
    request.fields = {{"Slope", 0, 1, false}, {"Aspect", 0, 1, false}};
    request.method = PlanMethod::Sobol;
    request.samples = 3;
    const auto plan = MakePlan(request);
    QVERIFY(plan);
    QCOMPARE(plan->rows, (std::vector<std::vector<std::string>>{
                             {"0.500", "0.500"}, {"0.750", "0.250"}, {"0.250", "0.750"}}));
}

void CalibrateTest::sobolDirectionNumbers()
{
    // The polynomials of dimensions 2..20 are the primitive polynomials over
    // GF(2) in order of degree, then of their coefficients, and m_k is odd
    // and below 2^k.
    const auto primitive = [](unsigned s, unsigned a) {
        const unsigned p = (1u << s) | (a << 1) | 1u;
        const unsigned period = (1u << s) - 1;
        unsigned x = 1;
        for (unsigned k = 1; k <= period; ++k) {
            x <<= 1;
            if (x & (1u << s))
                x ^= p;
            if (x == 1)
                return k == period;
        }
        return false;
    };
    std::vector<std::pair<unsigned, unsigned>> expected;
    for (unsigned s = 1; expected.size() < kSobolDimensions - 1; ++s)
        for (unsigned a = 0; a < (1u << (s - 1)) && expected.size() < kSobolDimensions - 1; ++a)
            if (primitive(s, a))
                expected.push_back({s, a});
    for (std::size_t d = 2; d <= kSobolDimensions; ++d) {
        const SobolDirection direction = SobolDirectionOf(d);
        QCOMPARE(std::make_pair(direction.degree, direction.coefficients), expected[d - 2]);
        QCOMPARE(direction.initial.size(), std::size_t{direction.degree});
        for (std::size_t k = 1; k <= direction.initial.size(); ++k) {
            QVERIFY(direction.initial[k - 1] % 2 == 1);
            QVERIFY(direction.initial[k - 1] < (1u << k));
        }
    }
}

void CalibrateTest::sobolStratifies()
{
    // With the point 0, the first 2^m points of every dimension fill the 2^m
    // intervals of width 2^-m once each; dimensions 1 and 2 together are a
    // (0, m, 2)-net: every dyadic box of area 2^-m holds one point.
    const auto points = SobolPoints(1023, kSobolDimensions);
    for (unsigned m = 1; m <= 10; ++m) {
        const std::size_t n = std::size_t{1} << m;
        for (std::size_t d = 0; d < kSobolDimensions; ++d) {
            std::set<std::size_t> cells = {0};
            for (std::size_t i = 0; i + 1 < n; ++i)
                cells.insert(StratumOf(points[i][d], n));
            QCOMPARE(cells.size(), n);
        }
        for (unsigned j = 0; j <= m; ++j) {
            std::set<std::pair<std::size_t, std::size_t>> boxes = {{0, 0}};
            for (std::size_t i = 0; i + 1 < n; ++i)
                boxes.insert({StratumOf(points[i][0], std::size_t{1} << j),
                              StratumOf(points[i][1], std::size_t{1} << (m - j))});
            QCOMPARE(boxes.size(), n);
        }
    }
    PlanRequest request;
    request.method = PlanMethod::Sobol;
    request.samples = 4;
    for (std::size_t f = 0; f <= kSobolDimensions; ++f)
        request.fields.push_back({"Slope", 0, 1, false});
    QVERIFY(!MakePlan(request)); // 21 fields: more than the direction numbers typed in
}

void CalibrateTest::grid()
{
    const UnitPoints points = FullGrid(3, 2);
    QCOMPARE(
        points,
        (UnitPoints{{0, 0}, {0, 0.5}, {0, 1}, {0.5, 0}, {0.5, 0.5}, {0.5, 1}, {1, 0}, {1, 0.5}, {1, 1}}));
    QCOMPARE(FullGrid(1, 2), (UnitPoints{{0.5, 0.5}}));
    PlanRequest request;
    request.method = PlanMethod::Grid;
    request.fields = {{"SatConductivity[2]", 1, 100, true}};
    request.samples = 3;
    const auto plan = MakePlan(request);
    QVERIFY(plan);
    QCOMPARE(plan->rows, (std::vector<std::vector<std::string>>{{"1.000"}, {"10.000"}, {"100.000"}}));
    request.samples = 100;
    request.fields.assign(4, FieldRange{"Slope", 0, 1, false});
    QVERIFY(!MakePlan(request)); // 10^8 rows
}

void CalibrateTest::morrisTrajectories()
{
    const std::size_t k = 4, r = 30;
    const int levels = 4;
    const double delta = MorrisDelta(levels);
    QCOMPARE(delta, 2.0 / 3);
    const UnitPoints points = MorrisTrajectories(r, k, levels, 11);
    QCOMPARE(points.size(), r * (k + 1));
    std::vector<int> upward(k, 0);
    for (std::size_t t = 0; t < r; ++t) {
        std::vector<int> moves(k, 0);
        for (std::size_t i = 0; i <= k; ++i) {
            const auto& p = points[t * (k + 1) + i];
            for (const double u : p) {
                const double level = u * (levels - 1);
                QVERIFY(std::fabs(level - std::round(level)) < 1e-12); // on the grid
                QVERIFY(u >= 0 && u <= 1);
            }
            if (i == 0)
                continue;
            const auto& before = points[t * (k + 1) + i - 1];
            int changed = 0;
            for (std::size_t f = 0; f < k; ++f)
                if (p[f] != before[f]) {
                    ++changed;
                    ++moves[f];
                    QVERIFY(std::fabs(std::fabs(p[f] - before[f]) - delta) < 1e-12);
                    upward[f] += p[f] > before[f];
                }
            QCOMPARE(changed, 1);
        }
        QCOMPARE(moves, std::vector<int>(k, 1)); // each field once
    }
    for (const int up : upward)
        QVERIFY(up > 0 && up < static_cast<int>(r)); // both directions are drawn
    QCOMPARE(MorrisTrajectories(5, 3, 4, 2), MorrisTrajectories(5, 3, 4, 2));
}

void CalibrateTest::morrisEffectsOfKnownFunction()
{
    // y = 3 v1 + 0 v2 + v3^2 + ln v4 on v1 in 0:2, v2 in 0:5, v3 in 0:1 and
    // log v4 in 1:1000. v1 is linear: every EE is its slope times its range,
    // 3 * 2 = 6, so mu* = 6 and sigma = 0. v2 has no effect: mu* = 0. v4 is
    // linear in its logarithm, u = ln v4 / ln 1000: every EE is ln 1000 =
    // 6.9078. v3 is not linear: EE = (b^2 - a^2) / (b - a) = a + b with
    // {a, b} = {0, 2/3} or {1/3, 1} (levels 4, delta 2/3), so EE is 2/3 or
    // 4/3, mu* lies between them and sigma > 0. Ranking: v4, v1, v3, v2. The
    // values go through the plan's three decimals first, as a sweep sees them.
    PlanRequest request;
    request.method = PlanMethod::Morris;
    request.fields = {{"v1", 0, 2, false}, {"v2", 0, 5, false}, {"v3", 0, 1, false}, {"v4", 1, 1000, true}};
    request.samples = 40;
    request.seed = 9;
    const auto plan = MakePlan(request);
    QVERIFY(plan);
    std::vector<std::vector<double>> values;
    std::vector<std::optional<double>> outputs;
    for (const auto& row : plan->rows) {
        std::vector<double> v;
        for (const auto& cell : row)
            v.push_back(Number(cell));
        outputs.push_back(3 * v[0] + v[2] * v[2] + std::log(v[3]));
        values.push_back(std::move(v));
    }
    const auto result = MorrisEffects(request.fields, values, outputs);
    QVERIFY(result);
    const auto& f = result->fields;
    QCOMPARE(f.size(), std::size_t{4});
    QCOMPARE(f[0].effects, std::size_t{40});
    QVERIFY(std::fabs(f[0].muStar - 6) < 1e-9 && f[0].sigma < 1e-9);
    QVERIFY(std::fabs(f[0].mu - 6) < 1e-9);
    QCOMPARE(f[1].muStar, 0.0);
    QCOMPARE(f[1].sigma, 0.0);
    QVERIFY(std::fabs(f[3].muStar - std::log(1000.0)) < 1e-9);
    // v3's steps at three decimals: 0.667 stands for 2/3, so a + b is
    // 0.667 or 1.333 up to the rounding.
    QVERIFY(f[2].muStar > 0.66 && f[2].muStar < 1.34);
    QVERIFY(f[2].sigma > 0.1);
    QVERIFY(f[3].muStar > f[0].muStar && f[0].muStar > f[2].muStar && f[2].muStar > f[1].muStar);

    // A run that failed takes out the two steps it stands in.
    outputs[2].reset();
    const auto missing = MorrisEffects(request.fields, values, outputs);
    QVERIFY(missing);
    QCOMPARE(missing->missingRuns, std::size_t{2});
    std::size_t effects = 0;
    for (const auto& field : missing->fields)
        effects += field.effects;
    QCOMPARE(effects, std::size_t{40 * 4 - 2});
}

void CalibrateTest::morrisRefusesOtherPlans()
{
    const std::vector<FieldRange> ranges = {{"a", 0, 1, false}, {"b", 0, 1, false}};
    const std::vector<std::optional<double>> outputs(3, 1.0);
    const auto two = MorrisEffects(ranges, {{0, 0}, {1, 1}, {1, 0}}, outputs);
    QVERIFY(!two);
    QVERIFY2(QString::fromStdString(two.error()).contains("rows 1 and 2 differ in a and in b"),
             two.error().c_str());
    const auto count = MorrisEffects(ranges, {{0, 0}, {1, 0}}, {1.0, 2.0});
    QVERIFY(!count);
    QVERIFY(QString::fromStdString(count.error()).contains("no whole number of trajectories of 3 rows"));
}

void CalibrateTest::planNotes()
{
    // A log range from 1e-5: its lowest values are written as 0.000, and said so.
    PlanRequest request;
    request.fields = {{"SatConductivity[3]", 1e-5, 10, true}};
    request.samples = 20;
    const auto plan = MakePlan(request);
    QVERIFY(plan);
    // (and its lowest strata, below 0.0005, hold no value of three decimals).
    QCOMPARE(plan->notes.size(), std::size_t{2});
    QVERIFY2(QString::fromStdString(plan->notes[0]).contains("SatConductivity[3]: ") &&
                 QString::fromStdString(plan->notes[0]).contains("written as 0.000"),
             plan->notes[0].c_str());
    // 50 strata in 0.01 are 0.0002 wide: most hold no value of three decimals.
    request.fields = {{"FieldCapacity[1]", 0.2, 0.21, false}};
    request.samples = 50;
    const auto narrow = MakePlan(request);
    QVERIFY(narrow && narrow->notes.size() == 1);
    QVERIFY(QString::fromStdString(narrow->notes[0]).contains("hold no value of three decimals"));
    request.method = PlanMethod::Morris;
    request.fields = {{"FieldCapacity[1]", 0.2, 0.2006, false}, {"Slope", 0, 1, false}};
    request.samples = 4;
    const auto morris = MakePlan(request);
    QVERIFY(morris);
    QVERIFY(!morris->notes.empty() && QString::fromStdString(morris->notes.back()).contains("vanish"));
    request.levels = 3;
    QVERIFY(!MakePlan(request));
    request.levels = 4;
    request.samples = 1;
    QVERIFY(!MakePlan(request));
}

void CalibrateTest::designRoundTrip()
{
    PlanRequest request;
    request.method = PlanMethod::Morris;
    request.samples = 12;
    request.seed = 77;
    request.levels = 6;
    request.fields = {{"SatConductivity[2]", 0.5, 2000, true}, {"FieldCapacity[1]", 0.1, 0.35, false}};
    const auto back = ParseDesign(DesignText(request), "p.csv.design");
    QVERIFY2(back, back ? "" : back.error().Message().c_str());
    QCOMPARE(back->method, request.method);
    QCOMPARE(back->samples, request.samples);
    QCOMPARE(back->seed, request.seed);
    QCOMPARE(back->levels, request.levels);
    QCOMPARE(back->fields.size(), std::size_t{2});
    QCOMPARE(FieldRangeText(back->fields[0]), std::string("log:SatConductivity[2]=0.5:2000"));
    QCOMPARE(back->fields[1].high, 0.35);
    const auto bad = ParseDesign("method=morris\nsamples=x\n", "p.csv.design");
    QVERIFY(!bad);
    QCOMPARE(bad.error().Message(), std::string("p.csv.design: line 2: samples \"x\" is no whole number"));
    QVERIFY(!ParseDesign("", "p.csv.design"));
}

void CalibrateTest::charts()
{
    QCOMPARE(NiceTicks(0, 7.3, 5), (std::vector<double>{0, 2, 4, 6, 8}));
    QCOMPARE(NiceTicks(0, 0.45, 5), (std::vector<double>{0, 0.1, 0.2, 0.30000000000000004, 0.4, 0.5}));
    const std::vector<Bar> bars = {{"SatConductivity[2]", 3.5}, {"A<&>\"", 0}, {"Slope", 1.25}};
    const std::string bar = BarChartSvg("mu* of DRAINAGE", "mu* (cm)", bars);
    QCOMPARE(CountElements(bar, "rect"), 1 + 3); // the background and a bar each
    QVERIFY(bar.find("A&lt;&amp;&gt;&quot;") != std::string::npos);

    TimeSeriesChart series;
    series.title = "drainage, KGE = 0.991";
    series.axisCaption = "drainage (cm)";
    for (int d = 1; d <= 59; ++d) {
        series.dates.push_back(d <= 31 ? SeriesDate{2001, 1, d} : SeriesDate{2001, 2, d - 31});
        series.simulated.push_back(0.1 * d);
        series.observed.push_back(d % 3 == 0 ? std::optional<double>() : 0.1 * d + 0.01);
    }
    const std::string svg = TimeSeriesSvg(series);
    QCOMPARE(CountElements(svg, "circle"), 59 - 19 + 1); // a dot an observation, one in the legend
    QCOMPARE(CountElements(svg, "path"), 1);
    QVERIFY(svg.find("KGE = 0.991") != std::string::npos);
    QVERIFY(svg.find(">2001-02<") != std::string::npos);
}

QTEST_APPLESS_MAIN(CalibrateTest)
#include "test_calibrate.moc"
