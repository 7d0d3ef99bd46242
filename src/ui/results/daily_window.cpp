/*
 * Shows the days of a run as a graph that can be zoomed, copied, saved and exported. Load reads
 * the daily file, Follow picks the span of rows for the year or years shown, and ShowRows sets the
 * part of that span in view. The day boxes, the All button and a drag across the plot all end in
 * ShowRows, which keeps the boxes, the range text and the plot in step. Rows count from 0 in the
 * whole file and ranges leave out their end, while the day boxes count from 1 within the span.
 */
#include "results/daily_window.h"

#include "budget/budget_csv.h"
#include "common/file_io.h"
#include "kit/dialogs.h"
#include "kit/look.h"
#include "kit/qt_text.h"
#include "kit/screen_helpers.h"
#include "kit/session.h"
#include "results/daily_plot.h"
#include "results/graph_drawing.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace quilvan {

namespace {

// The first size, in twips; the window may be made larger.
constexpr int kWidth = 12600, kHeight = 8400;
constexpr int kLeast = 6000;

const QString kPictureFilter = QStringLiteral("PNG picture (*.png)|*.png|SVG picture (*.svg)|*.svg");

} // namespace

DailyWindow::DailyWindow(const Session& session, Dialogs& dialogs) : m_session(session), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("frmDaily"));
    setWindowTitle(QStringLiteral("Quilvan - [Daily Water]"));
    setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    setFont(SansSerifFont(8.25, false));

    auto* days = new QLabel(QStringLiteral("&Days from"), this);
    m_from = new QSpinBox(this);
    m_from->setObjectName(QStringLiteral("spnFrom"));
    days->setBuddy(m_from);
    auto* to = new QLabel(QStringLiteral("&to"), this);
    m_to = new QSpinBox(this);
    m_to->setObjectName(QStringLiteral("spnTo"));
    to->setBuddy(m_to);
    for (QSpinBox* box : {m_from, m_to}) {
        // A number typed zooms once it is complete, not at each digit.
        box->setKeyboardTracking(false);
        box->setAccelerated(true);
        connect(box, &QSpinBox::valueChanged, this, [this] { ShowDays(m_from->value(), m_to->value()); });
    }
    auto* all = new QPushButton(QStringLiteral("&All"), this);
    all->setObjectName(QStringLiteral("cmdAll"));
    connect(all, &QPushButton::clicked, this, &DailyWindow::ShowAllDays);
    m_range = new QLabel(this);
    m_range->setObjectName(QStringLiteral("lblRange"));
    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    close->setObjectName(QStringLiteral("cmdExit"));
    // The window is hidden, not destroyed, so its days and zoom remain. It is already off the
    // screen when the signal is handled.
    connect(close, &QPushButton::clicked, this, [this] {
        hide();
        emit ClosedByItsButton();
    });

    // The plot calls back for its graph whenever it needs one, so a change of range needs no more
    // than a repaint.
    m_plot = new DailyPlot([this](const DailyGraphLook& look) { return GraphFor(look); }, this);
    m_plot->setObjectName(QStringLiteral("picDaily"));
    // White paper and black ink are set for every colour group, so the plot keeps them under a
    // dark theme or in an inactive window.
    QPalette palette = m_plot->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    m_plot->setPalette(palette);
    m_plot->setMinimumSize(TwipsToPixels(kLeast), TwipsToPixels(kLeast * 2 / 3));
    // The plot already gives rows of the file, so they go to ShowRows without the conversion that
    // ShowDays makes.
    connect(m_plot, &DailyPlot::RangeDragged, this, &DailyWindow::ShowRows);

    auto* hint = new QLabel(
        QStringLiteral("Drag across the graph to zoom to those days. Right-click to copy or save the graph, "
                       "or to export the days shown as CSV."),
        this);
    hint->setObjectName(QStringLiteral("lblHint"));

    auto* controls = new QHBoxLayout;
    controls->addWidget(days);
    controls->addWidget(m_from);
    controls->addWidget(to);
    controls->addWidget(m_to);
    controls->addWidget(all);
    controls->addSpacing(TwipsToPixels(240));
    controls->addWidget(m_range, 1);
    controls->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addWidget(m_plot, 1);
    layout->addWidget(hint);

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("DailyMenu"));
    m_menu->addAction(QStringLiteral("Copy"), this, &DailyWindow::CopyPicture);
    m_menu->addAction(QStringLiteral("Save As..."), this, [this] { SavePictureAs(1); });
    m_menu->addAction(QStringLiteral("Save As (2x)..."), this, [this] { SavePictureAs(2); });
    m_menu->addAction(QStringLiteral("Export CSV..."), this, &DailyWindow::ExportCsv);

    resize(TwipsToPixels(kWidth), TwipsToPixels(kHeight));
}

std::expected<void, QString> DailyWindow::Load()
{
    // Emptied before anything can fail: without days, Follow, Caption, GraphFor and ExportCsv
    // return early, so a failed load never leaves the last run on show.
    m_days.reset();
    m_series = {};
    const std::string path = m_session.EngineDailyPath();
    auto days = ReadDailyFile(path);
    if (!days)
        return std::unexpected(ToQt(days.error().Message()));
    // A trial, to learn whether these days can be plotted before they are kept. Its spans lead
    // into the local days, so the result itself is not stored.
    auto series = DailyPlotSeries(*days);
    if (!series)
        return std::unexpected(ToQt(series.error().Message()));
    // Follow picks a year by the session's index, which fits the file only when both hold the same
    // number of years.
    if (days->YearCount() != m_session.YearCount())
        return std::unexpected(PathToQt(path) +
                               QStringLiteral(": holds %1 years of days; the results hold %2")
                                   .arg(days->YearCount())
                                   .arg(m_session.YearCount()));
    m_days = std::move(*days);
    // The spans lead into m_days, which has moved: take them again.
    m_series = *DailyPlotSeries(*m_days);
    Follow();
    return {};
}

void DailyWindow::Follow()
{
    if (!m_days)
        return;
    // A single year is the whole file, whatever year the session names.
    if (m_session.AllYearsShown() || m_days->YearCount() < 2) {
        m_spanFirst = 0;
        m_spanLast = m_days->RowCount();
    } else {
        // YearRows numbers years from 1 and ShownYear counts from 0, so a ShownYear of 2 asks for
        // year 3. A negative one is taken as the first year.
        std::tie(m_spanFirst, m_spanLast) = m_days->YearRows(std::max(0, m_session.ShownYear) + 1);
    }
    for (QSpinBox* box : {m_from, m_to}) {
        // Narrowing the range can change a box's value, which would call ShowDays while the other
        // box still has its old range. The lower limit of 1 keeps the range valid when there are
        // no days.
        const QSignalBlocker quiet(box);
        box->setRange(1, std::max(1, DayCount()));
    }
    ShowAllDays();
}

void DailyWindow::ShowAllDays()
{
    ShowRows(m_spanFirst, m_spanLast);
}

void DailyWindow::ShowDays(int from, int to)
{
    if (from > to)
        std::swap(from, to);
    // With a span that starts at row 365, days 10 to 20 become rows 374 up to but not including
    // 385, which is 11 days.
    ShowRows(m_spanFirst + from - 1, m_spanFirst + to);
}

void DailyWindow::ShowRows(int first, int last)
{
    // The order matters: last is held to the first already clamped, so the range cannot run
    // backwards. An empty range grows to one row, 40 to 40 becoming 40 to 41, unless it lies at
    // the end of the span, where no row is left to add.
    first = std::clamp(first, m_spanFirst, m_spanLast);
    last = std::clamp(last, first, m_spanLast);
    if (last == first && last < m_spanLast)
        ++last;
    m_first = first;
    m_last = last;
    // The reverse of the sum in ShowDays: in a span from 365, rows 374 to 385 show as days 10 and
    // 20. Signals are blocked because setValue would otherwise come back here through ShowDays
    // with one box still old.
    for (auto [box, day] :
         {std::pair{m_from, first - m_spanFirst + 1}, std::pair{m_to, last - m_spanFirst}}) {
        const QSignalBlocker quiet(box);
        box->setValue(day);
    }
    m_range->setText(ToQt(DailyRangeText(m_series, m_first, m_last)));
    // The repaint comes later and reads m_first and m_last through GraphFor, so both must be set
    // by now.
    m_plot->update();
}

QString DailyWindow::Caption() const
{
    if (!m_days)
        return {};
    const bool all = m_session.AllYearsShown() || m_days->YearCount() < 2;
    QString shown;
    // Tested before all, which is true for a single year as well.
    if (m_days->YearCount() < 2)
        shown = QStringLiteral("Daily water");
    else if (all)
        shown = QStringLiteral("All years");
    else
        shown = QStringLiteral("Year %1 of %2").arg(m_session.ShownYear + 1).arg(m_days->YearCount());
    return shown + QStringLiteral(": ") + ToQt(DailyRangeText(m_series, m_first, m_last));
}

DailyGraph DailyWindow::GraphFor(const DailyGraphLook& look) const
{
    if (!m_days)
        return {};
    // The caption is made part of the graph, so copies and saved pictures carry it too.
    return DailyGraphGeometry(m_series, m_first, m_last, FromQt(Caption()), look);
}

DailyGraph DailyWindow::Graph() const
{
    return m_plot->Graph();
}

void DailyWindow::contextMenuEvent(QContextMenuEvent* event)
{
    // Not exec(): the menu must not hold up the event loop it was asked from.
    m_menu->popup(event->globalPos());
}

void DailyWindow::CopyPicture()
{
    // Drawn from the plot's present size, zoom and colours, so the copy matches the screen.
    QGuiApplication::clipboard()->setImage(GraphImage(Graph().picture, LookOfWindow(*m_plot), 1));
}

void DailyWindow::SavePictureAs(int factor)
{
    const QString path = m_dialogs.SaveFileName(
        this,
        {factor == 1 ? QStringLiteral("Save Graph As") : QStringLiteral("Save Graph As (2x)"), kPictureFilter,
         QStringLiteral("png"), QDir::currentPath(), QStringLiteral("daily.png"), false});
    if (path.isEmpty())
        return;
    // The graph is still laid out for the window's size; the factor goes to SaveGraph apart from
    // it, so twice the size does not mean a different layout.
    if (const auto saved = SaveGraph(PathFromQt(path), Graph().picture, LookOfWindow(*m_plot), factor);
        !saved)
        m_dialogs.Tell(this, kQuilvanTitle,
                       QStringLiteral("The graph cannot be saved:\n\n") + PathToQt(saved.error().file) +
                           QStringLiteral(": ") + ToQt(saved.error().problem),
                       Dialogs::Icon::Exclamation);
}

void DailyWindow::ExportCsv()
{
    if (!m_days)
        return;
    const QString path = m_dialogs.SaveFileName(
        this, {QStringLiteral("Export CSV"), QStringLiteral("CSV file (*.csv)|*.csv|All files(*.*)|*.*"),
               QStringLiteral("csv"), QDir::currentPath(), QStringLiteral("daily.csv"), false});
    if (path.isEmpty())
        return;
    // The column names are taken from the days themselves, so the layers exported are those of
    // this file. The rows are the zoomed range, not the whole span.
    const auto names = DailyPlotColumns(*m_days);
    if (const auto written = WriteFileAtomically(
            PathFromQt(path), FormatDelimited(DailyCells(*m_days, m_first, m_last, names), ',', "\r\n"));
        !written)
        m_dialogs.Tell(this, kQuilvanTitle,
                       QStringLiteral("The days cannot be exported:\n\n") + PathToQt(written.error().file) +
                           QStringLiteral(": ") + ToQt(written.error().problem),
                       Dialogs::Icon::Exclamation);
}

} // namespace quilvan
