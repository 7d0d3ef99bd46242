#pragma once

#include "common/program_folder.h"
#include "flow_harness.h"
#include "kit/look.h"

#include <QObject>
#include <QtTest>

#include <memory>
#include <string>

namespace quilvan::testing {

// The fixture of a test class that drives the whole program: the look is
// installed once, every test function gets a fresh run of the program, and
// after it every queued answer must have been asked for. A class sets the
// run up in a folder of its own by overriding RunFolder, and cleans up after
// the run in AfterRun.
class FlowTest : public QObject {
    Q_OBJECT
protected:
    // Called before each test function's run starts; returns its program folder.
    virtual std::string RunFolder() { return ProgramFolder(); }
    // Called after each run has ended.
    virtual void AfterRun() {}

    std::unique_ptr<FlowHarness> m_run;

private slots:
    void initTestCase() { InstallLook(); }
    void init() { m_run = std::make_unique<FlowHarness>(RunFolder()); }
    void cleanup()
    {
        m_run->dialogs.CheckAllAnswersUsed();
        m_run.reset();
        AfterRun();
    }
};

} // namespace quilvan::testing
