#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace quilvan::testing {

struct BatchRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the built quilvan-batch with the given arguments and waits for it.
inline BatchRun RunBatch(const QStringList& arguments, const QString& workingFolder = QString())
{
    QProcess process;
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    process.start(QStringLiteral(QUILVAN_BIN_DIR "/quilvan-batch"), arguments);
    BatchRun run;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

} // namespace quilvan::testing
