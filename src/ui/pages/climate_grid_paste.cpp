// The climate grid's clipboard: a block of cells copied from a spreadsheet
// pastes at the selected cell, every cell checked as the editor checks one,
// and the selected block copies as a spreadsheet takes it.
#include "common/number_format.h"
#include "common/pasted_block.h"
#include "kit/dialogs.h"
#include "kit/qt_text.h"
#include "pages/climate_grid.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QTableWidget>

namespace quilvan {

namespace {

// Rows and columns in this code count the title rows and the label column too, while the widget
// holds neither. Widget row 0 is therefore row 2 here and widget column 0 is column 1: widget row
// 3, column 0 is row 5, column 1.
constexpr int kFirstDayRow = 2;
// Only the wording of a refusal. The test itself uses kLargestCellValue, so a change to one needs
// the same change to the other.
const QString kGridRange = QStringLiteral("-999999999999.99 to 999999999999.99");

QString Cells(int count)
{
    return count == 1 ? QStringLiteral("1 cell") : QStringLiteral("%1 cells").arg(count);
}

} // namespace

void ClimateGrid::SetUpClipboard()
{
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("GridMenu"));
    // The key sequences match the ones ClipboardKey answers, so menu and keyboard end in the same
    // two methods.
    m_menu->addAction(QStringLiteral("Copy"), QKeySequence::Copy, this, &ClimateGrid::CopyCells);
    m_menu->addAction(QStringLiteral("Paste"), QKeySequence::Paste, this, &ClimateGrid::PasteCells);
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("Import Station Data..."), this, &ClimateGrid::ChooseStationImport);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The signal comes only under the CustomContextMenu policy set above. For a scrolling widget
    // the position is in viewport coordinates, hence viewport() in the mapping; the grid's own
    // mapToGlobal would leave out the header's offset.
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // Not exec(): the menu must not hold up the event loop it was asked from.
        m_menu->popup(m_grid->viewport()->mapToGlobal(at));
    });
}

// True means the key was a copy or paste and needs no further handling, even when the paste itself
// was refused.
bool ClimateGrid::ClipboardKey(const QKeyEvent& key)
{
    if (key.matches(QKeySequence::Paste))
        PasteCells();
    else if (key.matches(QKeySequence::Copy))
        CopyCells();
    else
        return false;
    return true;
}

// Gives an inclusive rectangle, so loops run up to and including bottom() and right(). Widget rows
// 0 to 2 of widget column 1 come back as top 2, bottom 4, left 2, right 2. Without a selection the
// current cell stands as a block of one; of several ranges the first counts.
QRect ClimateGrid::SelectedBlock() const
{
    // Rows and columns as the user sees them.
    const auto ranges = m_grid->selectedRanges();
    if (ranges.isEmpty())
        return QRect(QPoint(CurrentColumn(), CurrentRow()), QSize(1, 1));
    const QTableWidgetSelectionRange& block = ranges.front();
    return QRect(QPoint(block.leftColumn() + 1, block.topRow() + kFirstDayRow),
                 QPoint(block.rightColumn() + 1, block.bottomRow() + kFirstDayRow));
}

void ClimateGrid::CopyCells()
{
    // If the text in the open editor is not accepted, the clipboard keeps what it held.
    if (!AcceptEditor())
        return;
    const QRect block = SelectedBlock();
    QStringList rows;
    for (int r = block.top(); r <= block.bottom(); ++r) {
        QStringList cells;
        for (int c = block.left(); c <= block.right(); ++c)
            cells << CellText(r, c);
        rows << cells.join(QLatin1Char('\t'));
    }
    // Each row ends in a line break, the last one too: a block of two by two becomes
    // "a\tb\nc\td\n".
    QGuiApplication::clipboard()->setText(rows.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

// All or nothing: the place, the shape, the fit and then each number are checked, and a failure at
// any of them returns false before a cell has changed.
bool ClimateGrid::PasteText(const QString& text)
{
    if (!AcceptEditor())
        return false;
    // Just the top-left corner matters. The size comes from the clipboard, so one value pasted on
    // ten selected cells fills one.
    const QRect block = SelectedBlock();
    const int row = block.top(), column = block.left();
    // The title rows and column 0 take no paste; this return gives no message.
    if (row < kFirstDayRow || column < 1)
        return false;
    const auto refuse = [this](const QString& why) {
        m_dialogs.Tell(this, kRefusedTitle, why + QStringLiteral(" Nothing was pasted."));
        return false;
    };
    const auto rows = SplitPastedBlock(FromQt(text));
    if (rows.empty())
        return refuse(QStringLiteral("The clipboard holds no cells to paste."));
    const int width = static_cast<int>(rows.front().size());
    // Every row must be as wide as the first, because the values are later found again by r *
    // width + c.
    for (std::size_t r = 1; r < rows.size(); ++r)
        if (static_cast<int>(rows[r].size()) != width)
            return refuse(QStringLiteral("Row %1 of the pasted cells holds %2, the first row %3; paste a "
                                         "block of whole rows.")
                              .arg(r + 1)
                              .arg(Cells(static_cast<int>(rows[r].size())), Cells(width)));
    const int height = static_cast<int>(rows.size());
    // The last column touched is column + width - 1: three columns pasted at column 5 reach column
    // 7. Row 0 holds the column titles, which is how the message names both ends.
    if (column + width - 1 >= kColumns)
        return refuse(QStringLiteral("The %1 columns pasted do not fit from %2: the grid ends at %3.")
                          .arg(width)
                          .arg(CellText(0, column), CellText(0, kColumns - 1)));
    if (row + height - 1 >= kRows)
        return refuse(
            QStringLiteral("The %1 rows pasted do not fit from %2: the grid has %3 rows from there.")
                .arg(height)
                .arg(CellName(row, column))
                .arg(kRows - row));

    // Every cell is checked before any is written.
    const bool decimalComma = QLocale().decimalPoint() == QStringLiteral(",");
    const QString decimals = decimalComma ? QStringLiteral("a comma for decimals, as the locale writes them")
                                          : QStringLiteral("a point for decimals");
    // Filled row by row: with a width of 3, the value for r = 1, c = 2 lies at index 5.
    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(width * height));
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            const std::string& cell = rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
            const auto number = PastedNumber(cell, decimalComma, kLargestCellValue);
            if (number) {
                values.push_back(*number);
                continue;
            }
            const QString name = CellName(row + r, column + c);
            const QString typed = ToQt(cell);
            // Each case must return. One that fell through would leave values a number short and
            // shift every later index.
            switch (number.error()) {
            case NumberRefusal::Empty:
                return refuse(QStringLiteral("The pasted cells hold no number for %1.").arg(name));
            case NumberRefusal::NotANumber:
                return refuse(QStringLiteral("The pasted text \"%1\" for %2 is not a number with %3.")
                                  .arg(typed, name, decimals));
            case NumberRefusal::OutOfRange:
                return refuse(QStringLiteral("The pasted number \"%1\" for %2 is beyond what the grid holds "
                                             "(%3).")
                                  .arg(typed, name, kGridRange));
            }
        }
    m_editor->hide();
    // Cells get the number formatted anew, not the pasted text, so a spreadsheet's own spelling
    // does not reach the grid.
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            SetCellText(row + r, column + c,
                        ToQt(FormatTwoDecimals(values[static_cast<std::size_t>(r * width + c)])));
    SetCurrentCell(row, column);
    m_grid->clearSelection();
    // Back to widget coordinates, both ends inclusive: three rows pasted at row 5 select widget
    // rows 3 to 5. The selection is set last, so a copy straight afterwards takes the same block.
    m_grid->setRangeSelected(QTableWidgetSelectionRange(row - kFirstDayRow, column - 1,
                                                        row - kFirstDayRow + height - 1,
                                                        column - 1 + width - 1),
                             true);
    return true;
}

// The result can be dropped, since PasteText itself tells the user of refused cells.
void ClimateGrid::PasteCells()
{
    PasteText(QGuiApplication::clipboard()->text());
}

} // namespace quilvan
