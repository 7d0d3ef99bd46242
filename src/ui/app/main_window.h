#pragma once

#include "kit/flow_window.h"

class QLabel;
class QPushButton;

namespace quilvan {

class Dialogs;
struct Session;

// frmInput1: the four ways to start a data set, help and exit. It writes the
// start mode, the data file path and the climate unit captions, and tells the
// screen flow what was chosen.
class MainWindow : public FlowWindow {
    Q_OBJECT
public:
    MainWindow(Session& session, Dialogs& dialogs);

signals:
    // A start button chose how page 1 starts; the session says how.
    void StartChosen();
    void ConvertChosen();
    void ExitConfirmed();

private:
    void ShowHelp();
    void ChooseDataFile();
    void ChooseDefaultFile();
    void ChooseEnterData();
    void AskExit();

    Session& m_session;
    Dialogs& m_dialogs;
};

} // namespace quilvan
