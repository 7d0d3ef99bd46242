#include "batch/model_run.h"
#include "batch/sweep_plan.h"

#include "data/data_fields.h"
#include "data/data_file.h"

#include <QtTest>

#include <random>

#include <fcntl.h>
#include <sys/stat.h>

using namespace quilvan;
using namespace quilvan::batch;

class SweepPlanTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void checkedTextReadsBackTheSame_data();
    void checkedTextReadsBackTheSame();
    void samePlanWhateverTheParts();
    void refusalLineWhateverTheParts();
    void rowsReadAgainInAnyOrder();
    void planThatCannotBeReadTwice();
    void planChangedAfterItsCheck();

private:
    std::string WritePlan(const std::string& bytes);

    QTemporaryDir m_dir;
    InputDataSet m_base;
};

void SweepPlanTest::initTestCase()
{
    QVERIFY(ReadDataFile(QUILVAN_RESOURCES "/default.in", m_base));
}

std::string SweepPlanTest::WritePlan(const std::string& bytes)
{
    const std::string path = m_dir.filePath("plan.csv").toStdString();
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()))
        return {};
    return path;
}

void SweepPlanTest::checkedTextReadsBackTheSame_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QString>("typed");
    QTest::newRow("more decimals") << "Slope"
                                   << "12.3456";
    QTest::newRow("a sign") << "Slope"
                            << "+3";
    QTest::newRow("an exponent") << "LeafLength"
                                 << "2.5e-1";
    QTest::newRow("no value") << "Slope"
                              << "n/a";
    QTest::newRow("a count") << "SoilLayerCount"
                             << "2";
    QTest::newRow("a small conductivity") << "SatConductivity[2]"
                                          << "0.0005";
    QTest::newRow("a title") << "LayerTitle[1]"
                             << "Topsoil, \"A\" horizon";
    QTest::newRow("a soil water value") << "SoilWater[3][1]"
                                        << ".2";
}

// A plan keeps each cell as checked, the text the data file reader would
// store, and its runs take that text: checked again it is the same, so the
// run is the one the typed value gives.
void SweepPlanTest::checkedTextReadsBackTheSame()
{
    QFETCH(QString, slot);
    QFETCH(QString, typed);
    const auto found = FindFieldSlot(slot.toStdString());
    QVERIFY(found);
    const auto checked = SlotValue(*found, typed.toStdString());
    QVERIFY2(checked, checked ? "" : checked.error().c_str());
    const auto again = SlotValue(*found, *checked);
    QVERIFY2(again, again ? "" : again.error().c_str());
    QCOMPARE(*again, *checked);
}

namespace {

// A plan of many rows, its lines ended every way a file may end them, with
// blank lines, padded and empty cells between, so that it is cut into parts
// at every kind of line end.
std::string ManyRows(int rows, int badRow = 0)
{
    std::mt19937 random(7);
    const std::array<std::string, 3> ends = {"\r\n", "\n", "\r"};
    const auto end = [&] { return ends[random() % ends.size()]; };
    std::string plan = "\r\n , \r\nSlope,\tLeafLength ,SoilLayerCount" + end();
    for (int row = 1; row <= rows; ++row) {
        if (random() % 7 == 0)
            plan += (random() % 2 ? ",," : "") + end();
        const std::string slope =
            row == badRow ? "abc" : std::to_string(row % 40) + "." + std::to_string(row % 7);
        const std::string leaf = random() % 5 == 0 ? "" : "\t" + std::to_string(1 + row % 9);
        plan += slope + "," + leaf + " ," + (random() % 3 == 0 ? "" : "\"2\"") + end();
    }
    return plan;
}

} // namespace

// However many threads check it, in however many parts, a plan gives the
// same rows with the same numbers, values and prefixes, each shard its own.
void SweepPlanTest::samePlanWhateverTheParts()
{
    constexpr int kRows = 60000; // well over a part (64 kB) a thread
    const std::string path = WritePlan(ManyRows(kRows));
    QVERIFY(!path.empty());
    const auto one = ReadPlan(path, m_base, {}, 1);
    QVERIFY2(one, one ? "" : one.error().Message().c_str());
    QCOMPARE(one->RowCount(), std::size_t{kRows});
    QCOMPARE(one->Columns(), (std::vector<std::string>{"Slope", "LeafLength", "SoilLayerCount"}));
    for (const int threads : {3, 8}) {
        const auto many = ReadPlan(path, m_base, {}, threads);
        QVERIFY(many);
        QCOMPARE(many->RowCount(), one->RowCount());
        for (std::size_t k = 0; k < one->RowCount(); ++k) {
            QCOMPARE(many->Number(k), static_cast<int>(k) + 1);
            QCOMPARE(many->Prefix(k), one->Prefix(k));
        }
    }
    // Row 5 is "5.5,\t6 ,..." or with empty cells: the prefix shows what runs.
    const PlanRow row = one->Row(4);
    QCOMPARE(row.number, 5);
    QVERIFY(row.prefix.starts_with("5,5.500,"));
    QCOMPARE(row.overrides.front().value, std::string("5.500"));
    QCOMPARE(SlotName(row.overrides.front().slot), std::string("Slope"));

    const auto shard = ReadPlan(path, m_base, {2, 3}, 8);
    QVERIFY(shard);
    QCOMPARE(shard->RowCount(), std::size_t{kRows / 3});
    for (std::size_t k = 0; k < shard->RowCount(); ++k) {
        const int number = 3 * static_cast<int>(k) + 2;
        QCOMPARE(shard->Number(k), number);
        QCOMPARE(shard->Prefix(k), one->Prefix(static_cast<std::size_t>(number - 1)));
        QCOMPARE(shard->FindRow(number), k);
        QCOMPARE(shard->FindRow(number - 1), k);
    }
    QCOMPARE(shard->FindRow(kRows + 1), shard->RowCount());
}

// The refusal names the line the file has it on, counted with every kind of
// line end, whichever part found it.
void SweepPlanTest::refusalLineWhateverTheParts()
{
    constexpr int kBad = 41234;
    const std::string plan = ManyRows(50000, kBad);
    const std::string path = WritePlan(plan);
    const auto bad = plan.find("abc");
    int line = 1;
    for (std::size_t k = 0; k < bad; ++k)
        if (plan[k] == '\n' || (plan[k] == '\r' && plan[k + 1] != '\n'))
            ++line;
    for (const int threads : {1, 8}) {
        const auto read = ReadPlan(path, m_base, {}, threads);
        QVERIFY(!read);
        QCOMPARE(read.error().line, line);
        QCOMPARE(read.error().problem,
                 "row " + std::to_string(kBad) + ", column Slope: \"abc\" is not a number");
    }
}

// The runs read the plan again from where its rows are: backwards, by
// leaps, or shard by shard, a row reads as it does in order.
void SweepPlanTest::rowsReadAgainInAnyOrder()
{
    constexpr int kRows = 90000; // many windows of the plan, whatever the threads
    const std::string path = WritePlan(ManyRows(kRows));
    const auto plan = ReadPlan(path, m_base, {}, 2);
    QVERIFY(plan);
    std::vector<std::string> inOrder;
    for (std::size_t k = 0; k < plan->RowCount(); ++k)
        inOrder.push_back(plan->Prefix(k));
    for (std::size_t k = plan->RowCount(); k-- > 0;)
        if (k % 997 == 0)
            QCOMPARE(plan->Prefix(k), inOrder[k]);
    for (std::size_t k = 0; k < plan->RowCount(); k += 12345)
        QCOMPARE(plan->Prefix(k), inOrder[k]);

    const auto shard = ReadPlan(path, m_base, {1, 4}, 3);
    QVERIFY(shard);
    for (const std::size_t from :
         {std::size_t{0}, std::size_t{7}, shard->RowCount() - 1, shard->RowCount()}) {
        auto rows = shard->RowsFrom(from);
        QVERIFY(rows);
        std::size_t k = from;
        for (PlanLine line;; ++k) {
            const auto more = rows->Next(line);
            QVERIFY(more);
            if (!*more)
                break;
            QCOMPARE(line.number, shard->Number(k));
            const auto row = shard->MakeRow(line);
            QVERIFY(row);
            QCOMPARE(row->prefix, inOrder[static_cast<std::size_t>(line.number - 1)]);
        }
        QCOMPARE(k, shard->RowCount());
    }
}

// A pipe is gone once read, and a sweep reads its plan twice: it is refused
// before anything waits on it.
void SweepPlanTest::planThatCannotBeReadTwice()
{
    const std::string fifo = m_dir.filePath("plan.fifo").toStdString();
    QCOMPARE(::mkfifo(fifo.c_str(), 0600), 0);
    const auto read = ReadPlan(fifo, m_base, {}, 1);
    QVERIFY(!read);
    QCOMPARE(read.error().Message(),
             fifo +
                 ": is not a regular file (a pipe?): a sweep reads its plan twice, once to check every cell "
                 "and once for the runs; save the plan to a file");
}

// A plan edited while its sweep runs is not run as something never checked:
// a file saved again is refused as it is, and a row that reads otherwise
// than checked (an edit that kept the size and the time) by its line.
void SweepPlanTest::planChangedAfterItsCheck()
{
    const std::string path = WritePlan("Slope,LeafLength\n1,2\n3,4\n");
    const auto plan = ReadPlan(path, m_base, {}, 1);
    QVERIFY(plan);
    QVERIFY(plan->ReadRow(1));
    struct stat before {};
    QCOMPARE(::stat(path.c_str(), &before), 0);

    QVERIFY(!WritePlan("Slope,LeafLength\n1,2\n3,45\n").empty());
    const auto saved = plan->ReadRow(1);
    QVERIFY(!saved);
    QCOMPARE(saved.error().Message(), path +
                                          ": has changed since it was checked; a sweep runs the plan as it "
                                          "was checked, so leave the plan as it is until the sweep ends");

    QVERIFY(!WritePlan("Slope,LeafLength\n1,2\n3,x\n").empty());
    const timespec times[2] = {before.st_atim, before.st_mtim};
    QCOMPARE(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    const auto edited = plan->ReadRow(1);
    QVERIFY(!edited);
    QCOMPARE(edited.error().Message(), path + ": line 3: has changed since it was checked: row 2 reads "
                                              "otherwise now; a sweep runs the plan as it was checked, so "
                                              "leave the plan as it is until the sweep ends");
}

QTEST_APPLESS_MAIN(SweepPlanTest)
#include "test_sweep_plan.moc"
