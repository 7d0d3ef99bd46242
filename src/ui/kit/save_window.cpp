/*
 * Builds the modal box that asks under which file name the edited data set is saved. The
 * constructor does nearly all the work: it places the controls in twips, connects the two buttons
 * and fixes the window's size last, because that size is measured from the controls already
 * placed. The answer leaves through Choice(), which is filled on Save and otherwise keeps the
 * value it was built with.
 */
#include "kit/save_window.h"

#include "kit/look.h"
#include "kit/screen_helpers.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace quilvan {

namespace {

// Places and sizes in twips, as designed.
constexpr int kLeft = 690, kTop = 1740, kWidth = 6360, kHeight = 3330;

} // namespace

SaveWindow::SaveWindow(QWidget* parent, const QString& proposedName) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSave"));
    setWindowTitle(QStringLiteral("Quilvan - [save file]"));
    setModal(true);
    PaintGrey(this);
    setFont(SerifFont());

    auto* explanation = new QLabel(
        QStringLiteral(
            "If you want to save the changes you made into the original file, click on Save button. Or if "
            "you want to save the changes into another file, update the file name and then click on Save "
            "button. Otherwise, click on Cancel button to unsave the changes."),
        this);
    explanation->setObjectName(QStringLiteral("Label3"));
    explanation->setWordWrap(true);
    explanation->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    PlaceTwips(explanation, 465, 330, 5235, 1050);

    auto* label = new QLabel(QStringLiteral("File Name:"), this);
    label->setObjectName(QStringLiteral("Label1"));
    PlaceTwips(label, 450, 1830, 915, 195);

    m_fileName = new QLineEdit(proposedName, this);
    m_fileName->setObjectName(QStringLiteral("Text1"));
    m_fileName->setFont(SansSerifFont());
    ShowTextStart(m_fileName);
    PlaceTwips(m_fileName, 1380, 1800, 2940, 285);

    auto* save = new QPushButton(QStringLiteral("Save"), this);
    save->setObjectName(QStringLiteral("cmdSave"));
    PlaceTwips(save, 4560, 1440, 1212, 492);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    PlaceTwips(cancel, 4560, 2160, 1212, 492);
    // Push buttons in a QDialog are auto-default unless told otherwise; without these two calls
    // Enter in the file name box would press one of them.
    save->setAutoDefault(false);
    cancel->setAutoDefault(false);

    // The name is taken exactly as it stands in the box, an empty one included, and stored before
    // accept() so that it is there when the dialog ends.
    connect(save, &QPushButton::clicked, this, [this] {
        m_choice = {true, m_fileName->text()};
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // 6360 x 3330 twips is 424 x 222 pixels outside, so 416 x 195 inside; the controls reach only
    // 385 and 177, so nothing has to grow.
    SetDesignedSize(this, kWidth, kHeight);
    MoveToTwips(this, kLeft, kTop);
}

} // namespace quilvan
