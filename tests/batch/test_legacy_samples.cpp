#include "batch_runner.h"

#include "common/leading_number.h"
#include "data/data_fields.h"
#include "data/data_file.h"
#include "data/input_data_set.h"

#include <QtTest>

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <utility>
#include <vector>

using namespace quilvan;
using quilvan::testing::RunBatch;

using namespace quilvan::testing;

namespace {

const QString kResources = QStringLiteral(QUILVAN_RESOURCES);
const QString kDefaultIn = kResources + "/default.in";
const QString kSamples = kResources + "/samples";
const QStringList kSampleFiles = {"README.md", "forest-crlf.set", "forest-bare.set"};

int ReadInto(const QString& path, InputDataSet& dataSet)
{
    const auto read = ReadDataFile(path.toStdString(), dataSet);
    if (!read) {
        qWarning("%s", read.error().Message().c_str());
        return -1;
    }
    return *read;
}

// Every parameter slot of the data set, named as the field registry names
// it. The climate section is compared on its own.
std::vector<std::pair<QString, std::string>> ParameterFields(const InputDataSet& d)
{
    std::vector<std::pair<QString, std::string>> fields;
    for (const DataField& field : DataFields())
        for (int layer = 1; layer <= field.layers; ++layer)
            for (int value = 1; value <= field.values; ++value) {
                const FieldSlot slot{&field, value, layer};
                fields.emplace_back(QString::fromStdString(SlotName(slot)), SlotText(d, slot));
            }
    return fields;
}

// What the legacy layout cannot carry, and what the conversion gives there
// instead of default.in's value:
// - a layer's extra line is text in the data file (default.in describes the
//   layer there) but five numbers in the legacy layout, which the samples
//   give as 0 and the converter writes in fields of width 10;
// - the misc block's values are all numbers, so the N/A of the unused
//   layers 4 and 5 in the thickness, initial water and field capacity lines
//   is 0 in the legacy file.
const QHash<QString, std::string> kNotCarried = {
    {"LayerExtraLine[1]", "0.000     0.000     0.000     0.000     0.000"},
    {"LayerExtraLine[2]", "0.000     0.000     0.000     0.000     0.000"},
    {"LayerExtraLine[3]", "0.000     0.000     0.000     0.000     0.000"},
    {"LayerThickness[4]", "0.000"},
    {"LayerThickness[5]", "0.000"},
    {"InitialWater[4]", "0.000"},
    {"InitialWater[5]", "0.000"},
    {"FieldCapacity[4]", "0.000"},
    {"FieldCapacity[5]", "0.000"},
};

constexpr int kSolarColumn = 2;

// Whether the kJ/m2 sample could hold only whole kJ/m2 for this day's
// radiation: a 6-character field (every day but 11, 22 and the month's last,
// which end their lines) with a value of 10000 kJ/m2 or more. A whole kJ/m2
// is 1 / 41.84 = 0.024 langley, more than the 0.01 of the data file's last
// decimal, so the nearest whole kJ/m2 brings the radiation back within
// 0.012 langley, which rounds to at most 0.01 off the value written.
bool HeldInWholeKilojoules(double langleys, int day, bool lastOfMonth)
{
    const bool fixedField = day != 11 && day != 22 && !lastOfMonth;
    return fixedField && langleys * 41.84 >= 9999.95;
}

int DayOfLabel(const std::string& label)
{
    const auto colon = label.find(':');
    return colon == std::string::npos ? 0 : std::atoi(label.c_str() + colon + 1);
}

QString EngineProgram()
{
    return QStringLiteral(QUILVAN_BIN_DIR "/cquilvan");
}

} // namespace

class LegacySamplesTest : public QObject {
    Q_OBJECT
private slots:
    void shippedSamplesAreWhatTheGeneratorMakes();
    void buildCopiesTheSamplesBesideTheProgram();
    void convertsIntoTheDefaultDataSet_data();
    void convertsIntoTheDefaultDataSet();
    void convertedSamplesRunInTheEngine_data();
    void convertedSamplesRunInTheEngine();

private:
    void AddSampleRows();
    QString Convert(const QString& sample, const QStringList& units);
    QTemporaryDir m_dir;
};

void LegacySamplesTest::AddSampleRows()
{
    QTest::addColumn<QString>("sample");
    QTest::addColumn<QStringList>("units");
    QTest::addColumn<bool>("crLf");
    QTest::newRow("CR LF, inch kJ/m2 pascal farenheit km/hour")
        << "forest-crlf.set" << QStringList{"--precip", "inch",   "--solar",   "kJ/m2",  "--vapor",
                                            "pascal",   "--temp", "farenheit", "--wind", "km/hour"}
        << true;
    QTest::newRow("bare LF, default units") << "forest-bare.set" << QStringList{} << false;
}

QString LegacySamplesTest::Convert(const QString& sample, const QStringList& units)
{
    const QString out = m_dir.filePath(QFileInfo(sample).completeBaseName() + ".in");
    const auto run = RunBatch(QStringList{"convert", kSamples + "/" + sample, out} + units);
    if (run.exitCode != 0 || !run.err.isEmpty()) {
        qWarning("convert %s: status %d: %s", qPrintable(sample), run.exitCode, qPrintable(run.err));
        return {};
    }
    return out;
}

// default.in is regenerated from its base file; the samples must follow it.
void LegacySamplesTest::shippedSamplesAreWhatTheGeneratorMakes()
{
    QVERIFY(m_dir.isValid());
    const QString folder = m_dir.filePath("generated");
    QVERIFY(QDir().mkpath(folder));
    QProcess tool;
    tool.start(QStringLiteral(QUILVAN_TOOLS_DIR "/make_legacy_samples"), {kDefaultIn, folder});
    QVERIFY(tool.waitForFinished(60000));
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());
    for (const QString name : {"forest-crlf.set", "forest-bare.set"})
        QVERIFY2(FileBytes(folder + "/" + name) == FileBytes(kSamples + "/" + name),
                 qPrintable(name + " differs: cmake --build build --target regenerate-legacy-samples"));
}

void LegacySamplesTest::buildCopiesTheSamplesBesideTheProgram()
{
    for (const QString& name : kSampleFiles)
        QVERIFY2(FileBytes(QStringLiteral(QUILVAN_BIN_DIR "/samples/") + name) ==
                     FileBytes(kSamples + "/" + name),
                 qPrintable(name));
}

void LegacySamplesTest::convertsIntoTheDefaultDataSet_data()
{
    AddSampleRows();
}

void LegacySamplesTest::convertsIntoTheDefaultDataSet()
{
    QFETCH(QString, sample);
    QFETCH(QStringList, units);
    QFETCH(bool, crLf);
    QVERIFY(m_dir.isValid());

    // The line ends are what selects the reading variant.
    const QByteArray legacy = FileBytes(kSamples + "/" + sample);
    QVERIFY(legacy.endsWith('\n'));
    if (crLf)
        QVERIFY2(!CrLfLines(legacy).isEmpty(), "every line ends in CR LF");
    else
        QVERIFY2(!legacy.contains('\r'), "every line ends in a lone LF");

    const QString converted = Convert(sample, units);
    QVERIFY(!converted.isEmpty());
    const QList<QByteArray> lines = CrLfLines(FileBytes(converted));
    QVERIFY2(!lines.isEmpty(), "the data file's lines end in CR LF");
    // The weather part shows which variant read the file: the bare one puts
    // two empty lines after the climate title (line 35), CR LF one.
    constexpr int kTitleLine = 34;
    QVERIFY(lines.size() > kTitleLine + 3);
    QCOMPARE(lines[kTitleLine - 1], QByteArray());
    QCOMPARE(lines[kTitleLine + 1], QByteArray());
    QCOMPARE(lines[kTitleLine + 2].isEmpty(), !crLf);

    InputDataSet expected;
    InputDataSet actual;
    const int expectedLines = ReadInto(kDefaultIn, expected);
    const int actualLines = ReadInto(converted, actual);
    QVERIFY(expectedLines > 2);
    QCOMPARE(actualLines, expectedLines);

    const auto expectedFields = ParameterFields(expected);
    const auto actualFields = ParameterFields(actual);
    QCOMPARE(actualFields.size(), expectedFields.size());
    for (std::size_t f = 0; f < expectedFields.size(); ++f) {
        const auto& [name, value] = actualFields[f];
        const auto notCarried = kNotCarried.constFind(name);
        const std::string& want = notCarried == kNotCarried.cend() ? expectedFields[f].second : *notCarried;
        QVERIFY2(value == want,
                 qPrintable(QStringLiteral("%1: \"%2\", expected \"%3\"")
                                .arg(name, QString::fromStdString(value), QString::fromStdString(want))));
    }

    // The climate title and the month-length line are carried whole.
    QCOMPARE(actual.ClimateLines[0], expected.ClimateLines[0]);
    QCOMPARE(actual.ClimateLines[1], expected.ClimateLines[1]);
    // Day by day: the day lines differ in their blanks only, so their split
    // columns are compared; each value to its two decimals, except where the
    // kJ/m2 sample held the radiation in whole kJ/m2 (HeldInWholeKilojoules).
    int radiationOff = 0;
    const int days = expectedLines - 2;
    for (int r = 0; r < days; ++r) {
        const ClimateRow& want = expected.ClimateTable[static_cast<std::size_t>(r)];
        const ClimateRow& got = actual.ClimateTable[static_cast<std::size_t>(r)];
        QCOMPARE(got[0], want[0]);
        const bool lastOfMonth =
            r + 1 == days || DayOfLabel(expected.ClimateTable[static_cast<std::size_t>(r + 1)][0]) == 1;
        for (std::size_t c = 1; c < got.size(); ++c) {
            if (got[c] == want[c])
                continue;
            const double langleys = LeadingNumber(want[c]);
            const bool mayBeOff = crLf && c == kSolarColumn &&
                                  HeldInWholeKilojoules(langleys, DayOfLabel(want[0]), lastOfMonth) &&
                                  std::abs(LeadingNumber(got[c]) - langleys) <= 0.01 + 1e-9;
            QVERIFY2(mayBeOff,
                     qPrintable(QStringLiteral("%1 column %2: %3, expected %4")
                                    .arg(QString::fromStdString(want[0]))
                                    .arg(c)
                                    .arg(QString::fromStdString(got[c]), QString::fromStdString(want[c]))));
            ++radiationOff;
        }
    }
    qInfo("%d day(s) of radiation 0.01 off", radiationOff);
    // Nothing beyond the last day line was read.
    QCOMPARE(actual.ClimateTable[static_cast<std::size_t>(days)], ClimateRow{});
}

void LegacySamplesTest::convertedSamplesRunInTheEngine_data()
{
    AddSampleRows();
}

void LegacySamplesTest::convertedSamplesRunInTheEngine()
{
    QFETCH(QString, sample);
    QFETCH(QStringList, units);
    if (!QFileInfo(EngineProgram()).isExecutable())
        QSKIP("the engine cquilvan is not in this build");
    QVERIFY(m_dir.isValid());
    const QString converted = Convert(sample, units);
    QVERIFY(!converted.isEmpty());
    const QString output = m_dir.filePath(QFileInfo(sample).completeBaseName() + ".out");
    QProcess engine;
    engine.setWorkingDirectory(m_dir.path());
    engine.start(EngineProgram(), {"/d", converted, output});
    QVERIFY(engine.waitForFinished(60000));
    QCOMPARE(engine.exitStatus(), QProcess::NormalExit);
    QVERIFY2(engine.exitCode() == 0, engine.readAllStandardError().constData());
    QVERIFY(QFileInfo(output).size() > 0);
}

QTEST_GUILESS_MAIN(LegacySamplesTest)
#include "test_legacy_samples.moc"
