// The model section's keys as the core holds them for every door: the value
// check the engine, the batch tool and the windows share, and the section's
// lines as a window reads and sets them.

#include "data/model_keys.h"

#include <QtTest>

using namespace quilvan;

using Kind = ModelValueProblem::Kind;
// Lets Kind travel through QVariant, which the test table needs to store it in a column and QFETCH
// needs to read it back.
Q_DECLARE_METATYPE(Kind)

class ModelKeysTest : public QObject {
    Q_OBJECT
private slots:
    void tableHoldsEveryKeyOnce();
    void valueCheck_data();
    void valueCheck();
    void keyTextOfTheSection();
    void setInADataSet();
};

// Comparing addresses, not contents, proves each lookup lands on the table's own entry. If two
// entries shared a name or an id, the lookup would return one of them and the check would fail for
// the other.
void ModelKeysTest::tableHoldsEveryKeyOnce()
{
    for (const ModelKey& key : ModelKeys()) {
        QVERIFY(FindModelKey(key.name) == &key);
        QVERIFY(&ModelKeyOf(key.id) == &key);
        QVERIFY(!key.process.empty() && !key.caption.empty());
        QVERIFY(key.count == 1 || key.count == 12);
        QVERIFY(key.low < key.high);
    }
    // Names match exactly: neither another letter case nor a leading blank is forgiven.
    QVERIFY(!FindModelKey("Root_Beta"));
    QVERIFY(!FindModelKey(" root_beta"));
    QCOMPARE(ModelKeyOf(ModelKeyId::TemperatureRange).count, std::size_t(12));
}

// The last three columns count only for refused values. Rows with taken true still have to fill
// them, and their Kind::NoValue means nothing.
void ModelKeysTest::valueCheck_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("refused");

    QTest::newRow("a number") << "root_beta"
                              << " 0.966 " << true << Kind::NoValue << 0 << "";
    // The bound itself is refused here, while bottom_drain_factor below accepts its bound 0, so
    // whether a bound belongs to the range depends on the key.
    QTest::newRow("open bound") << "root_beta"
                                << "1" << false << Kind::OutOfRange << 0 << "1";
    QTest::newRow("closed bound") << "bottom_drain_factor"
                                  << "0" << true << Kind::NoValue << 0 << "";
    QTest::newRow("no value") << "vpd_half_kPa"
                              << "  " << false << Kind::NoValue << 0 << "";
    QTest::newRow("two numbers") << "vpd_half_kPa"
                                 << "0.5 0.6" << false << Kind::NotOneNumber << 0 << "";
    QTest::newRow("N/A") << "vpd_half_kPa"
                         << "N/A" << false << Kind::NotANumber << 0 << "N/A";
    // A comma separates numbers, as the twelve-value row with commas shows, so "0,5" is two
    // numbers, 0 and 5, and not one half.
    QTest::newRow("decimal comma") << "vpd_half_kPa"
                                   << "0,5" << false << Kind::NotOneNumber << 0 << "";
    QTest::newRow("negative base") << "degree_day_base_C"
                                   << "-10" << true << Kind::NoValue << 0 << "";
    QTest::newRow("twelve") << "temperature_range_C"
                            << "1 2 3 4 5 6 7 8 9 10 11 12" << true << Kind::NoValue << 0 << "";
    QTest::newRow("twelve with commas") << "temperature_range_C"
                                        << "1, 2,3,4,5,6,7,8,9,10,11, 12" << true << Kind::NoValue << 0 << "";
    QTest::newRow("eleven") << "temperature_range_C"
                            << "1 2 3 4 5 6 7 8 9 10 11" << false << Kind::Count << 0 << "";
    // The item index is zero-based: the seventh value, July, is reported as 6, together with the
    // text that was refused.
    QTest::newRow("July no number") << "temperature_range_C"
                                    << "1 2 3 4 5 6 x 8 9 10 11 12" << false << Kind::NotANumber << 6 << "x";
    QTest::newRow("December too wide")
        << "temperature_range_C"
        << "1 2 3 4 5 6 7 8 9 10 11 41" << false << Kind::OutOfRange << 11 << "41";
}

void ModelKeysTest::valueCheck()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(bool, taken);
    const ModelKey* found = FindModelKey(key.toStdString());
    QVERIFY(found);
    // Held in a variable that outlives the result, so the refused text can still be read below
    // even if it points into the input.
    const std::string typed = value.toStdString();
    const auto numbers = CheckModelValue(*found, typed);
    QCOMPARE(numbers.has_value(), taken);
    if (taken) {
        QCOMPARE(numbers->size(), found->count);
        return;
    }
    QFETCH(Kind, kind);
    QFETCH(int, item);
    QFETCH(QString, refused);
    QCOMPARE(numbers.error().kind, kind);
    QCOMPARE(numbers.error().item, std::size_t(item));
    QCOMPARE(QString::fromStdString(std::string(numbers.error().text)), refused);
}

void ModelKeysTest::keyTextOfTheSection()
{
    // A commented-out line does not set its key, and blanks around the equals sign are not part of
    // the value.
    const std::vector<std::string> lines{"# root_beta = 0.5", "", "root_beta=0.966", "vpd_half_kPa =  0.8"};
    QCOMPARE(ModelKeyText(lines, "root_beta").value_or("none"), std::string("0.966"));
    QCOMPARE(ModelKeyText(lines, "vpd_half_kPa").value_or("none"), std::string("0.8"));
    QVERIFY(!ModelKeyText(lines, "water_table_depth_cm"));
}

void ModelKeysTest::setInADataSet()
{
    InputDataSet dataSet;
    // The data set starts without a section, so setting the first key has to create it.
    SetModelKey(dataSet, "root_beta", "0.966");
    QCOMPARE(*dataSet.ModelSection, std::vector<std::string>{"root_beta = 0.966"});
    // A value replaced in place keeps the file's line numbers; a line removed does not.
    dataSet.ModelSectionLine = 300;
    SetModelKey(dataSet, "root_beta", "0.9");
    QCOMPARE(dataSet.ModelSectionLine, 300);
    // An empty value removes the key's line. The section stays, now without lines, and its line
    // number falls back to 0.
    SetModelKey(dataSet, "root_beta", "");
    QCOMPARE(dataSet.ModelSectionLine, 0);
    QVERIFY(dataSet.ModelSection->empty());
}

// Runs without an application object, which these tests do not need. The moc output is included
// after the class because Q_OBJECT stands in a source file and not in a header.
QTEST_APPLESS_MAIN(ModelKeysTest)
#include "test_model_keys.moc"
