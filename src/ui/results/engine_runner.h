#pragma once

#include "kit/session.h"

#include <QString>
#include <QStringList>

#include <expected>

class QProcess;

namespace quilvan {

// Runs the engine and waits for it while the windows go on repainting. The
// engine is started with an argument list, never through a shell, so folders
// with blanks or quotes in their names work. An old output file is removed
// first, so that a run which writes none cannot be mistaken for a result.
// The engine never outlives the program: it is ended when the runner is
// destroyed, and on Linux also when the program itself dies.
class EngineRunner {
public:
    // The engine's arguments: the switch, the input, the output.
    static QStringList Arguments(const QString& inputPath, const QString& outputPath)
    {
        return {QStringLiteral("/d"), inputPath, outputPath};
    }
    // The same, and the file for the daily values.
    static QStringList Arguments(const QString& inputPath, const QString& outputPath,
                                 const QString& dailyPath)
    {
        return Arguments(inputPath, outputPath) << QStringLiteral("--daily") << dailyPath;
    }

    static constexpr int kStopGraceMs = kEngineStopGraceMs;

    explicit EngineRunner(int stopGraceMs = kStopGraceMs) : m_stopGraceMs(stopGraceMs) {}
    EngineRunner(const EngineRunner&) = delete;
    EngineRunner& operator=(const EngineRunner&) = delete;
    ~EngineRunner();

    // Runs program with the arguments and waits until it has ended. Fails,
    // with a message for the user, when the program cannot be started,
    // crashes, ends with a non-zero exit status (the reasons it printed are
    // quoted), ends without writing outputPath, or was stopped. A run that
    // succeeds returns what the program warned of on its error stream, which
    // is read whatever the exit status.
    std::expected<EngineWarnings, QString> Run(const QString& program, const QStringList& arguments,
                                               const QString& outputPath);

    bool IsRunning() const { return m_process != nullptr; }
    // Ends the running engine: asked to end, then killed after the grace.
    // Run then returns a failure and removes whatever output was written.
    void Stop();

private:
    int m_stopGraceMs;
    QProcess* m_process = nullptr;
    bool m_stopped = false;
};

// What the engine printed, for the user: its error lines ("E ...") first,
// then as many of the other lines as fit, at most maxLines lines, each cut
// to maxLength characters.
QString EngineMessages(const QByteArray& output, int maxLines = 10, int maxLength = 200);

// The warnings of a run that succeeded, from its error stream: every line
// that is not blank, as printed, counts as one warning, except the engine's
// last line "N further warnings not shown", which counts as N.
EngineWarnings ReadEngineWarnings(const QByteArray& errorOutput);

} // namespace quilvan
