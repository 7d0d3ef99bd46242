/*
 * Decides whether the engine gets the data file unchanged or a freshly written data set, and puts
 * the result at the session's engine input path. The start mode, the pending changes and the
 * user's answers choose the way. Saving under a name of the user's own is a side step: it may be
 * declined or fail, and the engine input is written all the same. Only a failed read of the data
 * file or a failed write of the engine input makes PrepareEngineInput return false.
 */
#include "results/prepare_engine_input.h"

#include "common/file_io.h"
#include "data/data_file.h"
#include "kit/dialogs.h"
#include "kit/qt_text.h"
#include "kit/screen_helpers.h"
#include "kit/session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quilvan {

namespace {

void Report(Dialogs& dialogs, QWidget* parent, const QString& what, const Error& error)
{
    dialogs.Tell(parent, kQuilvanTitle, what + QStringLiteral("\n\n") + ToQt(error.Message()),
                 Dialogs::Icon::Exclamation);
}

// Existing files are compared by canonical path, which resolves links and "..". Qt returns an
// empty canonical path for a missing file, so two different missing files would seem equal; that
// is why both must exist before it is used.
bool SameFile(const QString& one, const QString& other)
{
    const QFileInfo a(one), b(other);
    if (a.exists() && b.exists())
        return a.canonicalFilePath() == b.canonicalFilePath();
    return a.absoluteFilePath() == b.absoluteFilePath();
}

// The save window's choice: write the data set under the chosen name.
void SaveIfChosen(Session& session, Dialogs& dialogs, QWidget* parent, const InputDataSet& written,
                  const std::vector<ClimateRow>& dayRows)
{
    const Dialogs::SaveChoice choice = dialogs.AskToSave(parent, ProposedSaveName(session));
    if (!choice.save)
        return;
    const std::string fileName = PathFromQt(choice.fileName.trimmed());
    // The name was trimmed first, so one of blanks alone counts as none.
    if (fileName.empty()) {
        dialogs.Tell(parent, kQuilvanTitle, QStringLiteral("No file name was given: nothing was saved."),
                     Dialogs::Icon::Exclamation);
        return;
    }
    BeginBusy();
    const auto saved = WriteDataFile(fileName, written, dayRows);
    // Busy ends before the result is looked at, so that it is over when a message comes up.
    EndBusy();
    if (!saved) {
        Report(dialogs, parent, QStringLiteral("The data set was not saved."), saved.error());
        return;
    }
    // Reached only after a successful write; ProposedSaveName builds its later proposals on this
    // folder.
    session.LastDataFolder = PathFromQt(QFileInfo(PathToQt(fileName)).absolutePath());
}

// Edits of the grid that a copy of the data file would not carry: the user
// says whether to use them.
bool UseGridEdits(Dialogs& dialogs, QWidget* grid, int editedCells)
{
    const QString cells =
        editedCells == 1 ? QStringLiteral("1 cell") : QStringLiteral("%1 cells").arg(editedCells);
    return dialogs.Ask(grid,
                       {kChangedDataTitle,
                        QStringLiteral("You changed %1 of the climate grid. The data file as it is saved "
                                       "holds none of these changes: with No, the simulation runs "
                                       "without them.\n\nUse your changes in this simulation?")
                            .arg(cells),
                        Dialogs::Buttons::YesNo, Dialogs::Icon::Question}) == Dialogs::Answer::Yes;
}

} // namespace

// With the installed default.in as the data file and no folder remembered yet, the proposal is
// default.in in the home folder; for a data file elsewhere its own path comes back unchanged.
QString ProposedSaveName(const Session& session)
{
    const QString dataFile = PathToQt(session.Cycle.DataFilePath);
    const QString installed = PathToQt(session.ResourceFile("default.in"));
    if (!SameFile(dataFile, installed))
        return dataFile;
    // Never the installed file: the same name in the user's own folder.
    QString folder = session.LastDataFolder.empty() ? QDir::homePath() : PathToQt(session.LastDataFolder);
    // A remembered folder can itself be the program's or the resource folder, which would lead
    // back to the installed file.
    if (SameFile(folder, PathToQt(session.ProgramFolderPath)) ||
        SameFile(folder, PathToQt(session.ResourceFolderPath())))
        folder = QDir::homePath();
    return QDir(folder).filePath(QFileInfo(dataFile).fileName());
}

bool PrepareEngineInput(Session& session, Dialogs& dialogs, QWidget* grid,
                        const std::vector<ClimateRow>& dayRows,
                        const std::vector<ClimateBlockTexts>& furtherBlocks, int editedCells)
{
    // What the grid holds is written; the data set keeps the blocks as read.
    const auto written = [&] {
        // Each call copies the session's data set anew, so the call at the end picks up what the
        // last branch has set by then.
        InputDataSet dataSet = session.DataSet;
        dataSet.FurtherClimateBlocks = furtherBlocks;
        return dataSet;
    };
    const std::string input = session.EngineInputPath();
    const StartMode mode = session.Cycle.Mode;
    if ((session.ClimateImported || session.ModelOptionsChanged) && mode != StartMode::EnterData) {
        // The station's climate, or the model options set, are in no file
        // yet: the data set is written, and may be saved, whatever the
        // answer would have been.
        SaveIfChosen(session, dialogs, grid, written(), dayRows);
    } else if (mode == StartMode::DataFile || mode == StartMode::DefaultFile) {
        const auto answer =
            dialogs.Ask(grid, {kChangedDataTitle, QStringLiteral("Have you changed any data?"),
                               Dialogs::Buttons::YesNo, Dialogs::Icon::Question});
        // A Yes skips the second question. A No with 0 edited cells leads straight to the copy; a
        // No with 3 asks about them, and only a Yes there leaves the copy aside.
        if (answer != Dialogs::Answer::Yes &&
            (editedCells == 0 || !UseGridEdits(dialogs, grid, editedCells))) {
            const auto bytes = ReadWholeFile(session.Cycle.DataFilePath);
            if (!bytes) {
                Report(dialogs, grid, QStringLiteral("The data file cannot be copied for the engine."),
                       bytes.error());
                return false;
            }
            if (const auto copied = WriteFileAtomically(input, *bytes); !copied) {
                Report(dialogs, grid, QStringLiteral("The engine input cannot be written."), copied.error());
                return false;
            }
            return true;
        }
        SaveIfChosen(session, dialogs, grid, written(), dayRows);
    } else {
        // A reference, not a copy: these texts stay in the session's data set after the call.
        InputDataSet& data = session.DataSet;
        data.HiddenCanopyValue = "100.00000";
        data.HiddenVegetationValue1 = "0.200000";
        data.HiddenVegetationValue2 = "135.0000";
        data.HiddenVegetationValue3 = "289.0000";
        // An imported title names the year its days' dates come from.
        if (!session.ClimateImported)
            data.ClimateLines[0] = "DATA AND SIMULATION OF WATERSHED. DATA FILE 1";
    }
    // Reached by each way but the byte copy, whatever became of the save.
    if (const auto engineInput = WriteDataFile(input, written(), dayRows); !engineInput) {
        Report(dialogs, grid, QStringLiteral("The engine input cannot be written."), engineInput.error());
        return false;
    }
    return true;
}

} // namespace quilvan
