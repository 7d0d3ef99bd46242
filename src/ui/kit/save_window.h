#pragma once

#include "kit/dialogs.h"

#include <QDialog>

class QLineEdit;

namespace quilvan {

// frmSave: offers to save the edited data set, under the file it was read
// from or under another name. It only asks; the caller writes the file.
class SaveWindow : public QDialog {
    Q_OBJECT
public:
    SaveWindow(QWidget* parent, const QString& proposedName);

    Dialogs::SaveChoice Choice() const { return m_choice; }

private:
    QLineEdit* m_fileName = nullptr;
    Dialogs::SaveChoice m_choice;
};

} // namespace quilvan
