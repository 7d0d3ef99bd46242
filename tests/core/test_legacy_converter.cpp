/*
 * Runs the legacy converter on fixture files and on texts built in memory, then compares output
 * bytes, progress reports and errors with exact expected values. The helpers at the top supply the
 * input: FixtureBytes loads a fixture, Replaced or substr damages it at one spot, FullYearLegacy
 * builds a whole weather year, and ConvertBytes runs a conversion without touching the disk. The
 * data-driven tests take their rows from the function of the same name ending in _data. Tests that
 * write files work in a temporary folder of their own, so they share no state and can run in any
 * order.
 */
#include "common/file_io.h"
#include "data/data_file.h"
#include "legacy/legacy_converter.h"
#include "legacy/legacy_format.h"
#include "legacy/legacy_input.h"

#include <QtTest>

#include <filesystem>

using namespace quilvan;

namespace {

// QUILVAN_TEST_DATA has to be defined as the path of the test data folder, without a trailing
// slash, since the joined text brings its own.
std::string Fixture(const std::string& name)
{
    return std::string(QUILVAN_TEST_DATA) + "/legacy/" + name;
}

std::string FixtureBytes(const std::string& name)
{
    const auto bytes = ReadWholeFile(Fixture(name));
    // qFatal ends the program, so the dereference below is reached only with a value. A fixture
    // that can't be read stops the whole run instead of failing a single row, because this helper
    // is also called from limits_data, where rows are still being built.
    if (!bytes)
        qFatal("%s", bytes.error().Message().c_str());
    return *bytes;
}

// Every report in order: "op <text>" for an operation, the number for a percentage.
class RecordedProgress final : public ConversionProgress {
public:
    QStringList events;
    void SetOperation(std::string_view text) override
    {
        // The length is passed along because a string_view need not end in a zero byte.
        events << "op " + QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }
    void SetPercentage(int percentage) override
    {
        m_percentage = percentage;
        events << QString::number(percentage);
    }
    // Gives back the last percentage set, or 0 before the first one; reading it adds nothing to
    // events.
    int Percentage() const override { return m_percentage; }

private:
    int m_percentage = 0;
};

// A CrLf legacy file with no layers, a zero misc block and one counted block
// of the given month lengths and start month, every day's value 1.0.
std::string FullYearLegacy(const std::array<int, 13>& days, int startMonth)
{
    // Aspect, slope and latitude, then the layer count 0, the misc count 1 and the misc title.
    // With no layers, the misc count follows the layer count directly.
    std::string text = "0 0 0\r\n0\r\n1\r\nMisc\r\n";
    // The sizes add up to 49 values, the same number that limitsThemselvesAreAccepted writes one
    // to a line. Number items run on across line ends, so the total matters and the grouping into
    // lines doesn't.
    for (const int size : {5, 5, 5, 4, 2, 2, 2, 7, 4, 6, 7}) {
        for (int i = 0; i < size; ++i)
            text += "0 ";
        text += "\r\n";
    }
    text += "1\r\nTitle\r\n";
    // The lengths go out in calendar order, January first, whatever the start month is. Element 0
    // of days is never read; it is there so that a month number can serve as the index.
    for (int m = 1; m <= 12; ++m)
        text += std::to_string(days[static_cast<std::size_t>(m)]) + " ";
    text += std::to_string(startMonth) + "\r\n";
    // One pass for each of the five weather quantities. A table covers all twelve months, three
    // lines to a month, before the next table begins.
    for (int q = 0; q < 5; ++q) {
        for (int i = 1; i <= 12; ++i) {
            // Turns the position in the table into a calendar month, beginning at startMonth and
            // wrapping after December. With startMonth 12, i = 1 gives 11 % 12 + 1 = 12 and i = 2
            // gives 12 % 12 + 1 = 1.
            const int m = (i + startMonth - 2) % 12 + 1;
            const int d = days[static_cast<std::size_t>(m)];
            // Labels are read as exactly 12 characters and values as 6, so the blanks here and in
            // "   1.0" are part of the layout.
            const std::string label = "LABEL       ";
            std::string ten;
            for (int f = 0; f < 10; ++f)
                ten += "   1.0";
            // Two full lines of 11 values cover days 1 to 22. The third line holds the rest: for
            // 31 days the loop adds 8 values and the closing one makes 9, and 22 + 9 = 31. At
            // least one value is written there, so a month length passed in must be 23 or more for
            // the count to match.
            text += label + ten + "   1.0\r\n" + label + ten + "   1.0\r\n" + label;
            for (int f = 23; f < d; ++f)
                text += "   1.0";
            text += "   1.0\r\n";
        }
    }
    return text;
}

// Splits at CR LF and drops the separators. Text after the last CR LF is left out, so an empty
// last element means that the bytes end in two line ends in a row, not in one.
std::vector<std::string> Lines(const std::string& bytes)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Stepping by 2 skips both characters of the line end. A lone CR or LF doesn't split and stays
    // inside its line.
    for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(bytes.substr(start, end - start));
    return lines;
}

// What one conversion in memory gave: error is empty on success, and bytes is empty on failure.
struct Converted {
    std::string bytes;
    QStringList events;
    std::string error;
};

// The name "legacy.set" is only a label for error messages here; the content comes from bytes.
// Default units leave the weather values as read.
Converted ConvertBytes(const std::string& bytes, const WeatherUnits& units = {})
{
    RecordedProgress progress;
    const auto result = ConvertLegacyBytes("legacy.set", bytes, units, progress);
    // error() is asked for only when there is no value. The events are handed back in both cases,
    // so a failed conversion still shows how far it got.
    return {result.value_or(""), progress.events, result ? "" : result.error().Message()};
}

// Offsets of the first line holding marker, 1-based.
int LineOf(const std::string& bytes, const std::string& marker)
{
    // A marker that begins with a line end is found on the line which that line end closes.
    // Callers add 1 in that case to name the line after it.
    const auto at = bytes.find(marker);
    if (at == std::string::npos)
        qFatal("marker %s not in fixture", marker.c_str());
    return LegacyInput("x", bytes).LineAt(at);
}

// Changes the first occurrence only, so from has to be long enough to hit the intended place. A
// text that isn't found ends the run, since otherwise a row would test an undamaged fixture.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const auto at = text.find(from);
    if (at == std::string::npos)
        qFatal("%s not in fixture", from.c_str());
    return text.replace(at, from.size(), to);
}

} // namespace

// These let both types travel through addColumn and QFETCH. They have to stand at global scope,
// outside the unnamed namespace, and before the first use.
Q_DECLARE_METATYPE(quilvan::WeatherUnits)
Q_DECLARE_METATYPE(quilvan::WeatherQuantity)

class LegacyConverterTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls the slot ending in _data first and then the test once for each row. The
    // pairing is by name alone, so both have to be renamed together.
    void goldenFiles_data();
    void goldenFiles();
    void lineEndStyle_data();
    void lineEndStyle();
    void readingHelpers_data();
    void readingHelpers();
    void firstWeatherItem_data();
    void firstWeatherItem();
    void unitConversions_data();
    void unitConversions();
    void numberField_data();
    void numberField();
    void weatherField_data();
    void weatherField();
    void dayLabel_data();
    void dayLabel();
    void fullYearBlock();
    void progressSequence_data();
    void progressSequence();
    void limits_data();
    void limits();
    void limitsThemselvesAreAccepted();
    void hugeValuesFillLongRecords();
    void unopenableAndUnwritableFiles();
    void readBackGivesTheDataSetFields();
};

void LegacyConverterTest::goldenFiles_data()
{
    // QFETCH looks columns up by name and type, so the names and types here must match those in
    // goldenFiles.
    QTest::addColumn<QString>("legacy");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<WeatherUnits>("units");
    const WeatherUnits defaults;
    QTest::newRow("CrLf, two layers, n = 0, -100.0, M = 3, Feb 28") << "two_layers_crlf.set"
                                                                    << "two_layers_crlf.in" << defaults;
    QTest::newRow("lone LF: Bare reading, 22-day month, start month 8") << "bare_lf.set"
                                                                        << "bare.in" << defaults;
    // Shares its expected file with the row for the same layout without the mark: the byte order
    // mark must leave no trace in the output or in the aspect value.
    QTest::newRow("byte order mark before the aspect") << "bom_crlf.set"
                                                       << "two_layers_crlf.in" << defaults;
    QTest::newRow("lone CR reads as lone LF") << "bare_cr.set"
                                              << "bare.in" << defaults;
    QTest::newRow("N = 0, fields filling their width, block count 0") << "no_layers.set"
                                                                      << "no_layers.in" << defaults;
    QTest::newRow("CrLf title with a comma, empty first weather item") << "title_comma.set"
                                                                       << "title_comma.in" << defaults;
    QTest::newRow("two blocks, start month 10, Feb 29") << "two_blocks.set"
                                                        << "two_blocks.in" << defaults;
    QTest::newRow("single titled block, units as read") << "single_block.set"
                                                        << "single_block.in" << defaults;
    // The five entries follow the order of the names in this row: precipitation, solar radiation,
    // vapour pressure, air temperature, wind speed. Entry 0 keeps the value as read.
    QTest::newRow("inch, kJ/m2, pascal, farenheit, ml/hour")
        << "single_block.set"
        << "single_block_units.in" << WeatherUnits{1, 1, 1, 1, 1};
    QTest::newRow("km/hour") << "single_block.set"
                             << "single_block_kmh.in" << WeatherUnits{0, 0, 0, 0, 2};
    // With no entry selected the output has to equal that of the default units, so the expected
    // file is the one used for "units as read".
    QTest::newRow("typed units, no entry selected")
        << "single_block.set"
        << "single_block.in"
        << WeatherUnits{kNoUnitEntry, kNoUnitEntry, kNoUnitEntry, kNoUnitEntry, kNoUnitEntry};
}

void LegacyConverterTest::goldenFiles()
{
    QFETCH(QString, legacy);
    QFETCH(QString, expected);
    QFETCH(WeatherUnits, units);
    QTemporaryDir dir;
    const std::string output = dir.filePath("out.in").toStdString();
    SilentProgress progress;
    const auto converted = ConvertLegacyFile(Fixture(legacy.toStdString()), output, units, progress);
    QVERIFY2(converted.has_value(), converted ? "" : converted.error().Message().c_str());
    const auto written = ReadWholeFile(output);
    QVERIFY(written.has_value());
    // The comparison is on bytes, so line ends and trailing blanks count as well as the numbers.
    QCOMPARE(QByteArray::fromStdString(*written),
             QByteArray::fromStdString(FixtureBytes(expected.toStdString())));
}

void LegacyConverterTest::lineEndStyle_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("crLf");
    QTest::newRow("CR LF") << QByteArray("a b\r\nc") << true;
    QTest::newRow("lone LF") << QByteArray("a b\nc") << false;
    QTest::newRow("lone CR") << QByteArray("a b\rc") << false;
    // The two rows with an empty second line mark the edge of the rule. What decides is the
    // character after the first line end: here it is an LF, so the answer is CrLf although no CR
    // occurs; after a CR followed by another CR it isn't.
    QTest::newRow("lone LF, then an empty line") << QByteArray("a\n\nc") << true;
    QTest::newRow("CR, then an empty line") << QByteArray("a\r\rc") << false;
    QTest::newRow("empty first line") << QByteArray("\r\n") << true;
}

void LegacyConverterTest::lineEndStyle()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, crLf);
    const auto style = DetectLineEndStyle("x.set", bytes.toStdString());
    QVERIFY(style.has_value());
    QCOMPARE(*style == LineEndStyle::CrLf, crLf);

    // The form that takes a path must agree with the form that takes bytes.
    QTemporaryDir dir;
    const std::string path = dir.filePath("x.set").toStdString();
    QVERIFY(WriteFileAtomically(path, bytes.toStdString()).has_value());
    QCOMPARE(DetectLineEndStyle(path).value() == LineEndStyle::CrLf, crLf);

    // The style depends on the character after the first line end, so a text without a line end,
    // or with nothing behind it, gives an error instead of a guess.
    for (const char* shortFile : {"", "one line", "one line\r"})
        QVERIFY(!DetectLineEndStyle("x.set", shortFile).has_value());
}

// Each row reads once from the input and shows what came back and what is
// left unread.
void LegacyConverterTest::readingHelpers_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QByteArray>("rest");
    // A raw line ends at the first CR or LF and takes just that one character, which is why the LF
    // of a CR LF pair stays unread.
    QTest::newRow("raw line stops at CR, leaves the LF")
        << "raw" << QByteArray("ab\r\ncd") << "ab" << QByteArray("\ncd");
    QTest::newRow("raw line at LF") << "raw" << QByteArray("ab\ncd") << "ab" << QByteArray("cd");
    QTest::newRow("raw line, empty") << "raw" << QByteArray("\rcd") << "" << QByteArray("cd");
    QTest::newRow("CrLf line takes the LF") << "crlf" << QByteArray("ab\r\ncd") << "ab" << QByteArray("cd");
    // The CrLf reader takes one more character after the line end without looking at it. On a lone
    // LF that character is the "c" of the next line, so the detected style has to be right before
    // this reader is used.
    QTest::newRow("CrLf line on a lone LF eats a character")
        << "crlf" << QByteArray("ab\ncd") << "ab" << QByteArray("d");
    // A field of fixed width counts CR and LF like other characters: five characters of "ab\r\ncd"
    // are a, b, CR, LF and c.
    QTest::newRow("chars take line ends")
        << "chars5" << QByteArray("ab\r\ncd") << "ab\r\nc" << QByteArray("d");
    QTest::newRow("number to comma") << "number" << QByteArray("  1.5,2") << "1.5" << QByteArray("2");
    QTest::newRow("number skips line ends before")
        << "number" << QByteArray(" \r\n\r\n 7 \r\nx") << "7" << QByteArray("x");
    // The value comes from the longest numeric start, 3e2, and the rest of the item up to the
    // blank is consumed with it.
    QTest::newRow("number ends at blank") << "number" << QByteArray("3e2x y") << "300" << QByteArray("y");
    QTest::newRow("number, empty before comma") << "number" << QByteArray(",5") << "0" << QByteArray("5");
    QTest::newRow("number at end of file") << "number" << QByteArray("-4") << "-4" << QByteArray("");
    // One line end after a number belongs to the number. The next one stays, so that an empty line
    // can still be read as an empty text item.
    QTest::newRow("number consumes one line end only")
        << "number" << QByteArray("1\r\n\r\n2") << "1" << QByteArray("\r\n2");
    QTest::newRow("number then lone CR") << "number" << QByteArray("1\r\r2") << "1" << QByteArray("\r2");
    // Halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4.
    QTest::newRow("whole half to even") << "whole" << QByteArray("2.5 x") << "2" << QByteArray("x");
    QTest::newRow("whole half to even up") << "whole" << QByteArray("3.5") << "4" << QByteArray("");
    QTest::newRow("whole word is 0") << "whole" << QByteArray("heavy\r\n1") << "0" << QByteArray("1");
    QTest::newRow("whole smallest") << "whole" << QByteArray("-32768") << "-32768" << QByteArray("");
    QTest::newRow("text to comma") << "text" << QByteArray("Loam, upper\r\n") << "Loam"
                                   << QByteArray(" upper\r\n");
    QTest::newRow("text quoted with comma")
        << "text" << QByteArray("\"a, b\" , c") << "a, b" << QByteArray(" c");
    QTest::newRow("text at empty line") << "text" << QByteArray("\r\nx") << "" << QByteArray("x");
    QTest::newRow("text keeps trailing blanks")
        << "text" << QByteArray("  x y  \r\nz") << "x y  " << QByteArray("z");
    // After the closing quote only blanks are skipped, and a comma or line end is taken if one
    // follows. Here a "b" follows, so it stays unread for the next item.
    QTest::newRow("text after quote stops at no separator")
        << "text" << QByteArray("\"a\" b") << "a" << QByteArray("b");
}

void LegacyConverterTest::readingHelpers()
{
    QFETCH(QString, reader);
    QFETCH(QByteArray, input);
    QFETCH(QString, result);
    QFETCH(QByteArray, rest);
    const std::string bytes = input.toStdString();
    LegacyInput in("x.set", bytes);
    QString got;
    // Builds the QString from pointer and length, as the view may end in the middle of the input.
    auto text = [](std::string_view view) {
        return QString::fromUtf8(view.data(), static_cast<qsizetype>(view.size()));
    };
    if (reader == "raw")
        got = text(ReadRawLine(in, "a line").value());
    else if (reader == "crlf")
        got = text(ReadCrLfLine(in, "a line").value());
    else if (reader == "chars5")
        got = text(ReadChars(in, 5, "a field").value());
    else if (reader == "number")
        got = QString::number(ReadNumberItem(in, "a number").value());
    else if (reader == "whole")
        got = QString::number(ReadWholeNumberItem(in, "a count").value());
    else
        got = text(ReadTextItem(in, "a title").value());
    QCOMPARE(got, result);
    // Checking the remainder pins down how far the reader moved, which decides where the next read
    // begins.
    QCOMPARE(QByteArray::fromStdString(std::string(in.Rest())), rest);
}

void LegacyConverterTest::firstWeatherItem_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("isNumber");
    QTest::addColumn<QString>("text");
    QTest::newRow("number") << QByteArray("1.0 \r\n") << true << "1.0 ";
    // Quotes make an item text even if its content would parse as a number; without them it has to
    // be a number as a whole, so "12abc" is text too.
    QTest::newRow("quoted number is text") << QByteArray("\"12\"\r\n") << false << "12";
    QTest::newRow("station name") << QByteArray("Station B\r\n") << false << "Station B";
    QTest::newRow("number with junk is text") << QByteArray("12abc\r\n") << false << "12abc";
    QTest::newRow("empty line") << QByteArray("\r\n") << false << "";
}

void LegacyConverterTest::firstWeatherItem()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, isNumber);
    QFETCH(QString, text);
    const std::string bytes = input.toStdString();
    LegacyInput in("x.set", bytes);
    const auto item = ReadFreeItem(in, "an item").value();
    QCOMPARE(item.isNumber, isNumber);
    QCOMPARE(QString::fromStdString(std::string(item.text)), text);
    // The line end has to be consumed together with the item, also when the item is empty.
    QVERIFY(in.AtEnd());
}

void LegacyConverterTest::unitConversions_data()
{
    QTest::addColumn<WeatherQuantity>("quantity");
    QTest::addColumn<int>("entry");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("field");
    using Q = WeatherQuantity;
    QTest::newRow("1 inch") << Q::Precipitation << 1 << 1.0 << "     2.54";
    // (212 - 32) * 5 / 9 = 100.
    QTest::newRow("212 farenheit") << Q::AirTemperature << 1 << 212.0 << "   100.00";
    // Kilometres per hour are divided by 3.6: 10 / 3.6 = 2.777..., written as 2.78.
    QTest::newRow("10 km/hour") << Q::WindSpeed << 2 << 10.0 << "     2.78";
    QTest::newRow("10 ml/hour uses 0.447") << Q::WindSpeed << 1 << 10.0 << "     4.47";
    QTest::newRow("41.84 kJ/m2") << Q::SolarRadiation << 1 << 41.84 << "     1.00";
    QTest::newRow("250 pascal") << Q::VapourPressure << 1 << 250.0 << "     2.50";
    QTest::newRow("cm as read") << Q::Precipitation << 0 << 1.0 << "     1.00";
    QTest::newRow("no entry as read") << Q::AirTemperature << kNoUnitEntry << 212.0 << "   212.00";
    // Only wind speed has an entry 2. For the other quantities tested here it falls through to the
    // value as read.
    QTest::newRow("no third precipitation entry") << Q::Precipitation << 2 << 1.0 << "     1.00";
    QTest::newRow("no third temperature entry") << Q::AirTemperature << 2 << 212.0 << "   212.00";
}

void LegacyConverterTest::unitConversions()
{
    QFETCH(WeatherQuantity, quantity);
    QFETCH(int, entry);
    QFETCH(double, value);
    QFETCH(QString, field);
    // Conversion and formatting are tested together, with the width of 9 that the weather records
    // use.
    QCOMPARE(QString::fromStdString(FormatWeatherField(ToDefaultUnit(quantity, entry, value), 9)), field);
}

void LegacyConverterTest::numberField_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("field");
    QTest::newRow("0.25 in 10") << 0.25 << false << 10 << "     0.250";
    QTest::newRow("count 9 in 10") << 9.0 << true << 10 << "         9";
    QTest::newRow("count -5 in 3") << -5.0 << true << 3 << " -5";
    // A text that reaches the width gets one blank in front and so becomes wider than the field.
    // This keeps neighbouring numbers apart when the file is read back by its blanks.
    QTest::newRow("count filling width 3") << 100.0 << true << 3 << " 100";
    QTest::newRow("-100 in 10") << -100.0 << false << 10 << "  -100.000";
    QTest::newRow("one hundred thousand") << 100000.0 << false << 10 << " 100000.000";
    QTest::newRow("text of exactly the width") << 123456.789 << false << 10 << " 123456.789";
    // Halves are rounded away from zero here, unlike the whole number items, which go to the even
    // neighbour.
    QTest::newRow("half away from zero") << 0.0005 << false << 10 << "     0.001";
    QTest::newRow("negative half away from zero") << -2.0005 << false << 10 << "    -2.001";
    // -0.0004 rounds to zero at three decimals, and the minus sign must go with it.
    QTest::newRow("negative rounding to zero") << -0.0004 << false << 10 << "     0.000";
}

void LegacyConverterTest::numberField()
{
    QFETCH(double, value);
    QFETCH(bool, whole);
    QFETCH(int, width);
    QFETCH(QString, field);
    // The type picks the overload: a 16-bit integer is written without decimals, a double with
    // three. The column holds doubles, so the cast is what reaches the integer form.
    const std::string text =
        whole ? FormatNumberField(static_cast<std::int16_t>(value), width) : FormatNumberField(value, width);
    QCOMPARE(QString::fromStdString(text), field);
}

void LegacyConverterTest::weatherField_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("field");
    QTest::newRow("two decimals") << 3.2 << "     3.20";
    QTest::newRow("half on the decimal value") << 0.125 << "     0.13";
    // As a double, 2.675 lies slightly below the half, and rounding the binary value would give
    // 2.67. The rounding has to work on the shortest decimal text of the number.
    QTest::newRow("binary below half, decimal half") << 2.675 << "     2.68";
    QTest::newRow("negative half") << -1.005 << "    -1.01";
    QTest::newRow("eight characters") << -12345.5 << " -12345.50";
    QTest::newRow("exactly nine") << 123456.78 << " 123456.78";
    QTest::newRow("beyond nine") << 12345678.9 << " 12345678.90";
}

void LegacyConverterTest::weatherField()
{
    QFETCH(double, value);
    QFETCH(QString, field);
    QCOMPARE(QString::fromStdString(FormatWeatherField(value, 9)), field);
}

void LegacyConverterTest::dayLabel_data()
{
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<QString>("label");
    // The label is six characters long: a one-digit day is padded with a blank behind it, not in
    // front.
    QTest::newRow("5 January") << 1 << 5 << "Jan:5 ";
    QTest::newRow("17 March") << 3 << 17 << "Mar:17";
    QTest::newRow("9 February") << 2 << 9 << "Feb:9 ";
    QTest::newRow("10 October") << 10 << 10 << "Oct:10";
    QTest::newRow("31 December") << 12 << 31 << "Dec:31";
    QTest::newRow("1 May") << 5 << 1 << "May:1 ";
}

void LegacyConverterTest::dayLabel()
{
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(QString, label);
    QCOMPARE(QString::fromStdString(DayLabel(month, day)), label);
}

void LegacyConverterTest::fullYearBlock()
{
    const Converted converted =
        ConvertBytes(FullYearLegacy({0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}, 1));
    QVERIFY2(converted.error.empty(), converted.error.c_str());
    const auto lines = Lines(converted.bytes);
    const auto monthLine = std::ranges::find(lines, "31 28 31 30 31 30 31 31 30 31 30 31  1");
    QVERIFY(monthLine != lines.end());
    QCOMPARE(*(monthLine + 1), std::string());
    // A record is 57 characters long: 12 for the label and its padding, then five fields of 9. The
    // length is enough to pick out the records as long as no value overflows its field.
    const auto records =
        std::ranges::count_if(lines, [](const std::string& line) { return line.size() == 57; });
    QCOMPARE(static_cast<int>(records), 365);
    // The month line is followed by an empty line, so day 1 is at + 2 and day 5 at + 6.
    QCOMPARE(*(monthLine + 6), std::string("Jan:5            1.00     1.00     1.00     1.00     1.00"));
    QCOMPARE(lines.back(), std::string());
    QCOMPARE(*(lines.end() - 2), std::string("Dec:31           1.00     1.00     1.00     1.00     1.00"));
}

void LegacyConverterTest::progressSequence_data()
{
    QTest::addColumn<QString>("legacy");
    QTest::addColumn<QStringList>("events");
    const QStringList opening = {"op Opening input and output files...", "op Converting ws parameters...",
                                 "2", "op Converting Soil data...", "5"};
    QStringList block = {"op Reading weather data...",
                         "45",
                         "50",
                         "55",
                         "60",
                         "65",
                         "op Converting weather data units to default units...",
                         "op Writing weather data...",
                         "70"};
    // Twelve steps of 2 follow the 70, ending at 70 + 2 * 12 = 94.
    for (int p = 72; p <= 94; p += 2)
        block << QString::number(p);
    // Two layers share the span from 5 to 20 and report 12 and 20. The misc step is 20 + 20 / M in
    // whole numbers, so M = 3 gives 26.
    QTest::newRow("two layers, M = 3, one block")
        << "two_layers_crlf.set"
        << opening +
               QStringList{"12", "20", "op Converting Misc. data...", "26", "op Converting weather data..."} +
               block;
    QTest::newRow("no layers, no weather")
        << "no_layers.set"
        << opening + QStringList{"op Converting Misc. data...", "40", "op Converting weather data..."};
    // The percentage falls back from 94 to 45 when the second block starts; it doesn't rise
    // steadily over the file.
    QTest::newRow("two blocks, each 45 to 94")
        << "two_blocks.set"
        << opening + QStringList{"20", "op Converting Misc. data...", "40", "op Converting weather data..."} +
               block + block;
}

void LegacyConverterTest::progressSequence()
{
    QFETCH(QString, legacy);
    QFETCH(QStringList, events);
    QTemporaryDir dir;
    RecordedProgress progress;
    QVERIFY(
        ConvertLegacyFile(Fixture(legacy.toStdString()), dir.filePath("out.in").toStdString(), {}, progress));
    // Texts, numbers and their order must match exactly, so an added, dropped or repeated report
    // fails the test.
    QCOMPARE(progress.events, events);
}

// Each row breaks one limit of the layout in a fixture and names the line
// the error must name and words of its message.
void LegacyConverterTest::limits_data()
{
    QTest::addColumn<QByteArray>("legacy");
    QTest::addColumn<WeatherUnits>("units");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("problem");
    const std::string crlf = FixtureBytes("two_layers_crlf.set");
    const std::string bare = FixtureBytes("bare_lf.set");
    const std::string blocks = FixtureBytes("two_blocks.set");
    const std::string single = FixtureBytes("single_block.set");
    auto row = [](const char* name, const std::string& bytes, int line, const char* problem,
                  WeatherUnits units = {}) {
        QTest::newRow(name) << QByteArray::fromStdString(bytes) << units << line << problem;
    };
    // The twelve month lengths and the start month, as they stand in the fixture. The rows below
    // change one number of it at a time.
    const std::string header = "2 28 0 0 0 0 0 0 0 0 0 1 1";
    row("empty file", "", 1, "expected the first line and its line end, but the file ends");
    row("one line", "180.0 15.0 45.25\r", 1, "expected a second line, but the file ends");
    // When the file ends, the error names the last line that exists: a text closed by its line end
    // counts as ending on that line, not on an empty one after it. This is also why several rows
    // below subtract 1.
    row("ends before the layer count", "180.0 15.0 45.25\r\n", 1,
        "expected the layer count N, but the file ends");
    row("ends before the latitude", "180.0 15.0\r\n\r\n", 2, "expected the latitude, but the file ends");
    row("layer count beyond 16 bits", Replaced(crlf, "\r\n2\r\n", "\r\n40000\r\n"), 2,
        "expected the layer count N as a whole number from -32768 to 32767, found \"40000\"");
    row("six layers: the data file holds five", Replaced(crlf, "\r\n2\r\n", "\r\n6\r\n"), 2,
        "expected a layer count N of at most 5, found 6");
    row("n above 51", Replaced(crlf, "3 24 0.45", "52 24 0.45"), 4,
        "expected a value count n of at most 51, found 52");
    row("k beyond 16 bits", Replaced(crlf, "3 24 0.45", "3 -32769 0.45"), 4, "from -32768 to 32767");
    row("Bare n beyond 16 bits", Replaced(bare, "        3       20", "    32768       20"), 4,
        "expected the layer's value count n as a whole number from -32768 to 32767");
    row("Bare n above 51", Replaced(bare, "        3       20", "       60       20"), 4,
        "expected a value count n of at most 51, found 60");
    row("ends inside the soil water fields", crlf.substr(0, crlf.find(" .20 .30")), 7,
        "expected a soil water field (4 characters), but the file ends");
    row("M = 0", Replaced(crlf, "\r\n3\r\nMisc block", "\r\n0\r\nMisc block"), 15,
        "expected a misc count M other than 0");
    // 0.9 has to be refused as 0, so the fraction is cut off here. Rounding as in the whole number
    // rows of readingHelpers would give 1 and let it through.
    row("Bare M = 0", Replaced(bare, "\n1\nMisc Bare", "\n0.9\nMisc Bare"), LineOf(bare, "1\nMisc Bare"),
        "expected a misc count M other than 0");
    row("Bare M beyond 16 bits", Replaced(bare, "\n1\nMisc Bare", "\n99999\nMisc Bare"),
        LineOf(bare, "1\nMisc Bare"), "expected the misc count M as a whole number from -32768 to 32767");
    row("ends inside the misc values", crlf.substr(0, crlf.find("-15 -20 50")),
        LineOf(crlf, "-15 -20 50") - 1, "expected a misc value, but the file ends");
    row("ends before the weather part", crlf.substr(0, crlf.find("1\r\nStation A")),
        LineOf(crlf, "1\r\nStation A") - 1, "expected the weather block count or title, but the file ends");
    // A block count of three characters or more once converted no weather
    // and reported success.
    const std::string count = "\r\n1\r\nStation A";
    // The message carries the count as it was written, so the rows below look for 0.5 and 1E2 and
    // not for a computed value. The marker starts with a line end, hence the + 1.
    row("100 weather blocks", Replaced(crlf, count, "\r\n100\r\nStation A"), LineOf(crlf, count) + 1,
        "expected the weather block count (at most two characters: the format holds at most 99 blocks) or a "
        "block title, found the count 100");
    row("200 weather blocks", Replaced(crlf, count, "\r\n  200\r\nStation A"), LineOf(crlf, count) + 1,
        "found the count 200");
    row("a count of 0.5", Replaced(crlf, count, "\r\n0.5\r\nStation A"), LineOf(crlf, count) + 1,
        "found the count 0.5");
    row("a count of 1E2", Replaced(crlf, count, "\r\n1E2\r\nStation A"), LineOf(crlf, count) + 1,
        "found the count 1E2");
    row("start month 0", Replaced(crlf, header, "2 28 0 0 0 0 0 0 0 0 0 1 0"), 30,
        "expected a start month from 1 to 12, found 0");
    row("start month 13", Replaced(crlf, header, "2 28 0 0 0 0 0 0 0 0 0 1 13"), 30,
        "expected a start month from 1 to 12, found 13");
    // 0.5 becomes 0 as a whole number and is then outside 1 to 12.
    row("Bare start month 0", Replaced(bare, " 0 0 0 0 8\n", " 0 0 0 0 0.5\n"), LineOf(bare, " 0 0 0 0 8\n"),
        "expected a start month from 1 to 12, found 0");
    row("month length 32", Replaced(crlf, header, "2 32 0 0 0 0 0 0 0 0 0 1 1"), 30,
        "expected a month length from 0 to 31, found 32");
    row("negative month length", Replaced(crlf, header, "-1 28 0 0 0 0 0 0 0 0 0 1 1"), 30,
        "expected a month length from 0 to 31, found -1");
    // Cuts after the 12 label characters, three complete values of 6 and 2 characters of the
    // fourth, so the end falls inside a field.
    row("ends inside a weather table", crlf.substr(0, crlf.find("VAPR FEB 1") + 12 + 3 * 6 + 2),
        LineOf(crlf, "VAPR FEB 1"), "expected a vapour pressure value (6 characters), but the file ends");
    row("ends inside a label", crlf.substr(0, crlf.find("WIND JAN 2") + 4), LineOf(crlf, "WIND JAN 2"),
        "expected the label of a weather table line (12 characters), but the file ends");
    row("last line without its line end", crlf.substr(0, crlf.size() - 2), LineOf(crlf, "WIND DEC 3"),
        "expected a wind speed value and its line end, but the file ends");
    // With the CR present and the LF gone, the message asks for the CR LF pair; the row above,
    // with both gone, asks for a line end in general.
    row("last line without its LF", crlf.substr(0, crlf.size() - 1), LineOf(crlf, "WIND DEC 3"),
        "expected a wind speed value and its CR LF line end, but the file ends");
    row("Bare last line without its line end", bare.substr(0, bare.size() - 1), LineOf(bare, "WIND JUL 3"),
        "expected a wind speed value and its line end, but the file ends");
    row("second block missing", blocks.substr(0, blocks.find("Year two")), LineOf(blocks, "Year two") - 1,
        "expected the title of a weather block, but the file ends");
    // Without its closing quote the title runs to the end of the file, yet the error names the
    // line where the quote opened.
    row("unclosed quote", Replaced(blocks, "\"Year one, wet\"", "\"Year one, wet"),
        LineOf(blocks, "\"Year one"),
        "expected the closing double quote of the title of a weather block, but the file ends");
    row("quoted title over two lines", Replaced(blocks, "\"Year one, wet\"", "\"Year one,\r\nwet\""),
        LineOf(blocks, "\"Year one"), "expected the title of a weather block on one line");
    row("quoted layer title over two lines", Replaced(crlf, "Upper sandy loam", "\"Upper\r\nsandy loam\""), 3,
        "expected the layer title on one line");
    // The new value fills the same 6 characters, so the columns behind it don't move. 1e308 is
    // still a valid double, but times 2.54 for inches it goes beyond the largest one, about
    // 1.8e308.
    row("conversion overflows", Replaced(single, "PREC JAN 1       1", "PREC JAN 1   1e308"),
        LineOf(single, "PREC JAN 1"), "expected a precipitation value small enough to convert",
        WeatherUnits{1, 0, 0, 0, 0});
}

void LegacyConverterTest::limits()
{
    QFETCH(QByteArray, legacy);
    QFETCH(WeatherUnits, units);
    QFETCH(int, line);
    QFETCH(QString, problem);
    QTemporaryDir dir;
    const std::string input = dir.filePath("legacy.set").toStdString();
    const std::string output = dir.filePath("out.in").toStdString();
    QVERIFY(WriteFileAtomically(input, legacy.toStdString()).has_value());
    // The output exists beforehand, so that the checks at the end can tell whether a failed
    // conversion touched it.
    QVERIFY(WriteFileAtomically(output, "old\r\n").has_value());

    SilentProgress progress;
    const auto converted = ConvertLegacyFile(input, output, units, progress);
    QVERIFY(!converted.has_value());
    QCOMPARE(converted.error().file, input);
    QCOMPARE(converted.error().line, line);
    QVERIFY2(QString::fromStdString(converted.error().problem).contains(problem),
             converted.error().problem.c_str());

    QCOMPARE(ReadWholeFile(output).value(), std::string("old\r\n"));
    // Only the legacy file and the old output may be in the folder. A third entry would be a
    // temporary file left behind by the failed run.
    const auto entries = std::distance(std::filesystem::directory_iterator(dir.path().toStdString()), {});
    QCOMPARE(static_cast<int>(entries), 2);
}

void LegacyConverterTest::limitsThemselvesAreAccepted()
{
    // One layer with n = 51, the highest count allowed. The 51 water values take 4 characters each
    // and the 51 potentials 6 each, without separators, so the widths of the literals below
    // matter.
    std::string layer = "0 0 0\r\n1\r\nWide\r\n51 1 0.4 1 0.1\r\n0 0 0 0 0\r\n1\r\n";
    for (int i = 0; i < 51; ++i)
        layer += " .01";
    layer += "\r\n";
    for (int i = 0; i < 51; ++i)
        layer += "  -1.0";
    // A negative misc count is accepted; only 0 is refused, because the progress step divides by
    // M.
    layer += "\r\n-1\r\nMisc\r\n";
    for (int i = 0; i < 49; ++i)
        layer += "0\r\n";
    layer += "0\r\n"; // no weather block
    RecordedProgress progress;
    const auto converted = ConvertLegacyBytes("wide.set", layer, {}, progress);
    QVERIFY2(converted.has_value(), converted ? "" : converted.error().Message().c_str());
    const auto lines = Lines(*converted);
    // 51 fields of 10 characters on a single line.
    QCOMPARE(lines[6].size(), std::size_t{510});
    QCOMPARE(lines[7].substr(0, 20), std::string("    -1.000    -1.000"));
    // M = -1: 20 + 20 / -1.
    QCOMPARE(progress.events.at(progress.events.indexOf("op Converting Misc. data...") + 1), "0");

    // Start month 12 puts December first although the lengths are given from January on. The blank
    // behind the day in the searches below keeps "Dec:1 " from matching the 10th to the 19th.
    const Converted leapYear =
        ConvertBytes(FullYearLegacy({0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}, 12));
    QVERIFY2(leapYear.error.empty(), leapYear.error.c_str());
    QVERIFY(leapYear.bytes.find("\r\nDec:1 ") < leapYear.bytes.find("\r\nJan:1 "));
    QVERIFY(leapYear.bytes.find("\r\nFeb:29 ") != std::string::npos);
}

void LegacyConverterTest::hugeValuesFillLongRecords()
{
    // "  1e99" fills the 6 characters of the field, as the value it replaces did.
    const std::string legacy =
        Replaced(FixtureBytes("single_block.set"), "PREC JAN 1       1", "PREC JAN 1    1e99");
    const Converted converted = ConvertBytes(legacy);
    QVERIFY2(converted.error.empty(), converted.error.c_str());
    // The text is 1 followed by 99 zeros, which is the decimal value as typed. The double nearest
    // to 1e99 isn't exactly that number, so printing its binary value would give other digits. Too
    // long for its 9 characters, the text pushes the later fields to the right instead of being
    // cut.
    const std::string record =
        "Jan:1        1" + std::string(99, '0') + ".00    41.84   250.00   212.00    10.00";
    const auto lines = Lines(converted.bytes);
    QVERIFY(std::ranges::find(lines, record) != lines.end());
}

void LegacyConverterTest::unopenableAndUnwritableFiles()
{
    QTemporaryDir dir;
    const std::string output = dir.filePath("out.in").toStdString();
    QVERIFY(WriteFileAtomically(output, "old\r\n").has_value());
    SilentProgress progress;
    const std::string missing = dir.filePath("missing.set").toStdString();
    const auto notOpened = ConvertLegacyFile(missing, output, {}, progress);
    // The input fails first, so the error names the missing file and the existing output keeps its
    // content.
    QVERIFY(!notOpened.has_value());
    QCOMPARE(notOpened.error().file, missing);
    QVERIFY(notOpened.error().problem.find("cannot be opened") != std::string::npos);
    QCOMPARE(ReadWholeFile(output).value(), std::string("old\r\n"));

    // A folder that is a regular file: nothing can be created in it.
    const std::string inFile = Fixture("no_layers.set") + "/out.in";
    const auto notWritten = ConvertLegacyFile(Fixture("no_layers.set"), inFile, {}, progress);
    QVERIFY(!notWritten.has_value());
    QCOMPARE(notWritten.error().file, inFile);

    // The output path is the folder itself. The conversion has to fail and leave the folder in
    // place instead of replacing it with a file.
    const auto intoFolder =
        ConvertLegacyFile(Fixture("no_layers.set"), dir.path().toStdString(), {}, progress);
    QVERIFY(!intoFolder.has_value());
    QVERIFY(std::filesystem::is_directory(dir.path().toStdString()));
}

void LegacyConverterTest::readBackGivesTheDataSetFields()
{
    QTemporaryDir dir;
    const std::string output = dir.filePath("out.in").toStdString();
    SilentProgress progress;
    QVERIFY(ConvertLegacyFile(Fixture("two_layers_crlf.set"), output, {}, progress));
    InputDataSet ds;
    const auto lines = ReadDataFile(output, ds);
    QVERIFY2(lines.has_value(), lines ? "" : lines.error().Message().c_str());
    // The title and the month line, then one line per day: 2 in January, 28 in February and 1 in
    // December make 31.
    QCOMPARE(*lines, 2 + 31);

    QCOMPARE(ds.Aspect, "180.000");
    QCOMPARE(ds.Slope, "15.000");
    QCOMPARE(ds.Latitude, "45.250");
    QCOMPARE(ds.SoilLayerCount, "2");
    QCOMPARE(ds.LayerTitle[0], "Upper sandy loam");
    QCOMPARE(ds.LayerTitle[1], "Lower clay");
    QCOMPARE(ds.Porosity[0], "0.450");
    QCOMPARE(ds.SatConductivity[0], "10.500");
    QCOMPARE(ds.Porosity[1], "0.400");
    QCOMPARE(ds.SatConductivity[1], "1.250");
    // The file has two layers, so the third element keeps the "N/A" it had before reading.
    QCOMPARE(ds.Porosity[2], "N/A");
    // Repeated in every layer block: the last one wins.
    QCOMPARE(ds.SwpValueCount, "0");
    QCOMPARE(ds.ConductivityIncrements, "12");
    QCOMPARE(ds.ResidualWater, "0.040");
    QCOMPARE(ds.UnsatConductivityExponent, "8.000");
    QCOMPARE(ds.LayerExtraLine[0], "1.000     2.000     3.000     4.000     5.000");
    // The first index is the value, the second the layer. The first layer has n = 3, so values 0
    // to 2 are set and value 3 stays "N/A".
    QCOMPARE(ds.SoilWater[0][0], "0.100");
    QCOMPARE(ds.SoilWater[2][0], "0.300");
    QCOMPARE(ds.SoilWater[3][0], "N/A");
    QCOMPARE(ds.SoilWaterPotential[0][0], "-100.000");
    QCOMPARE(ds.SoilWaterPotential[2][0], "-3.000");
    // n = 0 writes an empty line, which reads as one empty item.
    QCOMPARE(ds.SoilWater[0][1], "");
    QCOMPARE(ds.SoilWater[1][1], "N/A");

    QCOMPARE(ds.MiscBlockCount, "3");
    QCOMPARE(ds.MiscBlockTitle, "Misc block");
    QCOMPARE(ds.LayerThickness, (LayerTexts{"10.000", "20.000", "30.000", "40.000", "50.000"}));
    QCOMPARE(ds.InitialWater, (LayerTexts{"1.500", "2.500", "3.500", "4.500", "5.500"}));
    QCOMPARE(ds.FieldCapacity[4], "0.300");
    QCOMPARE(ds.AirPressure, "1.013");
    QCOMPARE(ds.AirSpecificHeat, "0.240");
    QCOMPARE(ds.LeafLength, "5.000");
    QCOMPARE(ds.HiddenCanopyValue, "0.001");
    QCOMPARE(ds.RootArea[0], "123456.789");
    // Eleven characters in a field of 10: the blank put in front still separates it from its
    // neighbour, and it reads back whole.
    QCOMPARE(ds.RootArea[1], "1234567.500");
    QCOMPARE(ds.RootPercent[0], "60.000");
    QCOMPARE(ds.RootPercent[1], "40.000");
    QCOMPARE(ds.SoilNetEnergyFlux, "-25.500");
    QCOMPARE(ds.SoilNetFluxVariation, "2.250");
    QCOMPARE(ds.HiddenVegetationValue1, "0.100");
    QCOMPARE(ds.HiddenVegetationValue2, "0.200");
    QCOMPARE(ds.HiddenVegetationValue3, "0.300");
    QCOMPARE(ds.InterceptionMin, "0.050");
    QCOMPARE(ds.InterceptionMax, "0.250");
    QCOMPARE(ds.MinLeafAreaIndex, "1.000");
    QCOMPARE(ds.MaxLeafAreaIndex, "6.000");
    QCOMPARE(ds.LeafOutStart, "120.000");
    QCOMPARE(ds.LeafOutEnd, "150.000");
    QCOMPARE(ds.LeafFallStart, "270.000");
    QCOMPARE(ds.LeafFallEnd, "300.000");
    QCOMPARE(ds.MinStomatalResSummer, "1.500");
    QCOMPARE(ds.MinStomatalResWinter, "2.500");
    QCOMPARE(ds.ConvLatentRatioSummer, "0.800");
    QCOMPARE(ds.ConvLatentRatioWinter, "0.900");
    QCOMPARE(ds.AlbedoSummer, "15.000");
    QCOMPARE(ds.AlbedoWinter, "20.000");
    QCOMPARE(ds.PotentialAtMaxResSummer, "-15.000");
    QCOMPARE(ds.PotentialAtMaxResWinter, "-20.000");
    QCOMPARE(ds.MaxStomatalResSummer, "50.000");
    QCOMPARE(ds.MaxStomatalResWinter, "60.000");
    QCOMPARE(ds.RxuCurveSummer, "0.400");
    QCOMPARE(ds.RxuCurveWinter, "0.500");
    QCOMPARE(ds.LitterResistance, "3.000");

    QCOMPARE(ds.ClimateLines[0], "Station A 1990");
    QCOMPARE(ds.ClimateLines[1], "2 28  0  0  0  0  0  0  0  0  0  1  1");
    QCOMPARE(ds.ClimateTable[0], (ClimateRow{"Jan:1", "0.50", "123456.00", "12.30", "-5.50", "2.50"}));
    // Two January days come first, so the table's row 2 is 1 February and row 2 + 28 = 30 is 1
    // December.
    QCOMPARE(ds.ClimateTable[2], (ClimateRow{"Feb:1", "0.10", "301.00", "10.10", "-1.00", "1.10"}));
    QCOMPARE(ds.ClimateTable[30], (ClimateRow{"Dec:1", "7.00", "0.00", "0.00", "0.00", "0.00"}));
}

// The tests need no application object, so none is created. The .moc include below is required
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_APPLESS_MAIN(LegacyConverterTest)
#include "test_legacy_converter.moc"
