/*
 * Keeps a list of chosen quantities and turns it, with the session's figures, into a picture
 * whenever one is needed. A quantity button appends to the list and asks for a repaint; painting,
 * copying and saving each call Picture(), which computes the geometry afresh, so they agree with
 * the session at that moment. Erasing happens in one place, the hide event, and Clear and both
 * ways of closing rely on it.
 */
#include "results/graph_window.h"

#include "budget/budget_years.h"
#include "kit/dialogs.h"
#include "kit/look.h"
#include "kit/qt_text.h"
#include "kit/screen_helpers.h"
#include "kit/session.h"
#include "results/graph_drawing.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPushButton>

namespace quilvan {

namespace {

// Places and sizes in twips, as designed.
constexpr int kLeft = 930, kTop = 1665, kWidth = 9240, kHeight = 6660;

const QString kPictureFilter = QStringLiteral("PNG picture (*.png)|*.png|SVG picture (*.svg)|*.svg");

} // namespace

GraphWindow::GraphWindow(const Session& session, Dialogs& dialogs) : m_session(session), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("frmGraph"));
    setWindowTitle(QStringLiteral("Quilvan [graph]"));
    // Qt may send a hide event to a window that is minimised, and hideEvent drops the curves.
    setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    setFont(SerifFont());

    for (const BudgetQuantity quantity : kBudgetQuantities) {
        if (!IsPlottable(quantity) || !HasButton(quantity))
            continue;
        const QuantityLook& look = LookOf(quantity);
        auto* button = new QPushButton(QString::fromLatin1(look.caption), this);
        button->setObjectName(QString::fromLatin1(look.control));
        PlaceTwips(button, static_cast<int>(look.x), static_cast<int>(look.y), static_cast<int>(look.width),
                   static_cast<int>(look.height));
        QPalette palette = button->palette();
        palette.setColor(QPalette::Button,
                         quantity == BudgetQuantity::Infiltration ? kWindowGrey : QColor(Qt::white));
        button->setPalette(palette);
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

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("GraphMenu"));
    m_menu->addAction(QStringLiteral("Copy"), this, &GraphWindow::CopyPicture);
    m_menu->addAction(QStringLiteral("Save As..."), this, [this] { SavePictureAs(1); });
    m_menu->addAction(QStringLiteral("Save As (2x)..."), this, [this] { SavePictureAs(2); });

    SetDesignedSize(this, kWidth, kHeight);
    MoveToTwips(this, kLeft, kTop);
}

// A quantity pressed twice is held twice, as nothing here looks for duplicates. update() only
// schedules the repaint, so several calls in a row may be drawn in one paint event.
void GraphWindow::PlotQuantity(BudgetQuantity quantity)
{
    if (!IsPlottable(quantity))
        return;
    m_curves.push_back(quantity);
    update();
}

// hide() delivers the hide event before it returns, so the curves are gone by the time the window
// is shown again.
void GraphWindow::Clear()
{
    hide();
    show();
}

// The signal comes after the hiding, so whoever receives it finds Curves() empty. A close through
// the frame emits ClosedByUser instead, which lets the two be told apart.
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

void GraphWindow::contextMenuEvent(QContextMenuEvent* event)
{
    // Not exec(): the menu must not hold up the event loop it was asked from.
    m_menu->popup(event->globalPos());
}

void GraphWindow::paintEvent(QPaintEvent* event)
{
    FlowWindow::paintEvent(event);
    QPainter painter(this);
    DrawGraph(painter, Picture(), LookOfWindow(*this), false);
}

// Monthly data come from Entries and Scale; with all years shown, Years is used and Scale plays no
// part.
GraphPicture GraphWindow::Picture() const
{
    if (!m_session.AllYearsShown())
        return GraphGeometry(MonthlyGraphData(m_session.Entries, m_session.Scale), m_curves);
    // The widest year label, measured in pixels in the window's own font, is passed on in twips,
    // hence the factor below.
    const QFontMetrics metrics(font());
    int widest = 0;
    for (const auto& year : m_session.Years)
        widest = std::max(widest, metrics.horizontalAdvance(ToQt(YearLabel(year))));
    return GraphGeometry(YearlyGraphData(m_session.Years, widest * kTwipsPerPixel), m_curves);
}

QString GraphWindow::UnitCaption() const
{
    // The qualifier is needed: inside the class the plain name finds this member, which takes no
    // argument, and not the free function.
    return ToQt(quilvan::UnitCaption(m_session.Entries));
}

void GraphWindow::CopyPicture()
{
    QGuiApplication::clipboard()->setImage(GraphImage(Picture(), LookOfWindow(*this), 1));
}

void GraphWindow::SavePictureAs(int factor)
{
    const QString path = m_dialogs.SaveFileName(
        this,
        {factor == 1 ? QStringLiteral("Save Graph As") : QStringLiteral("Save Graph As (2x)"), kPictureFilter,
         QStringLiteral("png"), QDir::currentPath(), QStringLiteral("graph.png"), false});
    if (path.isEmpty())
        return;
    // The picture is built after the dialog has returned, so it holds the curves and the window
    // size of that moment.
    if (const auto saved = SaveGraph(PathFromQt(path), Picture(), LookOfWindow(*this), factor); !saved)
        m_dialogs.Tell(this, kQuilvanTitle,
                       QStringLiteral("The graph cannot be saved:\n\n") + PathToQt(saved.error().file) +
                           QStringLiteral(": ") + ToQt(saved.error().problem),
                       Dialogs::Icon::Exclamation);
}

} // namespace quilvan
