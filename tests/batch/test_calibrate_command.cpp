#include "model_run_fixture.h"
#include "picture_checks.h"

#include "calibrate/objectives.h"

#include <QDate>
#include <QtTest>

#include <signal.h>

#include <cmath>
#include <random>

using namespace quilvan;
using namespace quilvan::testing;

namespace {

// The synthetic truth: the default data set with three fields moved.
const QStringList kTruth = {"SatConductivity[2]=80", "SatConductivity[3]=12", "FieldCapacity[1]=0.26"};
const double kTruthValues[] = {80, 12, 0.26};
// Wide bounds, the conductivities over three orders of magnitude.
const QStringList kFits = {"--fit", "log:SatConductivity[2]=1:1000", "--fit", "log:SatConductivity[3]=1:1000",
                           "--fit", "FieldCapacity[1]=0.1:0.45"};

// A column of cquilvan's daily file, a value a day.
std::vector<double> DailyColumn(const QByteArray& daily, const QByteArray& name)
{
    const QList<QByteArray> lines = CrLfLines(daily);
    std::vector<double> values;
    if (lines.isEmpty())
        return values;
    const auto column = lines[0].split(',').indexOf(name);
    if (column < 0)
        return values;
    for (const QByteArray& line : lines.mid(1))
        values.push_back(line.split(',')[column].toDouble());
    return values;
}

// The default data set's climate is 2001 from January 1.
QByteArray DailySeries(const std::vector<double>& values, int every = 1)
{
    QByteArray csv = "date,drainage_cm\n";
    for (std::size_t d = 0; d < values.size(); d += static_cast<std::size_t>(every))
        csv += QDate(2001, 1, 1).addDays(static_cast<qint64>(d)).toString(Qt::ISODate).toLatin1() + "," +
               QByteArray::number(values[d], 'g', 17) + "\n";
    return csv;
}

// Five per cent of each day's value, normally distributed and independent
// from day to day (Box-Muller on mt19937's fixed sequence).
std::vector<double> WithNoise(std::vector<double> values, unsigned seed)
{
    std::mt19937 engine(seed);
    const auto uniform = [&] { return (engine() + 0.5) / 4294967296.0; };
    for (double& v : values)
        v *= 1 + 0.05 * std::sqrt(-2 * std::log(uniform())) * std::cos(2 * M_PI * uniform());
    return values;
}

struct Fitted {
    BatchRun run;
    std::vector<double> values; // the fields of best.in
};

Fitted Calibrate(const QString& observed, const QString& out, const QStringList& extra)
{
    Fitted fitted;
    fitted.run = RunBatch(QStringList{"calibrate", DefaultDataFile(), "--observed", observed} + kFits +
                          extra + QStringList{"--out", out});
    InputDataSet best;
    if (ReadDataFile((out + "/best.in").toStdString(), best))
        for (const char* name : {"SatConductivity[2]", "SatConductivity[3]", "FieldCapacity[1]"})
            fitted.values.push_back(std::stod(SlotText(best, *FindFieldSlot(name))));
    return fitted;
}

// The scores of a series against the observed one, as the fit scores them.
FitScores Scores(const std::vector<double>& simulated, const std::vector<double>& observed)
{
    return ScoreFit(simulated, observed);
}

} // namespace

class CalibrateCommandTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void recoversSyntheticTruth();
    void sameWhateverThreads();
    void noisyObservations();
    void monthlyInMillimetres();
    void soilWaterOfALayer();
    void warnedSetsAreNotScored();
    void refusals_data();
    void refusals();
    void unwritableOutputsBeforeAnyRun_data();
    void unwritableOutputsBeforeAnyRun();
    void aFailedWriteKeepsTheBestSet();
    void earlierOutputsGo();
    void boundAndUnitNotes();
    void quiet_data();
    void quiet();
    void ctrlCKeepsTheBestSoFar_data();
    void ctrlCKeepsTheBestSoFar();
    void fitsAModelKey();

private:
    QTemporaryDir m_dir;
    std::vector<double> m_drainage; // the truth's
    QByteArray m_truthDaily;
};

void CalibrateCommandTest::initTestCase()
{
    const BatchRun truth =
        RunBatch(QStringList{"simulate", DefaultDataFile()} +
                 QStringList{"--set", kTruth[0], "--set", kTruth[1], "--set", kTruth[2]} +
                 QStringList{"--daily", m_dir.filePath("truth.csv"), "--csv", m_dir.filePath("budget.csv")});
    QCOMPARE(truth.exitCode, 0);
    m_truthDaily = FileBytes(m_dir.filePath("truth.csv"));
    m_drainage = DailyColumn(m_truthDaily, "drainage_cm");
    QCOMPARE(m_drainage.size(), std::size_t{365});
    WriteFileBytes(m_dir.filePath("observed.csv"), DailySeries(m_drainage));
}

// From the data file's own values, within 2000 runs: KGE above 0.99 and
// every field within 2 % of the truth (30 seeds of the same fit all came
// within 0.2 %). best.in is the data file with those three values, as the
// program writes it.
void CalibrateCommandTest::recoversSyntheticTruth()
{
    const QString out = m_dir.filePath("fit");
    const Fitted fit = Calibrate(m_dir.filePath("observed.csv"), out, {"--max-runs", "2000", "-j", "2"});
    QCOMPARE(fit.run.exitCode, 0);
    QCOMPARE(fit.values.size(), std::size_t{3});
    for (std::size_t f = 0; f < 3; ++f)
        QVERIFY2(std::fabs(fit.values[f] / kTruthValues[f] - 1) < 0.02,
                 qPrintable(QString("%1: %2").arg(kTruth[static_cast<int>(f)]).arg(fit.values[f])));
    const QStringList out1 = fit.run.OutText().split('\n');
    QVERIFY2(out1.size() >= 4 && out1[3].startsWith("kge = "), qPrintable(fit.run.OutText()));
    QVERIFY(out1[3].section(' ', 2, 2).toDouble() > 0.99);
    QVERIFY2(!fit.run.ErrText().contains(" bound of its range"), qPrintable(fit.run.ErrText()));

    QStringList best;
    for (std::size_t f = 0; f < 3; ++f)
        best << kTruth[static_cast<int>(f)].section('=', 0, 0) + "=" + QString::number(fit.values[f], 'f', 3);
    QCOMPARE(FileBytes(out + "/best.in"),
             FileBytes(WriteDataFileWith(DefaultDataFile(), best, m_dir.filePath("expected.in"))));

    const QList<QByteArray> evaluations = Lines(FileBytes(out + "/evaluations.csv"));
    QCOMPARE(evaluations[0],
             "run,chain,search,SatConductivity[2],SatConductivity[3],FieldCapacity[1],kge,r,alpha,"
             "beta,nse,rmse,pbias,failure");
    QVERIFY(evaluations.size() > 1000 && evaluations.size() <= 2001);
    QVERIFY(fit.run.ErrText().contains(QString::number(evaluations.size() - 1) + " runs; the best set to "));
    double bestKge = -1e9;
    for (const QByteArray& line : evaluations.mid(1)) {
        const QList<QByteArray> cells = line.split(',');
        QCOMPARE(cells.size(), 14);
        for (int f = 3; f < 6; ++f)
            QVERIFY(cells[f].size() > 4 && cells[f][cells[f].size() - 4] == '.'); // three decimals
        bestKge = std::max(bestKge, cells[6].toDouble());
    }
    QCOMPARE(QString::number(bestKge, 'g', 12),
             QString::number(out1[3].section(' ', 2, 2).toDouble(), 'g', 12));

    // The plot and the series it shows: the best run against the observations.
    const QByteArray svg = FileBytes(out + "/fit.svg");
    QVERIFY(svg.startsWith("<?xml") && svg.contains("Best fit of daily drainage: KGE = "));
    // The title holds the objective's value as the output gives it, in four
    // decimals; the SVG and the PNG twice as fine are one picture.
    const QString kge = QString::number(out1[3].section(' ', 2, 2).toDouble(), 'f', 4);
    const SvgPicture picture = ReadSvgPicture(svg);
    QVERIFY(picture.wellFormed);
    QCOMPARE(picture.viewBox, QSize(1000, 560));
    QVERIFY2(picture.description.startsWith("Best fit of daily drainage: KGE = " + kge + " (r = "),
             qPrintable(picture.description));
    QVERIFY(picture.description.contains(QString::fromUtf8(", \xCE\xB1 = ")));
    QVERIFY2(picture.texts.contains(picture.description), qPrintable(picture.texts));
    for (const char* text : {"drainage (cm)", "simulated", "observed", "Jan 2001", "Dec"})
        QVERIFY2(picture.texts.contains(QLatin1String(text)), text);
    const QImage png = ReadPng(FileBytes(out + "/fit.png"));
    QCOMPARE(png.size(), QSize(2000, 1120));
    QCOMPARE(png.dotsPerMeterX(), 2 * qRound(96 / 0.0254)); // 192 dpi
    const QList<QByteArray> series = Lines(FileBytes(out + "/series.csv"));
    QCOMPARE(series.size(), 366);
    QCOMPARE(series[0], "date,observed_cm,simulated_cm");
    const QList<QByteArray> first = series[1].split(',');
    QCOMPARE(first[0], "2001-01-01");
    QCOMPARE(first[1].toDouble(), m_drainage[0]);
}

// The chains do not depend on the threads that run them.
void CalibrateCommandTest::sameWhateverThreads()
{
    const QStringList budget = {"--max-runs", "400", "--seed", "5"};
    const Fitted one =
        Calibrate(m_dir.filePath("observed.csv"), m_dir.filePath("j1"), budget + QStringList{"-j", "1"});
    const Fitted three =
        Calibrate(m_dir.filePath("observed.csv"), m_dir.filePath("j3"), budget + QStringList{"-j", "3"});
    QCOMPARE(one.run.exitCode, 0);
    QCOMPARE(three.run.exitCode, 0);
    QCOMPARE(FileBytes(m_dir.filePath("j3/evaluations.csv")),
             FileBytes(m_dir.filePath("j1/evaluations.csv")));
    QCOMPARE(FileBytes(m_dir.filePath("j3/best.in")), FileBytes(m_dir.filePath("j1/best.in")));
    QCOMPARE(three.run.out, one.run.out);
    const Fitted other = Calibrate(m_dir.filePath("observed.csv"), m_dir.filePath("seed6"),
                                   {"--max-runs", "400", "--seed", "6"});
    QVERIFY(FileBytes(m_dir.filePath("seed6/evaluations.csv")) !=
            FileBytes(m_dir.filePath("j1/evaluations.csv")));
}

// With 5 % noise on every day, what the noise allows: the fit scores at
// least as well on the noisy series as the truth itself does (the search
// found the noise's optimum), and each field stays within three standard
// deviations of the truth, the deviations of 20 fits to 20 noise draws
// (SatConductivity[2] 10.6, SatConductivity[3] 0.51, FieldCapacity[1]
// 0.0072: the second layer's conductivity is the least determined, as it
// trades against the third's and the field capacity).
void CalibrateCommandTest::noisyObservations()
{
    const std::vector<double> noisy = WithNoise(m_drainage, 1);
    WriteFileBytes(m_dir.filePath("noisy.csv"), DailySeries(noisy));
    const Fitted fit =
        Calibrate(m_dir.filePath("noisy.csv"), m_dir.filePath("noisy"), {"--max-runs", "2000"});
    QCOMPARE(fit.run.exitCode, 0);
    const double sd[] = {10.6, 0.51, 0.0072};
    for (std::size_t f = 0; f < 3; ++f)
        QVERIFY2(std::fabs(fit.values[f] - kTruthValues[f]) < 3 * sd[f],
                 qPrintable(QString("%1: %2").arg(kTruth[static_cast<int>(f)]).arg(fit.values[f])));
    std::vector<double> fitted;
    for (const QByteArray& line : Lines(FileBytes(m_dir.filePath("noisy/series.csv"))).mid(1))
        fitted.push_back(line.split(',')[2].toDouble());
    QCOMPARE(fitted.size(), noisy.size());
    QVERIFY(Scores(fitted, noisy).kge >= Scores(m_drainage, noisy).kge);
}

// Monthly totals in mm of a truth with the third layer's conductivity moved
// to 12: fitted by month on that field alone, it comes back.
void CalibrateCommandTest::monthlyInMillimetres()
{
    const QString truth =
        WriteDataFileWith(DefaultDataFile(), {"SatConductivity[3]=12"}, m_dir.filePath("ks3.in"));
    QCOMPARE(RunBatch({"simulate", truth, "--daily", m_dir.filePath("ks3.csv"), "--csv",
                       m_dir.filePath("budget.csv")})
                 .exitCode,
             0);
    const std::vector<double> drainage = DailyColumn(FileBytes(m_dir.filePath("ks3.csv")), "drainage_cm");
    QByteArray csv = "month,drainage_mm\n";
    std::vector<double> months;
    QDate day(2001, 1, 1);
    double month = 0;
    for (std::size_t d = 0; d < drainage.size(); ++d, day = day.addDays(1)) {
        month += drainage[d] * 10;
        if (day.addDays(1).month() != day.month()) {
            csv += day.toString("yyyy-MM").toLatin1() + "," + QByteArray::number(month, 'g', 17) + "\n";
            months.push_back(month / 10);
            month = 0;
        }
    }
    WriteFileBytes(m_dir.filePath("monthly.csv"), csv);
    const BatchRun run =
        RunBatch({"calibrate", DefaultDataFile(), "--observed", m_dir.filePath("monthly.csv"), "--units",
                  "mm", "--fit", "log:SatConductivity[3]=1:100", "--objective", "nse", "--max-runs", "300",
                  "--out", m_dir.filePath("monthly")});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.OutText().startsWith("SatConductivity[3] = 12.0"), qPrintable(run.OutText()));
    QVERIFY2(run.OutText().contains(" over 12 months"), qPrintable(run.OutText()));
    const QList<QByteArray> series = Lines(FileBytes(m_dir.filePath("monthly/series.csv")));
    QCOMPARE(series.size(), 13);
    QVERIFY(series[1].startsWith("2001-01,"));
    QVERIFY(std::fabs(series[1].split(',')[1].toDouble() - months[0]) < 1e-12);
    QVERIFY(FileBytes(m_dir.filePath("monthly/fit.svg")).contains("Best fit of monthly drainage: NSE = "));
    const SvgPicture picture = ReadSvgPicture(FileBytes(m_dir.filePath("monthly/fit.svg")));
    QVERIFY(picture.wellFormed && picture.texts.contains("Best fit of monthly drainage: NSE = "));
    // Months are marked as months.
    QVERIFY2(picture.texts.contains("Jan 2001") && picture.texts.contains("Dec"), qPrintable(picture.texts));
    QVERIFY(!ReadPng(FileBytes(m_dir.filePath("monthly/fit.png"))).isNull());
}

// The water of layer 1 at the end of each tenth day, fitted by its field
// capacity alone: the truth's own value comes back.
void CalibrateCommandTest::soilWaterOfALayer()
{
    const QString truth =
        WriteDataFileWith(DefaultDataFile(), {"FieldCapacity[1]=0.26"}, m_dir.filePath("fc.in"));
    const BatchRun simulated = RunBatch(
        {"simulate", truth, "--daily", m_dir.filePath("fc.csv"), "--csv", m_dir.filePath("budget.csv")});
    QCOMPARE(simulated.exitCode, 0);
    WriteFileBytes(m_dir.filePath("water1.csv"),
                   DailySeries(DailyColumn(FileBytes(m_dir.filePath("fc.csv")), "water_1_cm"), 10));
    const BatchRun run =
        RunBatch({"calibrate", DefaultDataFile(), "--observed", m_dir.filePath("water1.csv"), "--target",
                  "soil_water[1]", "--fit", "FieldCapacity[1]=0.1:0.45", "--objective", "rmse", "--max-runs",
                  "300", "--out", m_dir.filePath("water1")});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.OutText().startsWith("FieldCapacity[1] = 0.260\n"), qPrintable(run.OutText()));
    QVERIFY(run.OutText().contains("rmse = 0 cm") && run.OutText().contains(" over 37 days"));
}

// Layer 1's porosity is 0.5: a field capacity above it the engine replaces
// with a warning, so such a set is kept with the warning and not scored.
void CalibrateCommandTest::warnedSetsAreNotScored()
{
    const BatchRun run = RunBatch({"calibrate", DefaultDataFile(), "--observed",
                                   m_dir.filePath("observed.csv"), "--fit", "FieldCapacity[1]=0.3:0.8",
                                   "--max-runs", "60", "--chains", "1", "--out", m_dir.filePath("warned")});
    QCOMPARE(run.exitCode, 0);
    int warned = 0;
    for (const QByteArray& line : Lines(FileBytes(m_dir.filePath("warned/evaluations.csv"))).mid(1)) {
        const QList<QByteArray> cells = line.split(',');
        const bool above = cells[3].toDouble() > 0.5;
        QCOMPARE(cells[4].isEmpty(), above); // no kge
        if (above) {
            QVERIFY2(line.contains("cquilvan: warning W3") && line.contains("FieldCapacity"),
                     line.constData());
            ++warned;
        }
    }
    QVERIFY(warned > 0);
    QVERIFY(run.OutText().section(" = ", 1, 1).section('\n', 0, 0).toDouble() <= 0.5);
}

void CalibrateCommandTest::refusals_data()
{
    QTest::addColumn<QByteArray>("observed");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    // 1 an observed series or a data file that does not fit, 2 a wrong command line.
    QTest::addColumn<int>("status");
    const QByteArray good = "date,v\n2001-01-01,0.1\n2001-01-02,0.2\n";
    const QStringList fit = {"--fit", "FieldCapacity[1]=0.1:0.45"};
    QTest::newRow("bad row")
        << QByteArray("date,v\n2001-01-01,0.1\n2001-01-02,0,2\n") << fit
        << "obs.csv: line 3: \"2001-01-02,0,2\": more than two cells; expected DATE,VALUE" << 1;
    QTest::newRow("no such day")
        << QByteArray("2001-02-30,0.1\n") << fit
        << "obs.csv: line 1: \"2001-02-30,0.1\": \"2001-02-30\" is no date of the calendar" << 1;
    QTest::newRow("outside the run")
        << QByteArray("1999-01-01,0.1\n1999-01-02,0.2\n") << fit
        << "obs.csv: fewer than two observed values fall in the simulated period (the "
           "simulation runs from 2001-01-01 to 2001-12-31)"
        << 1;
    // Every day of 2001 but the 10th of each month (of every month but March).
    QByteArray gapped = "date,v\n";
    QByteArray oneWhole = "date,v\n";
    for (QDate day(2001, 1, 1); day.year() == 2001; day = day.addDays(1)) {
        const QByteArray row =
            day.toString(Qt::ISODate).toLatin1() + "," + QByteArray::number(day.day()) + "\n";
        if (day.day() != 10)
            gapped += row;
        if (day.day() != 10 || day.month() == 3)
            oneWhole += row;
    }
    QTest::newRow("no month whole")
        << gapped << (fit + QStringList{"--period", "monthly"})
        << "obs.csv: no month of the observed days is complete, and a monthly comparison needs every day of "
           "a "
           "month and two months at least: 12 months with days missing are left out (2001-01, 2001-02, "
           "2001-03, 2001-04, 2001-05, \u2026)"
        << 1;
    QTest::newRow("one month whole")
        << oneWhole << (fit + QStringList{"--period", "monthly"})
        << "obs.csv: only one month of the observed days is complete, and a monthly comparison needs every "
           "day "
           "of a month and two months at least: 11 months with days missing are left out (2001-01, 2001-02, "
           "2001-04, 2001-05, 2001-06, \u2026)"
        << 1;
    QTest::newRow("flat") << QByteArray("2001-01-01,0.1\n2001-01-02,0.1\n") << fit
                          << "obs.csv: the observed values do not vary" << 1;
    QTest::newRow("months by day")
        << QByteArray("2001-01,1\n2001-02,2\n") << (fit + QStringList{"--period", "daily"})
        << "obs.csv: the observed series is monthly: it is compared by month, not by day" << 1;
    QTest::newRow("layer 4 of 3") << good << (fit + QStringList{"--target", "soil_water[4]"})
                                  << "--target soil_water[4]: " + DefaultDataFile() + " has 3 soil layers"
                                  << 1;
    QTest::newRow("fit layer 4") << good << QStringList{"--fit", "Porosity[4]=0.3:0.5"}
                                 << "--fit Porosity[4]: the data set has 3 soil layers" << 1;
    QTest::newRow("a text") << good << QStringList{"--fit", "MiscBlockTitle=0:1"}
                            << "--fit MiscBlockTitle: a text, not a number" << 2;
    QTest::newRow("model key out of its range")
        << good << QStringList{"--fit", "vpd_half_kPa=0:2"}
        << "--fit \"vpd_half_kPa=0:2\": vpd_half_kPa \"0\": must be in (0, " << 2;
    QTest::newRow("model key a value a month")
        << good << QStringList{"--fit", "temperature_range_C=5:12"}
        << "--fit temperature_range_C: holds 12 numbers, one a month; only keys of one number are varied"
        << 2;
    QTest::newRow("water table in the profile")
        << good << QStringList{"--fit", "water_table_depth_cm=50:300"}
        << "--fit water_table_depth_cm=50:300: 50 lies inside the soil profile, which reaches 110 cm down: a "
           "water table must be at least that deep"
        << 1;
    QTest::newRow("model key twice") << good
                                     << QStringList{"--fit", "root_beta=0.8:0.99", "--fit",
                                                    "root_beta=0.9:0.95"}
                                     << "--fit root_beta is named twice" << 2;
    QTest::newRow("objective") << good << (fit + QStringList{"--objective", "KGE"})
                               << "--objective \"KGE\": must be kge, nse, rmse or bias" << 2;
    QTest::newRow("target")
        << good << (fit + QStringList{"--target", "soil_water[9]"})
        << "--target \"soil_water[9]\": must be drainage, runoff, et, soil_water or soil_water[LAYER]" << 2;
    QTest::newRow("no fit") << good << QStringList{} << "calibrate needs --fit" << 2;
    QTest::newRow("no runs") << good << (fit + QStringList{"--max-runs", "0"})
                             << "--max-runs \"0\": must be a whole number of runs, 1 or more" << 2;
}

void CalibrateCommandTest::refusals()
{
    QFETCH(QByteArray, observed);
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QFETCH(int, status);
    WriteFileBytes(m_dir.filePath("obs.csv"), observed);
    const BatchRun run = RunBatch(QStringList{"calibrate", DefaultDataFile(), "--observed", "obs.csv"} +
                                      arguments + QStringList{"--out", "refused"},
                                  m_dir.path());
    QCOMPARE(run.exitCode, status);
    QVERIFY2(run.ErrText().contains(message), qPrintable(run.ErrText()));
    QVERIFY(!QFile::exists(m_dir.filePath("refused")));
}

void CalibrateCommandTest::unwritableOutputsBeforeAnyRun_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind"); // what stands at OUT/name
    QTest::addColumn<QString>("message");
    // Root writes a read-only file all the same, which its bits refuse.
    QTest::newRow("read-only best.in") << "best.in"
                                       << "read-only"
                                       << "best.in: cannot be written: it is read-only";
    QTest::newRow("a folder for fit.svg") << "fit.svg"
                                          << "folder"
                                          << "fit.svg: cannot be written: it is a folder";
    QTest::newRow("a link into no folder") << "evaluations.csv"
                                           << "link"
                                           << "evaluations.csv: cannot be created: ";
}

// An output that cannot be written is refused before the first run, not
// found out once every run is done.
void CalibrateCommandTest::unwritableOutputsBeforeAnyRun()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, message);
    const QString out = m_dir.filePath("unwritable-" + name);
    QVERIFY(QDir().mkpath(out));
    const QString path = out + "/" + name;
    if (kind == "read-only") {
        WriteFileBytes(path, "earlier\n");
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup));
    } else if (kind == "folder") {
        QVERIFY(QDir().mkpath(path));
    } else {
        QVERIFY(QFile::link(out + "/no-folder/" + name, path));
    }
    const BatchRun run =
        RunBatch({"calibrate", DefaultDataFile(), "--observed", m_dir.filePath("observed.csv"), "--fit",
                  "FieldCapacity[1]=0.1:0.45", "--max-runs", "20", "--out", out});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.ErrText().contains(message), qPrintable(run.ErrText()));
    QVERIFY2(!run.ErrText().contains(" runs"), qPrintable(run.ErrText()));
    QCOMPARE(QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
             QStringList{name});
}

// A write that fails at the end (series.csv on a full disk) fails the fit,
// but the best set is on standard output already.
void CalibrateCommandTest::aFailedWriteKeepsTheBestSet()
{
    if (!QFileInfo::exists("/dev/full"))
        QSKIP("no /dev/full");
    const QString out = m_dir.filePath("full");
    QVERIFY(QDir().mkpath(out));
    QVERIFY(QFile::link("/dev/full", out + "/series.csv"));
    const BatchRun run =
        RunBatch({"calibrate", DefaultDataFile(), "--observed", m_dir.filePath("observed.csv"), "--fit",
                  "FieldCapacity[1]=0.1:0.45", "--max-runs", "20", "--out", out});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.ErrText().endsWith("series.csv: cannot be written: No space left on device\n"),
             qPrintable(run.ErrText()));
    QVERIFY2(run.OutText().startsWith("FieldCapacity[1] = 0.") && run.OutText().contains("\nkge = "),
             qPrintable(run.OutText()));
}

// A fit into the folder of an earlier one removes that one's outputs before
// its first run: one whose every set fails leaves its evaluations.csv and no
// earlier fit.png beside it. Files of other names stay.
void CalibrateCommandTest::earlierOutputsGo()
{
    const QString out = m_dir.filePath("again");
    QVERIFY(QDir().mkpath(out));
    const QStringList names = {"best.in", "evaluations.csv", "fit.png", "fit.svg", "series.csv", "notes.txt"};
    for (const QString& name : names)
        WriteFileBytes(out + "/" + name, "earlier\n");
    // Above layer 1's porosity of 0.5 every set is warned and none scored.
    const BatchRun run =
        RunBatch({"calibrate", DefaultDataFile(), "--observed", m_dir.filePath("observed.csv"), "--fit",
                  "FieldCapacity[1]=0.6:0.8", "--max-runs", "5", "--chains", "1", "--out", out});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.ErrText().contains("no set could be scored"), qPrintable(run.ErrText()));
    QCOMPARE(QDir(out).entryList(QDir::Files, QDir::Name), (QStringList{"evaluations.csv", "notes.txt"}));
    QVERIFY(FileBytes(out + "/evaluations.csv").startsWith("run,chain,search,"));
    QCOMPARE(FileBytes(out + "/notes.txt"), QByteArray("earlier\n"));
}

// With the truth's conductivities not fitted, the best field capacity lies
// below 0.1:0.2, on its low bound, which is said; and a header in mm read as
// cm is said too.
void CalibrateCommandTest::boundAndUnitNotes()
{
    WriteFileBytes(m_dir.filePath("named-mm.csv"),
                   DailySeries(m_drainage).replace("date,drainage_cm\n", "date,drainage_mm\n"));
    const BatchRun run = RunBatch({"calibrate", DefaultDataFile(), "--observed",
                                   m_dir.filePath("named-mm.csv"), "--fit", "FieldCapacity[1]=0.1:0.2",
                                   "--max-runs", "60", "--chains", "1", "--out", m_dir.filePath("bound")});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.OutText().startsWith("FieldCapacity[1] = 0.100\n"),
             qPrintable(run.OutText() + run.ErrText()));
    QVERIFY2(
        run.ErrText().contains("quilvan-batch: calibrate: note: FieldCapacity[1] = 0.100 is at the low "
                               "bound of its range: the best value may lie outside it; widen the range\n"),
        qPrintable(run.ErrText()));
    QVERIFY2(run.ErrText().contains("named-mm.csv: the header names mm (\"drainage_mm\"), but the values are "
                                    "read as cm; give --units mm to read them as mm\n"),
             qPrintable(run.ErrText()));
    // Read as mm, nothing to say of the unit; and the observed values in
    // series.csv are the file's, a place shifted, without a division's noise.
    QByteArray tenths = "date,drainage_mm\n";
    for (std::size_t d = 0; d < m_drainage.size(); ++d)
        tenths += QDate(2001, 1, 1).addDays(static_cast<qint64>(d)).toString(Qt::ISODate).toLatin1() + "," +
                  QByteArray::number(std::fabs(m_drainage[d]) * 10, 'f', 1) + "\n";
    WriteFileBytes(m_dir.filePath("named-mm.csv"), tenths);
    const BatchRun mm =
        RunBatch({"calibrate", DefaultDataFile(), "--observed", m_dir.filePath("named-mm.csv"), "--units",
                  "mm", "--fit", "FieldCapacity[1]=0.1:0.45", "--max-runs", "20", "--chains", "1", "--out",
                  m_dir.filePath("bound")});
    QCOMPARE(mm.exitCode, 0);
    QVERIFY2(!mm.ErrText().contains("the header names mm"), qPrintable(mm.ErrText()));
    const QList<QByteArray> series = Lines(FileBytes(m_dir.filePath("bound/series.csv")));
    QCOMPARE(series.size(), 366);
    for (const QByteArray& line : series.mid(1)) {
        const QByteArray cell = line.split(',')[1];
        QVERIFY2(!cell.contains('.') || cell.size() - cell.indexOf('.') - 1 <= 2, line.constData());
    }
}

void CalibrateCommandTest::quiet_data()
{
    QTest::addColumn<QStringList>("arguments");
    const QStringList fit = {
        "calibrate", DefaultDataFile(),           "--observed", m_dir.filePath("early.csv"),
        "--fit",     "FieldCapacity[1]=0.1:0.45", "--max-runs", "20",
        "--out",     m_dir.filePath("quiet")};
    QTest::newRow("the program's") << QStringList{"--quiet"} + fit;
    QTest::newRow("the command's") << fit + QStringList{"--quiet"};
}

// --quiet: no start, progress or closing line, and no note (here of a day
// outside the simulated year); the best set on standard output all the same.
void CalibrateCommandTest::quiet()
{
    QFETCH(QStringList, arguments);
    WriteFileBytes(m_dir.filePath("early.csv"), DailySeries(m_drainage) + "2000-12-31,0.1\n");
    const BatchRun loud = RunBatch(arguments.filter(QRegularExpression("^(?!--quiet$)")));
    QVERIFY2(
        loud.ErrText().contains(
            "note: 1 observed value falls outside the simulated 2001-01-01 to 2001-12-31 and is left out") &&
            loud.ErrText().contains(" runs, best KGE "),
        qPrintable(loud.ErrText()));
    const BatchRun run = RunBatch(arguments);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.ErrText(), QString());
    QVERIFY2(run.OutText().startsWith("FieldCapacity[1] = "), qPrintable(run.OutText()));
    QVERIFY(QFile::exists(m_dir.filePath("quiet/best.in")));
}

void CalibrateCommandTest::ctrlCKeepsTheBestSoFar_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("name");
    QTest::newRow("Ctrl-C") << int{SIGINT} << "Ctrl-C";
    // A batch system's time limit, and timeout.
    QTest::newRow("SIGTERM") << int{SIGTERM} << "SIGTERM";
}

// Ctrl-C (or SIGTERM) during a long fit: it stops at the next run, writes the
// best set found so far and says so, with the status of a program stopped by it.
void CalibrateCommandTest::ctrlCKeepsTheBestSoFar()
{
    QFETCH(int, signal);
    QFETCH(QString, name);
    QDir(m_dir.filePath("stopped")).removeRecursively();
    QProcess process;
    process.start(QStringLiteral(QUILVAN_BIN_DIR "/quilvan-batch"),
                  QStringList{"calibrate", DefaultDataFile(), "--observed", m_dir.filePath("observed.csv")} +
                      kFits +
                      QStringList{"--max-runs", "40000", "-j", "2", "--out", m_dir.filePath("stopped")});
    process.setReadChannel(QProcess::StandardError);
    QVERIFY(process.waitForStarted());
    // The first progress line comes after 4000 runs, while the chains' global
    // searches (7500 runs on two threads) go on: the handler is in place.
    QByteArray err;
    const auto progressLine = [&] {
        const auto at = err.indexOf(" runs, best ");
        return at >= 0 && err.indexOf('\n', at) > at;
    };
    while (!progressLine() && process.waitForReadyRead(60000))
        err += process.readAllStandardError();
    QVERIFY2(err.contains("4000/40000 runs, best KGE "), err.constData());
    QCOMPARE(::kill(static_cast<pid_t>(process.processId()), signal), 0);
    QVERIFY(process.waitForFinished(60000));
    err += process.readAllStandardError();
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 128 + signal);
    QVERIFY2(err.contains("stopped by " + name.toLatin1() + " after "), err.constData());
    const int runs = static_cast<int>(Lines(FileBytes(m_dir.filePath("stopped/evaluations.csv"))).size()) - 1;
    QVERIFY(runs >= 4000 && runs < 40000);
    InputDataSet best;
    QVERIFY(ReadDataFile(m_dir.filePath("stopped/best.in").toStdString(), best));
    QVERIFY(process.readAllStandardOutput().contains("kge = "));
}

// A key of the model section is fitted as a field is: from the data set
// without it (the process off) to the value the observations were made
// with, and best.in holds it in its model section.
void CalibrateCommandTest::fitsAModelKey()
{
    const BatchRun truth = RunBatch(
        {"simulate", DefaultDataFile(), "--set", "vpd_half_kPa=1.1", "--daily", m_dir.filePath("vpd.csv")});
    QCOMPARE(truth.exitCode, 0);
    WriteFileBytes(m_dir.filePath("vpd-observed.csv"),
                   DailySeries(DailyColumn(FileBytes(m_dir.filePath("vpd.csv")), "drainage_cm")));
    const BatchRun fit =
        RunBatch({"calibrate", DefaultDataFile(), "--observed", m_dir.filePath("vpd-observed.csv"), "--fit",
                  "vpd_half_kPa=0.3:2", "--max-runs", "300", "-j", "2", "--out", m_dir.filePath("vpd")});
    QCOMPARE(fit.exitCode, 0);
    QVERIFY2(fit.ErrText().contains("vpd_half_kPa has no number in "), qPrintable(fit.ErrText()));
    QVERIFY2(fit.OutText().startsWith("vpd_half_kPa = 1.100\n"), qPrintable(fit.OutText()));
    QVERIFY(Lines(FileBytes(m_dir.filePath("vpd/evaluations.csv")))[0].startsWith(
        "run,chain,search,vpd_half_kPa,kge,"));
    InputDataSet best;
    QVERIFY(ReadDataFile(m_dir.filePath("vpd/best.in").toStdString(), best));
    QVERIFY(best.ModelSection);
    QCOMPARE(*best.ModelSection, std::vector<std::string>{"vpd_half_kPa = 1.100"});
}

QTEST_APPLESS_MAIN(CalibrateCommandTest)
#include "test_calibrate_command.moc"
