/*
 * Runs the rewrite command of the batch program and compares the file it writes with a stored one,
 * then checks failures and the help text. RunBatch starts the program and returns exit code and
 * streams, while FileBytes and WriteFileBytes move whole files as bytes, so line ends count.
 * Results go to temporary folders; the failure rows name the shared fixture directly, and their
 * test checks that it stays unchanged.
 */
#include "batch_runner.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace quilvan::testing;

namespace {

// Ends with a slash, so a file name can be appended directly.
const QString kData = QStringLiteral(QUILVAN_TEST_DATA "/datafile/");

} // namespace

// The failure test runs once per row of its _data slot; the other tests stand alone.
class BatchRewriteTest : public QObject {
    Q_OBJECT
private slots:
    void rewritesAsTheProgramDoes();
    void rewritesEveryClimateBlock();
    void failuresGiveStatusAndOneLine_data();
    void failuresGiveStatusAndOneLine();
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

void BatchRewriteTest::rewritesEveryClimateBlock()
{
    // two_layers.in with two further blocks, spaced unevenly and with blank
    // lines inside: block 1 rewrites as it does alone, each further block
    // in the converter's shape with its lines trimmed.
    const QByteArray month = "31 28 31 30 31 30 31 31 30 31 30 31  1";
    QTemporaryDir dir;
    const QString in = dir.filePath("blocks.in");
    // The added lines carry leading and trailing blanks and empty lines, which the expected text
    // below no longer has. Blanks inside a line, as in "Jan:1   1 2", stay.
    WriteFileBytes(in, FileBytes(kData + "two_layers.in") + "Year 2\r\n\r\n\r\n  " + month +
                           "\r\nJan:1   1 2 3 4 5  \r\n\r\nJan:2 6 7 8 9 10\r\nYear 3\r\n" + month + "\r\n");
    const QString out = dir.filePath("out.in");
    const BatchRun run = RunBatch({"rewrite", in, out});
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(FileBytes(out), FileBytes(kData + "two_layers.rewritten") + "\r\nYear 2\r\n\r\n" + month +
                                 "\r\n\r\nJan:1   1 2 3 4 5\r\nJan:2 6 7 8 9 10\r\n\r\n\r\nYear 3\r\n\r\n" +
                                 month + "\r\n\r\n\r\n");
    // And the rewritten file rewrites to itself.
    const QString again = dir.filePath("again.in");
    // Takes the first result as input, so a blank line added or dropped on each pass would show.
    QCOMPARE(RunBatch({"rewrite", out, again}).exitCode, 0);
    QCOMPARE(FileBytes(again), FileBytes(out));
}

void BatchRewriteTest::failuresGiveStatusAndOneLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Only the start of the error line, since a reason may follow it.
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("status"); // 1 a file cannot be read or written, 2 a wrong command line
    QTest::newRow("missing input") << QStringList{"rewrite", "/no/such/file.in", "out.in"}
                                   << "quilvan-batch: /no/such/file.in: cannot be opened" << 1;
    // A regular file stands where a folder would have to be, so nothing can be created below it.
    QTest::newRow("unwritable output")
        << QStringList{"rewrite", kData + "two_layers.in", kData + "two_layers.in/x"}
        << "quilvan-batch: " + kData + "two_layers.in/x: cannot be created" << 1;
    // Leaves the folder and enters it again, so the two paths differ as text but name one file.
    QTest::newRow("OUT is IN, spelled otherwise")
        << QStringList{"rewrite", kData + "two_layers.in", kData + "../datafile/two_layers.in"}
        << "quilvan-batch: " + kData +
               "../datafile/two_layers.in: Output file must be different from Input file!"
        << 2;
    QTest::newRow("missing argument")
        << QStringList{"rewrite", "in.in"}
        << "quilvan-batch: usage: quilvan-batch rewrite IN OUT (rewrite needs OUT)" << 2;
    QTest::newRow("unknown command")
        << QStringList{"frobnicate"}
        << "quilvan-batch: unknown command \"frobnicate\" (see quilvan-batch --help)" << 2;
}

void BatchRewriteTest::failuresGiveStatusAndOneLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QFETCH(int, status);
    QTemporaryDir dir;
    // Kept because one row gives this very file as OUT. A refusal that failed would overwrite the
    // fixture the other tests read.
    const QByteArray fixture = FileBytes(kData + "two_layers.in");
    // Run in the temporary folder, where the relative out.in of the first row would land.
    const BatchRun run = RunBatch(arguments, dir.path());
    QCOMPARE(FileBytes(kData + "two_layers.in"), fixture);
    QCOMPARE(run.exitCode, status);
    QVERIFY2(run.ErrText().startsWith(message), qPrintable(run.ErrText()));
    // One line end means one line of error, with no further text after the message.
    QCOMPARE(run.err.count('\n'), 1);
    QVERIFY(!QFile::exists(dir.filePath("out.in")));
}

void BatchRewriteTest::helpListsTheCommands()
{
    const BatchRun run = RunBatch({"--help"});
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.OutText().contains("rewrite IN OUT"));
}

QTEST_APPLESS_MAIN(BatchRewriteTest)
#include "test_batch_rewrite.moc"
