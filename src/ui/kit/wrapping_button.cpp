/*
 * Paints the button in two steps: the style draws it with an empty caption, then the caption is
 * drawn on top with word wrap.
 */
#include "kit/wrapping_button.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace quilvan {

void WrappingButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
    // The style's contents area, 2 pixels narrower at each side, is the width the words wrap in.
    const QRect area =
        style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).adjusted(2, 0, -2, 0);
    // The style no longer draws the text, so the greyed colour of a disabled button has to be
    // chosen here.
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    // An access key is drawn underlined where the style shows them, never as "&".
    const bool underline = style()->styleHint(QStyle::SH_UnderlineShortcut, &option, this) != 0;
    painter.drawText(
        area, Qt::AlignCenter | Qt::TextWordWrap | (underline ? Qt::TextShowMnemonic : Qt::TextHideMnemonic),
        caption);
}

} // namespace quilvan
