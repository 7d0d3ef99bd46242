// The engine's command line: the /d form, its options in both spellings,
// --help and --version, and a clear E101 for every mistake.
#include "run/engine_command.h"

#include <QtTest>

#include <sstream>

using namespace quilvan;

// Feeds argument lists to the command line parser and, for refusals, help and version, to the
// whole command as well. The parser is checked on the options or the error it returns; the command
// on its exit code and on which of two string streams it wrote to. Tables supply the argument
// lists, and no case needs its input file to exist, since the accepted ones are parsed but not
// run.
class EngineCommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void accepted_data();
    void accepted();
    void refused_data();
    void refused();
    void helpAndVersionAnswerOnStandardOutput_data();
    void helpAndVersionAnswerOnStandardOutput();
};

namespace {

std::vector<std::string> Words(const QStringList& list)
{
    // Order and empty words are kept, so the empty argument of the "empty daily" row reaches the
    // parser as a word of its own.
    std::vector<std::string> words;
    for (const QString& word : list)
        words.push_back(word.toStdString());
    return words;
}

} // namespace

void EngineCommandLineTest::accepted_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("startYear"); // 0: none
    QTest::addColumn<QString>("daily");
    QTest::newRow("plain") << QStringList{"/d", "in", "out"} << 0 << "";
    QTest::newRow("options after") << QStringList{"/d",   "in",      "out",  "--start-year",
                                                  "1999", "--daily", "d.csv"}
                                   << 1999 << "d.csv";
    QTest::newRow("with =") << QStringList{"/d", "in", "out", "--start-year=2001", "--daily=d.csv"} << 2001
                            << "d.csv";
    // An option's value placed before /d must not be taken for one of the two file names.
    QTest::newRow("options first") << QStringList{"--daily", "d.csv", "/d", "in", "out"} << 0 << "d.csv";
}

void EngineCommandLineTest::accepted()
{
    QFETCH(QStringList, args);
    QFETCH(int, startYear);
    QFETCH(QString, daily);
    const auto options = ParseEngineCommandLine(Words(args));
    // error() may be read only when there is no value, and the message argument can be evaluated
    // even when the check passes, hence the condition inside it.
    QVERIFY2(options, options ? "" : options.error().text.c_str());
    QCOMPARE(options->request, EngineOptions::Request::Run);
    QCOMPARE(options->input, std::string("in"));
    QCOMPARE(options->output, std::string("out"));
    // 0 can stand for no year because accepted years lie in 1800..2200.
    QCOMPARE(options->startYear.value_or(0), startYear);
    QCOMPARE(QString::fromStdString(options->dailyPath), daily);
}

void EngineCommandLineTest::refused_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("nothing") << QStringList{} << "expected /d INPUT OUTPUT";
    // Three words, as in a valid call, so the count alone must not be enough: the first has to be
    // /d.
    QTest::newRow("no /d") << QStringList{"in", "out", "x"} << "expected /d INPUT OUTPUT";
    QTest::newRow("one file") << QStringList{"/d", "in"} << "expected /d INPUT OUTPUT";
    QTest::newRow("extra word") << QStringList{"/d", "in", "out", "more"} << "unknown argument \"more\"";
    QTest::newRow("unknown option") << QStringList{"/d", "in", "out", "--frob"}
                                    << "The following argument was not expected: --frob";
    // One year is given in each spelling, so both forms must count as the same option.
    QTest::newRow("year twice") << QStringList{"/d", "in", "out", "--start-year", "2000", "--start-year=2001"}
                                << "--start-year given twice";
    QTest::newRow("daily twice") << QStringList{"/d", "in", "out", "--daily", "a", "--daily", "b"}
                                 << "--daily given twice";
    QTest::newRow("year missing") << QStringList{"/d", "in", "out", "--start-year"}
                                  << "--start-year needs a value";
    // The number begins well but does not end well. The whole word has to be a year, and the
    // message quotes it as typed.
    QTest::newRow("year not a year") << QStringList{"/d", "in", "out", "--start-year", "20x1"}
                                     << "--start-year \"20x1\": must be a year 1800..2200";
    QTest::newRow("year out of range") << QStringList{"/d", "in", "out", "--start-year=1700"}
                                       << "--start-year \"1700\": must be a year 1800..2200";
    // An empty word after --daily is a value, only not a usable name, while "--daily=" in the next
    // row counts as no value at all. The two messages differ accordingly.
    QTest::newRow("empty daily") << QStringList{"/d", "in", "out", "--daily", ""}
                                 << "--daily needs a file name";
    QTest::newRow("daily=") << QStringList{"/d", "in", "out", "--daily="} << "--daily needs a value";
}

void EngineCommandLineTest::refused()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    const auto options = ParseEngineCommandLine(Words(args));
    QVERIFY(!options);
    // The numeric code here is the one the command prints as E101 further down.
    QCOMPARE(options.error().code, 101);
    QCOMPARE(QString::fromStdString(options.error().text), message);
    std::ostringstream out, err;
    // The same words go through the whole command, which must exit with 1 and report the parser's
    // error, not a failure to read "in".
    QCOMPARE(RunEngineCommand(Words(args), out, err), 1);
    QVERIFY(out.str().empty());
    // The usage must follow on the line right after the message. What comes after its first words
    // is left open.
    QVERIFY(QString::fromStdString(err.str()).startsWith("cquilvan: error E101: " + message +
                                                         "\nusage: cquilvan"));
}

void EngineCommandLineTest::helpAndVersionAnswerOnStandardOutput_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("start");
    QTest::newRow("--help") << QStringList{"--help"} << "usage: cquilvan /d INPUT OUTPUT";
    // Help wins over a complete /d form: the exit code is 0 although no file "in" is supplied.
    QTest::newRow("-h after the files")
        << QStringList{"/d", "in", "out", "-h"} << "usage: cquilvan /d INPUT OUTPUT";
    // QUILVAN_VERSION has to be a string literal, as it is joined to its neighbours at compile
    // time. The newline makes sure nothing follows the version on its line.
    QTest::newRow("--version") << QStringList{"--version"} << "cquilvan " QUILVAN_VERSION "\n";
}

void EngineCommandLineTest::helpAndVersionAnswerOnStandardOutput()
{
    QFETCH(QStringList, args);
    QFETCH(QString, start);
    std::ostringstream out, err;
    QCOMPARE(RunEngineCommand(Words(args), out, err), 0);
    QVERIFY2(QString::fromStdString(out.str()).startsWith(start), out.str().c_str());
    QVERIFY(err.str().empty());
}

// The APPLESS main creates no application object, which suits tests that only call functions and
// compare strings.
QTEST_APPLESS_MAIN(EngineCommandLineTest)
#include "test_engine_command_line.moc"
