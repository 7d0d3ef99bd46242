/*
 * Starts the built batch program as a process of its own and checks its exit status and what it
 * writes to both streams. The help and mistake tests are driven by tables, one start of the
 * program a row; the others spell out their calls. A refused command line ends with 2, data that
 * cannot be used with 1, an answered request with 0. Error messages are compared whole, usage line
 * included, so a change of the program's wording or options has to be made in these tables too.
 * Calls that might write run in a temporary folder.
 */
#include "batch_runner.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace quilvan::testing;

namespace {

// Has to be an absolute path, because mistakes() starts the program in a temporary folder, where a
// relative one would lead nowhere. The macro must expand to a string literal, since QStringLiteral
// takes nothing else.
const QString kData = QStringLiteral(QUILVAN_TEST_DATA);

} // namespace

// What the command line itself answers, whatever the command: help, version,
// the forms of an option, and every kind of mistake with its status.
class BatchCommandLineTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test finds the private slots by name and runs them in the order declared. One that ends
    // in _data is no test itself: it fills the table for the slot named before the suffix, so the
    // two must be renamed together.
    void help_data();
    void help();
    void programHelpListsEveryCommand();
    void version();
    void mistakes_data();
    void mistakes();
    void bothFormsOfAValue();
    void dashDashEndsTheOptions();
};

// A row holds a call and the beginnings of the lines its help must show. help() looks for them
// from the top down, so they have to be listed in the order of the output; help lines that a row
// does not list are passed over.
void BatchCommandLineTest::help_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("shown"); // each on a line of its own, in this order
    // Goes at the end of the commands' rows, because the general options and the exit statuses
    // have to follow the command's own arguments and options in the output.
    const QStringList common = {"--quiet", "-h, --help", "Exit status: 0 success; 1 a run or a check failed"};
    QTest::newRow("program") << QStringList{"--help"}
                             << QStringList{"usage: quilvan-batch [--quiet] COMMAND", "--quiet", "-h, --help",
                                            "--version", "Exit status:"};
    QTest::newRow("program, -h") << QStringList{"-h"} << QStringList{"usage: quilvan-batch", "--version"};
    QTest::newRow("rewrite") << QStringList{"rewrite", "--help"}
                             << QStringList{"usage: quilvan-batch rewrite IN OUT", "IN", "OUT"} + common;
    QTest::newRow("table") << QStringList{"table", "-h"}
                           << QStringList{"usage: quilvan-batch table DATAOUT [OUT] [--year K]", "DATAOUT",
                                          "OUT", "--year K"} +
                                  common;
    QTest::newRow("scale") << QStringList{"scale", "--help"}
                           << QStringList{"usage: quilvan-batch scale DATAOUT [--year K]", "DATAOUT",
                                          "--year K"} +
                                  common;
    QTest::newRow("weather")
        << QStringList{"weather", "--help"}
        << QStringList{"usage: quilvan-batch weather --climate STATS --year YYYY --seed N "
                       "BASE OUT",
                       "BASE",
                       "OUT",
                       "--climate STATS",
                       "--year YYYY",
                       "--seed N"} +
               common;
    // The usage is quoted up to its first option, 55 characters. help() matches the beginning of a
    // single line and refuses lines over 79 characters, so a longer usage has to go on in the next
    // line and cannot be quoted whole here.
    QTest::newRow("convert") << QStringList{"convert", "--help"}
                             << QStringList{"usage: quilvan-batch convert LEGACY OUT [--precip UNIT]",
                                            "LEGACY",
                                            "OUT",
                                            "--precip UNIT",
                                            "--solar UNIT",
                                            "--vapor UNIT",
                                            "--temp UNIT",
                                            "--wind UNIT",
                                            "--progress"} +
                                    common;
    QTest::newRow("simulate") << QStringList{"simulate", "--help"}
                              << QStringList{"usage: quilvan-batch simulate DATAFILE [--set FIELD=VALUE]...",
                                             "DATAFILE",
                                             "--set FIELD=VALUE",
                                             "--out DATAOUT",
                                             "--csv FILE",
                                             "--json FILE",
                                             "--daily FILE",
                                             "--long"} +
                                     common;
    QTest::newRow("sweep") << QStringList{"sweep", "--help"}
                           << QStringList{"usage: quilvan-batch sweep DATAFILE PLAN.csv [OUTDIR] [-j N]",
                                          "DATAFILE",
                                          "PLAN.csv",
                                          "OUTDIR",
                                          "-j N",
                                          "--shard K/M",
                                          "--allow-failures",
                                          "--long",
                                          "--resume",
                                          "--check"} +
                                  common;
    QTest::newRow("climate") << QStringList{"climate", "--help"}
                             << QStringList{"usage: quilvan-batch climate STATION.csv --out DATA.in",
                                            "STATION.csv",
                                            "--out DATA.in",
                                            "--base BASE.in",
                                            "--wind-height M",
                                            "--date-format FORMAT",
                                            "--delimiter NAME",
                                            "--decimal-comma",
                                            "--fill-gaps N",
                                            "--drop-partial-years"} +
                                    common;
    QTest::newRow("plan") << QStringList{"plan", "--help"}
                          << QStringList{"usage: quilvan-batch plan --field [log:]FIELD=LOW:HIGH...",
                                         "--field [log:]FIELD=LOW:HIGH",
                                         "--samples N",
                                         "--method lhs|sobol|grid|morris",
                                         "--levels P",
                                         "--seed S",
                                         "--out PLAN.csv"} +
                                 common;
    QTest::newRow("sensitivity") << QStringList{"sensitivity", "-h"}
                                 << QStringList{"usage: quilvan-batch sensitivity PLAN.csv RESULTS.csv",
                                                "PLAN.csv",
                                                "RESULTS.csv",
                                                "--output-column NAME",
                                                "--year K",
                                                "--block B",
                                                "--out MORRIS.csv",
                                                "--chart FILE.svg"} +
                                        common;
    QTest::newRow("calibrate") << QStringList{"calibrate", "--help"}
                               << QStringList{"usage: quilvan-batch calibrate DATA.in --observed OBS.csv",
                                              "DATA.in",
                                              "--observed OBS.csv",
                                              "--fit [log:]FIELD=LOW:HIGH",
                                              "--objective kge|nse|rmse|bias",
                                              "--target TARGET",
                                              "--period daily|monthly",
                                              "--units cm|mm",
                                              "--max-runs N",
                                              "--seed S",
                                              "--chains C",
                                              "-j N",
                                              "--out DIR"} +
                                      common;
    // --help wins over whatever else the line holds, even a missing argument.
    QTest::newRow("help with the arguments missing")
        << QStringList{"weather", "--year", "3", "--help"} << QStringList{"usage: quilvan-batch weather"};
    // A general option may stand before the command. The help must still be that of scale, and
    // --quiet must not silence it.
    QTest::newRow("help after the program's option")
        << QStringList{"--quiet", "scale", "--help"} << QStringList{"usage: quilvan-batch scale"};
}

// Help that was asked for is a result, so it belongs on standard output with status 0 and nothing
// on standard error; mistakes() expects the reverse of a refused call.
void BatchCommandLineTest::help()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, shown);
    const BatchRun run = RunBatch(arguments);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());
    const QStringList lines = run.OutText().split('\n');
    // Carries over from one text to the next, which is what enforces the order: once "OUT" is
    // found, a "DATAOUT" further up no longer counts. It is not moved past a match, so one line
    // could serve two texts if it began with both.
    qsizetype at = 0;
    for (const QString& text : shown) {
        // The bound is tested first, so the index stays in range when a text is not found.
        // Trimming makes the indentation of the help irrelevant.
        while (at < lines.size() && !lines[at].trimmed().startsWith(text))
            ++at;
        // A failed check returns from the slot, so the first text not found is the one reported,
        // along with the whole output.
        QVERIFY2(at < lines.size(),
                 qPrintable("no line beginning \"" + text + "\" (in order) in\n" + run.OutText()));
    }
    // Every line fits a terminal.
    for (const QString& line : lines)
        QVERIFY2(line.size() <= 79, qPrintable(line));
}

void BatchCommandLineTest::programHelpListsEveryCommand()
{
    const BatchRun run = RunBatch({"--help"});
    QCOMPARE(run.exitCode, 0);
    // The line break and the two blanks tie each entry to the beginning of an indented line, so a
    // command named in running text or in the usage does not count. The list is kept by hand: a
    // new command needs an entry here and a row in help_data().
    for (const QString& command : QStringList{
             "rewrite IN OUT", "table DATAOUT", "scale DATAOUT", "weather --climate", "climate STATION.csv",
             "convert LEGACY OUT", "simulate DATAFILE", "sweep DATAFILE PLAN.csv", "plan --field",
             "sensitivity PLAN.csv RESULTS.csv", "calibrate DATA.in"})
        QVERIFY2(run.OutText().contains("\n  " + command), qPrintable(command));
}

void BatchCommandLineTest::version()
{
    // The second call shows that --version is answered in place of the command: nothing of table
    // reaches either stream, whether or not there is a file x.
    for (const QStringList& arguments : {QStringList{"--version"}, QStringList{"table", "x", "--version"}}) {
        const BatchRun run = RunBatch(arguments);
        QCOMPARE(run.exitCode, 0);
        // The version is joined in as a literal when the test is compiled, so test and program
        // have to be built with the same QUILVAN_VERSION.
        QCOMPARE(run.OutText(), QStringLiteral("quilvan-batch " QUILVAN_VERSION "\n"));
        QCOMPARE(run.err, QByteArray());
    }
}

// The messages include their final line break, as the whole stream is compared. Rows that refuse
// the command line come first, with status 2; those where the line is in order but the data is not
// come last, with status 1.
void BatchCommandLineTest::mistakes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message"); // the whole of standard error; {data} the fixtures
    // A refusal that knows its command reads "usage: ... (reason)". This is the part up to the
    // bracket; a row adds the reason, the closing bracket and the line break. Unlike in the help,
    // the usage stands on one line here, whatever its length.
    const QString table = "quilvan-batch: usage: quilvan-batch table DATAOUT [OUT] [--year K] (";
    // With no known command there is no usage to quote, so the message points to the general help
    // instead.
    QTest::newRow("unknown command")
        << QStringList{"tabel", "x"} << 2
        << "quilvan-batch: unknown command \"tabel\" (see quilvan-batch --help)\n";
    // The command is recognised although the unknown option comes before it, so its usage is
    // quoted. The next row has no command at all and gets the general pointer.
    QTest::newRow("unknown option of the program")
        << QStringList{"--loud", "table", "x"} << 2 << table + "unknown option \"--loud\")\n";
    QTest::newRow("unknown option, no command")
        << QStringList{"--loud"} << 2
        << "quilvan-batch: unknown option \"--loud\" (see quilvan-batch --help)\n";
    QTest::newRow("unknown option of a command")
        << QStringList{"table", "x", "--yaer", "2"} << 2 << table + "unknown option \"--yaer\")\n";
    QTest::newRow("unknown short option")
        << QStringList{"table", "-y", "x"} << 2 << table + "unknown option \"-y\")\n";
    // The 2 belongs to --year and must not be taken for DATAOUT, which is why the argument counts
    // as missing.
    QTest::newRow("missing argument")
        << QStringList{"table", "--year", "2"} << 2 << table + "table needs DATAOUT)\n";
    // OUT is optional, so b is still accepted and c is the first argument too many.
    QTest::newRow("one argument too many")
        << QStringList{"table", "a", "b", "c"} << 2 << table + "unexpected argument \"c\")\n";
    QTest::newRow("missing value") << QStringList{"table", "x", "--year"} << 2
                                   << table + "--year needs a value)\n";
    // The next option is not swallowed as the year; otherwise the message would complain about
    // "--quiet" as a bad value.
    QTest::newRow("missing value, another option next")
        << QStringList{"table", "x", "--year", "--quiet"} << 2 << table + "--year needs a value)\n";
    // The separate and the joined form count as the same option, and the message quotes both
    // values in the order given.
    QTest::newRow("option given twice") << QStringList{"table", "x", "--year", "1", "--year=2"} << 2
                                        << table + "--year given twice (\"1\", then \"2\"); give it once)\n";
    // Giving the same value again counts as a repeat too. With three, the message gives the number
    // and quotes the first and the last value: 1, 1, 3 reads "1", then "3".
    QTest::newRow("option given three times")
        << QStringList{"scale", "x", "--year", "1", "--year", "1", "--year", "3"} << 2
        << "quilvan-batch: usage: quilvan-batch scale DATAOUT [--year K] (--year given 3 times (\"1\", then "
           "\"3\"); give it once)\n";
    // One stands before the command and one after it, yet they are counted together. A flag has no
    // values to quote, and the message appears in spite of --quiet.
    QTest::newRow("flag given twice")
        << QStringList{"--quiet", "table", "x", "--quiet"} << 2 << table + "--quiet given twice)\n";
    // The working folder is empty, so x could not be opened either. That the year is reported,
    // with status 2, shows that values are checked before the file is touched.
    QTest::newRow("bad value") << QStringList{"table", "x", "--year=two"} << 2
                               << table + "the year \"two\" is no whole number from 1 on)\n";
    const QString simulate = "quilvan-batch: usage: quilvan-batch simulate DATAFILE [--set FIELD=VALUE]... "
                             "[--out DATAOUT] [--csv FILE] [--json FILE] [--daily FILE] [--long] (";
    const QString sweep = "quilvan-batch: usage: quilvan-batch sweep DATAFILE PLAN.csv [OUTDIR] [-j N] "
                          "[--shard K/M] [--allow-failures] [--long] [--resume] [--check] [--scalar] (";
    QTest::newRow("simulate without a file")
        << QStringList{"simulate"} << 2 << simulate + "simulate needs DATAFILE)\n";
    QTest::newRow("--out given twice") << QStringList{"simulate", "x.in", "--out", "a", "--out=b"} << 2
                                       << simulate + "--out given twice (\"a\", then \"b\"); give it once)\n";
    // --set itself may be repeated, but a field may be set only once: LeafLength in between is
    // fine, the second Slope is not. In "--set=Slope=3" the option ends at the first "=", which
    // leaves "Slope=3" as its value.
    QTest::newRow("--set of one field twice")
        << QStringList{"simulate", "x.in", "--set", "Slope=1", "--set", "LeafLength=2", "--set=Slope=3"} << 2
        << simulate + "--set Slope given twice)\n";
    QTest::newRow("--set without a value")
        << QStringList{"simulate", "x.in", "--set"} << 2 << simulate + "--set needs a value)\n";
    // A short option takes its value joined without "=" as well as separately, so "-j4" and "-j 8"
    // are two uses of one option.
    QTest::newRow("-j given twice") << QStringList{"sweep", "d.in", "p.csv", "out", "-j4", "-j", "8"} << 2
                                    << sweep + "-j given twice (\"4\", then \"8\"); give it once)\n";
    QTest::newRow("--shard given twice")
        << QStringList{"sweep", "d.in", "p.csv", "out", "--shard=0/2", "--shard", "1/2"} << 2
        << sweep + "--shard given twice (\"0/2\", then \"1/2\"); give it once)\n";
    QTest::newRow("-j of no number") << QStringList{"sweep", "d.in", "p.csv", "out", "-j", "many"} << 2
                                     << sweep + "-j \"many\": must be a number of threads, 1 or more)\n";
    // The usage shows OUTDIR in brackets because --check does without it. Whether it is needed
    // depends on another option, so the message names both ways out.
    QTest::newRow("sweep without OUTDIR")
        << QStringList{"sweep", "d.in", "p.csv"} << 2 << sweep + "sweep needs OUTDIR (or --check))\n";
    const QString climate = "quilvan-batch: usage: quilvan-batch climate STATION.csv --out DATA.in [--base "
                            "BASE.in] [--wind-height M] [--date-format FORMAT] [--delimiter NAME] "
                            "[--decimal-comma] [--fill-gaps N] [--drop-partial-years] (";
    QTest::newRow("climate without --out")
        << QStringList{"climate", "s.csv"} << 2 << climate + "climate needs --out)\n";
    QTest::newRow("climate: --base twice")
        << QStringList{"climate", "s.csv", "--out", "o.in", "--base", "a.in", "--base=b.in"} << 2
        << climate + "--base given twice (\"a.in\", then \"b.in\"); give it once)\n";
    QTest::newRow("climate: a flag twice")
        << QStringList{"climate", "s.csv", "--out", "o.in", "--decimal-comma", "--decimal-comma"} << 2
        << climate + "--decimal-comma given twice)\n";
    const QString plan =
        "quilvan-batch: usage: quilvan-batch plan --field [log:]FIELD=LOW:HIGH... --samples N "
        "--method lhs|sobol|grid|morris [--levels P] [--seed S] --out PLAN.csv (";
    QTest::newRow("plan without --method")
        << QStringList{"plan", "--field", "Slope=0:1", "--samples", "4", "--out", "-"} << 2
        << plan + "plan needs --method)\n";
    QTest::newRow("plan: --samples twice")
        << QStringList{"plan",        "--field",  "Slope=0:1", "--samples", "4",
                       "--samples=5", "--method", "lhs",       "--out",     "-"}
        << 2 << plan + "--samples given twice (\"4\", then \"5\"); give it once)\n";
    // plan takes options only, so the first bare word is already one too many.
    QTest::newRow("plan: an argument") << QStringList{"plan", "x.csv",    "--field", "Slope=0:1", "--samples",
                                                      "4",    "--method", "lhs",     "--out",     "-"}
                                       << 2 << plan + "unexpected argument \"x.csv\")\n";
    const QString sensitivity = "quilvan-batch: usage: quilvan-batch sensitivity PLAN.csv RESULTS.csv "
                                "--output-column NAME [--year K] [--block B] --out MORRIS.csv [--chart "
                                "FILE.svg] (";
    QTest::newRow("sensitivity without RESULTS.csv")
        << QStringList{"sensitivity", "p.csv", "--output-column", "drainage_cm", "--out", "m.csv"} << 2
        << sensitivity + "sensitivity needs RESULTS.csv)\n";
    // Both 1 and 13 are valid blocks, so it is the repetition alone that is refused.
    QTest::newRow("sensitivity: --block twice")
        << QStringList{"sensitivity", "p.csv",   "r.csv", "--output-column", "drainage_cm", "--out",
                       "m.csv",       "--block", "1",     "--block",         "13"}
        << 2 << sensitivity + "--block given twice (\"1\", then \"13\"); give it once)\n";
    // 14 is the first number past the range, just above the 13 that means the whole year.
    QTest::newRow("sensitivity: a bad block")
        << QStringList{"sensitivity", "p.csv",   "r.csv", "--output-column", "drainage_cm", "--out",
                       "m.csv",       "--block", "14"}
        << 2 << sensitivity + "--block \"14\": must be 1 to 12 (a calendar month) or 13 (the year))\n";
    const QString calibrate =
        "quilvan-batch: usage: quilvan-batch calibrate DATA.in --observed OBS.csv --fit "
        "[log:]FIELD=LOW:HIGH... [--objective kge|nse|rmse|bias] [--target TARGET] "
        "[--period daily|monthly] [--units cm|mm] [--max-runs N] [--seed S] [--chains "
        "C] [-j N] --out DIR (";
    QTest::newRow("calibrate without --fit")
        << QStringList{"calibrate", "d.in", "--observed", "o.csv", "--out", "fit"} << 2
        << calibrate + "calibrate needs --fit)\n";
    QTest::newRow("calibrate: --seed twice")
        << QStringList{"calibrate", "d.in", "--observed", "o.csv", "--fit",  "Slope=0:1",
                       "--out",     "fit",  "--seed",     "1",     "--seed", "2"}
        << 2 << calibrate + "--seed given twice (\"1\", then \"2\"); give it once)\n";
    QTest::newRow("calibrate: -j without a value")
        << QStringList{"calibrate", "d.in", "--observed", "o.csv", "--fit", "Slope=0:1", "--out", "fit", "-j"}
        << 2 << calibrate + "-j needs a value)\n";
    // Bad data, not a bad command line.
    QTest::newRow("simulate of a file that is not there")
        << QStringList{"simulate", "/no/such.in"} << 1
        << "quilvan-batch: /no/such.in: cannot be opened: No such file "
           "or directory\n";
    // The output's folder does not exist either, but the input is what gets reported.
    QTest::newRow("a file that is not there")
        << QStringList{"table", "/no/such.n1c", "/no/out.dat"} << 1
        << "quilvan-batch: /no/such.n1c: cannot be opened: No such file or "
           "directory\n";
    // The base file does exist, which leaves the station table as the only input that cannot be
    // opened.
    QTest::newRow("climate of a table that is not there")
        << QStringList{"climate",    "/no/such.csv", "--out",
                       "/no/out.in", "--base",       "{data}/datafile/two_layers.in"}
        << 1 << "quilvan-batch: /no/such.csv: cannot be opened: No such file or directory\n";
    // Plan, results and design are all missing. The message names the design, whose path is the
    // plan's with ".design" added, and explains where that file comes from.
    QTest::newRow("sensitivity of a plan without its design")
        << QStringList{"sensitivity", "/no/such.csv", "/no/results.csv", "--output-column",
                       "drainage_cm", "--out",        "/no/m.csv"}
        << 1
        << "quilvan-batch: /no/such.csv.design: cannot be opened: No such file or directory (plan writes it "
           "beside the plan; sensitivity needs it for the ranges)\n";
    QTest::newRow("calibrate of a file that is not there")
        << QStringList{"calibrate", "/no/such.in", "--observed", "/no/obs.csv",
                       "--fit",     "Slope=0:1",   "--out",      "/no/fit"}
        << 1 << "quilvan-batch: /no/such.in: cannot be opened: No such file or directory\n";
    // 2 is a proper year number, so the command line passes; only the file, which holds one year,
    // shows that it is out of range. Hence status 1 and not 2.
    QTest::newRow("a year the file does not hold")
        << QStringList{"scale", "{data}/results/water_year.n1c", "--year", "2"} << 1
        << "quilvan-batch: {data}/results/water_year.n1c: holds 1 year; there is no year 2\n";
}

// A mistake is one line on standard error, nothing on standard output, and
// its own status.
void BatchCommandLineTest::mistakes()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, message);
    // QFETCH makes local copies, so replacing in place leaves the table's row as it was. The
    // expected message gets the same replacement below.
    arguments.replaceInStrings("{data}", kData);
    // A new, empty working folder for each row: relative names such as x or d.in are sure not to
    // exist, and whatever the program creates under a relative name can be seen afterwards.
    QTemporaryDir dir;
    const BatchRun run = RunBatch(arguments, dir.path());
    // Compared before the status, so a failing row shows what the program said and not just a
    // wrong number.
    QCOMPARE(run.ErrText(), message.replace("{data}", kData));
    QCOMPARE(run.exitCode, status);
    QCOMPARE(run.out, QByteArray());
    // A refused call must not leave an output behind, such as the folder "out" or "fit" made
    // before the mistake was noticed.
    QVERIFY(QDir(dir.path()).isEmpty());
}

// The option also changes its place, after the file in one call and before it in the other, so
// neither form nor position may matter.
void BatchCommandLineTest::bothFormsOfAValue()
{
    const QString output = kData + "/results/three_years.n1c";
    const BatchRun separate = RunBatch({"scale", output, "--year", "2"});
    const BatchRun joined = RunBatch({"scale", "--year=2", output});
    QCOMPARE(separate.exitCode, 0);
    QCOMPARE(joined.exitCode, 0);
    // Two empty outputs would be equal as well, so the comparison proves something only when there
    // is output.
    QVERIFY(!separate.out.isEmpty());
    QCOMPARE(joined.out, separate.out);
    // Guards against --year being ignored in both forms: year 2 has to give another scale than the
    // call without the option.
    QVERIFY(joined.out != RunBatch({"scale", output}).out);
}

// A file whose name begins with "-" follows "--".
void BatchCommandLineTest::dashDashEndsTheOptions()
{
    QTemporaryDir dir;
    // The name is passed relative to the working folder, because a full path would not begin with
    // "-".
    QVERIFY(QFile::copy(kData + "/datafile/two_layers.in", dir.filePath("-in.in")));
    // The file exists, so status 2 comes from reading its name as an option and not from a failure
    // to open it.
    const BatchRun refused = RunBatch({"rewrite", "-in.in", "out.in"}, dir.path());
    QCOMPARE(refused.exitCode, 2);
    // After "--" both words are file names, even "--out.in", which has the look of a long option.
    const BatchRun run = RunBatch({"rewrite", "--", "-in.in", "--out.in"}, dir.path());
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(FileBytes(dir.filePath("--out.in")), FileBytes(kData + "/datafile/two_layers.rewritten"));
}

// Makes a main() without an application object, which is enough because RunBatch() blocks in
// waitForFinished() and needs no event loop. The .moc has to be included after the class, since a
// class with Q_OBJECT is defined in this source file and not in a header.
QTEST_APPLESS_MAIN(BatchCommandLineTest)
#include "test_batch_command_line.moc"
