#pragma once

#include <QString>

#include <utility>

class QWidget;

namespace quilvan {

// The titles of the program's message boxes, each written here once.
// kApplicationTitle: shown when a box names none of its own.
inline const QString kApplicationTitle = QStringLiteral("QUILVAN V1.1");
// Help texts, questions and reports of the windows.
inline const QString kQuilvanTitle = QStringLiteral("Quilvan");
// The question before a simulation.
inline const QString kChangedDataTitle = QStringLiteral("Quilvan 1.0");
// A count typed out of range.
inline const QString kCountErrorTitle = QStringLiteral("Error");
// A refused Continue.
inline const QString kRefusedTitle = QStringLiteral("Error!");

// Every modal question of the program goes through this one service, so that
// tests can answer them. The program uses QtDialogs; tests use a scripted
// service that returns queued answers.
class Dialogs {
public:
    enum class Buttons { Ok, YesNo, OkCancel };
    enum class Icon { None, Question, Exclamation, Information, Critical };
    enum class Answer { Ok, Cancel, Yes, No };

    struct Message {
        Message() = default;
        Message(QString title, QString text, Buttons buttons = Buttons::Ok, Icon icon = Icon::None,
                QString details = {})
            : title(std::move(title)), text(std::move(text)), buttons(buttons), icon(icon),
              details(std::move(details))
        {
        }

        QString title; // empty: the application title
        QString text;
        Buttons buttons = Buttons::Ok;
        Icon icon = Icon::None;
        QString details; // shown on request below the text; none when empty
    };

    // A file-open or file-save request as the program's windows describe it.
    // filter is a list of "description|pattern" pairs joined by '|', as in
    // "Data(*.in)|*.in|All files(*.*)|*.*"; the first entry is selected.
    struct FileRequest {
        QString title;
        QString filter;
        QString defaultExtension; // e.g. "*.in" or "in"
        QString initialFolder;
        QString fileName;      // the name the dialog starts with
        bool mustExist = true; // an open dialog that accepts a file not there yet
    };

    // What the user chose in the save window: to save under fileName, or not.
    struct SaveChoice {
        bool save = false;
        QString fileName;
    };

    virtual ~Dialogs() = default;
    virtual Answer Ask(QWidget* parent, const Message& message) = 0;
    // The chosen file's path, or the empty text when the user cancelled.
    virtual QString OpenFileName(QWidget* parent, const FileRequest& request) = 0;
    // For exports the user names a file for (a graph saved as a picture).
    virtual QString SaveFileName(QWidget* parent, const FileRequest& request) = 0;
    // The save window, modal, proposing a file name.
    virtual SaveChoice AskToSave(QWidget* parent, const QString& proposedName) = 0;

    // Shorthands for the common cases.
    void Tell(QWidget* parent, const QString& title, const QString& text, Icon icon = Icon::None)
    {
        Ask(parent, {title, text, Buttons::Ok, icon});
    }
};

// Real modal dialogs.
class QtDialogs : public Dialogs {
public:
    Answer Ask(QWidget* parent, const Message& message) override;
    QString OpenFileName(QWidget* parent, const FileRequest& request) override;
    QString SaveFileName(QWidget* parent, const FileRequest& request) override;
    SaveChoice AskToSave(QWidget* parent, const QString& proposedName) override;
};

// The extension a typed file name without one gets from a default-extension
// setting: the first pattern's ("*.set;*.dat" gives "set"), none for "*.*".
QString DefaultSuffix(const QString& defaultExtension);

// "Data(*.set;*.dat)|*.set;*.dat|Text (*.txt)|*.txt" as Qt name filters,
// each name shown once: "Data(*.set *.dat)", "Text (*.txt)". Qt takes the
// patterns from the name's last parentheses and splits them at blanks only,
// so the patterns there are the request's, blank-separated; a name without
// them gets them appended.
QStringList QtNameFilters(const QString& filter);

} // namespace quilvan
