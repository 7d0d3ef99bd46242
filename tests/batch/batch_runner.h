#pragma once

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QtTest>

namespace quilvan::testing {

struct BatchRun {
    int exitCode = -1; // -1: did not finish, or crashed
    QByteArray out;
    QByteArray err;
    QString ErrText() const { return QString::fromLocal8Bit(err); }
    QString OutText() const { return QString::fromLocal8Bit(out); }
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
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// A file's bytes; "(missing)" when it cannot be read, so that a missing
// file never passes for an empty one.
inline QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

inline void WriteFileBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace quilvan::testing
