// Cells as a spreadsheet copies them, and their numbers in either locale.
#include "common/pasted_block.h"

#include <QtTest>

using namespace quilvan;

using Rows = std::vector<std::vector<std::string>>;
// Needed for a test table column that holds whole rows of cells.
Q_DECLARE_METATYPE(Rows)

class PastedBlockTest : public QObject {
    Q_OBJECT
private slots:
    void splitsRowsAndCells_data();
    void splitsRowsAndCells();
    void numbersAsTheLocaleWritesThem_data();
    void numbersAsTheLocaleWritesThem();
};

void PastedBlockTest::splitsRowsAndCells_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Rows>("rows");
    QTest::newRow("CR LF, a last line end") << "1\t2\r\n3\t4\r\n" << Rows{{"1", "2"}, {"3", "4"}};
    QTest::newRow("LF, none at the end") << "1\t2\n3\t4" << Rows{{"1", "2"}, {"3", "4"}};
    // Two tabs make three cells, so empty cells at either edge keep the columns in place.
    QTest::newRow("empty cells kept") << "\t2\t\n" << Rows{{"", "2", ""}};
    // A row holding just a blank counts as blank too, and all three rows after the 5 go.
    QTest::newRow("blank rows at the end dropped") << "5\n\r\n \n" << Rows{{"5"}};
    // An inner empty row stays as one empty cell, so the 6 is still pasted two rows below the 5.
    QTest::newRow("an empty row inside kept") << "5\n\n6" << Rows{{"5"}, {""}, {"6"}};
    // Empty text gives no rows at all, not one row with an empty cell.
    QTest::newRow("nothing") << "" << Rows{};
}

void PastedBlockTest::splitsRowsAndCells()
{
    QFETCH(QString, text);
    QFETCH(Rows, rows);
    QCOMPARE(SplitPastedBlock(text.toStdString()), rows);
}

void PastedBlockTest::numbersAsTheLocaleWritesThem_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("decimalComma");
    QTest::addColumn<double>("value"); // NaN: refused
    const double refused = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("point") << "2.5" << false << 2.5;
    QTest::newRow("comma refused with a point") << "2,5" << false << refused;
    QTest::newRow("comma") << " 2,5 " << true << 2.5;
    // The comma is read as the decimal sign even where three digits follow it: 1.234, not 1234.
    QTest::newRow("no thousands with a comma") << "1,234" << true << 1.234;
    QTest::newRow("point refused with a comma") << "2.5" << true << refused;
    QTest::newRow("two commas") << "1,2,3" << true << refused;
    QTest::newRow("exponent") << "-1,5E-2" << true << -0.015;
    QTest::newRow("whole") << "12" << true << 12.0;
}

void PastedBlockTest::numbersAsTheLocaleWritesThem()
{
    QFETCH(QString, text);
    QFETCH(bool, decimalComma);
    QFETCH(double, value);
    const auto number = PastedNumber(text.toStdString(), decimalComma);
    // NaN equals nothing, itself included, so the marker has to be found with isnan.
    if (std::isnan(value)) {
        QVERIFY(!number);
        QCOMPARE(number.error(), NumberRefusal::NotANumber);
    } else {
        QVERIFY(number);
        QCOMPARE(*number, value);
    }
    // Blank text is reported as Empty and not as a bad number, whichever decimal sign is set.
    QCOMPARE(PastedNumber("  ", decimalComma).error(), NumberRefusal::Empty);
}

QTEST_APPLESS_MAIN(PastedBlockTest)
#include "test_pasted_block.moc"
