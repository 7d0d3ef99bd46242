// Whether the soil water loop's sub-steps are enough: coarse against fine
// runs, and the cap of sub-steps a day, with its warning.

#include "engine_fixture.h"
#include "repository_case.h"

#include "run/simulation.h"
#include "run/water_budget.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <thread>

using namespace quilvan;

namespace {

using R = BudgetQuantity;

} // namespace

class EngineConvergenceTest : public QObject {
    Q_OBJECT
private slots:
    void subStepConvergence_data();
    void subStepConvergence();
    void thinProfilesConvergeUnderTheCap_data();
    void thinProfilesConvergeUnderTheCap();
    void reachingTheCapIsWarned();
};

void EngineConvergenceTest::subStepConvergence_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("thickness"); // every layer's, empty: as in the file
    QTest::addColumn<QString>("conductivity");
    QTest::addColumn<double>("rainFactor");
    QTest::newRow("default data set") << "resources/default.in"
                                      << ""
                                      << "" << 1.0;
    QTest::newRow("five-layer loam") << "tests/data/engine/five_layers.in"
                                     << ""
                                     << "" << 1.0;
    // The thin permeable profiles under a wet year: the five-layer loam's
    // weather with half as much rain again (187 cm).
    QTest::newRow("5 x 1 cm, Ks 5000, wet year") << "tests/data/engine/five_layers.in"
                                                 << "1"
                                                 << "5000" << 1.5;
    QTest::newRow("5 x 2 cm, Ks 1000, wet year") << "tests/data/engine/five_layers.in"
                                                 << "2"
                                                 << "1000" << 1.5;
}

void EngineConvergenceTest::subStepConvergence()
{
    QFETCH(QString, file);
    QFETCH(QString, thickness);
    QFETCH(QString, conductivity);
    QFETCH(double, rainFactor);
    auto thin = RepositoryCase(file, thickness, conductivity);
    QVERIFY(thin);
    EngineCase& c = *thin;
    for (int r = 0; r < c.climateLines - 2; ++r) {
        std::string& rain = c.dataSet.ClimateTable[static_cast<std::size_t>(r)][1];
        rain = Text(std::stod(rain) * rainFactor);
    }
    std::vector<EngineRun> runs;
    for (const char* steps : {"24", "1440"}) {
        c.dataSet.ConductivityIncrements = steps;
        runs.push_back(RunOrFail(c));
        QVERIFY(!runs.back().failure);
    }
    const BudgetBlock& coarse = Annual(runs[0]);
    const BudgetBlock& fine = Annual(runs[1]);
    for (const R row : {R::Transpiration, R::SoilEvap, R::Drainage, R::Runoff}) {
        const double allowed = std::fabs(fine[row]) < 10 ? 0.1 : 0.01 * std::fabs(fine[row]);
        QVERIFY2(std::fabs(coarse[row] - fine[row]) < allowed,
                 qPrintable(QString("%1: %2 at 24 sub-steps, %3 at 1440")
                                .arg(QString::fromLatin1(RowTitle(row).data(), RowTitle(row).size()))
                                .arg(coarse[row], 0, 'f', 4)
                                .arg(fine[row], 0, 'f', 4)));
    }
    // The default data set keeps its own sub-steps on nearly every day.
    if (file == "resources/default.in") {
        const auto own = std::count_if(runs[0].days.begin(), runs[0].days.end(),
                                       [](const DayRecord& day) { return day.subSteps == 24; });
        QVERIFY2(own >= 0.95 * static_cast<double>(runs[0].days.size()), qPrintable(QString::number(own)));
    }
}

void EngineConvergenceTest::thinProfilesConvergeUnderTheCap_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("thickness");
    QTest::addColumn<QString>("conductivity");
    QTest::addColumn<QString>("steps"); // Nsub
    // Five layers of 0.5 cm with Ks 1e5 cm/d: the loop reached Nsub x 64 on a
    // quarter of the days, and transpiration came out 1.4 % (24 sub-steps)
    // to 41 % (one) above a run of many more.
    QTest::newRow("5 x 0.5 cm, Ks 1e5, Nsub 24") << "tests/data/engine/five_layers.in"
                                                 << "0.5"
                                                 << "100000"
                                                 << "24";
    QTest::newRow("5 x 0.5 cm, Ks 1e5, Nsub 1") << "tests/data/engine/five_layers.in"
                                                << "0.5"
                                                << "100000"
                                                << "1";
    QTest::newRow("default data set at 0.5 cm, Ks 1e5, Nsub 6") << "resources/default.in"
                                                                << "0.5"
                                                                << "100000"
                                                                << "6";
}

// Against a run of a cap eight times higher (the two on threads of their
// own): within 1 %, or 0.001 cm.
void EngineConvergenceTest::thinProfilesConvergeUnderTheCap()
{
    QFETCH(QString, file);
    QFETCH(QString, thickness);
    QFETCH(QString, conductivity);
    QFETCH(QString, steps);
    auto thin = RepositoryCase(file, thickness, conductivity);
    QVERIFY(thin);
    thin->dataSet.ConductivityIncrements = steps.toStdString();
    EngineRun capped;
    EngineRun finer;
    {
        const std::jthread fine([&] { finer = Simulate(*thin, 8 * kDaySubStepCap); });
        capped = Simulate(*thin);
    }
    QVERIFY(!capped.failure && !finer.failure);
    // The profile needs the cap: many days reach it.
    QVERIFY2(capped.budget.subStepCap.days > 30, qPrintable(QString::number(capped.budget.subStepCap.days)));
    for (const R row : {R::Transpiration, R::SoilEvap, R::Drainage, R::Runoff}) {
        const double reference = Annual(finer)[row];
        QVERIFY2(std::fabs(Annual(capped)[row] - reference) <= 0.01 * std::fabs(reference) + 1e-3,
                 qPrintable(QString("%1: %2 under the cap, %3 under a cap 8 times higher")
                                .arg(QString::fromLatin1(RowTitle(row).data(), RowTitle(row).size()))
                                .arg(Annual(capped)[row], 0, 'f', 4)
                                .arg(reference, 0, 'f', 4)));
    }
}

// A year whose soil loop still reaches its cap says so, naming the first day
// and the layer; the default data set never reaches it.
void EngineConvergenceTest::reachingTheCapIsWarned()
{
    auto thin = RepositoryCase("tests/data/engine/five_layers.in", "0.5", "100000");
    QVERIFY(thin);
    Diagnostics diagnostics;
    const auto simulation = SimulateDataSet(thin->dataSet, thin->climateLines, diagnostics);
    QVERIFY(simulation);
    const SubStepCapDays& cap = simulation->years.front().budget.subStepCap;
    QVERIFY(cap.days > 0);
    QCOMPARE(cap.steps, 6144);
    const std::string expected =
        "cquilvan: warning W504: the soil water loop reached its cap of 6144 sub-steps a day on " +
        std::to_string(cap.days) + " days, first on day record " + std::to_string(cap.firstRecord) +
        " (day of year " + std::to_string(cap.firstDayOfYear) + "), where layer " +
        std::to_string(cap.firstLayer) +
        " moved its water fastest: the soil fluxes of those days may be less accurate (a larger "
        "ConductivityIncrements allows more sub-steps)";
    QVERIFY2(std::ranges::count(diagnostics.Warnings(), expected) == 1,
             qPrintable(QString::fromStdString(expected)));
    QVERIFY(cap.firstLayer >= 1 && cap.firstLayer <= 5);

    // The first day named is the first that reached the cap.
    const EngineRun run = Simulate(*thin);
    const auto first =
        std::ranges::find_if(run.days, [](const DayRecord& day) { return day.cappedLayer > 0; });
    QVERIFY(first != run.days.end());
    QCOMPARE(first->record, cap.firstRecord);
    QCOMPARE(first->cappedLayer, cap.firstLayer);
    QCOMPARE(first->subSteps, 6144);

    auto standard = RepositoryCase("resources/default.in");
    QVERIFY(standard);
    Diagnostics quiet;
    const auto ordinary = SimulateDataSet(standard->dataSet, standard->climateLines, quiet);
    QVERIFY(ordinary);
    QCOMPARE(ordinary->years.front().budget.subStepCap.days, 0);
    for (const std::string& line : quiet.Warnings())
        QVERIFY2(line.find("W504") == std::string::npos, line.c_str());
}

QTEST_APPLESS_MAIN(EngineConvergenceTest)
#include "test_engine_convergence.moc"
