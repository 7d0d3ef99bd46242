/*
 * Runs the batch program's rewrite command and compares the file it writes with a stored result,
 * byte for byte. Refused command lines go through one data-driven test that expects status 2, a
 * single line of error text and no output file. A last test checks that the help text names the
 * command.
 */
#include "batch_runner.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace quilvan::testing;

namespace {

// Ends in a slash, so file names are appended directly.
const QString kData = QStringLiteral(QUILVAN_TEST_DATA "/datafile/");

} // namespace

class BatchRewriteTest : public QObject {
    Q_OBJECT
private slots:
    void rewritesAsTheProgramDoes();
    void failuresGiveStatus2AndOneLine_data();
    void failuresGiveStatus2AndOneLine();
    void helpListsTheCommands();
};

void BatchRewriteTest::rewritesAsTheProgramDoes()
{
    QTemporaryDir dir;
    const QString out = dir.filePath("out.in");
    const BatchRun run = RunBatch({"rewrite", kData + "two_layers.in", out});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(FileBytes(out), FileBytes(kData + "two_layers.rewritten"));
}

// Each message is only the beginning of the expected line, as the test compares with startsWith;
// system error text or usage details may follow it.
void BatchRewriteTest::failuresGiveStatus2AndOneLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    // The relative out.in lands in the test's temporary folder, where its absence is checked
    // afterwards.
    QTest::newRow("missing input") << QStringList{"rewrite", "/no/such/file.in", "out.in"}
                                   << "quilvan-batch: /no/such/file.in: cannot be opened";
    QTest::newRow("unwritable output")
        << QStringList{"rewrite", kData + "two_layers.in", kData + "two_layers.in/x"}
        << "quilvan-batch: " + kData + "two_layers.in/x: cannot be created";
    // The detour through the parent folder makes the two paths differ as text while naming one
    // file.
    QTest::newRow("OUT is IN, spelled otherwise")
        << QStringList{"rewrite", kData + "two_layers.in", kData + "../datafile/two_layers.in"}
        << "quilvan-batch: " + kData +
               "../datafile/two_layers.in: Output file must be different from Input file!";
    QTest::newRow("missing argument") << QStringList{"rewrite", "in.in"} << "quilvan-batch: usage:";
    QTest::newRow("unknown command") << QStringList{"frobnicate"} << "quilvan-batch: unknown command";
}

void BatchRewriteTest::failuresGiveStatus2AndOneLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QTemporaryDir dir;
    // One row names this shared fixture as its output, so its bytes are kept and compared first
    // after the run, before any other check can end the test.
    const QByteArray fixture = FileBytes(kData + "two_layers.in");
    const BatchRun run = RunBatch(arguments, dir.path());
    QCOMPARE(FileBytes(kData + "two_layers.in"), fixture);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.ErrText().startsWith(message), qPrintable(run.ErrText()));
    // One line end together with the matching start means the message is a single line.
    QCOMPARE(run.err.count('\n'), 1);
    QVERIFY(!QFile::exists(dir.filePath("out.in")));
}

void BatchRewriteTest::helpListsTheCommands()
{
    const BatchRun run = RunBatch({"--help"});
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.OutText().contains("rewrite IN OUT"));
}

// No application object is created for these tests, unlike with QTEST_GUILESS_MAIN, which sets up
// a QCoreApplication.
QTEST_APPLESS_MAIN(BatchRewriteTest)
#include "test_batch_rewrite.moc"
