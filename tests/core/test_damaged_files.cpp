// Damaged files must be refused with a message naming the file, never crash
// or read out of bounds: seeded mutations of every fixture go through the
// three readers of outside files (run under the sanitizer build too), one
// table row per reader.
#include "budget/engine_output.h"
#include "common/file_io.h"
#include "data/climate_rows.h"
#include "data/data_file.h"
#include "legacy/conversion_progress.h"
#include "legacy/legacy_converter.h"

#include <QtTest>

#include <cstdint>
#include <filesystem>

using namespace quilvan;

namespace {

// Equal seeds and an equal order of calls repeat the same damage, so a failing row can be run
// again; the whole state is m_state.
class Mutator {
public:
    explicit Mutator(std::uint64_t seed) : m_state(seed) {}

    std::string Damage(std::string bytes)
    {
        // Separators, line ends, signs and parts of numbers hit the splitting and number rules.
        // The array holds 16 characters and the ending zero, which sizeof minus 1 keeps out.
        static const char kPieces[] = " \r\n,\":.-+E09N/A\t";
        const int edits = 1 + static_cast<int>(Next() % 4);
        // An erase or truncation at index 0 can leave nothing. The loop then ends, because a
        // remainder by a size of 0 is undefined, and the caller gets an empty text.
        for (int e = 0; e < edits && !bytes.empty(); ++e) {
            const std::size_t at = Next() % bytes.size();
            switch (Next() % 5) {
            case 0:
                bytes[at] = kPieces[Next() % (sizeof kPieces - 1)];
                break;
            case 1:
                bytes.insert(at, 1, kPieces[Next() % (sizeof kPieces - 1)]);
                break;
            case 2:
                // Near the end fewer than the 1 to 40 bytes may be left; erase stops at the end of
                // the string.
                bytes.erase(at, 1 + Next() % 40);
                break;
            case 3:
                bytes.resize(at);
                break; // truncated
            case 4:
                bytes.insert(at, std::string(1 + Next() % 30, static_cast<char>('0' + Next() % 10)));
                break;
            }
        }
        return bytes;
    }

private:
    std::uint64_t Next()
    {
        // A linear congruential step modulo 2^64. Its lowest bits repeat after very few steps, so
        // the shift drops 17 of them before callers take small remainders.
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return m_state >> 17;
    }
    std::uint64_t m_state;
};

std::vector<std::string> Fixtures(const char* folder, const char* extension)
{
    std::vector<std::string> paths;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(QUILVAN_TEST_DATA) + "/" + folder))
        if (entry.path().extension() == extension)
            paths.push_back(entry.path().string());
    // Directory order is unspecified. One Mutator runs through all the files of a row, so only a
    // fixed order gives each file the same mutations on every run.
    std::sort(paths.begin(), paths.end());
    return paths;
}

constexpr int kMutationsPerFile = 150;

enum class Reader { DataFile, LegacyFile, EngineOutput };

} // namespace

Q_DECLARE_METATYPE(Reader)

class DamagedFilesTest : public QObject {
    Q_OBJECT
private slots:
    void damagedFiles_data();
    void damagedFiles();
};

void DamagedFilesTest::damagedFiles_data()
{
    // The extension column keeps its dot, as path::extension() returns it and the temporary file
    // name needs it.
    QTest::addColumn<Reader>("reader");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<int>("seed");
    QTest::newRow("data files") << Reader::DataFile << "datafile"
                                << ".in" << 1;
    QTest::newRow("legacy files") << Reader::LegacyFile << "legacy"
                                  << ".set" << 2;
    QTest::newRow("engine outputs") << Reader::EngineOutput << "results"
                                    << ".n1c" << 3;
}

void DamagedFilesTest::damagedFiles()
{
    QFETCH(Reader, reader);
    QFETCH(QString, folder);
    QFETCH(QString, extension);
    QFETCH(int, seed);
    QTemporaryDir dir;
    const std::string path = dir.filePath("damaged" + extension).toStdString();
    const auto fixtures = Fixtures(folder.toUtf8().constData(), extension.toUtf8().constData());
    // A wrong folder or extension would otherwise let the row pass without one mutation.
    QVERIFY(!fixtures.empty());
    Mutator mutator(static_cast<std::uint64_t>(seed));
    for (const auto& fixture : fixtures) {
        const std::string original = ReadWholeFile(fixture).value();
        for (int i = 0; i < kMutationsPerFile; ++i) {
            // Each round damages the original again, so edits never pile up beyond four, while the
            // mutator's state moves on and makes the rounds differ.
            const std::string damaged = mutator.Damage(original);
            switch (reader) {
            case Reader::DataFile: {
                QVERIFY(WriteFileAtomically(path, damaged).has_value());
                InputDataSet dataSet;
                const auto read = ReadDataFile(path, dataSet);
                if (!read) {
                    QCOMPARE(read.error().file, path);
                    QVERIFY(!read.error().problem.empty());
                    // Leaves the switch only; the next mutation follows. A refusal is a good
                    // result here as long as it names the file and the problem.
                    break;
                }
                // What was read can be written again, and as itself.
                QVERIFY(!FormatDataFile(dataSet, {}).empty());
                const auto writable = CheckWritable(dataSet, FreshClimateGridRows(dataSet));
                QVERIFY2(writable.has_value(), writable ? "" : writable.error().problem.c_str());
                break;
            }
            case Reader::LegacyFile: {
                SilentProgress progress;
                // This reader takes the bytes themselves, so nothing is written and the name
                // passed in is the one the error must carry.
                const auto converted = ConvertLegacyBytes("damaged.set", damaged, {}, progress);
                if (!converted) {
                    QCOMPARE(converted.error().file, std::string("damaged.set"));
                    QVERIFY(!converted.error().problem.empty());
                }
                break;
            }
            case Reader::EngineOutput: {
                QVERIFY(WriteFileAtomically(path, damaged).has_value());
                const auto output = ReadEngineOutput(path);
                if (!output) {
                    QCOMPARE(output.error().file, path);
                    break;
                }
                // Accepted output must hold at least one year, and each slot of the first year 15
                // values, however the text was damaged.
                for (int slot = 1; slot <= EngineOutputEntries::kCount; ++slot)
                    QCOMPARE(output->years.front().Slot(slot).size(), std::size_t(15));
                break;
            }
            }
        }
    }
}

QTEST_APPLESS_MAIN(DamagedFilesTest)
#include "test_damaged_files.moc"
