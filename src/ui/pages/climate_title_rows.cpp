/*
 * Paints a two-row column header out of ordinary styled header cells, and a blank corner to match.
 * The header's paintSection and the corner's paintEvent each fill a style option with a text
 * holding a line break and hand it to PaintTitleRows, which draws one cell for each line. Sharing
 * that function keeps row heights and look the same in both.
 */
#include "pages/climate_title_rows.h"

#include "kit/screen_helpers.h"

#include <QPainter>
#include <QStyleOptionHeader>

namespace quilvan {

namespace {

// Draws the title rows as two rows of title cells from a header text "title\nunit".
void PaintTitleRows(const QWidget* widget, QPainter* painter, const QRect& rect,
                    const QStyleOptionHeader& base)
{
    constexpr int kHeight = TitleRowsHeader::kRowHeightTwips;
    const QStringList rows = base.text.split(QLatin1Char('\n'));
    for (int row = 0; row < TitleRowsHeader::kRows; ++row) {
        QStyleOptionHeader option = base;
        // The height is the distance between two converted edges, not a converted height, so the
        // rows meet without a gap. Were the edges 22.5 and 45 pixels, rounded up to 23 and 45, the
        // rows would be 23 and 22 high.
        option.rect = QRect(rect.x(), rect.y() + TwipsToPixels(row * kHeight), rect.width(),
                            TwipsToPixels((row + 1) * kHeight) - TwipsToPixels(row * kHeight));
        // value() gives an empty string when the header text has no second line.
        option.text = rows.value(row);
        option.textAlignment = Qt::AlignCenter;
        widget->style()->drawControl(QStyle::CE_Header, &option, painter, widget);
    }
}

} // namespace

TitleRowsHeader::TitleRowsHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setHighlightSections(true);
}

void TitleRowsHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.section = logicalIndex;
    option.text = model()->headerData(logicalIndex, orientation()).toString();
    PaintTitleRows(this, painter, rect, option);
}

TitleRowsCorner::TitleRowsCorner(QWidget* parent) : QWidget(parent)
{
    // Clicks pass through to the widget underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TitleRowsCorner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOptionHeader option;
    option.initFrom(this);
    option.text = QStringLiteral("\n");
    PaintTitleRows(this, &painter, rect(), option);
}

} // namespace quilvan
