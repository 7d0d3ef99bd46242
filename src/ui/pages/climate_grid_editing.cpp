// The climate grid's cell editor and its factor: what a cell and the factor
// take, and how a text that is not a number is refused.
#include "common/leading_number.h"
#include "common/number_format.h"
#include "common/typed_number.h"
#include "kit/dialogs.h"
#include "kit/qt_text.h"
#include "pages/climate_grid.h"

#include <QLineEdit>
#include <QTableWidget>

#include <cmath>

namespace quilvan {

namespace {

constexpr int kFirstDayRow = 2;

QString TwoDecimals(double value)
{
    return QString::fromStdString(FormatTwoDecimals(value));
}

std::expected<double, NumberRefusal> CellNumber(const QString& text)
{
    return TypedNumber(FromQt(text), ClimateGrid::kLargestCellValue);
}

const QString kGridRange = QStringLiteral("-999999999999.99 to 999999999999.99");

} // namespace

void ClimateGrid::PlaceCellEditor()
{
    const int row = CurrentRow();
    const int column = CurrentColumn();
    // The editor holds a text to be mended first: the refusal on its way
    // brings it back over its own cell.
    if (row <= 0 || column <= 0 || m_refusalQueued)
        return;
    const QModelIndex index = m_grid->model()->index(row - kFirstDayRow, column - 1);
    QRect cell = m_grid->visualRect(index);
    cell.moveTopLeft(m_grid->viewport()->mapTo(m_panel, cell.topLeft()));
    m_editor->setGeometry(cell);
    m_editRow = row;
    m_editColumn = column;
    const QString text = CellText(row, column);
    // Placing the editor is a change of its text when the cell's text differs
    // from the one it holds: a number is then rewritten with two decimals; a
    // cell that holds none (N/A, nothing) stays as it is.
    if (m_editor->text() != text)
        if (const auto number = CellNumber(text))
            SetCellText(row, column, TwoDecimals(*number));
    m_keptText = CellText(row, column);
    m_placedText = text;
    {
        const QSignalBlocker quiet(m_editor);
        m_editor->setText(text);
    }
    QPalette palette = m_editor->palette();
    palette.setColor(QPalette::Text, m_editorText);
    m_editor->setPalette(palette);
    m_editor->show();
    m_editor->raise();
    m_editor->setFocus();
}

void ClimateGrid::EditorChanged(const QString& text)
{
    if (m_editRow < kFirstDayRow || m_editColumn < 1)
        return;
    // At every key a number shows in its cell; anything else leaves the cell
    // with the value it had when the editor was placed.
    const auto number = CellNumber(text);
    SetCellText(m_editRow, m_editColumn, number ? TwoDecimals(*number) : m_keptText);
    // A text the cell does not take shows red while it is typed.
    QPalette palette = m_editor->palette();
    palette.setColor(QPalette::Text, number || text == m_placedText ? m_editorText : QColor(Qt::red));
    m_editor->setPalette(palette);
}

bool ClimateGrid::EditorTextTaken() const
{
    return !m_editor->isVisible() || m_editor->text() == m_placedText || CellNumber(m_editor->text());
}

bool ClimateGrid::AcceptEditor()
{
    if (EditorTextTaken())
        return true;
    RefuseEditorText();
    return false;
}

void ClimateGrid::HideEditor()
{
    if (EditorTextTaken()) {
        m_editor->hide();
        return;
    }
    // A message box inside a mouse press or a scroll would upset the grid:
    // it comes once the event is done.
    if (!m_refusalQueued) {
        m_refusalQueued = true;
        QMetaObject::invokeMethod(this, &ClimateGrid::RefuseEditorText, Qt::QueuedConnection);
    }
}

QString ClimateGrid::CellName(int row, int column) const
{
    const QString label = CellText(row, 0).trimmed();
    return QStringLiteral("%1 on day %2")
        .arg(CellText(0, column), label.isEmpty() ? QString::number(row - kFirstDayRow + 1) : label);
}

void ClimateGrid::RefuseEditorText()
{
    m_refusalQueued = false;
    if (EditorTextTaken())
        return;
    const QString typed = m_editor->text();
    const QString kept = m_keptText.isEmpty() ? QStringLiteral("the cell stays empty")
                                              : QStringLiteral("the cell keeps %1").arg(m_keptText);
    const QString cell = CellName(m_editRow, m_editColumn);
    QString text;
    switch (CellNumber(typed).error()) {
    case NumberRefusal::Empty:
        text = QStringLiteral("Type a number for %1, with a point for decimals; %2.").arg(cell, kept);
        break;
    case NumberRefusal::NotANumber:
        text = QStringLiteral("The text \"%1\" for %2 is not a number. Type a number, with a point for "
                              "decimals; %3.")
                   .arg(typed, cell, kept);
        break;
    case NumberRefusal::OutOfRange:
        text = QStringLiteral("The number \"%1\" for %2 is beyond what the grid holds (%3); %4.")
                   .arg(typed, cell, kGridRange, kept);
        break;
    }
    m_dialogs.Tell(this, kRefusedTitle, text);
    ReopenEditor();
}

void ClimateGrid::ReopenEditor()
{
    // Back over its own cell, with the text to mend; the moves are the
    // program's, which hide nothing.
    m_programMoving = true;
    SetCurrentCell(m_editRow, m_editColumn);
    QTableWidgetItem* item = m_grid->item(m_editRow - kFirstDayRow, m_editColumn - 1);
    m_grid->scrollToItem(item);
    m_programMoving = false;
    QRect cell = m_grid->visualItemRect(item);
    cell.moveTopLeft(m_grid->viewport()->mapTo(m_panel, cell.topLeft()));
    m_editor->setGeometry(cell);
    m_editor->show();
    m_editor->raise();
    m_editor->setFocus();
}

std::optional<double> ClimateGrid::Factor()
{
    const QString typed = m_factor->text();
    const auto factor = TypedNumber(FromQt(typed));
    if (factor)
        return *factor;
    // Read by no locale: "0,8" is refused rather than taken as 0 or 8.
    m_dialogs.Tell(this, kRefusedTitle,
                   factor.error() == NumberRefusal::OutOfRange
                       ? QStringLiteral("The factor \"%1\" is too large for a number.").arg(typed)
                       : QStringLiteral("The factor \"%1\" is not a number. Type a number, with a point for "
                                        "decimals; nothing was multiplied.")
                             .arg(typed));
    m_factor->setFocus();
    m_factor->selectAll();
    return std::nullopt;
}

void ClimateGrid::MultiplySelectedCells()
{
    if (!AcceptEditor())
        return;
    const int row = CurrentRow();
    const int column = CurrentColumn();
    // An empty factor multiplies nothing.
    if (!m_factor->text().trimmed().isEmpty()) {
        const auto factor = Factor();
        if (!factor)
            return;
        int firstRow = row, lastRow = row, firstColumn = column, lastColumn = column;
        const auto ranges = m_grid->selectedRanges();
        if (!ranges.isEmpty()) {
            const QTableWidgetSelectionRange& block = ranges.front();
            firstRow = block.topRow() + kFirstDayRow;
            lastRow = block.bottomRow() + kFirstDayRow;
            firstColumn = block.leftColumn() + 1;
            lastColumn = block.rightColumn() + 1;
        }
        // Every product is checked before any is written: one beyond the
        // grid leaves the whole block as it was.
        for (int c = firstColumn; c <= lastColumn; ++c)
            for (int r = firstRow; r <= lastRow; ++r) {
                const double product = *factor * LeadingNumber(FromQt(CellText(r, c)));
                if (!std::isfinite(product) || std::abs(product) > kLargestCellValue) {
                    m_dialogs.Tell(this, kRefusedTitle,
                                   QStringLiteral("Multiplied by %1, %2 would be beyond what the grid holds "
                                                  "(%3); nothing was multiplied.")
                                       .arg(m_factor->text().trimmed(), CellName(r, c), kGridRange));
                    m_factor->setFocus();
                    return;
                }
            }
        for (int c = firstColumn; c <= lastColumn; ++c)
            for (int r = firstRow; r <= lastRow; ++r) {
                SetCurrentCell(r, c);
                SetCellText(r, c, TwoDecimals(*factor * LeadingNumber(FromQt(CellText(r, c)))));
            }
    }
    SetCurrentCell(row, column);
    PlaceCellEditor();
}

} // namespace quilvan
