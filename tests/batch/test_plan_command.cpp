/*
 * Runs the plan, sweep and sensitivity commands through RunBatch and checks their exit codes,
 * their messages and the files they write. Two plans, one Latin hypercube and one Morris, are made
 * and swept once before the tests; their files stay in a shared temporary folder and their run
 * results in members, which later tests read. Expected numbers are either written out or worked
 * out again from the CSV files with Cells and Unit. The refusal tests check in addition that a
 * refused command leaves no output file behind.
 */
#include "model_run_fixture.h"
#include "picture_checks.h"

#include <QtTest>

#include <cmath>
#include <set>

using namespace quilvan;
using namespace quilvan::testing;

namespace {

// Splits at each comma with no regard to quotes, which is enough for field names such as
// SatConductivity[2] and plain numbers. Row 0 is the header.
QList<QList<QByteArray>> Cells(const QByteArray& bytes)
{
    QList<QList<QByteArray>> rows;
    for (const QByteArray& line : Lines(bytes))
        rows << line.split(',');
    return rows;
}

// The place of v in LOW:HIGH, evenly or in the logarithm.
double Unit(double v, double low, double high, bool log)
{
    // Both forms give 0 at low and 1 at high. Evenly, 22.5 in 0:45 gives 0.5; in the logarithm, 10
    // in 1:1000 gives log 10 / log 1000 = 1/3. The logarithm needs v and low above zero, and low
    // must differ from high.
    return log ? std::log(v / low) / std::log(high / low) : (v - low) / (high - low);
}

} // namespace

class PlanCommandTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void latinHypercubeRunsThroughSweep();
    void sobolAndGridValues();
    void sameSeedSamePlan();
    void smallLogValuesAreSaid();
    void roundingWarnings_data();
    void roundingWarnings();
    void refusals_data();
    void refusals();
    void sensitivityFromSweep();
    void sensitivityRefusals_data();
    void sensitivityRefusals();

private:
    // One folder serves all the tests of a run, so each file name has to be used for one purpose:
    // a test that wrote another morris.csv would spoil the sensitivity tests.
    QTemporaryDir m_dir;
    BatchRun m_lhsPlan, m_lhsSweep, m_morrisPlan, m_morrisSweep;
};

// Two plans and their sweeps, which several tests read.
void PlanCommandTest::initTestCase()
{
    // Nothing is verified here: the run results are kept, and the tests that use them compare the
    // exit codes, so a failed command shows up there.
    const QString lhs = m_dir.filePath("lhs.csv");
    // The order of the --field options becomes the order of the plan's columns, which
    // latinHypercubeRunsThroughSweep relies on for its low, high and log arrays.
    m_lhsPlan = RunBatch({"plan", "--field", "log:SatConductivity[2]=1:1000", "--field",
                          "FieldCapacity[1]=0.15:0.3", "--field", "Slope=0:45", "--samples", "25", "--method",
                          "lhs", "--seed", "3", "--out", lhs});
    m_lhsSweep = RunBatch({"sweep", DefaultDataFile(), lhs, m_dir.filePath("lhs")});
    const QString morris = m_dir.filePath("morris.csv");
    // For Morris, --samples counts trajectories. Each has one run more than there are fields, so 6
    // trajectories on 3 fields make 6 * 4 = 24 rows.
    m_morrisPlan = RunBatch({"plan", "--field", "log:SatConductivity[3]=5:100", "--field",
                             "FieldCapacity[1]=0.15:0.3", "--field", "LeafLength=1:10", "--samples", "6",
                             "--method", "morris", "--seed", "4", "--out", morris});
    m_morrisSweep = RunBatch({"sweep", DefaultDataFile(), morris, m_dir.filePath("morris")});
}

// Every field's range cut in 25 strata holds one row in each, at the data
// file's three decimals; sweep takes the plan as it is.
void PlanCommandTest::latinHypercubeRunsThroughSweep()
{
    const QString plan = m_dir.filePath("lhs.csv");
    const BatchRun& run = m_lhsPlan;
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.ErrText().contains("25 rows to " + plan + ", its design to " + plan + ".design"),
             qPrintable(run.ErrText()));
    const auto rows = Cells(FileBytes(plan));
    // The header and 25 rows.
    QCOMPARE(rows.size(), 26);
    QCOMPARE(rows[0], (QList<QByteArray>{"SatConductivity[2]", "FieldCapacity[1]", "Slope"}));
    const double low[] = {1, 0.15, 0}, high[] = {1000, 0.3, 45};
    const bool log[] = {true, false, false};
    for (int f = 0; f < 3; ++f) {
        std::set<int> strata;
        for (int r = 1; r <= 25; ++r) {
            const QByteArray cell = rows[r][f];
            // In "0.150" the size is 5 and the dot stands at 1, so 5 - 1 = 4: the dot and three
            // digits.
            QCOMPARE(cell.size() - cell.indexOf('.'), 4); // three decimals
            const double u = Unit(cell.toDouble(), low[f], high[f], log[f]);
            QVERIFY(u >= 0 && u <= 1);
            // Slope's strata are 45 / 25 = 1.8 wide, so 1.8 gives u = 0.04 and stratum 1. The 1e-9
            // keeps such a lower bound from falling into the stratum below through floating-point
            // error, and the min puts u = 1, which would give 25, into the last stratum.
            strata.insert(std::min(24, static_cast<int>(std::floor(u * 25 + 1e-9))));
        }
        // With 25 rows, 25 different strata are possible only if no stratum holds two rows.
        QCOMPARE(strata.size(), std::size_t{25});
    }
    QVERIFY(FileBytes(plan + ".design").contains("method=lhs\nsamples=25\nseed=3\n"));
    QCOMPARE(m_lhsSweep.exitCode, 0);
    // The header and 13 lines for each of the 25 runs, 326 in all.
    QCOMPARE(Lines(FileBytes(m_dir.filePath("lhs/results.csv"))).size(), 1 + 25 * 13);
}

// Neither plan is given a seed, and the values are compared as exact text. With --out "-" the plan
// comes on standard output, where run.out picks it up.
void PlanCommandTest::sobolAndGridValues()
{
    // Dimension 1 of the sequence: 0.5, 0.75, 0.25, 0.375, 0.875; dimension 2:
    // 0.5, 0.25, 0.75, 0.375, 0.875.
    const BatchRun sobol = RunBatch({"plan", "--field", "Slope=0:1", "--field", "Aspect=0:100", "--samples",
                                     "5", "--method", "sobol", "--out", "-"});
    QCOMPARE(sobol.exitCode, 0);
    // Each value is LOW plus the sequence's number times the width of the range: the fourth row
    // has 0.375 in both dimensions, which gives 0.375 for Slope and 37.5 for Aspect.
    QCOMPARE(sobol.out,
             "Slope,Aspect\n0.500,50.000\n0.750,25.000\n0.250,75.000\n0.375,37.500\n0.875,87.500\n");
    const BatchRun grid =
        RunBatch({"plan", "--field", "log:SatConductivity[3]=1:100", "--field", "FieldCapacity[2]=0.2:0.3",
                  "--samples", "3", "--method", "grid", "--out", "-"});
    QCOMPARE(grid.exitCode, 0);
    // Three levels on two fields make 3 * 3 = 9 rows, with the last field changing fastest. The
    // levels include both ends: 0.2, 0.25, 0.3 evenly, and 1, 10, 100 at equal steps of the
    // logarithm.
    QCOMPARE(grid.out,
             "SatConductivity[3],FieldCapacity[2]\n1.000,0.200\n1.000,0.250\n1.000,0.300\n"
             "10.000,0.200\n10.000,0.250\n10.000,0.300\n100.000,0.200\n100.000,0.250\n100.000,0.300\n");
}

void PlanCommandTest::sameSeedSamePlan()
{
    // Gives the plan's bytes, or an empty array if the command failed. The file is named after
    // method and seed, so the second run with seed 7 overwrites the first one's file, whose bytes
    // have been read by then.
    const auto plan = [&](const QString& method, const QString& seed) {
        const QString path = m_dir.filePath(method + seed + ".csv");
        const BatchRun run = RunBatch({"plan", "--field", "Slope=0:45", "--field", "LeafLength=1:10",
                                       "--samples", "8", "--method", method, "--seed", seed, "--out", path});
        return run.exitCode == 0 ? FileBytes(path) : QByteArray();
    };
    for (const QString method : {"lhs", "morris"}) {
        const QByteArray seven = plan(method, "7");
        // Without this check two failed runs, both empty, would pass as the same plan in the next
        // comparison.
        QVERIFY(!seven.isEmpty());
        QCOMPARE(plan(method, "7"), seven);
        QVERIFY(plan(method, "8") != seven);
    }
}

// A log range reaching below 0.0005: those values are written as 0.000,
// which sweep runs, and the plan says so.
void PlanCommandTest::smallLogValuesAreSaid()
{
    const QString plan = m_dir.filePath("small.csv");
    // The range spans six decades, so each of the 10 strata covers 0.6 of one. The lowest two end
    // at 10^-3.8, about 0.00016, and so at least two rows round to 0.000 whatever is drawn.
    const BatchRun run = RunBatch({"plan", "--field", "log:SatConductivity[3]=0.00001:10", "--samples", "10",
                                   "--method", "lhs", "--out", plan});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(
        run.ErrText().contains("quilvan-batch: plan: warning: SatConductivity[3]: ") &&
            run.ErrText().contains("would round to 0.000 in the data file's three decimals and are written "
                                   "as 0.000; a range from 0.001 keeps every value above zero"),
        qPrintable(run.ErrText()));
    // The plan has a single field, so a row is one cell and a zero stands alone between two line
    // ends.
    QVERIFY(FileBytes(plan).contains("\n0.000\n"));
    QVERIFY2(run.ErrText().contains("quilvan-batch: plan: 10 rows to "), qPrintable(run.ErrText()));
    // A plan that drew the warning must still run to the end, zeros included.
    QCOMPARE(RunBatch({"sweep", DefaultDataFile(), plan, m_dir.filePath("small")}).exitCode, 0);

    // --quiet: the warning still, and no closing line.
    const BatchRun quiet =
        RunBatch({"--quiet", "plan", "--field", "log:SatConductivity[3]=0.00001:10", "--samples", "10",
                  "--method", "lhs", "--out", m_dir.filePath("quiet.csv")});
    QCOMPARE(quiet.exitCode, 0);
    // startsWith shows that nothing is printed ahead of the warning.
    QVERIFY2(quiet.ErrText().startsWith("quilvan-batch: plan: warning: SatConductivity[3]: ") &&
                 !quiet.ErrText().contains(" rows to "),
             qPrintable(quiet.ErrText()));
    // Neither command names a seed, so equal files show that the seed used by default is fixed and
    // that --quiet changes the messages but not the plan.
    QCOMPARE(FileBytes(m_dir.filePath("quiet.csv")), FileBytes(plan));
}

// Each warning is compared from its start and breaks off at the semicolon, so the advice that
// follows it is not pinned down here.
void PlanCommandTest::roundingWarnings_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("warning");
    // Levels 0.0001, 0.001, ..., 1000: only the first rounds to zero.
    QTest::newRow("one value")
        << QStringList{"--field", "log:SatConductivity[3]=0.0001:1000", "--samples", "8", "--method", "grid"}
        << "SatConductivity[3]: 1 value of 8 would round to 0.000 in the data file's three decimals and is "
           "written as 0.000;";
    // Strata a third of 0.002 wide: the middle one holds no 0.10x.
    QTest::newRow("one stratum") << QStringList{"--field",   "SatConductivity[3]=0.1005:0.1025",
                                                "--samples", "3",
                                                "--method",  "lhs"}
                                 << "SatConductivity[3]: 1 stratum of 3 holds no value of three decimals "
                                    "(the data file's), so its row "
                                    "stands in a neighbouring stratum;";
    // Four strata of 0.0005 share the two values 0.101 and 0.102. These are the lower bounds of
    // the second and the fourth stratum, which leaves the first and the third empty: 2 of 4.
    QTest::newRow("two strata") << QStringList{"--field",   "SatConductivity[3]=0.1005:0.1025",
                                               "--samples", "4",
                                               "--method",  "lhs"}
                                << "SatConductivity[3]: 2 strata of 4 hold no value of three decimals (the "
                                   "data file's), so their rows "
                                   "stand in a neighbouring stratum;";
}

// The plan's warnings count one as one.
void PlanCommandTest::roundingWarnings()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, warning);
    // The plan goes to standard output, so the error text holds the messages alone. A warning
    // leaves the exit code at 0.
    const BatchRun run = RunBatch(QStringList{"plan"} + arguments + QStringList{"--out", "-"});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.ErrText().startsWith("quilvan-batch: plan: warning: " + warning), qPrintable(run.ErrText()));
}

void PlanCommandTest::refusals_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    // The options that complete a valid command. A row that ends with them is wrong in its --field
    // alone, so the message can only come from there; the rows about the other options spell out
    // their whole command line.
    const QStringList tail = {"--samples", "4", "--method", "lhs", "--out", "-"};
    QTest::newRow("unknown field") << (QStringList{"--field", "Slop=0:1"} + tail) << "unknown field \"Slop\"";
    // The soil fields have layers 1 to 5, so 6 is the first number without a slot. The field name
    // itself is known, and the message differs from the one for an unknown name.
    QTest::newRow("no such layer") << (QStringList{"--field", "Porosity[6]=0:1"} + tail)
                                   << "--field \"Porosity[6]=0:1\": no slot \"Porosity[6]\"";
    QTest::newRow("a text") << (QStringList{"--field", "LayerTitle[1]=0:1"} + tail)
                            << "--field LayerTitle[1]: a text, not a number";
    QTest::newRow("a count") << (QStringList{"--field", "SoilLayerCount=1:5"} + tail)
                             << "--field SoilLayerCount: a count; only values with decimals are varied";
    QTest::newRow("a constant") << (QStringList{"--field", "Gravity=9:10"} + tail)
                                << "--field Gravity: a built-in constant";
    QTest::newRow("twice") << (QStringList{"--field", "Slope=0:1", "--field", "Slope=2:3"} + tail)
                           << "--field Slope is named twice";
    // LOW, 0.5, lies inside the allowed range and the message quotes 1.5, so HIGH is checked as
    // well.
    QTest::newRow("model key out of its range")
        << (QStringList{"--field", "root_beta=0.5:1.5"} + tail)
        << "--field \"root_beta=0.5:1.5\": root_beta \"1.5\": must be in "
           "(0, 1) per cm";
    QTest::newRow("model key a value a month")
        << (QStringList{"--field", "temperature_range_C=5:12"} + tail)
        << "--field temperature_range_C: holds 12 numbers, one a month; only keys of one number are varied";
    QTest::newRow("reversed") << (QStringList{"--field", "Slope=5:1"} + tail)
                              << "--field \"Slope=5:1\": LOW must be below HIGH";
    // Slope=0:1 is a valid range without the prefix, as sobolAndGridValues shows; the zero is
    // refused for the logarithm alone.
    QTest::newRow("log from zero") << (QStringList{"--field", "log:Slope=0:1"} + tail)
                                   << "a log range must lie above zero";
    QTest::newRow("no samples") << QStringList{"--field", "Slope=0:1", "--method", "lhs", "--out", "-"}
                                << "plan needs --samples";
    QTest::newRow("no samples at all")
        << QStringList{"--field", "Slope=0:1", "--samples", "0", "--method", "lhs", "--out", "-"}
        << "--samples \"0\": must be a whole number, 1 or more";
    QTest::newRow("method") << QStringList{"--field",  "Slope=0:1", "--samples", "4",
                                           "--method", "halton",    "--out",     "-"}
                            << "--method \"halton\": must be lhs, sobol, grid or morris";
    // Names a file because a Morris plan to standard output is refused for that reason, as the
    // next row shows. refusals() then checks that m.csv was not written.
    QTest::newRow("odd levels") << QStringList{"--field", "Slope=0:1", "--samples", "4",     "--method",
                                               "morris",  "--levels",  "5",         "--out", "m.csv"}
                                << "--levels \"5\": must be an even number";
    QTest::newRow("morris to stdout")
        << QStringList{"--field", "Slope=0:1", "--samples", "4", "--method", "morris", "--out", "-"}
        << "a Morris plan is written to a file";
    // Five fields on five layers make 25 slots, and each adds two entries to the list, the option
    // and its value.
    QStringList many;
    for (int layer = 1; layer <= 5; ++layer)
        for (const QString field :
             {"Porosity", "SatConductivity", "FieldCapacity", "InitialWater", "LayerThickness"})
            many << "--field" << QString("%1[%2]=0.1:0.2").arg(field).arg(layer);
    QTest::newRow("sobol beyond 20") << (many +
                                         QStringList{"--samples", "4", "--method", "sobol", "--out", "-"})
                                     << "a Sobol' plan takes at most 20 fields; 25 were given";
    // The first 16 entries are 8 fields with their options. Ten levels on each would be 10^8 rows,
    // ten times the limit of 10^7.
    QTest::newRow("grid too big") << (many.mid(0, 16) +
                                      QStringList{"--samples", "10", "--method", "grid", "--out", "-"})
                                  << "a grid of 10 levels on 8 fields is more than 10000000 rows";
}

void PlanCommandTest::refusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    // The command is given the temporary folder, so that the relative m.csv of one row would land
    // where the check below looks for it.
    const BatchRun run = RunBatch(QStringList{"plan"} + arguments, m_dir.path());
    // Exit code 2 stands for a wrong command line; sensitivityRefusals expects 1 for files that do
    // not fit together.
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.ErrText().contains(message), qPrintable(run.ErrText()));
    // Most rows ask for the plan on standard output, so an empty one shows that the refusal came
    // before any row was printed.
    QVERIFY(run.out.isEmpty());
    QVERIFY(!QFile::exists(m_dir.filePath("m.csv")));
}

// A Morris plan through sweep and sensitivity: rain moves with no field, so
// every mu* of PRECIPITATION is 0; the mu* of DRAINAGE is the mean |EE| of
// each field's steps as the results show them.
void PlanCommandTest::sensitivityFromSweep()
{
    const QString plan = m_dir.filePath("morris.csv");
    QCOMPARE(m_morrisPlan.exitCode, 0);
    QVERIFY(m_morrisPlan.ErrText().contains("24 rows (6 trajectories of 4 runs)"));
    QCOMPARE(m_morrisSweep.exitCode, 0);
    const QString results = m_dir.filePath("morris/results.csv");

    // The results call this column precipitation_cm; the name is accepted without its unit.
    const BatchRun rain = RunBatch({"sensitivity", plan, results, "--output-column", "precipitation", "--out",
                                    m_dir.filePath("rain.csv")});
    QCOMPARE(rain.exitCode, 0);
    // Each trajectory moves each field once, hence 6 effects. With every mu* equal, the ranks
    // follow the order of the fields in the plan.
    QCOMPARE(FileBytes(m_dir.filePath("rain.csv")),
             "field,mu_star,mu,sigma,effects,rank\nSatConductivity[3],0,0,0,6,1\nFieldCapacity[1],0,0,0,6,2\n"
             "LeafLength,0,0,0,6,3\n");
    QVERIFY2(rain.ErrText().contains("warning: no field moves precipitation at all: every mu* is 0"),
             qPrintable(rain.ErrText()));

    // This time the column is given by its full name, and --chart names the picture instead of
    // leaving it to follow --out.
    const BatchRun drainage =
        RunBatch({"sensitivity", plan, results, "--output-column", "drainage_cm", "--out",
                  m_dir.filePath("drainage.csv"), "--chart", m_dir.filePath("mu.svg")});
    QCOMPARE(drainage.exitCode, 0);
    // The year's drainage of each run, from results.csv (its period "year").
    std::vector<double> output(24);
    std::vector<std::vector<double>> values(24);
    const auto table = Cells(FileBytes(results));
    // The columns are looked up by name, so outputs added before them do not shift what is read.
    const int drainageColumn = static_cast<int>(table[0].indexOf("drainage_cm"));
    const int periodColumn = static_cast<int>(table[0].indexOf("period"));
    for (const auto& row : table.mid(1))
        if (row[periodColumn] == "year") {
            // The first column numbers the runs from 1, the vectors from 0. The next three columns
            // are the varied fields in the order of the plan.
            const int r = row[0].toInt() - 1;
            output[r] = row[drainageColumn].toDouble();
            values[r] = {row[1].toDouble(), row[2].toDouble(), row[3].toDouble()};
        }
    // The ranges given to the Morris plan in initTestCase; they must be changed together, or the
    // steps below are scaled wrongly.
    const double low[] = {5, 0.15, 1}, high[] = {100, 0.3, 10};
    const bool log[] = {true, false, false};
    std::vector<double> muStar(3, 0);
    // Rows 0, 4, 8 and so on start a trajectory and have no step before them. In the others, the
    // field whose value changed gets the step's |EE|: FieldCapacity from 0.15 to 0.25 is 0.1 /
    // 0.15 = 2/3 of its range, so a drainage change of 2 gives 3 and adds 3 / 6 = 0.5 to the mean
    // over six trajectories.
    for (int r = 0; r < 24; ++r)
        for (int f = 0; f < 3; ++f)
            if (r % 4 != 0 && values[r][f] != values[r - 1][f])
                muStar[f] += std::fabs((output[r] - output[r - 1]) /
                                       (Unit(values[r][f], low[f], high[f], log[f]) -
                                        Unit(values[r - 1][f], low[f], high[f], log[f]))) /
                             6;
    const auto rows = Cells(FileBytes(m_dir.filePath("drainage.csv")));
    QCOMPARE(rows.size(), 4);
    // The rows of the output follow the order of the fields, not the rank. The tolerance is
    // absolute near zero and relative for large values. It is so narrow that the command has to
    // work from the same rounded values of results.csv as the loop above.
    for (int f = 0; f < 3; ++f)
        QVERIFY2(std::fabs(rows[f + 1][1].toDouble() - muStar[f]) < 1e-9 * (1 + muStar[f]),
                 rows[f + 1][1].constData());
    QVERIFY(drainage.OutText().startsWith("1. "));
    const QByteArray svg = FileBytes(m_dir.filePath("mu.svg"));
    // The Greek mu is written as its two UTF-8 bytes, and the title says how many trajectories the
    // design holds.
    QVERIFY(svg.startsWith("<?xml") &&
            svg.contains("Morris \xCE\xBC* of the yearly drainage_cm, mean of the years (6 trajectories)"));
    // The chart as SVG and as PNG beside it: a bar and a label per field.
    const SvgPicture picture = ReadSvgPicture(svg);
    // The texts and the description are compared only after the SVG has proved readable as a
    // whole.
    QVERIFY(picture.wellFormed);
    QCOMPARE(
        picture.description,
        QString::fromUtf8("Morris \xCE\xBC* of the yearly drainage_cm, mean of the years (6 trajectories)"));
    QVERIFY(picture.texts.contains(picture.description));
    for (int f = 0; f < 3; ++f)
        QVERIFY2(picture.texts.contains(QString::fromLatin1(rows[f + 1][0])), rows[f + 1][0].constData());
    const QImage png = ReadPng(FileBytes(m_dir.filePath("mu.png")));
    // The PNG has twice the SVG's measures, so a view box 800 wide gives 1600 pixels.
    QCOMPARE(png.width(), 2 * picture.viewBox.width());
    QCOMPARE(png.height(), 2 * picture.viewBox.height());
    QCOMPARE(picture.viewBox.width(), 800);
    // The default chart is named after --out.
    QVERIFY(QFile::exists(m_dir.filePath("rain.svg")) && QFile::exists(m_dir.filePath("rain.png")));
    // A chart of another name is an SVG all the same, its PNG the name and .png.
    QCOMPARE(RunBatch({"sensitivity", plan, results, "--output-column", "drainage_cm", "--out",
                       m_dir.filePath("other.csv"), "--chart", m_dir.filePath("mu.chart")})
                 .exitCode,
             0);
    // An extension that is not known is kept as part of the name, so .png is added after it:
    // mu.chart and mu.chart.png.
    QVERIFY(ReadSvgPicture(FileBytes(m_dir.filePath("mu.chart"))).wellFormed);
    QVERIFY(!ReadPng(FileBytes(m_dir.filePath("mu.chart.png"))).isNull());
    // A name that asks for a PNG gets one, and its SVG beside it.
    QCOMPARE(RunBatch({"sensitivity", plan, results, "--output-column", "drainage_cm", "--out",
                       m_dir.filePath("third.csv"), "--chart", m_dir.filePath("bars.PNG")})
                 .exitCode,
             0);
    // The extension is recognised in capitals too. Here the SVG's name replaces it, bars.svg,
    // where mu.chart had its second name appended.
    QVERIFY(!ReadPng(FileBytes(m_dir.filePath("bars.PNG"))).isNull());
    QVERIFY(ReadSvgPicture(FileBytes(m_dir.filePath("bars.svg"))).wellFormed);
}

void PlanCommandTest::sensitivityRefusals_data()
{
    QTest::addColumn<QString>("plan");
    QTest::addColumn<QString>("results");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("message");
    // The file is a copy of the Morris plan's rows without the .design file that belongs to them,
    // so the rows alone are not enough for sensitivity.
    QTest::newRow("no design") << "nodesign.csv"
                               << "morris/results.csv"
                               << "DRAINAGE"
                               << "nodesign.csv.design: cannot be opened";
    // Plan and results belong together here; the refusal comes from the method recorded in the
    // design file.
    QTest::newRow("not morris")
        << "lhs.csv"
        << "lhs/results.csv"
        << "DRAINAGE"
        << "lhs.csv.design: the plan was made with --method lhs; sensitivity takes a plan "
           "made with --method morris";
    // The two plans vary different layers of SatConductivity, 2 in lhs.csv and 3 in morris.csv, so
    // the first field of the Morris plan is already missing from these results.
    QTest::newRow("other results") << "morris.csv"
                                   << "lhs/results.csv"
                                   << "DRAINAGE"
                                   << "lhs/results.csv: line 1: has no column SatConductivity[3]: these are "
                                      "not the results of morris.csv";
    // The beginning of a column name is not completed: DRAIN does not stand for drainage_cm. The
    // message lists the columns that could be asked for, of which the first two are compared.
    QTest::newRow("unknown column")
        << "morris.csv"
        << "morris/results.csv"
        << "DRAIN"
        << "has no column \"DRAIN\"; its outputs are precipitation_cm, infiltration_cm";
}

void PlanCommandTest::sensitivityRefusals()
{
    QFETCH(QString, plan);
    QFETCH(QString, results);
    QFETCH(QString, column);
    QFETCH(QString, message);
    // The plans and sweeps of the tests before.
    if (!QFile::exists(m_dir.filePath("morris/results.csv")) ||
        !QFile::exists(m_dir.filePath("lhs/results.csv")))
        QSKIP("needs the sweeps of latinHypercubeRunsThroughSweep and sensitivityFromSweep");
    // Written again for each row of the table, though one row uses it; the content is the same
    // each time.
    WriteFileBytes(m_dir.filePath("nodesign.csv"), FileBytes(m_dir.filePath("morris.csv")));
    // The plan and the results are given relative to the temporary folder, so the messages hold
    // the short names that the table expects.
    const BatchRun run =
        RunBatch({"sensitivity", plan, results, "--output-column", column, "--out", "s.csv"}, m_dir.path());
    // The files do not fit together: bad data, not a wrong command line.
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.ErrText().contains(message), qPrintable(run.ErrText()));
    // The refusal has to come before the output file is created.
    QVERIFY(!QFile::exists(m_dir.filePath("s.csv")));
}

// Runs the tests without an application object, so a test added here must not depend on one or on
// its event loop.
QTEST_APPLESS_MAIN(PlanCommandTest)
#include "test_plan_command.moc"
