#pragma once

#include "batch_runner.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace quilvan::testing {

// How the program's process is started: a file as its standard input or
// output, and what the child does to itself before the program starts (a
// limit, a closed stream, a signal waiting).
struct ChildSetup {
    QString standardInput;
    QString standardOutput;
    std::function<void()> inChild;
};

inline std::unique_ptr<QProcess> StartBatch(const QStringList& arguments, const ChildSetup& setup = {})
{
    auto process = std::make_unique<QProcess>();
    if (!setup.standardInput.isEmpty())
        process->setStandardInputFile(setup.standardInput);
    if (!setup.standardOutput.isEmpty())
        process->setStandardOutputFile(setup.standardOutput);
    if (setup.inChild)
        process->setChildProcessModifier(setup.inChild);
    process->start(QStringLiteral(QUILVAN_BIN_DIR "/quilvan-batch"), arguments);
    return process;
}

// Its exit, once it has ended; a program a signal ended has the status a
// shell gives it (128 + the signal).
inline BatchRun Finish(QProcess& process)
{
    BatchRun run;
    if (!process.waitForFinished(60000))
        return run;
    run.exitCode =
        process.exitStatus() == QProcess::NormalExit ? process.exitCode() : 128 + process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

inline BatchRun RunBatchWith(const QStringList& arguments, const ChildSetup& setup)
{
    const auto process = StartBatch(arguments, setup);
    return Finish(*process);
}

// Reads the error stream until it holds text (or the program ends); what was
// read stays in err for the end.
inline bool WaitForError(QProcess& process, const QByteArray& text, QByteArray& err)
{
    process.setReadChannel(QProcess::StandardError);
    while (!err.contains(text) && process.waitForReadyRead(60000))
        err += process.readAllStandardError();
    return err.contains(text);
}

} // namespace quilvan::testing
