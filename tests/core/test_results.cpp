/*
 * Checks the way from an engine output file to the budget table and the graph scales. The reader
 * splits the file into items, puts them into 261 fixed-width slots per year and computes one scale
 * for each year; labels, table lines and the mean over the years are then taken from the slots.
 * Helpers build the input either as numbered lines in a temporary file, to test the reading, or as
 * "slot=text" assignments, to test the calculations without a file. The tests share nothing but
 * constants and fixture files they read, so they can run in any order.
 */
#include "budget/budget_quantity.h"
#include "budget/budget_table.h"
#include "budget/budget_years.h"
#include "budget/engine_output.h"
#include "budget/graph_scale.h"
#include "common/file_io.h"
#include "common/leading_number.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace quilvan;

namespace {

// The macro has to be defined for the build as a string with the path of the test data folder.
std::string Fixture(const char* name)
{
    return std::string(QUILVAN_TEST_DATA) + "/results/" + name;
}

// The last argument also cuts text longer than a slot, so expected values go through the same
// padding and cutting as stored ones.
QByteArray Padded(const QByteArray& text)
{
    return text.leftJustified(EngineOutputEntries::kWidth, ' ', true);
}

// Copies the slot's bytes with their trailing blanks, so comparisons see the full width and not a
// trimmed text.
QByteArray SlotBytes(const EngineOutputEntries& entries, int number)
{
    const auto slot = entries.Slot(number);
    return QByteArray(slot.data(), static_cast<qsizetype>(slot.size()));
}

// One engine output line per slot, "ITEM n: vn", so a shifted slot shows.
QList<QByteArray> NumberedLines(int count)
{
    QList<QByteArray> lines;
    for (int n = 1; n <= count; ++n)
        lines << "ITEM " + QByteArray::number(n) + ": v" + QByteArray::number(n);
    return lines;
}

// A failed write aborts the whole run, because the test that asked for the file would otherwise
// report a reading error instead. The bytes are passed with their length and are not cut at a zero
// byte.
std::string WriteTemporary(const QTemporaryDir& dir, const char* name, const QByteArray& bytes)
{
    const std::string path = dir.filePath(name).toStdString();
    const auto written = WriteFileAtomically(path, std::string_view(bytes.constData(), bytes.size()));
    if (!written)
        qFatal("%s", written.error().Message().c_str());
    return path;
}

// Assignments "slot=text" for entries that start all blank.
QStringList AllMonths(BudgetQuantity quantity, const QString& text)
{
    QStringList assignments;
    for (int month = 1; month <= kMonthCount; ++month)
        assignments << QString::number(MonthValueSlot(quantity, month)) + "=" + text;
    return assignments;
}

// Fills every month of several quantities. This is needed wherever the largest value should be
// below zero: a slot left blank counts as 0 and would win.
template <std::size_t N>
QStringList AllMonths(const std::array<BudgetQuantity, N>& quantities, const QString& text)
{
    QStringList assignments;
    for (const auto quantity : quantities)
        assignments << AllMonths(quantity, text);
    return assignments;
}

// One assignment for one month. Precipitation in month 4 is slot 5 + 3 * 20 = 65, so the text
// "7.3" gives "65=7.3".
QString Slot(BudgetQuantity quantity, int month, const QString& text)
{
    return QString::number(MonthValueSlot(quantity, month)) + "=" + text;
}

// Assignments are stored in list order and a later one replaces an earlier one for the same slot.
// The scale cases rely on this when they fill all months first and then set one of them apart.
EngineOutputEntries Assigned(const QStringList& assignments)
{
    EngineOutputEntries entries;
    for (const auto& assignment : assignments) {
        const auto equals = assignment.indexOf('=');
        entries.Store(assignment.left(equals).toInt(), assignment.mid(equals + 1).toStdString());
    }
    return entries;
}

using ScaleValues = QList<double>;

// The order has to match the expected lists in graphScale_data. The field number in a failure
// message is the index in this list, 0 for LeftTop up to 7 for RightZeroY.
ScaleValues Values(const GraphScale& s)
{
    return {s.LeftTop,     s.LeftStep,   s.LeftZeroY, s.RightTop,
            s.RightBottom, s.RightRange, s.RightStep, s.RightZeroY};
}

} // namespace

class ResultsTest : public QObject {
    Q_OBJECT
private slots:
    void slotsArePaddedOrCut();
    void slotLayout_data();
    void slotLayout();
    void monthLabels_data();
    void monthLabels();
    void readingCases_data();
    void readingCases();
    void lineEndStyles_data();
    void lineEndStyles();
    void refusedOutputs_data();
    void refusedOutputs();
    void missingOrFolderOutput();
    void roundAxisBound_data();
    void roundAxisBound();
    void graphScale_data();
    void graphScale();
    void readComputesTheScale();
    void budgetTableMatchesHandWrittenFile();
    void everyYearIsReadAsItsOwnOutput();
    void meanOfTheYears_data();
    void meanOfTheYears();
    void budgetTableReplacesOldFile();
    void unwritableBudgetTableIsReported();
};

void ResultsTest::slotsArePaddedOrCut()
{
    EngineOutputEntries entries;
    // A slot nobody has stored to holds 15 blanks, not an empty text.
    QCOMPARE(SlotBytes(entries, 1), QByteArray(15, ' '));
    entries.Store(2, "12.345");
    entries.Store(3, "12345678901234567890");
    entries.Store(4, "x");
    // Storing rewrites the whole slot: the empty text has to wipe out the "x" from the line
    // before.
    entries.Store(4, "");
    QCOMPARE(SlotBytes(entries, 2), QByteArray("12.345         "));
    QCOMPARE(SlotBytes(entries, 3), QByteArray("123456789012345"));
    QCOMPARE(SlotBytes(entries, 4), QByteArray(15, ' '));
    // Neighbours are untouched by a long text.
    QCOMPARE(SlotBytes(entries, 261), QByteArray(15, ' '));
    // Sixteen characters for the last slot: the final L is dropped and must not be written behind
    // the end of the year's entries.
    entries.Store(261, "LAST SLOT OF ALL");
    QCOMPARE(SlotBytes(entries, 261), QByteArray("LAST SLOT OF AL"));
    QCOMPARE(SlotBytes(entries, 260), QByteArray(15, ' '));
}

void ResultsTest::slotLayout_data()
{
    // Row titles and slots as the budget table lists them.
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("column"); // in the machine outputs, with the unit
    QTest::addColumn<int>("firstMonth");
    QTest::addColumn<int>("lastMonth");
    QTest::addColumn<int>("summary");
    // Row r in month m is slot 4 + r + 20 * (m - 1), so row 1 runs from 5 to 225. The summary
    // follows the same step as if it were a thirteenth month: 225 + 20 = 245. Row 17 ends the year
    // at slot 261.
    QTest::newRow("1") << 1 << "PRECIPITATION"
                       << "precipitation_cm" << 5 << 225 << 245;
    QTest::newRow("2") << 2 << "INFILTRATION"
                       << "infiltration_cm" << 6 << 226 << 246;
    QTest::newRow("3") << 3 << "INTERCEPT-ET"
                       << "intercept_et_cm" << 7 << 227 << 247;
    QTest::newRow("4") << 4 << "INTERCEP-STORE"
                       << "intercept_store_cm" << 8 << 228 << 248;
    QTest::newRow("5") << 5 << "TRANSPIRATION"
                       << "transpiration_cm" << 9 << 229 << 249;
    QTest::newRow("6") << 6 << "NET RZ DRAIN"
                       << "net_rz_drain_cm" << 10 << 230 << 250;
    QTest::newRow("7") << 7 << "ROOT UPTAKE 1"
                       << "root_uptake_1_cm" << 11 << 231 << 251;
    QTest::newRow("8") << 8 << "ROOT UPTAKE 2"
                       << "root_uptake_2_cm" << 12 << 232 << 252;
    QTest::newRow("9") << 9 << "FLUX BETWEEN"
                       << "flux_between_cm" << 13 << 233 << 253;
    QTest::newRow("10") << 10 << "SOIL EVAP"
                        << "soil_evap_cm" << 14 << 234 << 254;
    QTest::newRow("11") << 11 << "ET PLANT"
                        << "et_plant_cm" << 15 << 235 << 255;
    QTest::newRow("12") << 12 << "TOTAL ET"
                        << "total_et_cm" << 16 << 236 << 256;
    QTest::newRow("13") << 13 << "RUNOFF"
                        << "runoff_cm" << 17 << 237 << 257;
    QTest::newRow("14") << 14 << "DRAINAGE"
                        << "drainage_cm" << 18 << 238 << 258;
    QTest::newRow("15") << 15 << "OUTFLOW"
                        << "outflow_cm" << 19 << 239 << 259;
    QTest::newRow("16") << 16 << "SOIL STORAGE"
                        << "soil_storage_cm" << 20 << 240 << 260;
    QTest::newRow("17") << 17 << "BALANCE"
                        << "balance_cm" << 21 << 241 << 261;
}

void ResultsTest::slotLayout()
{
    QFETCH(int, row);
    QFETCH(QString, title);
    QFETCH(QString, column);
    QFETCH(int, firstMonth);
    QFETCH(int, lastMonth);
    QFETCH(int, summary);
    // Rows are numbered from 1 and the array from 0. Its order has to be the row order of the
    // table, which the next check confirms.
    const auto quantity = kBudgetQuantities[static_cast<std::size_t>(row - 1)];
    QCOMPARE(RowNumber(quantity), row);
    QCOMPARE(QString::fromStdString(std::string(RowTitle(quantity))), title);
    QCOMPARE(QString::fromStdString(std::string(ColumnName(quantity))), column);
    QCOMPARE(MonthValueSlot(quantity, 1), firstMonth);
    QCOMPARE(MonthValueSlot(quantity, kMonthCount), lastMonth);
    for (int month = 2; month <= kMonthCount; ++month)
        QCOMPARE(MonthValueSlot(quantity, month), MonthValueSlot(quantity, month - 1) + 20);
    QCOMPARE(SummaryValueSlot(quantity), summary);
    // These six rows are drawn against the right axis, and their values set its bounds in the
    // graph scale cases.
    const bool right = row == 4 || row == 6 || row == 9 || row == 10 || row == 13 || row == 16;
    QCOMPARE(IsRightAxisQuantity(quantity), right);

    // The accessors read the slot whole and as a number.
    EngineOutputEntries entries;
    // Blanks in front are skipped, the exponent is read and the unit behind the number is passed
    // over, which gives -25. The text accessor still returns the slot as it stands, padded to 15
    // characters.
    entries.Store(MonthValueSlot(quantity, 7), "  -2.5E1 cm");
    entries.Store(summary, "N/A");
    QCOMPARE(std::string(MonthValueText(entries, quantity, 7)), std::string("  -2.5E1 cm    "));
    QCOMPARE(MonthValue(entries, quantity, 7), -25.0);
    QCOMPARE(std::string(SummaryValueText(entries, quantity)), std::string("N/A            "));
}

void ResultsTest::monthLabels_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("last");
    QTest::addColumn<QByteArray>("firstName");
    QTest::addColumn<QString>("caption");
    // The caption takes the year from the first and the last month's label and shows it once when
    // both agree.
    QTest::newRow("one year") << QByteArray("JAN. 2001") << QByteArray("DEC. 2001") << QByteArray("JAN.")
                              << "Year: 2001";
    QTest::newRow("two years") << QByteArray("OCT. 2001") << QByteArray("SEP. 2002") << QByteArray("OCT.")
                               << "Year: 2001-2002";
    // Characters 6 to 9 are compared as they stand.
    QTest::newRow("year shifted by one")
        << QByteArray("OCT. 2001") << QByteArray("SEPT. 2001") << QByteArray("OCT.") << "Year: 2001- 200";
    // A label without a year has blanks in characters 6 to 9. They agree for both months, so the
    // caption ends in four blanks and has no hyphen. The month name is the first four characters,
    // here with a blank for the missing point.
    QTest::newRow("no year") << QByteArray("JAN") << QByteArray("DEC") << QByteArray("JAN ") << "Year:     ";
}

void ResultsTest::monthLabels()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, last);
    QFETCH(QByteArray, firstName);
    QFETCH(QString, caption);
    EngineOutputEntries entries;
    // Labels use the same step of 20 as the values: month 1 is slot 3, month 12 is 3 + 220 = 223,
    // and the summary is 243.
    entries.Store(3, first.toStdString());
    entries.Store(223, last.toStdString());
    entries.Store(243, "ANNUAL");
    QCOMPARE(std::string(MonthLabel(entries, 1)), Padded(first).toStdString());
    QCOMPARE(std::string(MonthLabel(entries, 12)), Padded(last).toStdString());
    QCOMPARE(std::string(SummaryLabel(entries)), std::string("ANNUAL         "));
    QCOMPARE(std::string(MonthName(entries, 1)), firstName.toStdString());
    QCOMPARE(QString::fromStdString(YearCaption(entries)), caption);
}

void ResultsTest::readingCases_data()
{
    // The case line stands as the fifth line of an output whose other lines
    // are "ITEM n: vn"; the slots from 5 on show where each item landed.
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("slot5");
    QTest::addColumn<QByteArray>("slot6");
    QTest::addColumn<QByteArray>("slot7");
    QTest::addColumn<QByteArray>("slot261");
    // The value is what follows the colon, with the blanks around it removed. The label in front
    // is not stored.
    QTest::newRow("label, colon, three blanks, 12.345")
        << QByteArray("PRECIPITATION:   12.345") << QByteArray("12.345") << QByteArray("v6")
        << QByteArray("v7") << QByteArray("v261");
    QTest::newRow("no colon") << QByteArray("TOTAL OF THE WATER YEAR") << QByteArray("TOTAL OF THE WA")
                              << QByteArray("v6") << QByteArray("v7") << QByteArray("v261");
    // The cut comes before the trimming: 30 characters take in the 20 blanks and ten letters, A to
    // J. Trimming first would have kept more letters.
    QTest::newRow("no colon: first 30 characters, then trimmed")
        << QByteArray(20, ' ') + "ABCDEFGHIJKLMNOP" << QByteArray("ABCDEFGHIJ") << QByteArray("v6")
        << QByteArray("v7") << QByteArray("v261");
    // All 20 digits pass the cut at 30 characters, and the slot then keeps the first 15.
    QTest::newRow("20-character value")
        << QByteArray("RUNOFF: 12345678901234567890") << QByteArray("123456789012345") << QByteArray("v6")
        << QByteArray("v7") << QByteArray("v261");
    // The limit of 30 applies behind the colon: 25 blanks and five digits, so "12345" is left
    // after trimming.
    QTest::newRow("30 characters behind the colon, then trimmed")
        << QByteArray("X:") + QByteArray(25, ' ') + "1234567890" << QByteArray("12345") << QByteArray("v6")
        << QByteArray("v7") << QByteArray("v261");
    QTest::newRow("only the first colon counts")
        << QByteArray("TIME: 12:30") << QByteArray("12:30") << QByteArray("v6") << QByteArray("v7")
        << QByteArray("v261");
    QTest::newRow("nothing behind the colon") << QByteArray("UNITS:") << QByteArray("") << QByteArray("v6")
                                              << QByteArray("v7") << QByteArray("v261");
    // The line is split at commas before a colon is looked for. "SOIL" has no colon and is kept
    // whole, and "STORAGE: 4.5" becomes an item of its own, so v6 moves to slot 7 and v260 to slot
    // 261.
    QTest::newRow("comma before the colon shifts every later slot")
        << QByteArray("SOIL, STORAGE: 4.5") << QByteArray("SOIL") << QByteArray("4.5") << QByteArray("v6")
        << QByteArray("v260");
    QTest::newRow("comma behind the colon") << QByteArray("FLUX: 1,5") << QByteArray("1") << QByteArray("5")
                                            << QByteArray("v6") << QByteArray("v260");
    // A comma promises another item, so the line end behind it closes an empty one, which takes a
    // slot like any other.
    QTest::newRow("comma at the line end adds an empty item")
        << QByteArray("RUNOFF: 1,") << QByteArray("1") << QByteArray("") << QByteArray("v6")
        << QByteArray("v260");
    QTest::newRow("quoted item keeps its comma")
        << QByteArray("\"OCT., 2001\"") << QByteArray("OCT., 2001") << QByteArray("v6") << QByteArray("v7")
        << QByteArray("v261");
    // Quotes protect only the comma. The text inside them is still split into label and value at
    // its colon.
    QTest::newRow("quoted item with a colon") << QByteArray("\"RUNOFF: 3.5\"") << QByteArray("3.5")
                                              << QByteArray("v6") << QByteArray("v7") << QByteArray("v261");
    // After the closing quote the rest is ignored up to the next comma, where the second item
    // begins.
    QTest::newRow("text behind the closing quote is passed over")
        << QByteArray("\"A:1\" junk,B: 2") << QByteArray("1") << QByteArray("2") << QByteArray("v6")
        << QByteArray("v260");
    // The missing quote costs no more than its own line; the next line is read as usual and v6
    // stays in slot 6.
    QTest::newRow("unclosed quote ends at the line end")
        << QByteArray("\"OPEN: 7, 8") << QByteArray("7, 8") << QByteArray("v6") << QByteArray("v7")
        << QByteArray("v261");
    QTest::newRow("quote inside an item stays")
        << QByteArray("MONTH: \"OCT. 2001\"") << QByteArray("\"OCT. 2001\"") << QByteArray("v6")
        << QByteArray("v7") << QByteArray("v261");
    // A quote has a special meaning only as the very first character of an item. Behind a blank it
    // is plain text, so the comma splits and the quote marks are stored.
    QTest::newRow("blank before a quote: an ordinary item")
        << QByteArray(" \"A\", B") << QByteArray("\"A\"") << QByteArray("B") << QByteArray("v6")
        << QByteArray("v260");
    // Dropping empty lines would move every later value by one slot.
    QTest::newRow("empty line is an item")
        << QByteArray("") << QByteArray("") << QByteArray("v6") << QByteArray("v7") << QByteArray("v261");
    // Bytes above 127 go into the slot unchanged, one byte for one character, with no conversion
    // to another encoding.
    QTest::newRow("8-bit bytes kept") << QByteArray("NAME: \xE9t\xE9 \xB0") << QByteArray("\xE9t\xE9 \xB0")
                                      << QByteArray("v6") << QByteArray("v7") << QByteArray("v261");
    QTest::newRow("only blanks are trimmed") << QByteArray("X:\t5 ") << QByteArray("\t5") << QByteArray("v6")
                                             << QByteArray("v7") << QByteArray("v261");
}

void ResultsTest::readingCases()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, slot5);
    QFETCH(QByteArray, slot6);
    QFETCH(QByteArray, slot7);
    QFETCH(QByteArray, slot261);
    // Where line 5 gives two items, the file ends a line earlier so that it
    // still holds the one year of 261 items.
    auto lines = NumberedLines(slot261 == "v260" ? 260 : 261);
    // Index 4 is the fifth line, which lands in slot 5 because the four lines before it give one
    // item each.
    lines[4] = line;
    QTemporaryDir dir;
    const auto path = WriteTemporary(dir, "dataout.n1c", lines.join("\r\n") + "\r\n");
    const auto read = ReadEngineOutput(path);
    QVERIFY2(read.has_value(), read ? "" : read.error().Message().c_str());
    // Slot 4 shows that the case line did not reach backwards; slots 5 to 7 and the last one show
    // how far it moved what follows.
    QCOMPARE(SlotBytes(read->years.front(), 4), Padded("v4"));
    QCOMPARE(SlotBytes(read->years.front(), 5), Padded(slot5));
    QCOMPARE(SlotBytes(read->years.front(), 6), Padded(slot6));
    QCOMPARE(SlotBytes(read->years.front(), 7), Padded(slot7));
    QCOMPARE(SlotBytes(read->years.front(), 261), Padded(slot261));
}

void ResultsTest::lineEndStyles_data()
{
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QByteArray>("separator");
    QTest::addColumn<QByteArray>("ending");
    QTest::newRow("CR LF") << QByteArray() << QByteArray("\r\n") << QByteArray("\r\n");
    QTest::newRow("LF") << QByteArray() << QByteArray("\n") << QByteArray("\n");
    // A carriage return with no line feed behind it ends a line too, while CR LF must count as one
    // end and not two.
    QTest::newRow("lone CR") << QByteArray() << QByteArray("\r") << QByteArray("\r");
    QTest::newRow("no line end after the last line") << QByteArray() << QByteArray("\r\n") << QByteArray();
    // An item without a colon shows whether the mark stuck to the first text.
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF") << QByteArray("\r\n")
                                     << QByteArray("\r\n");
}

void ResultsTest::lineEndStyles()
{
    QFETCH(QByteArray, start);
    QFETCH(QByteArray, separator);
    QFETCH(QByteArray, ending);
    QTemporaryDir dir;
    auto lines = NumberedLines(261);
    // With its usual label, a byte order mark at the front would be thrown away along with the
    // text before the colon, and a reader that kept it would go unnoticed.
    lines[0] = "v1";
    const auto read =
        ReadEngineOutput(WriteTemporary(dir, "dataout.n1c", start + lines.join(separator) + ending));
    QVERIFY2(read.has_value(), read ? "" : read.error().Message().c_str());
    // All slots are checked, since a wrongly read line end would add or lose an item and move the
    // rest.
    for (int n = 1; n <= EngineOutputEntries::kCount; ++n)
        QCOMPARE(SlotBytes(read->years.front(), n), Padded("v" + QByteArray::number(n)));
}

void ResultsTest::refusedOutputs_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("problem");
    // An empty file has no items at all, unlike an empty line, which counts as one.
    QTest::newRow("empty file") << QByteArray() << "holds 0 items of engine output; 261 are needed";
    // The message uses the singular for one item.
    QTest::newRow("one line") << QByteArray("ITEM 1: v1\r\n")
                              << "holds 1 item of engine output; 261 are needed";
    QTest::newRow("260 lines") << NumberedLines(260).join("\r\n") + "\r\n"
                               << "holds 260 items of engine output; 261 are needed";
    // A quoted comma does not make another item.
    QTest::newRow("259 lines and a quoted comma") << NumberedLines(259).join("\r\n") + "\r\n\"A, B\"\r\n"
                                                  << "holds 260 items of engine output; 261 are needed";
    // A year cut short, or anything behind the last year, is no output the
    // engine writes: showing the whole years alone would hide that.
    QTest::newRow("items beyond the 261st, one unclosed")
        << NumberedLines(261).join("\r\n") + "\r\nMORE: 1\r\n\"OPEN"
        << "holds 263 items of engine output: 1 year of 261 items and 2 more; every year needs 261";
    // 622 items are 2 * 261 = 522 and 100 more. The message names both parts so that the cut-off
    // year can be recognized.
    QTest::newRow("two years and part of a third")
        << (NumberedLines(261) + NumberedLines(261) + NumberedLines(100)).join("\r\n")
        << "holds 622 items of engine output: 2 years of 261 items and 100 more; every year needs 261";
    QByteArray tooMany;
    // The bound is included, so the loop writes one year more than the 200 allowed. Every year is
    // complete, which leaves the limit as the only reason to refuse.
    for (int year = 0; year <= kMaxEngineYears; ++year)
        tooMany += NumberedLines(261).join("\r\n") + "\r\n";
    QTest::newRow("201 years") << tooMany << "holds more than 200 years of 261 items of engine output";
}

void ResultsTest::refusedOutputs()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, problem);
    QTemporaryDir dir;
    const auto path = WriteTemporary(dir, "dataout.n1c", bytes);
    const auto read = ReadEngineOutput(path);
    QVERIFY(!read.has_value());
    // The error keeps path and problem apart, and Message joins them with a colon.
    QCOMPARE(read.error().file, path);
    QCOMPARE(QString::fromStdString(read.error().problem), problem);
    QCOMPARE(QString::fromStdString(read.error().Message()), QString::fromStdString(path) + ": " + problem);
}

void ResultsTest::missingOrFolderOutput()
{
    QTemporaryDir dir;
    const auto missing = ReadEngineOutput(dir.filePath("missing.n1c").toStdString());
    QVERIFY(!missing.has_value());
    QCOMPARE(missing.error().file, dir.filePath("missing.n1c").toStdString());
    // Only the start is compared, so the test does not depend on what the message says after it.
    QVERIFY(missing.error().problem.starts_with("cannot be opened"));
    // A folder gets its own wording instead of the general message about opening.
    const auto folder = ReadEngineOutput(dir.path().toStdString());
    QVERIFY(!folder.has_value());
    QCOMPARE(folder.error().problem, std::string("is a folder, not a file"));
}

// From zero up the bound lies strictly above the value, so 3 gives 4 and 0 gives 1. Below zero it
// is the whole number at or under the value: -1.2 gives -2, and -2 stays.
void ResultsTest::roundAxisBound_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("bound");
    QTest::newRow("2.4") << 2.4 << 3.0;
    QTest::newRow("3") << 3.0 << 4.0;
    QTest::newRow("0") << 0.0 << 1.0;
    QTest::newRow("-0") << -0.0 << 1.0;
    QTest::newRow("0.999") << 0.999 << 1.0;
    QTest::newRow("-1.2") << -1.2 << -2.0;
    QTest::newRow("-2") << -2.0 << -2.0;
    QTest::newRow("-0.5") << -0.5 << -1.0;
}

void ResultsTest::roundAxisBound()
{
    QFETCH(double, x);
    QFETCH(double, bound);
    // Compared with == because QCOMPARE allows doubles a small difference.
    QVERIFY(RoundAxisBound(x) == bound);
}

void ResultsTest::graphScale_data()
{
    QTest::addColumn<QStringList>("assignments");
    QTest::addColumn<ScaleValues>("expected");
    using Q = BudgetQuantity;
    // LeftTop, LeftStep, LeftZeroY, RightTop, RightBottom, RightRange, RightStep, RightZeroY
    QTest::newRow("worked example") << QStringList{Slot(Q::Precipitation, 4, "7.3"),
                                                   Slot(Q::TotalEt, 7, "5.0"),
                                                   Slot(Q::SoilStorage, 1, "2.4"),
                                                   Slot(Q::NetRzDrain, 9, "-1.2"),
                                                   Slot(Q::FluxBetween, 3, "1.75"),
                                                   Slot(Q::Runoff, 12, "-0.6")}
                                    << ScaleValues{8, 562.5, 4900 - 562.5, 3, -2, 5, 900, 3100};
    // Both right bounds come from the same rounding: 0.4 gives 1 and 2.4 gives 3. The range 2
    // makes the step 2250, and zero falls at 3 * 2250 + 400 = 7150, outside the plot.
    QTest::newRow("right values 0.4 to 2.4")
        << AllMonths(kRightAxisQuantities, "0.4") + QStringList{Slot(Q::SoilEvap, 6, "2.4")}
        << ScaleValues{1, 4500, 400, 3, 1, 2, 2250, 7150};
    // A whole maximum still moves up by one, 7 to 8 and 3 to 4. The blank right slots count as 0,
    // which rounds to a bottom of 1.
    QTest::newRow("whole maximum") << QStringList{Slot(Q::TotalEt, 12, "7"), Slot(Q::IntercepStore, 1, "3")}
                                   << ScaleValues{8, 562.5, 4337.5, 4, 1, 3, 1500, 6400};
    // Month 1 of the first quantity of each axis is where the search starts.
    QTest::newRow("maxima in month 1")
        << AllMonths(kLeftScaleQuantities, "-4") + AllMonths(kRightAxisQuantities, "-4") +
               QStringList{Slot(Q::Precipitation, 1, "3.2"), Slot(Q::IntercepStore, 1, "-1.5")}
        << ScaleValues{4, 1125, 3775, -2, -4, 2, 2250, -4100};
    // "N/A" and "dry" are 0 and so the largest values among negative ones. Both tops therefore
    // become 1, while -2.5 sets the right bottom to -3.
    QTest::newRow("non-numeric slots count as 0")
        << AllMonths(kLeftScaleQuantities, "-5") + AllMonths(kRightAxisQuantities, "-2.5") +
               QStringList{Slot(Q::Precipitation, 6, "N/A"), Slot(Q::SoilStorage, 11, "dry")}
        << ScaleValues{1, 4500, 400, 1, -3, 4, 1125, 1525};
    // The large numbers stand in label slots, in summary slots and in quantities that belong to
    // neither scale. If one of them were looked at, a bound would jump far away from 1 and 0.
    QTest::newRow("only the twelve months of the scale quantities count")
        << AllMonths(Q::Precipitation, "0.5") + QStringList{"1=9999",
                                                            "3=2001",
                                                            "243=9999",
                                                            "245=1000",
                                                            "248=-500",
                                                            "260=500",
                                                            Slot(Q::Infiltration, 5, "99"),
                                                            Slot(Q::EtPlant, 2, "50"),
                                                            Slot(Q::Balance, 1, "-50"),
                                                            Slot(Q::Outflow, 8, "70")}
        << ScaleValues{1, 4500, 400, 1, 0, 1, 4500, 4900};
    // The left top is the next whole number above the maximum, so -3.5 gives -3, where the right
    // axis rounding would give -4. The step then turns negative, 4500 / -3 = -1500, and zero lies
    // at 4900 + 1500 = 6400.
    QTest::newRow("left maximum below -1 keeps the formula")
        << AllMonths(kLeftScaleQuantities, "-3.5") << ScaleValues{-3, -1500, 6400, 1, 0, 1, 4500, 4900};
    // The two cases that would divide by zero.
    QTest::newRow("LeftTop 0 becomes 1")
        << AllMonths(kLeftScaleQuantities, "-0.5") << ScaleValues{1, 4500, 400, 1, 0, 1, 4500, 4900};
    // -1 moves up to 0 exactly, which cannot divide 4500, so 1 takes its place.
    QTest::newRow("LeftTop 0 from -1")
        << AllMonths(kLeftScaleQuantities, "-1") << ScaleValues{1, 4500, 400, 1, 0, 1, 4500, 4900};
    // Maximum and minimum are both 0 and both round to 1. The bottom is lowered to 0 to give the
    // range something to divide by.
    QTest::newRow("all blank: RightRange 0, bottom one lower")
        << QStringList{} << ScaleValues{1, 4500, 400, 1, 0, 1, 4500, 4900};
    QTest::newRow("right values in one unit")
        << AllMonths(kRightAxisQuantities, "0.2") + QStringList{Slot(Q::Runoff, 4, "0.9")}
        << ScaleValues{1, 4500, 400, 1, 0, 1, 4500, 4900};
    // Both ends round to -2, so the bottom becomes -3. Zero then lies at -2 * 4500 + 400 = -8600,
    // far above the plot.
    QTest::newRow("negative right values in one unit")
        << AllMonths(kRightAxisQuantities, "-1.5") << ScaleValues{1, 4500, 400, -2, -3, 1, 4500, -8600};
    // Where one less is the same double, the range is one step of the doubles.
    QTest::newRow("right values at 1E17: the next double below")
        << AllMonths(kRightAxisQuantities, "1E17")
        << ScaleValues{1, 4500, 400, 1e17, 1e17 - 16, 16, 281.25, 1e17 * 281.25 + 400};
    constexpr double kMax = std::numeric_limits<double>::max();
    // -1E400 is beyond the range of a double and is taken as the lowest finite one. No finite
    // value lies below it, so here the top has to move up by one step of the doubles instead of
    // the bottom moving down.
    const double aboveLowest = std::nextafter(-kMax, 0.0);
    const double lowestStep = aboveLowest + kMax;
    QTest::newRow("right values all -1E400: the next double above")
        << AllMonths(kRightAxisQuantities, "-1E400") << ScaleValues{1,
                                                                    4500,
                                                                    400,
                                                                    aboveLowest,
                                                                    -kMax,
                                                                    lowestStep,
                                                                    4500 / lowestStep,
                                                                    aboveLowest * (4500 / lowestStep) + 400};
    // From the lowest to the highest double the range would be twice the maximum and overflow to
    // infinity. With both bounds halved it is exactly the maximum.
    QTest::newRow("right values -1E400 and 1E400: halved bounds")
        << AllMonths(kRightAxisQuantities, "-1E400") + QStringList{Slot(Q::SoilEvap, 6, "1E400")}
        << ScaleValues{1, 4500, 400, kMax / 2, -kMax / 2, kMax, 4500 / kMax, kMax / 2 * (4500 / kMax) + 400};
    // Adding one to so large a number does not change it, so the top stays at the lowest double
    // and the step is a tiny negative number.
    QTest::newRow("left values -1E400")
        << AllMonths(kLeftScaleQuantities, "-1E400")
        << ScaleValues{-kMax, 4500 / -kMax, 4900 - 4500 / -kMax, 1, 0, 1, 4500, 4900};
}

void ResultsTest::graphScale()
{
    QFETCH(QStringList, assignments);
    QFETCH(ScaleValues, expected);
    const auto scale = ComputeGraphScale(Assigned(assignments));
    // Exact: these are the numbers the graphs draw with.
    const auto actual = Values(scale);
    for (qsizetype i = 0; i < expected.size(); ++i)
        QVERIFY2(
            actual[i] == expected[i],
            qPrintable(
                QString("field %1: %2, expected %3").arg(i).arg(actual[i], 0, 'g', 17).arg(expected[i])));
    // Overflow in any field would put a graph's coordinates at infinity or NaN, so this is checked
    // for every case, extreme ones included.
    for (const double value : actual)
        QVERIFY2(std::isfinite(value), qPrintable(QString::number(value)));
}

void ResultsTest::readComputesTheScale()
{
    const auto read = ReadEngineOutput(Fixture("worked_example.n1c"));
    QVERIFY2(read.has_value(), read ? "" : read.error().Message().c_str());
    // The scale at an index belongs to the year at the same index, and reading has already
    // computed it, so callers need not do so.
    QVERIFY(read->scales.front() == ComputeGraphScale(read->years.front()));
    // The parentheses keep the macro from taking the commas of the list as separate arguments.
    QCOMPARE(Values(read->scales.front()), (ScaleValues{8, 562.5, 4337.5, 3, -2, 5, 900, 3100}));
    QCOMPARE(SlotBytes(read->years.front(), 1), Padded("WATER BUDGET"));
    // Slot 223 is the label of month 12, so a lost or added item anywhere before it would show
    // here.
    QCOMPARE(SlotBytes(read->years.front(), 223), Padded("SEP. 2002"));
    QCOMPARE(SlotBytes(read->years.front(), 243), Padded("ANNUAL"));
    // The graph's y of the worked example: RightTop at the top, RightBottom on the x axis.
    QCOMPARE(read->scales.front().RightY(3), kPlotTopY);
    QCOMPARE(read->scales.front().RightY(-2), kPlotAxisY);
    // On the left the plot runs from -1 to 7: 4337.5 + 562.5 = 4900 is the axis and 4337.5 - 7 *
    // 562.5 = 400 the top. Larger values have smaller y.
    QCOMPARE(read->scales.front().LeftY(-1), kPlotAxisY);
    QCOMPARE(read->scales.front().LeftY(7), kPlotTopY);
}

void ResultsTest::budgetTableMatchesHandWrittenFile()
{
    const auto read = ReadEngineOutput(Fixture("water_year.n1c"));
    QVERIFY2(read.has_value(), read ? "" : read.error().Message().c_str());
    QTemporaryDir dir;
    const std::string path = dir.filePath("table.dat").toStdString();
    const auto written = WriteBudgetTable(read->years, path);
    QVERIFY2(written.has_value(), written ? "" : written.error().Message().c_str());
    const auto actual = ReadWholeFile(path);
    const auto expected = ReadWholeFile(Fixture("water_year.table"));
    // Both files have to be read before the comparison, or a missing fixture would be
    // dereferenced.
    QVERIFY(actual && expected);
    QCOMPARE(*actual, *expected);
    // The formatted text is the same as the file's bytes, so writing neither adds nor converts
    // anything.
    QCOMPARE(FormatBudgetTable(read->years.front()), *expected);
}

void ResultsTest::budgetTableReplacesOldFile()
{
    QTemporaryDir dir;
    // Longer than the new table, which has 227 + 17 * 225 = 4052 bytes. If the old file were
    // overwritten without being shortened, its x characters would remain at the end.
    const std::string path = WriteTemporary(dir, "table.dat", QByteArray(10000, 'x'));
    EngineOutputEntries entries;
    // A single entry object is passed as a list of one year without copying it into a vector.
    QVERIFY(WriteBudgetTable(std::span(&entries, 1), path).has_value());
    const auto actual = ReadWholeFile(path);
    QVERIFY(actual.has_value());
    // Blank slots still give full-length lines.
    std::string expected = std::string(225, ' ') + "\r\n";
    // Below the heading line of 225 characters, each quantity has a line of 223 that begins with
    // its title and is blank from there on.
    for (const auto quantity : kBudgetQuantities) {
        const auto title = std::string(RowTitle(quantity));
        expected += title + std::string(223 - title.size(), ' ') + "\r\n";
    }
    QCOMPARE(*actual, expected);
}

void ResultsTest::unwritableBudgetTableIsReported()
{
    // A folder that is a regular file: nothing can be created in it.
    const std::string path = Fixture("water_year.n1c") + "/table.dat";
    // One blank year is enough, because the write has to fail before its content matters.
    const auto written = WriteBudgetTable(std::vector<EngineOutputEntries>(1), path);
    QVERIFY(!written.has_value());
    QCOMPARE(written.error().file, path);
    QVERIFY(written.error().problem.starts_with("cannot be created"));
}

void ResultsTest::everyYearIsReadAsItsOwnOutput()
{
    // Three one-year outputs of the engine, one after another.
    const auto bytes = ReadWholeFile(Fixture("three_years.n1c"));
    QVERIFY(bytes.has_value());
    const auto read = ReadEngineOutput(Fixture("three_years.n1c"));
    QVERIFY2(read.has_value(), read ? "" : read.error().Message().c_str());
    QCOMPARE(read->years.size(), std::size_t(3));
    QCOMPARE(read->scales.size(), std::size_t(3));
    // Split at the line feed only, so a carriage return would stay at its line's end and come back
    // when the lines are joined.
    const QList<QByteArray> lines = QByteArray::fromStdString(*bytes).split('\n');
    QTemporaryDir dir;
    QStringList labels;
    std::string tables;
    for (int year = 0; year < 3; ++year) {
        // Cuts out the lines of one year, 0 to 260, 261 to 521 and 522 to 782. This works because
        // the fixture has one item on each line.
        const auto path = WriteTemporary(dir, "year.n1c", lines.mid(261 * year, 261).join('\n') + '\n');
        const auto alone = ReadEngineOutput(path);
        QVERIFY(alone.has_value());
        // A year read from the long file has to equal the same year read alone, in its slots as
        // well as in its scale, so nothing carries over from one year to the next.
        QVERIFY(alone->years.front() == read->years[static_cast<std::size_t>(year)]);
        QVERIFY(alone->scales.front() == read->scales[static_cast<std::size_t>(year)]);
        labels << QString::fromStdString(YearLabel(read->years[static_cast<std::size_t>(year)]));
        tables += FormatBudgetTable(alone->years.front());
    }
    QCOMPARE(labels, QStringList({"1983", "1984", "1985"}));
    // table.dat: every year's 18 lines, year 1 first as a one-year table.
    const auto expected = ReadWholeFile(Fixture("three_years.table"));
    QVERIFY(expected.has_value());
    // The table of several years is the one-year tables put one after another, with nothing
    // between them. The second check confirms this with the tables formatted one at a time.
    QCOMPARE(FormatBudgetTables(read->years), *expected);
    QCOMPARE(tables, *expected);
}

void ResultsTest::meanOfTheYears_data()
{
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("mean");
    QTest::newRow("three numbers") << QStringList{"1.0000", "2.5000", "-0.5000"} << "1.0000";
    // The sum 3 is divided by the two years that have a number, giving 1.5. Counting "N/A" as 0,
    // as the graph scale does, would give 1.
    QTest::newRow("a year without a number is left out")
        << QStringList{"1.0000", "N/A", "2.0000"} << "1.5000";
    // With nothing to divide by, the result is the text "N/A" and not a zero.
    QTest::newRow("no number at all") << QStringList{"N/A", ""} << "N/A";
    // The mean 0.00015 is written with four decimals, as 0.0002.
    QTest::newRow("rounded as the engine writes") << QStringList{"0.0001", "0.0002"} << "0.0002";
}

void ResultsTest::meanOfTheYears()
{
    QFETCH(QStringList, values);
    QFETCH(QString, mean);
    // Entries start blank and only the Runoff summary is filled, so the mean has to come from the
    // summary slots and not from the months.
    std::vector<EngineOutputEntries> years(static_cast<std::size_t>(values.size()));
    for (qsizetype k = 0; k < values.size(); ++k)
        years[static_cast<std::size_t>(k)].Store(SummaryValueSlot(BudgetQuantity::Runoff),
                                                 values[k].toStdString());
    QCOMPARE(QString::fromStdString(MeanSummaryText(years, BudgetQuantity::Runoff)), mean);
}

QTEST_APPLESS_MAIN(ResultsTest)
#include "test_results.moc"
