/*
 * Checks that sharing a pool between threads does not change what a parameter set yields. Four
 * callers push forty sets through one RunPool, then each set is simulated again by itself on a
 * fresh copy of the data set and the two outcomes are compared. The climate is read once and
 * serves every pooled run. The comparison starts only after all callers have finished.
 */
#include "batch/model_run.h"
#include "batch/run_pool.h"

#include "data/data_file.h"
#include "input/model_input.h"
#include "run/simulation.h"

#include <QtTest>

#include <thread>

using namespace quilvan;
using namespace quilvan::batch;

class RunPoolTest : public QObject {
    Q_OBJECT
private slots:
    void setsRunAsAlone_data();
    void setsRunAsAlone();
};

void RunPoolTest::setsRunAsAlone_data()
{
    QTest::addColumn<bool>("keepDays");
    QTest::addColumn<int>("threads");
    QTest::newRow("batched, one thread") << false << 1;
    QTest::newRow("batched, three threads") << false << 3;
    QTest::newRow("days kept, two threads") << true << 2;
}

// Sets handed to the pool from several threads at once, and so run together
// in batches, give each what it gives run alone: the same budget to the
// bit, the same days, the same refusal.
void RunPoolTest::setsRunAsAlone()
{
    QFETCH(bool, keepDays);
    QFETCH(int, threads);
    InputDataSet base;
    const auto climateLines = ReadDataFile(QUILVAN_RESOURCES "/default.in", base);
    QVERIFY(climateLines);
    Diagnostics climateWarnings;
    const ModelClimate climate = ReadModelClimate(base, *climateLines, climateWarnings);
    SweepModel model{base, *climateLines, climate};
    model.keepDays = keepDays;

    constexpr int kSets = 40;
    std::vector<std::vector<Override>> sets(kSets);
    // Conductivity climbs from 5 to 122, so no two sets are alike. The refused ones are k = 4, 13,
    // 22 and 31, one for each of the four callers below.
    for (int k = 0; k < kSets; ++k) {
        sets[k].push_back({*SlotOfName("SatConductivity[2]"), std::to_string(5 + 3 * k)});
        // Every ninth set cannot go in: a layer beyond the data set's.
        sets[k].push_back({*SlotOfName(k % 9 == 4 ? "LayerThickness[5]" : "LeafLength"), "2.5"});
    }
    // Sized up front: each caller assigns only its own elements, so no lock is needed and nothing
    // reallocates.
    std::vector<SetRun> pooled(kSets);
    {
        // Declared before the callers, so it is destroyed after them: the jthreads join first,
        // while the pool they use still exists.
        RunPool pool(model, threads);
        std::vector<std::jthread> callers;
        for (int c = 0; c < 4; ++c)
            callers.emplace_back([&, c] {
                for (int k = c; k < kSets; k += 4)
                    pooled[k] = pool.Run(sets[k]);
            });
    }
    for (int k = 0; k < kSets; ++k) {
        // A copy for each set, so that one set's overrides do not carry into the next.
        InputDataSet alone = base;
        const auto applied = ApplyOverrides(alone, sets[k]);
        QCOMPARE(pooled[k].refused.empty(), applied.has_value());
        if (!applied) {
            // A refused set has no simulation to compare, only its reason.
            QCOMPARE(pooled[k].refused, applied.error());
            continue;
        }
        Diagnostics diagnostics;
        SimulationOptions options;
        options.keepDays = keepDays;
        const auto simulation = SimulateDataSet(alone, *climateLines, diagnostics, options);
        QVERIFY(simulation && pooled[k].simulation);
        std::string expected, got;
        AppendBudgetCsvLines(expected, *simulation);
        AppendBudgetCsvLines(got, *pooled[k].simulation);
        QCOMPARE(got, expected);
        QCOMPARE(pooled[k].simulation->years.front().days.size(), simulation->years.front().days.size());
        if (keepDays)
            for (std::size_t d = 0; d < simulation->years.front().days.size(); ++d)
                QCOMPARE(pooled[k].simulation->years.front().days[d].drainage,
                         simulation->years.front().days[d].drainage);
    }
}

QTEST_APPLESS_MAIN(RunPoolTest)
#include "test_run_pool.moc"
