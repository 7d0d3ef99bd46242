#pragma once

#include <QHeaderView>
#include <QWidget>

namespace quilvan {

// The climate grid's two fixed title rows (title, unit), 300 twips each:
// drawn as the column header of the day rows, from header texts
// "title\nunit". Clickable as the grid's own header: a title chooses its
// column.
class TitleRowsHeader : public QHeaderView {
public:
    static constexpr int kRowHeightTwips = 300;
    static constexpr int kRows = 2;

    explicit TitleRowsHeader(QWidget* parent);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};

// Covers the grid's corner, column 0 of the title rows, with its two empty
// title cells.
class TitleRowsCorner : public QWidget {
public:
    explicit TitleRowsCorner(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace quilvan
