/*
 * Supplies the parameter pages with their common widgets, their drawing and the checks on typed
 * text. The Add helpers create children at places given in twips, while unit texts and divider
 * lines are no widgets: they are kept as data and drawn by paintEvent. The checks read a box's
 * text, report the first problem through the Dialogs they are given and return false. They store
 * nothing, so a page has to run them before it takes over any StoredText.
 */
#include "pages/parameter_page.h"

#include "common/leading_number.h"
#include "common/text.h"
#include "common/typed_number.h"
#include "kit/dialogs.h"
#include "kit/look.h"
#include "kit/qt_text.h"
#include "kit/screen_helpers.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

namespace quilvan {

namespace {

const QColor kTeal(0, 128, 128);
const QColor kBoundGreen(0, 128, 0);
// In twips, 1440 to the inch: a bound label is about a third of an inch wide and a fifth high.
constexpr int kBoundWidth = 495;
constexpr int kBoundHeight = 285;
constexpr int kLineMargin = 120;

} // namespace

// The page keeps only a view of the unit texts, so the array behind it must outlive the page.
ParameterPage::ParameterPage(const char* windowName, const char* caption, std::span<const UnitText> units)
    : m_units(units)
{
    setObjectName(QString::fromLatin1(windowName));
    setWindowTitle(QString::fromLatin1(caption));
    setFont(SerifFont());
}

QLabel* ParameterPage::AddLabel(const QString& text, int x, int y, int width, int height,
                                Qt::Alignment alignment)
{
    auto* label = new QLabel(text, this);
    label->setAlignment(alignment);
    PlaceTwips(label, x, y, width, height);
    return label;
}

QLineEdit* ParameterPage::AddBox(const QString& name, int x, int y, int width, int height)
{
    auto* box = new QLineEdit(this);
    box->setObjectName(name);
    box->setFont(SansSerifFont());
    ShowTextStart(box);
    PlaceTwips(box, x, y, width, height);
    return box;
}

QLabel* ParameterPage::AddBoundLabel(const QString& name, const QString& text, int x, int y)
{
    QLabel* label = AddLabel(text, x, y, kBoundWidth, kBoundHeight, Qt::AlignCenter);
    label->setObjectName(name);
    label->setFont(SansSerifFont(9.75));
    label->setFrameStyle(QFrame::Box | QFrame::Plain);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, kBoundGreen);
    label->setPalette(palette);
    // Without this the label would not fill its area with the white set in the palette.
    label->setAutoFillBackground(true);
    return label;
}

QPushButton* ParameterPage::AddButton(const PageButton& layout)
{
    auto* button = new QPushButton(QString::fromLatin1(layout.caption), this);
    button->setObjectName(QString::fromLatin1(layout.name));
    button->setFont(layout.sansSerif ? SansSerifFont() : SerifFont());
    PlaceTwips(button, layout.place.x(), layout.place.y(), layout.place.width(), layout.place.height());
    return button;
}

// Only notes the height; paintEvent draws the line. No repaint is requested here, so lines belong
// to the building of the page.
void ParameterPage::AddTealLine(int y)
{
    m_tealLines.push_back(y);
}

int ParameterPage::TypedCount(QLineEdit* box, const QString& text, const CountRule& rule, Dialogs& dialogs)
{
    // An empty box is no error. This also keeps the call quiet if clearing a refused box leads
    // back here through a change signal.
    if (text.isEmpty())
        return 0;
    const double count = LeadingNumber(FromQt(text));
    // Both bounds are themselves allowed; a message is chosen only beyond them.
    const char* refusal = count < rule.minimum   ? rule.belowMessage
                          : count > rule.maximum ? rule.aboveMessage
                                                 : nullptr;
    if (refusal) {
        dialogs.Tell(this, kCountErrorTitle, QString::fromLatin1(refusal), Dialogs::Icon::Exclamation);
        box->clear();
        return 0;
    }
    // Only the exact digits count. With bounds 1 to 5, "3" gives 3 and "7" was refused above,
    // while "3.0" is in bounds but matches no k, so it gives 0 and stays in the box.
    for (int k = rule.minimum; k <= rule.maximum; ++k)
        if (text == QString::number(k))
            return k;
    return 0;
}

std::string ParameterPage::StoredText(const QLineEdit* box)
{
    return std::string(TrimBlanks(FromQt(box->text())));
}

QString ParameterPage::Caption(const char* field)
{
    const std::string_view caption = FieldNamed(field).caption;
    return QString::fromLatin1(caption.data(), static_cast<qsizetype>(caption.size()));
}

// Value and layer are named only where the field has more than one: value 2 of a field with three
// values and one layer reads as the quoted caption, then ", value 2".
QString ParameterPage::SlotPlace(const FieldSlot& slot)
{
    const std::string_view caption = TrimBlanks(slot.field->caption);
    QString where =
        QStringLiteral("\"%1\"").arg(QString::fromLatin1(caption.data(), qsizetype(caption.size())));
    if (slot.field->values > 1)
        where += QStringLiteral(", value %1").arg(slot.value);
    if (slot.field->layers > 1)
        where += QStringLiteral(", layer %1").arg(slot.layer);
    return where;
}

bool ParameterPage::HoldsOneValueEach(std::span<const BoxSlot> boxes, Dialogs& dialogs)
{
    for (const auto& [box, slot] : boxes) {
        // A slot with no line in the data file cannot shift other values, so its text may hold
        // blanks or commas.
        if (slot.field->line == FileLine::None || IsOneItem(FromQt(box->text())))
            continue;
        dialogs.Tell(this, kRefusedTitle,
                     QStringLiteral("The value \"%1\" of %2 is not one number. Use a point for decimals, "
                                    "and no comma or blank inside a value.")
                         .arg(ToQt(StoredText(box)), SlotPlace(slot)));
        return false;
    }
    return true;
}

bool ParameterPage::HoldsANumber(const BoxSlot& box, Dialogs& dialogs)
{
    // A slot outside the data file's lines need not be a number.
    if (box.slot.field->line == FileLine::None)
        return true;
    const auto number = TypedNumber(FromQt(box.box->text()));
    if (number)
        return true;
    const QString where = SlotPlace(box.slot);
    const QString typed = ToQt(StoredText(box.box));
    QString text;
    // An empty box has its own wording, since quoting its text would show nothing.
    switch (number.error()) {
    case NumberRefusal::Empty:
        text =
            QStringLiteral("The box %1 is empty. Type a number there, with a point for decimals.").arg(where);
        break;
    case NumberRefusal::NotANumber:
        text = QStringLiteral("The value \"%1\" of %2 is not a number. Type a number, with a point for "
                              "decimals.")
                   .arg(typed, where);
        break;
    case NumberRefusal::OutOfRange:
        text = QStringLiteral("The value \"%1\" of %2 is too large for a number.").arg(typed, where);
        break;
    }
    dialogs.Tell(this, kRefusedTitle, text);
    box.box->setFocus();
    return false;
}

// Stops at the first refusal, so the user gets one message at a time and the focus stays on the
// box it names.
bool ParameterPage::HoldNumbers(std::span<const BoxSlot> boxes, Dialogs& dialogs)
{
    for (const BoxSlot& box : boxes)
        if (!HoldsANumber(box, dialogs))
            return false;
    return true;
}

void ParameterPage::paintEvent(QPaintEvent* event)
{
    // The base window paints first, so that the lines and unit texts lie on top of it.
    FlowWindow::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QPen(kTeal, 2));
    // The right end follows the current width, so a line keeps the same margin on both sides when
    // the window is resized.
    for (const int y : m_tealLines)
        painter.drawLine(TwipsToPixels(kLineMargin), TwipsToPixels(y), width() - TwipsToPixels(kLineMargin),
                         TwipsToPixels(y));
    // Puts the pen back from teal to the window's text colour before the unit texts are drawn.
    painter.setPen(palette().color(QPalette::WindowText));
    DrawUnitTexts(painter, font(), m_units);
}

QStringList ParameterPage::UnitReadings() const
{
    QStringList readings;
    for (const UnitText& unit : m_units)
        readings << UnitReading(unit);
    return readings;
}

} // namespace quilvan
