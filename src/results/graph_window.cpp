/*
 * Draws a frame with two scales and, over it, one curve for each entry of m_curves. A button press
 * only adds to that list and asks for a repaint; paintEvent then draws everything anew from the
 * session's Entries and Scale, so later curves lie over earlier ones. Hiding the window empties
 * the list in hideEvent, and Clear, CloseGraph and closeEvent rely on that instead of touching the
 * list themselves. The session is held by reference and must outlive the window.
 */
#include "results/graph_window.h"

#include "kit/look.h"
#include "kit/screen_helpers.h"
#include "kit/session.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPushButton>

#include <cmath>

namespace quilvan {

namespace {

// Places and sizes in twips, as designed.
constexpr int kLeft = 930, kTop = 1665, kWidth = 9240, kHeight = 6660;
constexpr double kLeftAxisX = 800, kRightAxisX = 8540, kAxisEndX = 8520;
// The x of each month's point. Months 2 to 11 fall exactly on the strokes DrawFrame puts on the x
// axis (800 + 704 * 1 = 1504, 800 + 704 * 10 = 7840); the first and last stand 5 twips inside the
// two vertical axes at 800 and 8540.
constexpr double kMonthX[] = {805, 1504, 2208, 2912, 3616, 4320, 5024, 5728, 6432, 7136, 7840, 8535};
// Loops over ticks and labels stop here, so that an absurd engine output (a
// right range of a billion units) cannot freeze the window.
constexpr int kMaxAxisMarks = 200;
// The unit captions stand at the top of each axis, inside the frame, under
// the year caption's line.
constexpr double kUnitCaptionTop = 240, kLeftUnitX = 870, kRightUnitRightX = 8470;

// One button with its legend stroke, which runs 25 twips below the button's lower edge: 5280 + 375
// + 25 = 5680. A move of a button therefore needs new legend numbers too. An entry without a
// button still has a stroke and colours, because PlotQuantity can be called for it directly.
struct QuantityLook {
    const char* button; // null: the quantity has no button
    const char* caption;
    QRect place;
    double legendX1, legendX2, legendY;
    // Kept apart from the curve's colour because the two can differ: Rootuptake1 has 0, 225, 255
    // for its legend and 0, 255, 255 for its curve.
    QColor legend;
    QColor curve;
};
// Indexed by row number - 1; BALANCE has no entry.
const QuantityLook kQuantities[kBudgetQuantityCount - 1] = {
    {"cmdPrecip", "Precipitation", QRect(360, 5280, 1215, 375), 375, 1545, 5680, {255, 0, 0}, {255, 0, 0}},
    {"cmdInf", "Infiltration", QRect(360, 5760, 1215, 375), 375, 1545, 6160, {0, 0, 255}, {0, 0, 255}},
    {"cmdInt", "Intercept-Et", QRect(1800, 5280, 1215, 375), 1815, 2985, 5680, {80, 80, 80}, {80, 80, 80}},
    {"Command11",
     "Intercep-store",
     QRect(7560, 6240, 1335, 375),
     7575,
     8865,
     6640,
     {0, 120, 120},
     {0, 120, 120}},
    {"Command5",
     "Transpiration/Plant Et",
     QRect(2400, 6240, 2055, 375),
     2415,
     4440,
     6640,
     {0, 120, 120},
     {0, 120, 120}},
    {"Command8",
     "Net Rz Drain",
     QRect(6120, 5760, 1215, 375),
     6135,
     7295,
     6160,
     {0, 120, 120},
     {0, 120, 120}},
    {"Command1", "Rootuptake1", QRect(1800, 5760, 1215, 375), 1815, 2985, 6160, {0, 225, 255}, {0, 255, 255}},
    {"Command3", "Rootuptake2", QRect(3240, 5760, 1215, 375), 3255, 4425, 6160, {225, 255, 0}, {255, 255, 0}},
    {"Command9", "Flux Between", QRect(7560, 5760, 1335, 375), 7575, 8865, 6160, {0, 0, 0}, {0, 0, 0}},
    {"Command7", "Soil Evap", QRect(7560, 5280, 1335, 375), 7575, 8865, 5680, {0, 0, 255}, {0, 0, 255}},
    {nullptr, nullptr, QRect(), 2415, 4440, 6640, {0, 120, 120}, {0, 120, 120}},
    {"Command2",
     "Total Et",
     QRect(3240, 5280, 1215, 375),
     3255,
     4425,
     5680,
     {120, 255, 120},
     {120, 255, 120}},
    {"Command10", "Runoff", QRect(6120, 6240, 1215, 375), 6135, 7295, 6640, {0, 225, 255}, {0, 255, 255}},
    {"Command4", "Drainage/Outflow", QRect(360, 6240, 1935, 375), 375, 2265, 6640, {0, 5, 0}, {0, 5, 0}},
    {nullptr, nullptr, QRect(), 375, 2265, 6640, {0, 5, 0}, {0, 5, 0}},
    {"Command6", "Soil Storage", QRect(6120, 5280, 1215, 375), 6135, 7295, 5680, {255, 0, 0}, {255, 0, 0}},
};

// Takes twips and gives pixels, keeping the fraction.
QPointF At(double x, double y)
{
    return {x / kTwipsPerPixel, y / kTwipsPerPixel};
}

// Whole numbers as they are printed: a blank in place of a plus sign, and a
// blank behind.
QString PrintedNumber(double value)
{
    // The sign is tested after rounding, so -0.4 prints as " 0 ", while 3 gives " 3 " and -1 gives
    // "-1 ".
    const auto whole = static_cast<long long>(std::llround(value));
    return (whole < 0 ? QString::number(whole) : QStringLiteral(" ") + QString::number(whole)) +
           QLatin1Char(' ');
}

// Turns a scale length into a loop bound: 7.2 gives 8, a billion gives 200, and a negative,
// infinite or NaN length gives 0, so that nothing is drawn. The cap is applied while the number is
// still a double, because converting one too large for an int is undefined.
int MarkCount(double count)
{
    if (!std::isfinite(count) || count < 0)
        return 0;
    return static_cast<int>(std::min<double>(std::ceil(count), kMaxAxisMarks));
}

// The table is one entry shorter than the list of quantities, so callers must have ruled out
// BALANCE with IsPlottable first.
const QuantityLook& LookOf(BudgetQuantity quantity)
{
    return kQuantities[RowNumber(quantity) - 1];
}

} // namespace

GraphWindow::GraphWindow(const Session& session) : m_session(session)
{
    setObjectName(QStringLiteral("frmGraph"));
    setWindowTitle(QStringLiteral("Quilvan [graph]"));
    // Minimising can also reach a window as a hide event, and hideEvent drops the curves; without
    // this button the title bar does not offer it.
    setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    setFont(SerifFont());

    for (const BudgetQuantity quantity : kBudgetQuantities) {
        // The order of the two tests matters: LookOf may be called only once IsPlottable has
        // passed.
        if (!IsPlottable(quantity) || !LookOf(quantity).button)
            continue;
        const QuantityLook& look = LookOf(quantity);
        auto* button = new QPushButton(QString::fromLatin1(look.caption), this);
        button->setObjectName(QString::fromLatin1(look.button));
        PlaceTwips(button, look.place.x(), look.place.y(), look.place.width(), look.place.height());
        QPalette palette = button->palette();
        palette.setColor(QPalette::Button,
                         quantity == BudgetQuantity::Infiltration ? kWindowGrey : QColor(Qt::white));
        button->setPalette(palette);
        // The quantity is captured by value, since the loop variable is gone by the time a button
        // is pressed.
        connect(button, &QPushButton::clicked, this, [this, quantity] { PlotQuantity(quantity); });
    }
    auto* clear = new QPushButton(QStringLiteral("Clear"), this);
    clear->setObjectName(QStringLiteral("Command12"));
    PlaceTwips(clear, 4680, 5280, 1215, 615);
    connect(clear, &QPushButton::clicked, this, &GraphWindow::Clear);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("cmdExit"));
    PlaceTwips(close, 4680, 6000, 1215, 615);
    connect(close, &QPushButton::clicked, this, &GraphWindow::CloseGraph);

    SetDesignedSize(this, kWidth, kHeight);
    MoveToTwips(this, kLeft, kTop);
}

void GraphWindow::PlotQuantity(BudgetQuantity quantity)
{
    if (!IsPlottable(quantity))
        return;
    // A repeated quantity is added again: two presses of one button give two entries in Curves(),
    // drawn on the same points.
    m_curves.push_back(quantity);
    update();
}

// hide() delivers the hide event before it returns, so the curves are already gone when show()
// brings the window back.
void GraphWindow::Clear()
{
    hide();
    show();
}

// Uses hide() and not close(), which would go through closeEvent and emit ClosedByUser instead.
// Curves() is already empty when the signal goes out.
void GraphWindow::CloseGraph()
{
    hide();
    emit ClosedByItsButton();
}

void GraphWindow::hideEvent(QHideEvent* event)
{
    // The surface keeps no drawing: hidden, the curves are gone.
    m_curves.clear();
    FlowWindow::hideEvent(event);
}

void GraphWindow::closeEvent(QCloseEvent* event)
{
    // The window lives on: a close through the frame only hides it.
    event->ignore();
    hide();
    emit ClosedByUser();
}

void GraphWindow::paintEvent(QPaintEvent* event)
{
    FlowWindow::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    DrawFrame(painter);
    for (const BudgetQuantity quantity : m_curves)
        DrawQuantity(painter, quantity);
}

void GraphWindow::DrawFrame(QPainter& painter) const
{
    const EngineOutputEntries& entries = m_session.Entries;
    painter.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(At(kLeftAxisX, kPlotTopY), At(kLeftAxisX, kPlotAxisY));
    painter.drawLine(At(kLeftAxisX, kPlotAxisY), At(kAxisEndX, kPlotAxisY));
    painter.drawLine(At(kRightAxisX, kPlotTopY), At(kRightAxisX, kPlotAxisY));
    for (int k = 1; k <= 10; ++k)
        painter.drawLine(At(800 + 704.0 * k, 4850), At(800 + 704.0 * k, kPlotAxisY));
    for (const double y : LeftTicks())
        painter.drawLine(At(800, y), At(850, y));
    for (const double y : RightTicks())
        painter.drawLine(At(8470, y), At(8520, y));

    const QFontMetrics metrics(painter.font());
    auto print = [&](double x, double top, const QString& text) {
        // drawText takes the baseline, so the font's ascent is added to turn a top edge into one.
        painter.drawText(At(x, top) + QPointF(0, metrics.ascent()), text);
    };
    // A label's digits are centred on its tick: half their height below it
    // is the baseline.
    auto printCentred = [&](const PlacedText& label) {
        const QPointF at = At(label.x, label.centreY);
        painter.drawText(at + QPointF(0, metrics.capHeight() / 2.0), label.text);
    };
    painter.setPen(palette().color(QPalette::WindowText));
    for (const PlacedText& label : LeftLabels())
        printCentred(label);
    for (const PlacedText& label : RightLabels())
        printCentred(label);
    if (const QString unit = UnitCaption(); !unit.isEmpty()) {
        print(kLeftUnitX, kUnitCaptionTop, unit);
        // Right-aligned: the text's width comes in pixels and is turned into twips, so a caption
        // 20 pixels wide starts 20 * kTwipsPerPixel to the left of 8470.
        print(kRightUnitRightX - metrics.horizontalAdvance(unit) * kTwipsPerPixel, kUnitCaptionTop, unit);
    }
    for (int m = 1; m <= kMonthCount; ++m) {
        const std::string_view name = MonthName(entries, m);
        // Each name starts 180 twips left of its month's place on the axis: 620 for month 1, 1324
        // for month 2, whose stroke is at 1504. The length is passed along because a string_view
        // need not end in a null character.
        print(620 + 704.0 * (m - 1), 4960,
              QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
    }
    const std::string caption = YearCaption(entries);
    print(500, 70, QString::fromLatin1(caption.data(), static_cast<qsizetype>(caption.size())));
}

std::vector<GraphWindow::PlacedText> GraphWindow::LeftLabels() const
{
    // LeftTop - 1 down to -1: the x axis stands for -1.
    const GraphScale& scale = m_session.Scale;
    std::vector<PlacedText> labels;
    // One mark more than LeftTop, to reach -1: a LeftTop of 5 gives six labels, 4, 3, 2, 1, 0 and
    // -1.
    for (int k = 0; k < MarkCount(scale.LeftTop + 1); ++k) {
        const double value = scale.LeftTop - 1 - k;
        labels.push_back({PrintedNumber(value), 510, scale.LeftY(value)});
    }
    return labels;
}

std::vector<GraphWindow::PlacedText> GraphWindow::RightLabels() const
{
    const GraphScale& scale = m_session.Scale;
    std::vector<PlacedText> labels;
    // Both ends of the range get a label: a RightTop of 3 with a RightRange of 4 gives 3, 2, 1, 0
    // and -1.
    for (int k = 0; k < MarkCount(scale.RightRange + 1); ++k) {
        const double value = scale.RightTop - k;
        labels.push_back({PrintedNumber(value), 8620, scale.RightY(value)});
    }
    return labels;
}

std::vector<double> GraphWindow::LeftTicks() const
{
    std::vector<double> ticks;
    // One tick fewer than LeftLabels has labels, as the lowest label stands at the x axis itself.
    // RightTicks does the same for its side.
    for (int k = 0; k < MarkCount(m_session.Scale.LeftTop); ++k)
        ticks.push_back(kPlotTopY + k * m_session.Scale.LeftStep);
    return ticks;
}

std::vector<double> GraphWindow::RightTicks() const
{
    std::vector<double> ticks;
    for (int k = 0; k < MarkCount(m_session.Scale.RightRange); ++k)
        ticks.push_back(kPlotTopY + k * m_session.Scale.RightStep);
    return ticks;
}

QString GraphWindow::UnitCaption() const
{
    // The namespace is needed: inside the class the bare name finds this method, which takes no
    // arguments.
    const std::string caption = quilvan::UnitCaption(m_session.Entries);
    return QString::fromLatin1(caption.data(), static_cast<qsizetype>(caption.size()));
}

void GraphWindow::DrawQuantity(QPainter& painter, BudgetQuantity quantity) const
{
    const QuantityLook& look = LookOf(quantity);
    const bool right = IsRightAxisQuantity(quantity);
    // Right-axis strokes and curves are one pixel wide and dashed.
    const Qt::PenStyle style = right ? Qt::DashLine : Qt::SolidLine;
    const int width = right ? 1 : 2;
    painter.setPen(QPen(look.legend, width, style, Qt::FlatCap));
    painter.drawLine(At(look.legendX1, look.legendY), At(look.legendX2, look.legendY));
    painter.setPen(QPen(look.curve, width, style, Qt::FlatCap));
    const GraphScale& scale = m_session.Scale;
    QPointF previous;
    // Month 1 only sets the starting point, so twelve values make eleven strokes.
    for (int m = 1; m <= kMonthCount; ++m) {
        const double value = MonthValue(m_session.Entries, quantity, m);
        const QPointF point = At(kMonthX[m - 1], right ? scale.RightY(value) : scale.LeftY(value));
        if (m > 1)
            painter.drawLine(previous, point);
        previous = point;
    }
}

} // namespace quilvan
