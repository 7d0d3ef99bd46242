#include "calibrate/designs.h"
#include "calibrate/field_range.h"
#include "calibrate/morris.h"
#include "calibrate/plan_design.h"
#include "calibrate/sobol.h"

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

} // namespace

class DesignsTest : public QObject {
    Q_OBJECT
private slots:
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
};

void DesignsTest::latinHypercubeStrata()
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

void DesignsTest::latinPlanKeepsStrataAtThreeDecimals()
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

void DesignsTest::sobolFirstPoints()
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

void DesignsTest::sobolDirectionNumbers()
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

void DesignsTest::sobolStratifies()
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

void DesignsTest::grid()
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

void DesignsTest::morrisTrajectories()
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

void DesignsTest::morrisEffectsOfKnownFunction()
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

void DesignsTest::morrisRefusesOtherPlans()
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

void DesignsTest::planNotes()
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

void DesignsTest::designRoundTrip()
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

QTEST_APPLESS_MAIN(DesignsTest)
#include "test_designs.moc"
