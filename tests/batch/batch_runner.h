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

// A file's bytes; "(missing PATH)" when it cannot be read, so that a missing
// file never passes for an empty one, nor for another missing one.
inline QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : "(missing " + QFile::encodeName(path) + ")";
}

// The lines of a file whose every line ends in CR LF; empty when one does not.
inline QList<QByteArray> CrLfLines(const QByteArray& bytes)
{
    if (!bytes.endsWith("\r\n") || bytes.count('\n') != bytes.count("\r\n") ||
        bytes.count('\r') != bytes.count('\n'))
        return {};
    QList<QByteArray> lines = bytes.split('\n');
    lines.removeLast();
    for (auto& line : lines)
        line.chop(1);
    return lines;
}

inline void WriteFileBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace quilvan::testing
