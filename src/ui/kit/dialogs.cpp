/*
 * Puts the program's questions to the user with real Qt dialogs and translates between the
 * program's own terms and Qt's. A file request passes through MakeFileDialog, gets its open or
 * save mode from the caller and ends in RunFileDialog, which shows it and deletes it.
 * QtNameFilters and DefaultSuffix do the text conversion for these two steps.
 */
#include "kit/dialogs.h"

#include "kit/save_window.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>

namespace quilvan {

namespace {

// The caller must pass the result on to RunFileDialog, which deletes it; the parent would
// otherwise keep it until its own end.
QFileDialog* MakeFileDialog(QWidget* parent, const Dialogs::FileRequest& request)
{
    auto* dialog = new QFileDialog(parent, request.title, request.initialFolder);
    dialog->setNameFilters(QtNameFilters(request.filter));
    if (!request.fileName.isEmpty())
        dialog->selectFile(request.fileName);
    return dialog;
}

QString RunFileDialog(QFileDialog* dialog, const QString& defaultExtension)
{
    const bool accepted = dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty();
    // The path is copied out before the dialog is deleted. Cancelling leaves it empty, and an
    // empty path never gets an extension below.
    QString chosen = accepted ? dialog->selectedFiles().constFirst() : QString();
    delete dialog;
    // A file that is there is taken as it is, with or without an extension.
    const QString suffix = DefaultSuffix(defaultExtension);
    // With a default of "*.in", a new name "run1" becomes "run1.in", while "run1.txt" keeps its
    // own extension.
    if (!chosen.isEmpty() && !suffix.isEmpty() && !QFileInfo::exists(chosen) &&
        QFileInfo(chosen).suffix().isEmpty())
        chosen += QLatin1Char('.') + suffix;
    return chosen;
}

} // namespace

QString DefaultSuffix(const QString& defaultExtension)
{
    // "*.set;*.dat" is cut to "*.set" and then to "set", and a bare "in" passes unchanged. "*.*"
    // leaves "*", which is no usable extension and gives the empty text.
    QString first = defaultExtension.section(QLatin1Char(';'), 0, 0).trimmed();
    first.remove(QStringLiteral("*."));
    return first.contains(QLatin1Char('*')) ? QString() : first;
}

QStringList QtNameFilters(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    // Description and pattern are taken in pairs; a last part without a partner is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts[i];
        const QString patterns = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '));
        // For "Data(*.set;*.dat)" the text up to the last parenthesis, "Data(", is kept and the
        // blank-separated patterns follow. "Text" with "*.txt" becomes "Text (*.txt)".
        const qsizetype open = name.lastIndexOf(QLatin1Char('('));
        if (open >= 0 && name.endsWith(QLatin1Char(')')))
            name = name.left(open + 1) + patterns + QLatin1Char(')');
        else
            name += QStringLiteral(" (") + patterns + QLatin1Char(')');
        filters << name;
    }
    return filters;
}

Dialogs::Answer QtDialogs::Ask(QWidget* parent, const Message& message)
{
    QMessageBox box(parent);
    box.setWindowTitle(message.title.isEmpty() ? kApplicationTitle : message.title);
    box.setText(message.text);
    if (!message.details.isEmpty())
        box.setDetailedText(message.details);
    switch (message.icon) {
    case Icon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    case Icon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case Icon::Exclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case Icon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case Icon::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    }
    switch (message.buttons) {
    case Buttons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case Buttons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case Buttons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    }
    // Cancel and any result not listed share the default branch, which gives the declining answer:
    // No for a yes/no box, Cancel for the others.
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::Ok:
        return Answer::Ok;
    default:
        return message.buttons == Buttons::YesNo ? Answer::No : Answer::Cancel;
    }
}

QString QtDialogs::OpenFileName(QWidget* parent, const FileRequest& request)
{
    QFileDialog* dialog = MakeFileDialog(parent, request);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(request.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    return RunFileDialog(dialog, request.defaultExtension);
}

QString QtDialogs::SaveFileName(QWidget* parent, const FileRequest& request)
{
    QFileDialog* dialog = MakeFileDialog(parent, request);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    return RunFileDialog(dialog, request.defaultExtension);
}

} // namespace quilvan

namespace quilvan {

Dialogs::SaveChoice QtDialogs::AskToSave(QWidget* parent, const QString& proposedName)
{
    SaveWindow window(parent, proposedName);
    // exec() blocks until the window closes, so the choice is read after the user has decided and
    // before the window is destroyed.
    window.exec();
    return window.Choice();
}

} // namespace quilvan
