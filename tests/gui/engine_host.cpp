// Runs the engine as the simulation window does and waits for it, for a test
// that kills this program while the engine runs:
// engine_host PROGRAM INPUT OUTPUT
#include "results/engine_runner.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4)
        return 1;
    quilvan::EngineRunner runner;
    const QStringList args = QCoreApplication::arguments();
    return runner.Run(args[1], quilvan::EngineRunner::Arguments(args[2], args[3]), args[3]) ? 0 : 2;
}
