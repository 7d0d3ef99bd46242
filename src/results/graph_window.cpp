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
constexpr double kMonthX[] = {805, 1504, 2208, 2912, 3616, 4320, 5024, 5728, 6432, 7136, 7840, 8535};
// Loops over ticks and labels stop here, so that an absurd engine output (a
// right range of a billion units) cannot freeze the window.
constexpr int kMaxAxisMarks = 200;
constexpr double kLabelLineTwips = 207;

struct QuantityLook {
    const char* button; // null: the quantity has no button
    const char* caption;
    QRect place;
    double legendX1, legendX2, legendY;
    QColor legend;
    QColor curve;
};
// Indexed by r - 1.
const QuantityLook kQuantities[16] = {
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

QPointF At(double x, double y)
{
    return {x / kTwipsPerPixel, y / kTwipsPerPixel};
}

// Whole numbers as they are printed: a blank in place of a plus sign, and a
// blank behind.
QString PrintedNumber(double value)
{
    const auto whole = static_cast<long long>(std::llround(value));
    return (whole < 0 ? QString::number(whole) : QStringLiteral(" ") + QString::number(whole)) +
           QLatin1Char(' ');
}

int MarkCount(double count)
{
    if (!std::isfinite(count) || count < 0)
        return 0;
    return static_cast<int>(std::min<double>(std::ceil(count), kMaxAxisMarks));
}

} // namespace

GraphWindow::GraphWindow(const Session& session) : m_session(session)
{
    setObjectName(QStringLiteral("frmGraph"));
    setWindowTitle(QStringLiteral("Quilvan [graph]"));
    setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    setFont(SerifFont());

    for (int r = 1; r <= 16; ++r) {
        const QuantityLook& look = kQuantities[r - 1];
        if (!look.button)
            continue;
        auto* button = new QPushButton(QString::fromLatin1(look.caption), this);
        button->setObjectName(QString::fromLatin1(look.button));
        PlaceTwips(button, look.place.x(), look.place.y(), look.place.width(), look.place.height());
        QPalette palette = button->palette();
        palette.setColor(QPalette::Button, r == 2 ? kWindowGrey : QColor(Qt::white));
        button->setPalette(palette);
        connect(button, &QPushButton::clicked, this, [this, r] { PlotQuantity(r); });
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

void GraphWindow::PlotQuantity(int r)
{
    if (r < 1 || r > 16)
        return;
    m_curves.push_back(r);
    update();
}

void GraphWindow::Clear()
{
    hide();
    show();
}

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
    for (const int r : m_curves)
        DrawQuantity(painter, r);
}

void GraphWindow::DrawFrame(QPainter& painter) const
{
    const GraphScale& scale = m_session.Scale;
    const EngineOutputEntries& entries = m_session.Entries;
    painter.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(At(kLeftAxisX, kPlotTopY), At(kLeftAxisX, kPlotAxisY));
    painter.drawLine(At(kLeftAxisX, kPlotAxisY), At(kAxisEndX, kPlotAxisY));
    painter.drawLine(At(kRightAxisX, kPlotTopY), At(kRightAxisX, kPlotAxisY));
    for (int k = 1; k <= 10; ++k)
        painter.drawLine(At(800 + 704.0 * k, 4850), At(800 + 704.0 * k, kPlotAxisY));
    for (int k = 0; k < MarkCount(scale.LeftTop); ++k)
        painter.drawLine(At(800, kPlotTopY + k * scale.LeftStep), At(850, kPlotTopY + k * scale.LeftStep));
    for (int k = 0; k < MarkCount(scale.RightRange); ++k)
        painter.drawLine(At(8470, kPlotTopY + k * scale.RightStep),
                         At(8520, kPlotTopY + k * scale.RightStep));

    // Labels are printed line by line: each moves the text position down by
    // one line height. The label formula is built on a line of 207 twips
    // (202 + 5), which puts every label just above its tick; the toolkit's
    // own line for this font is shorter and would let the labels creep up
    // the axis, one more step with every label.
    const QFontMetrics metrics(painter.font());
    constexpr double lineHeight = kLabelLineTwips;
    auto print = [&](double x, double top, const QString& text) {
        painter.drawText(At(x, top) + QPointF(0, metrics.ascent()), text);
    };
    painter.setPen(palette().color(QPalette::WindowText));
    double y = 40;
    double counter = scale.LeftTop;
    for (int k = 0; k < MarkCount(scale.LeftTop + 1); ++k) {
        y += (scale.LeftStep - 202) - 5;
        counter -= 1;
        print(510, y, PrintedNumber(counter));
        y += lineHeight;
    }
    y = 40;
    counter = scale.RightTop;
    for (int k = 0; k < MarkCount(scale.RightRange + 1); ++k) {
        y += (scale.RightStep - 202) - 5;
        print(8620, y, PrintedNumber(counter));
        y += lineHeight;
        counter -= 1;
    }
    for (int m = 1; m <= kMonthCount; ++m) {
        const std::string_view name = MonthName(entries, m);
        print(620 + 704.0 * (m - 1), 4960,
              QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
    }
    const std::string caption = YearCaption(entries);
    print(500, 70, QString::fromLatin1(caption.data(), static_cast<qsizetype>(caption.size())));
}

void GraphWindow::DrawQuantity(QPainter& painter, int r) const
{
    const QuantityLook& look = kQuantities[r - 1];
    const auto quantity = static_cast<BudgetQuantity>(r);
    const bool right = IsRightAxisQuantity(quantity);
    // Right-axis strokes and curves are one pixel wide and dashed.
    const Qt::PenStyle style = right ? Qt::DashLine : Qt::SolidLine;
    const int width = right ? 1 : 2;
    painter.setPen(QPen(look.legend, width, style, Qt::FlatCap));
    painter.drawLine(At(look.legendX1, look.legendY), At(look.legendX2, look.legendY));
    painter.setPen(QPen(look.curve, width, style, Qt::FlatCap));
    const GraphScale& scale = m_session.Scale;
    QPointF previous;
    for (int m = 1; m <= kMonthCount; ++m) {
        const double value = MonthValue(m_session.Entries, quantity, m);
        const QPointF point = At(kMonthX[m - 1], right ? scale.RightY(value) : scale.LeftY(value));
        if (m > 1)
            painter.drawLine(previous, point);
        previous = point;
    }
}

} // namespace quilvan
