// The model section at the end of a data file: kept by the reader, written
// back by the writer byte for byte, never taken for a climate block.

#include "common/file_io.h"
#include "data/climate_rows.h"
#include "data/data_file.h"

#include <QtTest>

using namespace quilvan;

namespace {

// A file with no layers: the head and misc lines, then the climate section.
const QByteArray kHead = [] {
    QByteArray head = "1 2 3\r\n0\r\n";
    for (int i = 0; i < 13; ++i)
        head += "1\r\n";
    return head;
}();
// A month-length line: twelve month lengths and one more number. It ends in CR LF, which the LF
// row below chops off by its two characters.
const QByteArray kMonths = "31 28 31 30 31 30 31 31 30 31 30 31  1\r\n";
const QByteArray kDay = "Jan:1   1 2 3 4 5\r\n";

struct Read {
    InputDataSet dataSet;
    int climateLines = 0;
};

// Takes the bytes through a real file, so the reader is tested as it is used. An empty result
// means that writing or reading failed; a reading error is also logged, since the caller sees only
// that there is no value.
std::optional<Read> ReadBytes(const QTemporaryDir& dir, const QByteArray& bytes)
{
    const std::string path = dir.filePath("in.in").toStdString();
    if (!WriteFileAtomically(path, bytes.toStdString()))
        return std::nullopt;
    Read read;
    const auto lines = ReadDataFile(path, read.dataSet);
    if (!lines) {
        qWarning("%s", lines.error().Message().c_str());
        return std::nullopt;
    }
    read.climateLines = *lines;
    return read;
}

// Turned into Qt strings so that QCOMPARE can print the differing element when a comparison fails.
QStringList ToList(const std::vector<std::string>& texts)
{
    QStringList list;
    for (const auto& text : texts)
        list << QString::fromStdString(text);
    return list;
}

} // namespace

class ModelSectionFileTest : public QObject {
    Q_OBJECT
private slots:
    void readsTheSection_data();
    void readsTheSection();
    void writtenFilesReadBackByteForByte_data();
    void writtenFilesReadBackByteForByte();
    void fileWithoutTheSection();
    void climateLinesThatWouldReadAsTheSection_data();
    void climateLinesThatWouldReadAsTheSection();
};

// The column sectionLine is the one-based file line of "[model]" itself, not of the first line
// below it.
void ModelSectionFileTest::readsTheSection_data()
{
    QTest::addColumn<QByteArray>("climate");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<int>("sectionLine");
    QTest::addColumn<QStringList>("section");
    const int first = 16; // the climate section's first line
    QTest::newRow("one block") << "\r\nA\r\n\r\n" + kMonths + kDay + kDay +
                                      "\r\n[model]\r\nroot_beta = 0.966\r\n"
                               << QStringList{"A"} << first + 7 << QStringList{"root_beta = 0.966"};
    // Blanks around "[model]" and around the lines are not the section's.
    QTest::newRow("blanks, comments, empty lines")
        << "A\r\n" + kMonths + kDay + "  [model]  \r\n  # plot 7  \r\n\r\n vpd_half_kPa = 0.8 \r\n"
        << QStringList{"A"} << first + 3 << QStringList{"# plot 7", "", "vpd_half_kPa = 0.8"};
    // A "[model]" line followed by a month-length line is the section, not a block.
    QTest::newRow("never a block's title")
        << "A\r\n" + kMonths + kDay + "[model]\r\n" + kMonths + kDay << QStringList{"A"} << first + 3
        << QStringList{"31 28 31 30 31 30 31 31 30 31 30 31  1", "Jan:1   1 2 3 4 5"};
    QTest::newRow("after several years")
        << "A\r\n" + kMonths + kDay + "B\r\n" + kMonths + kDay + kDay + "\r\n[model]\r\nroot_beta = 0.9\r\n"
        << QStringList{"A", "B"} << first + 8 << QStringList{"root_beta = 0.9"};
    // A "[model]" line with nothing below it gives a section that is present but has no lines,
    // which is not the same as having no section.
    QTest::newRow("empty section") << "A\r\n" + kMonths + kDay + "[model]\r\n"
                                   << QStringList{"A"} << first + 3 << QStringList{};
    // A capital letter would otherwise make the section day records, lost.
    QTest::newRow("any case") << "A\r\n" + kMonths + kDay + "[Model]\r\nroot_beta = 0.9\r\n"
                              << QStringList{"A"} << first + 3 << QStringList{"root_beta = 0.9"};
    QTest::newRow("LF line ends") << QByteArray("A\n" + kMonths.chopped(2) + "\n[model]\nroot_beta = 0.9\n")
                                  << QStringList{"A"} << first + 2 << QStringList{"root_beta = 0.9"};
}

void ModelSectionFileTest::readsTheSection()
{
    QFETCH(QByteArray, climate);
    QFETCH(QStringList, titles);
    QFETCH(int, sectionLine);
    QFETCH(QStringList, section);
    QTemporaryDir dir;
    const auto read = ReadBytes(dir, kHead + climate);
    QVERIFY(read);
    QStringList readTitles;
    // Block titles show where the climate part ended: had the section been taken for a block, its
    // line would turn up as one more title.
    for (const auto& block : ClimateBlocks(read->dataSet, read->climateLines))
        readTitles << QString::fromStdString(block.title);
    QCOMPARE(readTitles, titles);
    QVERIFY(read->dataSet.ModelSection);
    QCOMPARE(ToList(*read->dataSet.ModelSection), section);
    QCOMPARE(read->dataSet.ModelSectionLine, sectionLine);
}

// The climate texts have no section of their own; the test adds the lines of the second column to
// the data set after reading.
void ModelSectionFileTest::writtenFilesReadBackByteForByte_data()
{
    QTest::addColumn<QByteArray>("climate");
    QTest::addColumn<QStringList>("section");
    QTest::newRow("one block") << "A\r\n" + kMonths + kDay + kDay
                               << QStringList{"# plot 7", "root_beta = 0.966", "",
                                              "water_table_depth_cm = 250"};
    QTest::newRow("several years") << "A\r\n" + kMonths + kDay + "B\r\n" + kMonths + kDay + kDay
                                   << QStringList{"temperature_range_C = 6 7 8 10 11 11 11 10 9 7 6 5"};
    QTest::newRow("empty section") << "A\r\n" + kMonths + kDay << QStringList{};
    // A block may end right after its month lengths, so the section then follows a line that is
    // not a day record.
    QTest::newRow("no day rows") << "A\r\n" + kMonths << QStringList{"vpd_half_kPa = 0.8"};
}

// Goes round once: read a file without a section, add one, format it, write it, read it back and
// format again. The second text must equal the first byte for byte.
void ModelSectionFileTest::writtenFilesReadBackByteForByte()
{
    QFETCH(QByteArray, climate);
    QFETCH(QStringList, section);
    QTemporaryDir dir;
    auto read = ReadBytes(dir, kHead + climate);
    QVERIFY(read);
    QVERIFY(!read->dataSet.ModelSection);
    // The reference points into the optional inside the data set, so the lines pushed here are the
    // ones formatted below.
    auto& lines = read->dataSet.ModelSection.emplace();
    for (const QString& line : section)
        lines.push_back(line.toStdString());
    const std::string bytes = FormatDataFile(read->dataSet, FreshClimateGridRows(read->dataSet));
    // One empty line, "[model]", the lines, each ending in CR LF.
    std::string tail = "\r\n\r\n[model]\r\n";
    for (const QString& line : section)
        tail += line.toStdString() + "\r\n";
    // On failure the end of the text is shown, up to 20 characters more than the expected tail.
    // The minimum keeps the subtraction from wrapping below zero when the text is shorter than
    // that.
    QVERIFY2(bytes.ends_with(tail),
             bytes.substr(bytes.size() - std::min(bytes.size(), tail.size() + 20)).c_str());
    // Dropping four characters leaves the tail starting at "[model]", so this refuses a second
    // empty line in front of the section.
    QVERIFY(!bytes.ends_with("\r\n\r\n\r\n" + tail.substr(4)));
    const std::string path = dir.filePath("out.in").toStdString();
    QVERIFY(WriteDataFile(path, read->dataSet, FreshClimateGridRows(read->dataSet)).has_value());
    InputDataSet back;
    const auto again = ReadDataFile(path, back);
    QVERIFY(again.has_value());
    // The count of climate lines is the same as before the section was added, so section lines are
    // not counted among them.
    QCOMPARE(*again, read->climateLines);
    QVERIFY(back.ModelSection);
    QCOMPARE(ToList(*back.ModelSection), section);
    QCOMPARE(back.FurtherClimateBlocks, read->dataSet.FurtherClimateBlocks);
    QCOMPARE(FormatDataFile(back, FreshClimateGridRows(back)), bytes);
}

void ModelSectionFileTest::fileWithoutTheSection()
{
    // Read and written as before: no section appears.
    QTemporaryDir dir;
    const QByteArray climate = "A\r\n" + kMonths + kDay + "B\r\n" + kMonths + kDay;
    const auto read = ReadBytes(dir, kHead + climate);
    QVERIFY(read);
    QVERIFY(!read->dataSet.ModelSection);
    // Line number 0 stands for no section in the file.
    QCOMPARE(read->dataSet.ModelSectionLine, 0);
    const std::string bytes = FormatDataFile(read->dataSet, FreshClimateGridRows(read->dataSet));
    QVERIFY(bytes.find("[model]") == std::string::npos);
    // A data set that had a section and lost it writes the same bytes as one that never had one.
    InputDataSet edited = read->dataSet;
    // Set and then reset, so any trace the section left outside the optional would show in the
    // formatted bytes.
    edited.ModelSection = std::vector<std::string>{"root_beta = 0.9"};
    edited.ModelSection.reset();
    QCOMPARE(FormatDataFile(edited, FreshClimateGridRows(edited)), bytes);
}

// Each row names a place to damage and the start of the message expected. Such lines would be read
// back as something else than what was written.
void ModelSectionFileTest::climateLinesThatWouldReadAsTheSection_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("problem");
    QTest::newRow("title") << "title"
                           << "the climate title or month-length line is \"[model]\"";
    QTest::newRow("further title") << "further title"
                                   << "a line of climate block 2 is \"[model]\"";
    QTest::newRow("further day line") << "further day"
                                      << "a line of climate block 2 is \"[model]\"";
    QTest::newRow("section line break") << "section"
                                        << "line 2 of the model section holds a line break";
}

void ModelSectionFileTest::climateLinesThatWouldReadAsTheSection()
{
    QFETCH(QString, where);
    QFETCH(QString, problem);
    QTemporaryDir dir;
    auto read = ReadBytes(dir, kHead + "A\r\n" + kMonths + kDay + "B\r\n" + kMonths + kDay);
    QVERIFY(read);
    InputDataSet& ds = read->dataSet;
    // Taken before the data set is damaged, so the grid rows still come from the good file. The
    // first block's title lives in ClimateLines, and later blocks in FurtherClimateBlocks, whose
    // element 0 is climate block 2 in the messages.
    std::vector<ClimateRow> rows = FreshClimateGridRows(ds);
    if (where == "title")
        ds.ClimateLines[0] = " [model]";
    else if (where == "further title")
        ds.FurtherClimateBlocks[0].Title = "[model]";
    else if (where == "further day")
        ds.FurtherClimateBlocks[0].DayLines[0] = "[model]";
    else
        ds.ModelSection = std::vector<std::string>{"root_beta = 0.9", "vpd_half_kPa = 0.8\nroot_beta = 0.5"};
    // The title row has a blank before "[model]": the reader ignores blanks around that word, so
    // the check has to ignore them too. In the section row the second string would come back as
    // two lines.
    const auto checked = CheckWritable(ds, rows);
    QVERIFY(!checked);
    QVERIFY2(QString::fromStdString(checked.error().problem).startsWith(problem),
             checked.error().problem.c_str());
    // Nothing is written.
    const std::string path = dir.filePath("out.in").toStdString();
    // The refusal has to come before the file is created, so that not even an empty one is left
    // behind.
    QVERIFY(!WriteDataFile(path, ds, rows));
    QVERIFY(!QFileInfo::exists(QString::fromStdString(path)));
}

QTEST_APPLESS_MAIN(ModelSectionFileTest)
#include "test_model_section_file.moc"
