/*
 * Sets the program's common colours and fonts and offers small builders for controls that windows
 * share. InstallLook changes the application-wide defaults and so needs the QApplication to exist;
 * the other functions work on single widgets or return a font.
 */
#include "kit/look.h"

#include "kit/screen_helpers.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QWidget>

namespace quilvan {

void InstallLook()
{
    InstallFontSubstitutions();
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Window, kWindowGrey);
    palette.setColor(QPalette::Button, kWindowGrey);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::ButtonText, Qt::black);
    palette.setColor(QPalette::Text, Qt::black);
    // Disabled controls are drawn as such: grey text.
    const QColor disabledText(128, 128, 128);
    // This has to follow the plain setColor calls, which set a role for all colour groups and
    // would overwrite the disabled grey.
    for (const auto role : {QPalette::ButtonText, QPalette::WindowText, QPalette::Text})
        palette.setColor(QPalette::Disabled, role, disabledText);
    QApplication::setPalette(palette);
    QApplication::setFont(SansSerifFont());
}

QFont SansSerifFont(double points, bool bold)
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QFont SerifFont(double points, bool bold)
{
    QFont font(QStringLiteral("MS Serif"));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

void PaintGrey(QWidget* widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, kWindowGrey);
    widget->setPalette(palette);
    // Without this, a plain child widget would not paint its own background and the grey would not
    // show.
    widget->setAutoFillBackground(true);
}

QFrame* AddRaisedPanel(QWidget* parent, const QString& name, const QRect& twips)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(2);
    PlaceTwips(panel, twips.x(), twips.y(), twips.width(), twips.height());
    return panel;
}

// QLineEdit puts the cursor at the end after setText, so a long path would show its tail. Moving
// it back for unmodified text shows the start and leaves the cursor alone while the user types.
void ShowTextStart(QLineEdit* box)
{
    box->setCursorPosition(0);
    // setText clears the modified flag, typing sets it.
    QObject::connect(box, &QLineEdit::textChanged, box, [box] {
        if (!box->isModified())
            box->setCursorPosition(0);
    });
}

// The box is returned empty for the caller to fill; parent owns both it and the label.
QComboBox* AddYearBox(QWidget* parent, const QRect& labelTwips, const QRect& boxTwips)
{
    auto* label = new QLabel(QStringLiteral("Year"), parent);
    label->setObjectName(QStringLiteral("lblYear"));
    PlaceTwips(label, labelTwips);
    auto* box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("cboYear"));
    PlaceTwips(box, boxTwips);
    label->setBuddy(box);
    return box;
}

} // namespace quilvan
