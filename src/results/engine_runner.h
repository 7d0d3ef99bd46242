#pragma once

#include <QString>
#include <QStringList>

#include <expected>

namespace quilvan {

// Runs the engine and waits for it while the windows go on repainting. The
// engine is started with an argument list, never through a shell, so folders
// with blanks or quotes in their names work. An old output file is removed
// first, so that a run which writes none cannot be mistaken for a result.
class EngineRunner {
public:
    // The engine's arguments: the switch, the input, the output.
    static QStringList Arguments(const QString& inputPath, const QString& outputPath)
    {
        return {QStringLiteral("/d"), inputPath, outputPath};
    }

    // Runs program with the arguments and waits until it has ended. Fails,
    // with a message for the user, when the program cannot be started,
    // crashes, ends with a non-zero exit status (its first lines of error
    // output are quoted), or ends without writing outputPath.
    static std::expected<void, QString> Run(const QString& program, const QStringList& arguments,
                                            const QString& outputPath);
};

} // namespace quilvan
