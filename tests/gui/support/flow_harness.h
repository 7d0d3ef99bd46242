#pragma once

#include "app/screen_flow.h"
#include "kit/session.h"
#include "scripted_dialogs.h"

#include <QCoreApplication>

#include <memory>

namespace quilvan::testing {

// One run of the program for a test: the session, the scripted dialogs and
// the screen flow, started at the main window. The end of the program is
// counted instead of quitting the test.
struct FlowHarness {
    explicit FlowHarness(const std::string& programFolder)
    {
        session.ProgramFolderPath = programFolder;
        flow = std::make_unique<ScreenFlow>(session, dialogs, [this] { ++ends; });
        flow->Start();
    }
    ~FlowHarness()
    {
        flow.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    Session session;
    ScriptedDialogs dialogs;
    int ends = 0;
    std::unique_ptr<ScreenFlow> flow;
};

} // namespace quilvan::testing
