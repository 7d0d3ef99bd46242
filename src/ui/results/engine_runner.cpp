/*
 * Runs the engine as a child process, waits for it in a local event loop, and turns its end into
 * either its warnings or a sentence saying why it failed. While Run waits, the window system's
 * events are still handled, which is how Stop can be called during a run. Stop asks the engine to
 * end and kills it after a grace period; Run then returns by its usual path and reports the stop.
 * m_process points at a local of Run and is set only while that wait lasts.
 */
#include "results/engine_runner.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#ifndef _WIN32
#include <csignal>
#include <unistd.h>
#endif
#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace quilvan {

namespace {

#ifndef _WIN32
// The engine runs in a process group of its own, so that whatever it starts
// is ended with it.
void SignalGroup(const QProcess& process, int signal)
{
    // A negative number addresses the whole process group. The test matters because processId
    // gives 0 when nothing runs, and kill with 0 would signal the program's own group.
    if (const qint64 pid = process.processId(); pid > 0)
        ::kill(static_cast<pid_t>(-pid), signal);
}
#endif

void EndNow(QProcess& process)
{
#ifndef _WIN32
    // The group goes first, while the engine's process number is still known; the kill below
    // reaches the engine itself on any platform.
    SignalGroup(process, SIGKILL);
#endif
    process.kill();
    process.waitForFinished(1000);
}

} // namespace

QString EngineMessages(const QByteArray& output, int maxLines, int maxLength)
{
    // "cquilvan: error E301: ..." says why the run failed; warnings only add.
    static const QRegularExpression error(QStringLiteral(R"(\berror\s+E\d{3}\b)"));
    QStringList errors, others;
    for (QString line : QString::fromLocal8Bit(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        // The dots count towards the limit: with a maxLength of 200, a longer line keeps 197
        // characters.
        if (line.size() > maxLength)
            line = line.left(maxLength - 3) + QStringLiteral("...");
        (error.match(line).hasMatch() ? errors : others) << line;
    }
    // Errors are put ahead of the other lines before the cut, so a long run of warnings cannot
    // push out the reason for the failure.
    return (errors + others).mid(0, maxLines).join(QLatin1Char('\n'));
}

EngineWarnings ReadEngineWarnings(const QByteArray& errorOutput)
{
    static const QRegularExpression further(
        QStringLiteral(R"(\bW900\b.*?(\d+) further warnings? not shown)"));
    EngineWarnings warnings;
    for (const QString& line : QString::fromLocal8Bit(errorOutput).split(QLatin1Char('\n'))) {
        const QString text = line.trimmed();
        if (text.isEmpty())
            continue;
        warnings.lines.push_back(text.toStdString());
        const auto unshown = further.match(text);
        // A W900 line stands for the number it names, not for itself: three warnings and a line
        // telling of 12 further ones give four lines and a count of 15.
        warnings.count += unshown.hasMatch() ? unshown.captured(1).toInt() : 1;
    }
    return warnings;
}

EngineRunner::~EngineRunner()
{
    if (m_process)
        EndNow(*m_process);
}

void EngineRunner::Stop()
{
    if (!m_process || m_stopped)
        return;
    m_stopped = true;
#ifndef _WIN32
    SignalGroup(*m_process, SIGTERM);
#endif
    m_process->terminate();
    QProcess* process = m_process;
    // The process is the timer's context, so the timer is dropped if Run ends and destroys it
    // before the grace period is over.
    QTimer::singleShot(m_stopGraceMs, process, [process] { EndNow(*process); });
}

std::expected<EngineWarnings, QString> EngineRunner::Run(const QString& program, const QStringList& arguments,
                                                         const QString& outputPath)
{
    // An output file left from an earlier run would pass the check at the end as this run's
    // result.
    QFile::remove(outputPath);
    if (!QFileInfo(program).isFile())
        return std::unexpected(QStringLiteral("The engine %1 was not found.").arg(program));

    QProcess process;
#ifndef _WIN32
    // Taken before the fork, for the child to compare with.
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] {
        ::setpgid(0, 0);
#ifdef __linux__
        // Should the program die without ending the engine, the system ends it.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent may have died before the request above took effect, and then no signal would
        // come. A changed parent shows this, and the child leaves without starting the engine.
        if (::getppid() != parent)
            ::_exit(127);
#endif
    });
#endif
    process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process = &process;
    m_stopped = false;
    QEventLoop loop;
    // The failure can be reported inside start, before the loop runs, where a quit would have no
    // effect. The flag keeps the loop from being entered to wait for an end that never comes.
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
    // User input goes on being delivered, so that it is dropped where it
    // lands (on disabled buttons) instead of being replayed after the run.
    if (!failedToStart && process.state() != QProcess::NotRunning)
        loop.exec();
    // From here Stop and the destructor find nothing to end, and the pointer does not outlive the
    // local process.
    m_process = nullptr;

    if (failedToStart)
        return std::unexpected(
            QStringLiteral("The engine %1 cannot be started: %2").arg(program, process.errorString()));
    // Asked before the exit status, since an engine ended by a signal would otherwise be reported
    // as having stopped abnormally. What it had written so far is removed.
    if (m_stopped) {
        QFile::remove(outputPath);
        return std::unexpected(QStringLiteral("The engine %1 was stopped.").arg(program));
    }
    if (process.exitStatus() != QProcess::NormalExit)
        return std::unexpected(QStringLiteral("The engine %1 stopped abnormally.").arg(program));
    const QByteArray errorOutput = process.readAllStandardError();
    if (process.exitCode() != 0) {
        const QString said = EngineMessages(errorOutput);
        return std::unexpected(
            QStringLiteral("The engine ended with exit status %1.").arg(process.exitCode()) +
            (said.isEmpty() ? QString() : QStringLiteral("\n\n") + said));
    }
    if (!QFileInfo(outputPath).isFile())
        return std::unexpected(QStringLiteral("The engine ended without writing %1.").arg(outputPath));
    return ReadEngineWarnings(errorOutput);
}

} // namespace quilvan
