/*
 * Exercises the shared text, number and file helpers: lenient and strict number reading, decimal
 * rounding and padding, program paths, atomic writing, and the standard streams. Most number tests
 * take rows of literal cases, while three others feed seeded random values to the fast code and
 * compare it with an independent reference such as from_chars or strtod. The file tests work on
 * real files in temporary folders, mostly writing through WriteFileAtomically and reading back
 * with ReadWholeFile. They then check what bytes alone don't show: permissions, links, inodes and
 * leftover temporary files. Tests that change state of the whole process, such as the locale or
 * descriptors 0 and 1, put it back for those that follow.
 */
#include "common/file_io.h"
#include "common/leading_number.h"
#include "common/number_format.h"
#include "common/output_file.h"
#include "common/program_folder.h"
#include "common/text.h"

#include <QtTest>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace quilvan;

// Qt Test runs the private slots in the order declared. A slot whose name ends in _data is not a
// test itself: it fills the table for the slot of the same name without the ending, which then
// runs once for each row. A new table therefore needs both names to match, and its column names
// and types must agree with the QFETCH lines.
class CommonTest : public QObject {
    Q_OBJECT
private slots:
    void leadingNumber_data();
    void leadingNumber();
    void wholeCount_data();
    void wholeCount();
    void threeDecimals_data();
    void threeDecimals();
    void plainNumberText_data();
    void plainNumberText();
    void formatFixed_data();
    void formatFixed();
    void formatFixedAgreesWithTextRounding();
    void leadingNumberAgreesWithFromChars();
    void decimalNumber_data();
    void decimalNumber();
    void decimalNumberAgreesWithStrtod();
    void decimalNumberIgnoresTheLocale();
    void trimBlanks();
    void programPath();
    void atomicWriteKeepsOldFileOnFailure();
    void atomicWriteKeepsModeAndLinks_data();
    void atomicWriteKeepsModeAndLinks();
    void sameFile_data();
    void sameFile();
    void notRegularFileWrittenInPlace_data();
    void notRegularFileWrittenInPlace();
    void ownDescriptorWrittenAsItStands();
    void standardStreams();
    void pendingFileUncommittedLeavesTarget();
    void splitLinesAndByteOrderMark();
};

void CommonTest::leadingNumber_data()
{
    // These rows fix the lenient reading: it takes as much of the front as makes a number, gives 0
    // where there is none, and never reports a failure. Blanks are passed over even between
    // digits, but a tab is not a blank, so a tab before a digit gives 0.
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("blank inside digits") << "1 2" << 12.0;
    QTest::newRow("exponent then junk") << "3.5E2x" << 350.0;
    QTest::newRow("lone minus") << "-" << 0.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("word") << "abc" << 0.0;
    QTest::newRow("lone point") << "." << 0.0;
    QTest::newRow("leading blanks and sign") << "  - 4.25" << -4.25;
    QTest::newRow("plus sign") << "+7" << 7.0;
    QTest::newRow("point first") << ".5" << 0.5;
    QTest::newRow("comma stops") << "1,5" << 1.0;
    QTest::newRow("second point stops") << "1.2.3" << 1.2;
    QTest::newRow("negative exponent") << "25E-1" << 2.5;
    // An exponent letter with no digits after it is ignored together with its sign, so the digits
    // before it still count: 4E- reads as 4.
    QTest::newRow("exponent without digits") << "4E" << 4.0;
    QTest::newRow("exponent sign without digits") << "4E-" << 4.0;
    QTest::newRow("lower-case exponent") << "2e3" << 2000.0;
    QTest::newRow("blanks in exponent") << "1 E 2" << 100.0;
    QTest::newRow("tab is no blank") << "\t5" << 0.0;
    QTest::newRow("N/A") << "N/A" << 0.0;
    QTest::newRow("day label") << "Jan:1" << 0.0;
    // Too large a number is held at the largest finite double, with its sign, rather than becoming
    // infinite. Too small a number becomes plain zero and loses its minus sign.
    QTest::newRow("overflow") << "1E999" << std::numeric_limits<double>::max();
    QTest::newRow("underflow") << "1E-999" << 0.0;
    QTest::newRow("underflow drops the sign") << "-1E-400" << 0.0;
    // With 330 zeros after the point the 1 is worth 1e-331, below the smallest double above zero,
    // about 4.9e-324, though the text has no exponent at all.
    const QString zeros(330, '0');
    QTest::newRow("330 zeros after the point") << "0." + zeros + "1" << 0.0;
    QTest::newRow("330 zeros after the point, negative") << "-0." + zeros + "1" << 0.0;
    // A 1 and 400 zeros is 1e400, and E-1 brings it only to 1e399, still beyond the double range
    // of about 1.8e308. The digits and the exponent have to be weighed together before the result
    // is held at the limit.
    QTest::newRow("400 digits, then E-1")
        << "1" + QString(400, '0') + "E-1" << std::numeric_limits<double>::max();
    QTest::newRow("400 digits, negative") << "-1" + QString(400, '0') << -std::numeric_limits<double>::max();
    QTest::newRow("tiny, then a negative exponent") << "0." + zeros + "1E-20" << 0.0;
    // The exponent itself is far too long for any integer type, so it has to be capped while it is
    // read instead of wrapping round to some ordinary value.
    QTest::newRow("exponent of a thousand digits") << "5E-" + QString(1000, '9') << 0.0;
}

void CommonTest::leadingNumber()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    const double read = LeadingNumber(text.toStdString());
    QCOMPARE(read, value);
    // QCOMPARE treats 0.0 and -0.0 as equal, so the sign bit is compared on its own; without this
    // the rows on dropped signs would prove nothing.
    QCOMPARE(std::signbit(read), std::signbit(value));
}

void CommonTest::wholeCount_data()
{
    QTest::addColumn<double>("number");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("inRange");
    // Halves go to the even neighbour, so 1.5 and 2.5 both give 2. This differs from the text
    // rounding further down, which takes halves away from zero.
    QTest::newRow("1.5 to even 2") << 1.5 << 2 << true;
    QTest::newRow("2.5 to even 2") << 2.5 << 2 << true;
    QTest::newRow("-2.5 to even -2") << -2.5 << -2 << true;
    QTest::newRow("2.6") << 2.6 << 3 << true;
    // The range is judged after rounding: 32767.4 becomes 32767 and fits, while 32767.5 goes to
    // the even 32768 and does not. Out of range, the value is held at the nearer limit and inRange
    // tells the caller that it was.
    QTest::newRow("largest") << 32767.4 << 32767 << true;
    QTest::newRow("too large") << 32767.5 << 32767 << false;
    QTest::newRow("smallest") << -32768.0 << -32768 << true;
    QTest::newRow("too small") << -32769.0 << -32768 << false;
    QTest::newRow("not finite") << std::numeric_limits<double>::infinity() << 32767 << false;
}

void CommonTest::wholeCount()
{
    QFETCH(double, number);
    QFETCH(int, value);
    QFETCH(bool, inRange);
    const WholeCount count = ToWholeCount(number);
    QCOMPARE(int(count.value), value);
    QCOMPARE(count.inRange, inRange);
}

void CommonTest::threeDecimals_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("text");
    QTest::newRow("12.5") << "12.5"
                          << "12.500";
    QTest::newRow(".5") << ".5"
                        << "0.500";
    QTest::newRow("-3") << "-3"
                        << "-3.000";
    QTest::newRow("7.12345") << "7.12345"
                             << "7.123";
    // The rounding works on the decimal digits as typed, not on the nearest double, so 2.0005 is
    // an exact half and goes away from zero to 2.001. Its negative mirrors it.
    QTest::newRow("half away from zero") << "2.0005"
                                         << "2.001";
    QTest::newRow("negative half") << "-2.0005"
                                   << "-2.001";
    // A carry may run through all the digits and lengthen the whole part: 9.9995 goes up to
    // 10.000.
    QTest::newRow("carry through nines") << "9.9995"
                                         << "10.000";
    QTest::newRow("below half") << "0.00049"
                                << "0.000";
    // The sign is dropped once no digit other than zero is left, so that no -0.000 is ever shown
    // for this input.
    QTest::newRow("rounds to zero, no sign") << "-0.0001"
                                             << "0.000";
    QTest::newRow("exponent") << "1.5E2"
                              << "150.000";
    QTest::newRow("negative exponent") << "15e-3"
                                       << "0.015";
    QTest::newRow("plus sign") << "+4"
                               << "4.000";
    QTest::newRow("trailing point") << "5."
                                    << "5.000";
    QTest::newRow("leading zeros") << "007.1"
                                   << "7.100";
    // Text that is no number in full comes back untouched, which lets a caller pass any item
    // through without testing it first. One stray letter is enough, as in 12abc.
    QTest::newRow("N/A unchanged") << "N/A"
                                   << "N/A";
    QTest::newRow("empty unchanged") << ""
                                     << "";
    QTest::newRow("junk after number unchanged") << "12abc"
                                                 << "12abc";
    QTest::newRow("lone point unchanged") << "."
                                          << ".";
    QTest::newRow("huge exponent unchanged") << "1E500"
                                             << "1E500";
}

void CommonTest::threeDecimals()
{
    QFETCH(QString, item);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(ReformatThreeDecimals(item.toStdString())), text);
}

void CommonTest::plainNumberText_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("text");
    // The plain form drops needless zeros at the front and at the end of the fraction, writes
    // exponents out and puts a 0 before a leading point. Zeros that end a whole number carry its
    // size, so 100 stays 100.
    QTest::newRow("3.0") << "3.0"
                         << "3";
    QTest::newRow("03") << "03"
                        << "3";
    QTest::newRow("1.50") << "1.50"
                          << "1.5";
    QTest::newRow("0.25") << ".25"
                          << "0.25";
    QTest::newRow("negative") << "-2.500"
                              << "-2.5";
    QTest::newRow("negative zero") << "-0.0"
                                   << "0";
    QTest::newRow("exponent") << "1E3"
                              << "1000";
    QTest::newRow("small exponent") << "2.5E-2"
                                    << "0.025";
    QTest::newRow("trailing zeros of whole") << "100"
                                             << "100";
    QTest::newRow("text unchanged") << "N/A"
                                    << "N/A";
    QTest::newRow("empty unchanged") << ""
                                     << "";
}

void CommonTest::plainNumberText()
{
    QFETCH(QString, item);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(PlainNumberText(item.toStdString())), text);
}

void CommonTest::formatFixed_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");
    QTest::newRow("12.5 two") << 12.5 << 2 << "12.50";
    // Rounding starts from the shortest decimal text that reads back as the same double, with
    // halves away from zero. So 0.125 gives 0.13, and 1.005 gives 1.01 although the stored double
    // lies slightly below 1.005.
    QTest::newRow("0.125 two: the shortest form is an exact half") << 0.125 << 2 << "0.13";
    QTest::newRow("1.005 two") << 1.005 << 2 << "1.01";
    QTest::newRow("-1.005 two") << -1.005 << 2 << "-1.01";
    QTest::newRow("2.54 three") << 2.54 << 3 << "2.540";
    QTest::newRow("zero") << 0.0 << 2 << "0.00";
    QTest::newRow("negative zero") << -0.0 << 2 << "0.00";
    QTest::newRow("large") << 123456789.0 << 2 << "123456789.00";
    QTest::newRow("tiny") << 1e-20 << 3 << "0.000";
    // With no decimals the point is left out too, and the half in 2.5 goes up to 3.
    QTest::newRow("no decimals") << 2.5 << 0 << "3";
    QTest::newRow("carry through nines") << 9.995 << 2 << "10.00";
    QTest::newRow("negative rounds to zero, no sign") << -0.004 << 2 << "0.00";
    QTest::newRow("below one") << 0.25 << 3 << "0.250";
    QTest::newRow("half below one") << 0.005 << 2 << "0.01";
    // The shortest text of 1e22 has a single digit, so all the places after it must be filled with
    // zeros, without an exponent.
    QTest::newRow("beyond 17 digits") << 1e22 << 2 << "10000000000000000000000.00";
    QTest::newRow("one decimal") << 12345.67 << 1 << "12345.7";
    QTest::newRow("zeros after the point, four") << 1.05 << 4 << "1.0500";
    QTest::newRow("zeros after the point, six") << -3.000123 << 6 << "-3.000123";
    QTest::newRow("eight decimals below one") << 0.00000001 << 8 << "0.00000001";
    QTest::newRow("seven decimals, digits past eight") << 98765432.1234567 << 7 << "98765432.1234567";
}

void CommonTest::formatFixed()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(FormatFixed(value, decimals)), text);
    // The text starts as x to prove that AppendFixed adds to what is there instead of replacing
    // it.
    std::string appended = "x";
    AppendFixed(appended, value, decimals);
    QCOMPARE(QString::fromStdString(appended), "x" + text);
    // The last argument is a least width, filled with blanks on the left. It never cuts: the 26
    // characters for 1e22 come out whole at width 14, just as rightJustified leaves them.
    std::string padded;
    AppendFixed(padded, value, decimals, 14);
    QCOMPARE(QString::fromStdString(padded), text.rightJustified(14));
    char buffer[64];
    // FormatFixedTo gives back the end of what it wrote, and the length is taken from that
    // pointer, so the test does not count on a terminating zero in the buffer.
    char* end = FormatFixedTo(buffer, buffer + sizeof buffer, value, decimals, 14);
    QVERIFY(end);
    QCOMPARE(QString::fromLatin1(buffer, end - buffer), text.rightJustified(14));
    // Too little room: nothing written.
    buffer[0] = '#';
    // The room is one character short of the unpadded text. The function has to give null and
    // leave the first byte alone, so a caller can try again with a larger buffer without having
    // lost anything.
    QCOMPARE(FormatFixedTo(buffer, buffer + text.size() - 1, value, decimals), nullptr);
    QCOMPARE(buffer[0], '#');
}

// FormatFixed takes a short way for most doubles; it must give exactly the
// rounding of the shortest decimal text, which the text path does on its own.
void CommonTest::formatFixedAgreesWithTextRounding()
{
    // A fixed seed repeats the same values on every run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937_64 random(20240611);
    // The reference takes the slow way for every value: to_chars gives the shortest text,
    // ParseDecimalText turns it into decimal digits and RoundDecimal rounds those. Scientific form
    // keeps that text short whatever the magnitude, so 64 characters are ample.
    auto reference = [](double value, int decimals) {
        char buffer[64];
        const auto end =
            std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
        return RoundDecimal(*ParseDecimalText(std::string_view(buffer, end)), decimals).value();
    };
    std::vector<double> values;
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    // Scaling by powers of ten from -12 to 17 covers values that round to nothing as well as
    // values whose whole part uses up all the digits of a double.
    std::uniform_int_distribution<int> scale(-12, 17);
    for (int i = 0; i < 200000; ++i)
        values.push_back(unit(random) * std::pow(10.0, scale(random)));
    // Decimal halves and their neighbours, where the two roundings could part.
    std::uniform_int_distribution<long long> whole(0, 99999999);
    // Each half lies midway between two results: 1234 with two decimals gives 1234.5 / 100 =
    // 12.345. The doubles just below and just above it must round by their own shortest texts, and
    // the negative half must mirror the positive one.
    for (int i = 0; i < 100000; ++i) {
        const int decimals = 2 + i % 2;
        const double half = (static_cast<double>(whole(random)) + 0.5) / std::pow(10.0, decimals);
        for (const double value : {half, std::nextafter(half, 0.0), std::nextafter(half, 1e300), -half})
            values.push_back(value);
    }
    // 600000 values at nine settings make 5.4 million comparisons, so the strings are compared
    // directly and the costly message is put together only for a mismatch.
    for (const double value : values) {
        for (const int decimals : {0, 1, 2, 3, 4, 5, 6, 7, 8}) {
            const std::string fast = FormatFixed(value, decimals);
            if (fast != reference(value, decimals))
                QFAIL(qPrintable(QString("%1 with %2 decimals: %3, expected %4")
                                     .arg(value, 0, 'g', 17)
                                     .arg(decimals)
                                     .arg(QString::fromStdString(fast),
                                          QString::fromStdString(reference(value, decimals)))));
        }
    }
}

// LeadingNumber reads short numbers on its own; the value must be the
// correctly rounded one from_chars gives, sign of zero included.
void CommonTest::leadingNumberAgreesWithFromChars()
{
    std::mt19937_64 random(7);
    // Up to 22 digits goes beyond the 17 that identify a double, so both short numbers and those
    // too long for exact integer arithmetic in 64 bits are tried.
    std::uniform_int_distribution<int> digitCount(1, 22);
    std::uniform_int_distribution<int> digit(0, 9);
    // With at most 22 digits these exponents keep every value well inside the double range.
    // Holding at the limit and dropping the sign on underflow, where LeadingNumber differs from
    // from_chars on purpose, therefore never come into play.
    std::uniform_int_distribution<int> exponent(-40, 40);
    for (int i = 0; i < 200000; ++i) {
        std::string canonical = i % 3 == 0 ? "-" : "";
        const int digits = digitCount(random);
        // A point drawn as 0 or as the number of digits is never written, since the loop adds it
        // only between two digits. Those draws give whole numbers.
        const int point = std::uniform_int_distribution<int>(0, digits)(random);
        for (int d = 0; d < digits; ++d) {
            if (d == point && d > 0)
                canonical += '.';
            canonical += static_cast<char>('0' + digit(random));
        }
        if (i % 2)
            canonical += "e" + std::to_string(exponent(random));
        double expected = 0;
        std::from_chars(canonical.data(), canonical.data() + canonical.size(), expected);
        // The same number with blanks around its parts reads the same.
        std::string blanked = " ";
        for (const char c : canonical)
            blanked += std::string(1, c) + (random() % 4 == 0 ? " " : "");
        // The bool serves as an offset: substr(1) cuts off a minus sign and substr(0) keeps
        // everything. The third text is thus the same number with a plus sign, and its wanted
        // value is the magnitude.
        for (const std::string& text : {canonical, blanked, "+" + canonical.substr(canonical[0] == '-')}) {
            const double value = LeadingNumber(text);
            const double wanted = text[0] == '+' ? std::fabs(expected) : expected;
            // The bytes are compared because the result has to be the same double to the last bit,
            // and because == would let -0.0 pass for 0.0.
            if (std::memcmp(&value, &wanted, sizeof value) != 0)
                QFAIL(qPrintable(QString("\"%1\" read %2, expected %3")
                                     .arg(QString::fromStdString(text))
                                     .arg(value, 0, 'g', 17)
                                     .arg(wanted, 0, 'g', 17)));
        }
    }
}

// The one number grammar of the data file, the engine and the batch tool.
// present: a number; signed: its sign bit (for the zeros).
void CommonTest::decimalNumber_data()
{
    // Strict reading accepts the whole text or nothing: an optional sign, digits with at most one
    // point, and an optional exponent that has digits. No blanks are passed over, not even around
    // the number. In rows that are not present the value column is a filler that is not compared.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("present");
    QTest::addColumn<double>("value");
    QTest::newRow("1.5") << "1.5" << true << 1.5;
    QTest::newRow("1e3") << "1e3" << true << 1000.0;
    QTest::newRow("1E-3") << "1E-3" << true << 0.001;
    QTest::newRow("2.5e+2") << "2.5e+2" << true << 250.0;
    QTest::newRow("-0") << "-0" << true << -0.0;
    QTest::newRow("+3") << "+3" << true << 3.0;
    QTest::newRow(".5") << ".5" << true << 0.5;
    QTest::newRow("5.") << "5." << true << 5.0;
    QTest::newRow("031") << "031" << true << 31.0;
    QTest::newRow("-12.750") << "-12.750" << true << -12.75;
    // Unlike LeadingNumber, the strict reader keeps the minus sign of a number too small for a
    // double, giving -0.0, and still counts it as present.
    QTest::newRow("underflow keeps the sign") << "-1e-400" << true << -0.0;
    QTest::newRow("underflow") << "1e-400" << true << 0.0;
    QTest::newRow("subnormal") << "5e-324" << true << 5e-324;
    // A number too large for a double is reported as absent, not held at the largest double as
    // LeadingNumber does, so a caller has to handle the empty result.
    QTest::newRow("1e400") << "1e400" << false << 0.0;
    QTest::newRow("-1e400") << "-1e400" << false << 0.0;
    QTest::newRow("a thousand-digit exponent") << "1e" + QString(1000, '9') << false << 0.0;
    // Hexadecimal numbers, infinities and NaN are forms that strtod accepts, so the reader can't
    // simply hand the text to strtod and trust its end pointer.
    QTest::newRow("0x10") << "0x10" << false << 0.0;
    QTest::newRow("0x3") << "0x3" << false << 0.0;
    QTest::newRow("0X1p4") << "0X1p4" << false << 0.0;
    QTest::newRow("1,5") << "1,5" << false << 0.0;
    QTest::newRow("inf") << "inf" << false << 0.0;
    QTest::newRow("-inf") << "-inf" << false << 0.0;
    QTest::newRow("Infinity") << "Infinity" << false << 0.0;
    QTest::newRow("nan") << "nan" << false << 0.0;
    QTest::newRow("NAN(1)") << "NAN(1)" << false << 0.0;
    QTest::newRow("N/A") << "N/A" << false << 0.0;
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("blanks around") << " 2 " << false << 0.0;
    QTest::newRow("tab before") << "\t2" << false << 0.0;
    QTest::newRow("inner blank") << "1 5" << false << 0.0;
    QTest::newRow("lone point") << "." << false << 0.0;
    QTest::newRow("lone sign") << "-" << false << 0.0;
    QTest::newRow("two signs") << "+-3" << false << 0.0;
    QTest::newRow("exponent without digits") << "1e" << false << 0.0;
    QTest::newRow("exponent sign without digits") << "1e+" << false << 0.0;
    QTest::newRow("second point") << "1.5.2" << false << 0.0;
    QTest::newRow("trailing text") << "2abc" << false << 0.0;
    QTest::newRow("Fortran exponent") << "1d3" << false << 0.0;
}

void CommonTest::decimalNumber()
{
    QFETCH(QString, text);
    QFETCH(bool, present);
    QFETCH(double, value);
    const std::string item = text.toStdString();
    const auto number = ReadDecimalNumber(item);
    QCOMPARE(number.has_value(), present);
    if (present) {
        QCOMPARE(*number, value);
        QCOMPARE(std::signbit(*number), std::signbit(value));
    }
    // The data file reformats exactly the texts that are numbers in this
    // grammar (1e400 among them: a decimal, if not a double).
    const bool decimal = IsDecimalNumber(item);
    QCOMPARE(ParseDecimalText(item).has_value(), decimal);
    // What reads as a double must be a decimal, but not the other way round: 1e400 follows the
    // grammar and still has no double.
    QVERIFY(decimal || !present);
    if (!decimal)
        QCOMPARE(ReformatThreeDecimals(item), item);
}

// What was typed correctly reads as it always did: for every decimal text,
// the value of strtod in the C locale.
void CommonTest::decimalNumberAgreesWithStrtod()
{
    std::mt19937_64 random(11);
    std::uniform_int_distribution<int> digitCount(1, 24);
    std::uniform_int_distribution<int> digit(0, 9);
    // Together with up to 24 digits these exponents reach past both ends of the double range, so
    // overflow, subnormal values and underflow to zero all turn up.
    std::uniform_int_distribution<int> exponent(-330, 330);
    // The lambda must return nothing, because a failing QVERIFY leaves the function around it by a
    // plain return.
    const auto check = [&](const std::string& text) {
        const auto number = ReadDecimalNumber(text);
        char* end = nullptr;
        // strtod reads the point according to the current numeric locale. A program starts in the
        // C locale, and the test that changes the locale runs after this one and restores it.
        const double expected = std::strtod(text.c_str(), &end);
        QVERIFY(end == text.c_str() + text.size());
        // strtod answers overflow with an infinity, for which the strict reader has to give no
        // number at all; other results must match bit for bit, signed zeros included.
        if (!std::isfinite(expected)) {
            QVERIFY(!number);
            return;
        }
        QVERIFY2(number && std::memcmp(&*number, &expected, sizeof expected) == 0,
                 qPrintable(QString("\"%1\" read %2, strtod gives %3")
                                .arg(QString::fromStdString(text))
                                .arg(number ? *number : 0.0, 0, 'g', 17)
                                .arg(expected, 0, 'g', 17)));
    };
    for (int i = 0; i < 100000; ++i) {
        std::string text = i % 3 == 0 ? "-" : i % 3 == 1 ? "+" : "";
        const int digits = digitCount(random);
        const int point = std::uniform_int_distribution<int>(0, digits)(random);
        // The loop runs one step past the last digit, so that a point can also stand at the very
        // end. Each text has exactly one point, from .12 through 1.2 to 12., and at least one
        // digit, so a lone point never arises.
        for (int d = 0; d <= digits; ++d) {
            if (d == point)
                text += '.';
            if (d < digits)
                text += static_cast<char>('0' + digit(random));
        }
        if (i % 2)
            text += (i % 4 == 1 ? "E" : "e") + std::to_string(exponent(random));
        check(text);
    }
}

// A program that sets a locale with a decimal comma and links the model
// (the batch tool does) reads "1.5" as 1.5, where one such locale is installed.
void CommonTest::decimalNumberIgnoresTheLocale()
{
    // The name is copied into a string because the buffer setlocale returns may be overwritten by
    // the next call.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    const char* comma = nullptr;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8"})
        if (std::setlocale(LC_NUMERIC, name)) {
            // setlocale gives null for a locale that is not installed and changes nothing, so the
            // first name that succeeds is in force and the skip below has nothing to restore.
            comma = name;
            break;
        }
    if (!comma)
        QSKIP("no locale with a decimal comma is installed");
    QCOMPARE(ReadDecimalNumber("1.5"), std::optional<double>(1.5));
    QVERIFY(!ReadDecimalNumber("1,5"));
    // The locale belongs to the whole process, so it must go back before the next test formats or
    // reads a number through the C library.
    std::setlocale(LC_NUMERIC, previous.c_str());
}

void CommonTest::trimBlanks()
{
    QCOMPARE(std::string(TrimBlanks("  a b  ")), std::string("a b"));
    // Only the space counts as a blank; tabs at either end stay.
    QCOMPARE(std::string(TrimBlanks("\tx\t")), std::string("\tx\t"));
    QCOMPARE(std::string(TrimBlanks("    ")), std::string());
    QCOMPARE(std::string(TrimLeadingBlanks("  x ")), std::string("x "));
    QCOMPARE(NumberText(0.1), std::string("0.1"));
    // Numbers are written out in full, without an exponent, even at 22 digits.
    QCOMPARE(NumberText(1e21), std::string("1000000000000000000000"));
}

void CommonTest::programPath()
{
    // The Windows style puts the whole path in lower case and joins it with a backslash, adding
    // none if the folder already ends in one. The Posix style keeps the case, since there it tells
    // files apart.
    QCOMPARE(FormProgramPath("C:\\Model", "default.in", PathStyle::Windows),
             std::string("c:\\model\\default.in"));
    QCOMPARE(FormProgramPath("C:\\Model\\", "default.in", PathStyle::Windows),
             std::string("c:\\model\\default.in"));
    QCOMPARE(FormProgramPath("/opt/My Model", "default.in", PathStyle::Posix),
             std::string("/opt/My Model/default.in"));
    // The running test lives in a folder of the build tree.
    const std::filesystem::path folder = ProgramFolder();
    // This ties the test to the name of its own executable: renaming the build target without
    // changing this string makes it fail.
    QVERIFY(std::filesystem::exists(folder / "test_common"));
}

void CommonTest::atomicWriteKeepsOldFileOnFailure()
{
    QTemporaryDir dir;
    const std::string path = (std::filesystem::path(dir.path().toStdString()) / "out.txt").string();
    QVERIFY(WriteFileAtomically(path, "old\r\n").has_value());
    QCOMPARE(ReadWholeFile(path).value(), std::string("old\r\n"));
    QVERIFY(WriteFileAtomically(path, "new\r\n").has_value());
    QCOMPARE(ReadWholeFile(path).value(), std::string("new\r\n"));

    // A folder that is a regular file cannot hold the temporary file.
    const std::string inFile = path + "/x.txt";
    const auto failed = WriteFileAtomically(inFile, "data");
    QVERIFY(!failed.has_value());
    QCOMPARE(failed.error().file, inFile);
    QCOMPARE(ReadWholeFile(path).value(), std::string("new\r\n"));
    // No temporary file is left behind in the folder.
    int files = 0;
    // The iterator lists hidden entries too, so a leftover temporary file would raise the count
    // above 1.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path().toStdString()))
        ++files;
    QCOMPARE(files, 1);

    const auto missing = ReadWholeFile(path + ".missing");
    QVERIFY(!missing.has_value());
    QVERIFY(missing.error().problem.find("cannot be opened") != std::string::npos);
}

namespace fs = std::filesystem;

// Each case sets up a folder and names the path written; the file that must
// hold the new bytes afterwards, its mode, and which paths must be links.
void CommonTest::atomicWriteKeepsModeAndLinks_data()
{
    // Mode -1 stands for whatever the umask gives a new file. A row with a problem text expects a
    // refusal; its holder is left empty because it is not looked at, and its mode must then hold
    // for the old files.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("holder");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<QString>("problem");
    // setup: "file NAME MODE", "link NAME TARGET", "folder NAME", separated by ';'.
    QTest::newRow("new file: the usual mode") << ""
                                              << "out.in"
                                              << "out.in" << -1 << QStringList{} << "";
    QTest::newRow("0640 stays 0640") << "file out.in 0640"
                                     << "out.in"
                                     << "out.in" << 0640 << QStringList{} << "";
    QTest::newRow("0755 stays 0755") << "file out.in 0755"
                                     << "out.in"
                                     << "out.in" << 0755 << QStringList{} << "";
    QTest::newRow("0444 is refused") << "file out.in 0444"
                                     << "out.in"
                                     << "" << 0444 << QStringList{} << "cannot be written: it is read-only";
    QTest::newRow("link: its target replaced, the link kept")
        << "folder real;file real/out.in 0640;link out.in real/out.in"
        << "out.in"
        << "real/out.in" << 0640 << QStringList{"out.in"} << "";
    // A relative link is resolved from the folder that holds it: out.in leads to a/mid.in, and
    // from inside a the text ../b/data.in leads to b/data.in. Resolving it from the root folder
    // instead would miss the file.
    QTest::newRow("chain of relative links")
        << "folder a;folder b;file b/data.in 0600;link a/mid.in ../b/data.in;link out.in a/mid.in"
        << "out.in"
        << "b/data.in" << 0600 << QStringList{"out.in", "a/mid.in"} << "";
    QTest::newRow("dangling link: the target is created")
        << "folder real;link out.in real/new.in"
        << "out.in"
        << "real/new.in" << -1 << QStringList{"out.in"} << "";
    QTest::newRow("link to a read-only file is refused")
        << "file data.in 0444;link out.in data.in"
        << "out.in"
        << "" << 0444 << QStringList{"out.in"} << "cannot be written: it is read-only";
}

void CommonTest::atomicWriteKeepsModeAndLinks()
{
    QFETCH(QString, setup);
    QFETCH(QString, written);
    QFETCH(QString, holder);
    QFETCH(int, mode);
    QFETCH(QStringList, links);
    QFETCH(QString, problem);
    QTemporaryDir dir;
    const fs::path root = dir.path().toStdString();
    std::vector<fs::path> oldFiles;
    // The steps run from left to right, so a row has to name a folder before the files and links
    // placed in it.
    for (const QString& step : setup.split(';', Qt::SkipEmptyParts)) {
        const QStringList words = step.split(' ');
        const fs::path at = root / words[1].toStdString();
        if (words[0] == "folder") {
            fs::create_directory(at);
        } else if (words[0] == "link") {
            // create_symlink takes the target first, the reverse of the order in the row. The
            // target is stored as the text given, which keeps the link relative.
            fs::create_symlink(words[2].toStdString(), at);
        } else {
            QVERIFY(WriteFileAtomically(at.string(), "old\r\n").has_value());
            // The mode is set only after the content is there, because WriteFileAtomically refuses
            // a read-only file. The digits are read as octal, like the literals in the table.
            fs::permissions(at, static_cast<fs::perms>(words[2].toInt(nullptr, 8)));
            oldFiles.push_back(at);
        }
    }
    const auto result = WriteFileAtomically((root / written.toStdString()).string(), "new\r\n");
    if (!problem.isEmpty()) {
        QVERIFY(!result.has_value());
        // Even when a link leads to the read-only file, the error names the path the caller gave,
        // not the file at the end of the link.
        QCOMPARE(result.error().file, (root / written.toStdString()).string());
        QCOMPARE(QString::fromStdString(result.error().problem), problem);
        for (const auto& old : oldFiles) {
            QCOMPARE(ReadWholeFile(old.string()).value(), std::string("old\r\n"));
            QCOMPARE(static_cast<int>(fs::status(old).permissions() & fs::perms::mask), mode);
        }
    } else {
        QVERIFY2(result.has_value(), result ? "" : result.error().Message().c_str());
        const fs::path target = root / holder.toStdString();
        QVERIFY(!fs::is_symlink(target));
        QCOMPARE(ReadWholeFile(target.string()).value(), std::string("new\r\n"));
        // The umask can be read only by setting it, so the second call puts the old one back at
        // once. With a mask of 022, for example, a new file is expected to have 0666 & ~022 =
        // 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        const int wanted = mode >= 0 ? mode : static_cast<int>(0666 & ~mask);
        QCOMPARE(static_cast<int>(fs::status(target).permissions() & fs::perms::mask), wanted);
        // Through a link the written path reads the new bytes too.
        QCOMPARE(ReadWholeFile((root / written.toStdString()).string()).value(), std::string("new\r\n"));
    }
    // Renaming a new file over the link itself would put a regular file in its place; this check,
    // made after refusals as well, catches that.
    for (const QString& link : links)
        QVERIFY2(fs::is_symlink(root / link.toStdString()), qPrintable(link));
    // No temporary file is left in any folder.
    for (const auto& entry : fs::recursive_directory_iterator(root))
        QVERIFY2(!entry.path().filename().string().starts_with("."), entry.path().c_str());
}

void CommonTest::sameFile_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("same");
    // In the setup a bare name makes a file, and "hard" or "soft" makes a link from the first name
    // to the second. The rows mark as the same whatever would end up in one file, even where that
    // file does not exist yet.
    QTest::newRow("same text") << "a.in"
                               << "a.in"
                               << "a.in" << true;
    QTest::newRow("another spelling") << "a.in"
                                      << "a.in"
                                      << "./sub/../a.in" << true;
    QTest::newRow("another spelling of a file not there") << ""
                                                          << "new.in"
                                                          << "./new.in" << true;
    QTest::newRow("hard link") << "a.in;hard b.in a.in"
                               << "a.in"
                               << "b.in" << true;
    QTest::newRow("symbolic link") << "a.in;soft b.in a.in"
                                   << "a.in"
                                   << "b.in" << true;
    QTest::newRow("link to a file not there yet") << "soft b.in new.in"
                                                  << "new.in"
                                                  << "b.in" << true;
    QTest::newRow("two files") << "a.in;b.in"
                               << "a.in"
                               << "b.in" << false;
    QTest::newRow("one there, one not") << "a.in"
                                        << "a.in"
                                        << "b.in" << false;
}

void CommonTest::sameFile()
{
    QFETCH(QString, setup);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, same);
    QTemporaryDir dir;
    const fs::path root = dir.path().toStdString();
    // The spelling ./sub/../a.in can be followed by the system only if sub exists, so the folder
    // is made for every row.
    fs::create_directory(root / "sub");
    for (const QString& step : setup.split(';', Qt::SkipEmptyParts)) {
        const QStringList words = step.split(' ');
        if (words[0] == "hard")
            fs::create_hard_link(root / words[2].toStdString(), root / words[1].toStdString());
        else if (words[0] == "soft")
            fs::create_symlink(words[2].toStdString(), root / words[1].toStdString());
        else
            QVERIFY(WriteFileAtomically((root / words[0].toStdString()).string(), words[0].toStdString()));
    }
    const std::string a = (root / first.toStdString()).string();
    const std::string b = (root / second.toStdString()).string();
    // Both orders are checked, since a row may have the link or the missing file on just one side
    // and the answer must not depend on which.
    QCOMPARE(IsSameFile(a, b), same);
    QCOMPARE(IsSameFile(b, a), same);
}

// What is there and no regular file is written as it is: nothing renamed
// over it, nothing removed, not even by the engine's clearing of an output.
void CommonTest::notRegularFileWrittenInPlace_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO") << "fifo";
    QTest::newRow("character device") << "/dev/null";
    QTest::newRow("link to a character device") << "link";
}

void CommonTest::notRegularFileWrittenInPlace()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const fs::path root = dir.path().toStdString();
    std::string path = "/dev/null";
    if (kind == "fifo") {
        path = (root / "pipe").string();
        QCOMPARE(::mkfifo(path.c_str(), 0600), 0);
    } else if (kind == "link") {
        path = (root / "out.in").string();
        fs::create_symlink("/dev/null", path);
    }
    // stat follows links, so for the link row this records the device behind it; the link itself
    // is checked separately at the end.
    struct stat before {};
    QCOMPARE(::stat(path.c_str(), &before), 0);
    std::string read;
    std::thread reader;
    // Opening a FIFO for writing waits until someone opens it for reading, so the reader needs a
    // thread of its own, started before the write. Its read ends once the writer closes the FIFO.
    if (kind == "fifo")
        reader = std::thread([&] { read = ReadWholeFile(path).value_or("(failed)"); });
    const auto written = WriteFileAtomically(path, "new\r\n");
    if (reader.joinable()) {
        // A write that failed before opening the FIFO must not leave the reader waiting.
        if (!written)
            ::close(::open(path.c_str(), O_WRONLY | O_NONBLOCK));
        // The join must come before the string is looked at, because the other thread fills it.
        reader.join();
    }
    QVERIFY2(written.has_value(), written ? "" : written.error().Message().c_str());
    if (kind == "fifo")
        QCOMPARE(read, std::string("new\r\n"));
    // Clearing an output for rewriting has to succeed here without removing anything; the same
    // mode, inode and device number afterwards show that the entry was neither deleted nor
    // replaced.
    QVERIFY(RemoveForRewrite(path).has_value());
    struct stat after {};
    QCOMPARE(::stat(path.c_str(), &after), 0);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_rdev, before.st_rdev);
    if (kind == "link")
        QVERIFY(fs::is_symlink(path));
    for (const auto& entry : fs::recursive_directory_iterator(root))
        QVERIFY2(!entry.path().filename().string().starts_with("."), entry.path().c_str());
}

// /dev/fd/N is the open file as it stands: a file opened for appending gets
// the bytes at its end, and no other file takes its place.
void CommonTest::ownDescriptorWrittenAsItStands()
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("log.txt").toStdString();
    QVERIFY(WriteFileAtomically(path, "head\n"));
    // With O_APPEND every write through this descriptor goes to the end of the file. The tail
    // lands after the head only if the open file itself is used as it was opened.
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_APPEND);
    QVERIFY(descriptor >= 0);
    struct stat before {};
    QCOMPARE(::stat(path.c_str(), &before), 0);
    // ExamineOutput must recognise the path as a stream and recover the descriptor's number from
    // it. The write below uses the /proc/self/fd spelling, so both forms are covered.
    const auto found = ExamineOutput("/dev/fd/" + std::to_string(descriptor));
    QVERIFY(found && found->kind == OutputKind::Stream && found->descriptor == descriptor);
    const auto written = WriteFileAtomically("/proc/self/fd/" + std::to_string(descriptor), "tail\n");
    ::close(descriptor);
    QVERIFY2(written.has_value(), written ? "" : written.error().Message().c_str());
    QCOMPARE(ReadWholeFile(path).value(), std::string("head\ntail\n"));
    struct stat after {};
    QCOMPARE(::stat(path.c_str(), &after), 0);
    // The same inode shows that the bytes went into the existing file; a new file renamed over it
    // would have another one.
    QCOMPARE(after.st_ino, before.st_ino);
}

// "-" writes standard output and reads standard input; here both are files
// put in their place for the time of the test.
void CommonTest::standardStreams()
{
    QTemporaryDir dir;
    const std::string outPath = dir.filePath("out.txt").toStdString();
    const std::string inPath = dir.filePath("in.txt").toStdString();
    QVERIFY(WriteFileAtomically(inPath, "from standard input\r\n"));
    // Text already waiting in the program's own buffer or in that of stdio has to go out now, or
    // it would end up in the file that is about to stand in for standard output.
    QVERIFY(FlushStandardOutput());
    std::fflush(stdout);
    // The duplicates keep the real streams open while 0 and 1 point elsewhere, and are the only
    // way back to them.
    const int savedOut = ::dup(1);
    const int savedIn = ::dup(0);
    const int outFile = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int inFile = ::open(inPath.c_str(), O_RDONLY);
    QVERIFY(savedOut >= 0 && savedIn >= 0 && outFile >= 0 && inFile >= 0);
    ::dup2(outFile, 1);
    ::dup2(inFile, 0);
    // This text may still be buffered when the next call writes to "-". The expected file content
    // requires that it comes out first, so the write has to respect what was sent before it.
    StandardOutput() << "first, ";
    const auto written = WriteFileAtomically("-", "then the file\n");
    const auto read = ReadWholeFile("-");
    // The flush has to come before descriptor 1 is put back, or text still held would go to the
    // real output instead of the file.
    const auto flushed = FlushStandardOutput();
    ::dup2(savedOut, 1);
    ::dup2(savedIn, 0);
    for (const int descriptor : {savedOut, savedIn, outFile, inFile})
        ::close(descriptor);
    // The checks wait until the real streams are back: a failing check returns at once, and its
    // message would otherwise go into the temporary file and leave 0 and 1 redirected.
    QVERIFY(written && flushed);
    QCOMPARE(ReadWholeFile(outPath).value(), std::string("first, then the file\n"));
    QCOMPARE(read.value_or("(failed)"), std::string("from standard input\r\n"));
    QVERIFY(!fs::exists(dir.filePath("-").toStdString()));
    QVERIFY(IsSameFile("-", "-"));
    QVERIFY(!IsSameFile("-", outPath));
}

// Outputs that belong together are written before any is put in place; one
// that is given up leaves its target and no temporary file.
void CommonTest::pendingFileUncommittedLeavesTarget()
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("out.csv").toStdString();
    QVERIFY(WriteFileAtomically(path, "old\n"));
    {
        // The block sets the lifetime: pending is destroyed at its end without a Commit, which
        // must throw the new bytes away.
        auto pending = PendingFile::Open(path);
        QVERIFY(pending);
        QVERIFY(pending->Write("new\n"));
        // Close finishes the writing but does not publish it, so the target still reads as old.
        // This lets a caller complete several outputs and only then commit them.
        QVERIFY(pending->Close());
        QCOMPARE(ReadWholeFile(path).value(), std::string("old\n"));
    }
    QCOMPARE(ReadWholeFile(path).value(), std::string("old\n"));
    // The Hidden filter matters because a name that begins with a dot, as the other tests here
    // expect of temporary files, would otherwise not be listed.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.csv"});
    auto pending = PendingFile::Open(path);
    // Commit may follow Write directly, without a separate Close. It replaces the old content and
    // uses up the temporary file.
    QVERIFY(pending && pending->Write("new\n") && pending->Commit());
    QCOMPARE(ReadWholeFile(path).value(), std::string("new\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.csv"});
}

void CommonTest::splitLinesAndByteOrderMark()
{
    auto lines = [](std::string_view text) {
        QStringList list;
        for (const auto line : SplitLines(text))
            list << QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size()));
        return list;
    };
    // CR LF, LF and CR each end a line, and only CR followed by LF counts as one ending, so LF
    // followed by CR makes two empty lines. An ending at the very end of the text opens no further
    // line, and empty text has no lines.
    QCOMPARE(lines("a\r\nb\nc\rd"), (QStringList{"a", "b", "c", "d"}));
    QCOMPARE(lines("a\r\n\r\n"), (QStringList{"a", ""}));
    QCOMPARE(lines("\n\r"), (QStringList{"", ""}));
    QCOMPARE(lines(""), QStringList{});
    // The literal is split in two because a hexadecimal escape takes in all the hexadecimal digits
    // that follow it: written in one piece, the last escape would swallow the 180.
    QCOMPARE(std::string(SkipByteOrderMark("\xEF\xBB\xBF"
                                           "180")),
             std::string("180"));
    // Only the complete mark of three bytes at the very start is skipped; two of its bytes, or the
    // whole mark after other text, are left as they are.
    QCOMPARE(std::string(SkipByteOrderMark("\xEF\xBB"
                                           "180")),
             std::string("\xEF\xBB"
                         "180"));
    QCOMPARE(std::string(SkipByteOrderMark("180\xEF\xBB\xBF")), std::string("180\xEF\xBB\xBF"));
}

// This main makes no application object, so nothing here may rely on an event loop. Creating a
// QCoreApplication on Unix would also take over the user's locale, which the strtod comparison
// must not see.
QTEST_APPLESS_MAIN(CommonTest)
#include "test_common.moc"
