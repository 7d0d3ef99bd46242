/*
 * Stands in for the user: each question is recorded first and then answered from the head of the
 * queue for its kind. Opening and saving share one queue of file names, so a test queues names in
 * the order the program will ask. Recording comes before the check for an empty queue, so an
 * unexpected question is listed too.
 */
#include "scripted_dialogs.h"

#include <QtTest>

namespace quilvan::testing {

Dialogs::Answer ScriptedDialogs::Ask(QWidget*, const Message& message)
{
    messages << message;
    if (m_answers.isEmpty()) {
        const QByteArray text = "a message nobody expected: " + message.text.toUtf8();
        QTest::qFail(text.constData(), __FILE__, __LINE__);
        // qFail records the failure and returns, so the program still needs an answer to go on
        // with.
        return message.buttons == Buttons::YesNo ? Answer::No : Answer::Cancel;
    }
    return m_answers.dequeue();
}

QString ScriptedDialogs::NextFileName(const FileRequest& request)
{
    fileRequests << request;
    if (m_fileNames.isEmpty()) {
        const QByteArray text = "a file dialog nobody expected: " + request.title.toUtf8();
        QTest::qFail(text.constData(), __FILE__, __LINE__);
        return {};
    }
    return m_fileNames.dequeue();
}

QString ScriptedDialogs::OpenFileName(QWidget*, const FileRequest& request)
{
    return NextFileName(request);
}

QString ScriptedDialogs::SaveFileName(QWidget*, const FileRequest& request)
{
    return NextFileName(request);
}

void ScriptedDialogs::CheckAllAnswersUsed() const
{
    if (!AllAnswersUsed())
        QTest::qFail("a queued answer was never asked for", __FILE__, __LINE__);
}

Dialogs::SaveChoice ScriptedDialogs::AskToSave(QWidget*, const QString& proposedName)
{
    proposedSaveNames << proposedName;
    if (m_saveChoices.isEmpty()) {
        QTest::qFail("a save window nobody expected", __FILE__, __LINE__);
        return {};
    }
    return m_saveChoices.dequeue();
}

} // namespace quilvan::testing
