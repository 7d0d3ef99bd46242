#pragma once

#include "common/program_folder.h"
#include "flow_harness.h"
#include "kit/look.h"

#include <QDir>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>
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

// A FlowTest whose runs start in a program folder of their own holding the
// real engine and default.in, which is also the working folder while the
// run lasts (the program writes table.dat there).
class EngineFolderTest : public FlowTest {
protected:
    // tag names the folder ("quilvan TAG XXXXXX"); binFolder holds the
    // built engine and default.in.
    EngineFolderTest(const char* tag, const char* binFolder) : m_tag(tag), m_bin(binFolder) {}

    std::string RunFolder() override
    {
        m_folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/quilvan " + m_tag + " XXXXXX");
        for (const char* name : {"cquilvan", "default.in"})
            if (!QFile::copy(m_bin + "/" + name, Folder(name)))
                QTest::qFail("cannot set up the program folder", __FILE__, __LINE__);
        m_workingFolder = QDir::currentPath();
        QDir::setCurrent(m_folder->path());
        return m_folder->path().toStdString();
    }
    void AfterRun() override
    {
        QDir::setCurrent(m_workingFolder);
        m_folder.reset();
    }
    QString Folder(const QString& name) const { return m_folder->filePath(name); }

private:
    QString m_tag, m_bin;
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_workingFolder;
};

} // namespace quilvan::testing
