#pragma once

#include "kit/dialogs.h"

#include <QList>
#include <QQueue>

namespace quilvan::testing {

// Answers the program's questions from a queue and records every question.
// A question nobody queued an answer for fails the running test (and gets
// No, Cancel or an empty file name) instead of opening a real dialog.
class ScriptedDialogs : public Dialogs {
public:
    void QueueAnswer(Answer answer) { m_answers.enqueue(answer); }
    void QueueFileName(const QString& fileName) { m_fileNames.enqueue(fileName); }
    void QueueSaveChoice(const SaveChoice& choice) { m_saveChoices.enqueue(choice); }

    Answer Ask(QWidget* parent, const Message& message) override;
    QString OpenFileName(QWidget* parent, const FileRequest& request) override;
    QString SaveFileName(QWidget* parent, const FileRequest& request) override;
    SaveChoice AskToSave(QWidget* parent, const QString& proposedName) override;

    // What was asked, in order.
    QList<Message> messages;
    QList<FileRequest> fileRequests;
    QStringList proposedSaveNames;

    bool AllAnswersUsed() const
    {
        return m_answers.isEmpty() && m_fileNames.isEmpty() && m_saveChoices.isEmpty();
    }
    // Fails the running test when a queued answer was never asked for.
    void CheckAllAnswersUsed() const;

private:
    QString NextFileName(const FileRequest& request);

    QQueue<Answer> m_answers;
    QQueue<QString> m_fileNames;
    QQueue<SaveChoice> m_saveChoices;
};

} // namespace quilvan::testing
