#pragma once

#include "batch_runner.h"

#include "data/climate_rows.h"
#include "data/data_fields.h"
#include "data/data_file.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

namespace quilvan::testing {

inline QString DefaultDataFile()
{
    return QStringLiteral(QUILVAN_RESOURCES "/default.in");
}

// The engine's run of a data file: its exit status, output bytes and errors.
struct EngineRun {
    int exitCode = -1;
    QByteArray output;
    QByteArray err;
};

inline EngineRun RunEngine(const QString& dataFile, const QString& outputFile, const QStringList& extra = {})
{
    QProcess process;
    process.start(QStringLiteral(QUILVAN_BIN_DIR "/cquilvan"),
                  QStringList{"/d", dataFile, outputFile} + extra);
    EngineRun run;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.output = FileBytes(outputFile);
    run.err = process.readAllStandardError();
    return run;
}

// The data file a user would have written by hand for these --set values:
// the base file with each slot's text replaced, as the program writes it.
inline QString WriteDataFileWith(const QString& base, const QStringList& assignments, const QString& path)
{
    InputDataSet dataSet;
    const auto lines = ReadDataFile(base.toStdString(), dataSet);
    if (!lines)
        return {};
    for (const QString& assignment : assignments) {
        const auto slot = FindFieldSlot(assignment.section('=', 0, 0).toStdString());
        if (!slot) {
            // Not a field: a line of the model section, as a user writes it.
            if (!dataSet.ModelSection)
                dataSet.ModelSection.emplace();
            dataSet.ModelSection->push_back(
                (assignment.section('=', 0, 0) + " = " + assignment.section('=', 1)).toStdString());
            continue;
        }
        SlotText(dataSet, *slot) = assignment.section('=', 1).toStdString();
    }
    if (!WriteDataFile(path.toStdString(), dataSet, FreshClimateGridRows(dataSet)))
        return {};
    return path;
}

inline QList<QByteArray> Lines(const QByteArray& bytes)
{
    QList<QByteArray> lines = bytes.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace quilvan::testing
