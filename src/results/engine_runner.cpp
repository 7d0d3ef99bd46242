/*
 * Starts an outside program, waits for it in a local event loop and turns each kind of failure
 * into a message. The checks follow the course of a run: program file, start, crash, exit status,
 * output file. The first one that fails decides the text.
 */
#include "results/engine_runner.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace quilvan {

namespace {

// Empty lines are dropped before the count is applied, and trimming takes off the \r that Windows
// line ends leave behind: "a\r\n b\n\nc" with count 2 gives "a\nb".
QString FirstLines(const QByteArray& output, int count)
{
    QStringList lines = QString::fromLocal8Bit(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString& line : lines)
        line = line.trimmed();
    return lines.mid(0, count).join(QLatin1Char('\n'));
}

} // namespace

std::expected<void, QString> EngineRunner::Run(const QString& program, const QStringList& arguments,
                                               const QString& outputPath)
{
    QFile::remove(outputPath);
    if (!QFileInfo(program).isFile())
        return std::unexpected(QStringLiteral("The engine %1 was not found.").arg(program));

    QProcess process;
#ifndef _WIN32
    // A process group of its own, so that nothing the engine starts outlives it.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
#endif
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QEventLoop loop;
    bool failedToStart = false;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
        // A program that fails to start never sends finished.
        if (error == QProcess::FailedToStart) {
            failedToStart = true;
            loop.quit();
        }
    });
    process.start(program, arguments);
    // start() can report a failure at once, and a quit sent before exec() has no effect on it.
    // Entering the loop in that case would wait for a signal that has already gone by.
    if (!failedToStart && process.state() != QProcess::NotRunning)
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    if (failedToStart)
        return std::unexpected(
            QStringLiteral("The engine %1 cannot be started: %2").arg(program, process.errorString()));
    // The exit code has a meaning only after a normal exit, so the crash has to be ruled out
    // first.
    if (process.exitStatus() != QProcess::NormalExit)
        return std::unexpected(QStringLiteral("The engine %1 stopped abnormally.").arg(program));
    if (process.exitCode() != 0) {
        const QString said = FirstLines(process.readAllStandardError(), 4);
        return std::unexpected(
            QStringLiteral("The engine ended with exit status %1.").arg(process.exitCode()) +
            (said.isEmpty() ? QString() : QStringLiteral("\n\n") + said));
    }
    if (!QFileInfo(outputPath).isFile())
        return std::unexpected(QStringLiteral("The engine ended without writing %1.").arg(outputPath));
    return {};
}

} // namespace quilvan
