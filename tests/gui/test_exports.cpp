// The exports of the results windows, through their context menus: the
// graph as the window shows it (clipboard, PNG, SVG) and the budget table
// (clipboard, CSV).
#include "budget/engine_output.h"
#include "gui_test_support.h"
#include "kit/look.h"
#include "kit/screen_helpers.h"
#include "kit/session.h"
#include "results/graph_drawing.h"
#include "results/graph_window.h"
#include "results/water_budget_window.h"
#include "scripted_dialogs.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QSvgRenderer>
#include <QTableWidget>
#include <QtTest>

using namespace quilvan;
using namespace quilvan::testing;

namespace {

// The tests only read from this folder. Exports go to temporary folders, and the one export aimed
// at a path in here has to fail.
const QString kData = QStringLiteral(QUILVAN_TEST_DATA);
using Q = BudgetQuantity;
using Quantities = QList<BudgetQuantity>;

// Fills the session with one year's budget as if a run had just ended. An unreadable file ends the
// test program, since no test could go on without it. Years and YearScales stay unset, so the test
// with several years builds its own session.
Session ResultsOf(const QString& fixture)
{
    Session session;
    auto output = ReadEngineOutput((kData + "/results/" + fixture).toStdString());
    if (!output)
        qFatal("%s", output.error().Message().c_str());
    session.Entries = output->entries;
    session.Scale = output->scale;
    return session;
}

// A missing file reads as empty, and line ends are kept as they are, so comparing two files this
// way compares them byte for byte.
QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QStringList kGraphMenu{"Copy", "Save As...", "Save As (2x)..."};
const QStringList kBudgetMenu{"Copy", "Export CSV..."};

// The picture with every button of the window painted over: an export has
// no buttons, the rest must be the same to the pixel.
QImage WithoutButtons(const QImage& picture, const QWidget& window)
{
    // The conversion works on a copy and brings both pictures to one format without transparency,
    // so only colours are compared.
    QImage masked = picture.convertToFormat(QImage::Format_RGB32);
    QPainter painter(&masked);
    // A button's geometry is given in its parent's coordinates, so the rectangles fit the picture
    // for buttons placed directly on the window. Painted over in both pictures alike, these areas
    // can no longer make them differ.
    for (const QPushButton* button : window.findChildren<QPushButton*>())
        painter.fillRect(button->geometry(), Qt::magenta);
    return masked;
}

// Whether any pixel of part differs from the window's grey.
bool HasInk(const QImage& picture, const QRect& part)
{
    // The bottom and right of a QRect are its last row and column, so both ends are included. The
    // part has to lie inside the picture.
    for (int y = part.top(); y <= part.bottom(); ++y)
        for (int x = part.left(); x <= part.right(); ++x)
            if (picture.pixelColor(x, y) != kWindowGrey)
                return true;
    return false;
}

// The graph window on the screen with quantities plotted as a user plots
// them: by their buttons, or by a row of the budget table for those without.
void Plot(GraphWindow& graph, const Quantities& quantities)
{
    graph.show();
    // A failure here or below returns from this helper only. The calling test continues with the
    // failure recorded.
    QVERIFY(QTest::qWaitForWindowExposed(&graph));
    for (const BudgetQuantity quantity : quantities) {
        if (HasButton(quantity))
            Click(&graph, LookOf(quantity).control);
        else
            graph.PlotQuantity(quantity);
    }
    // The window must hold exactly these curves, in the order in which they were plotted.
    QCOMPARE(graph.Curves(), std::vector<BudgetQuantity>(quantities.begin(), quantities.end()));
}

} // namespace

class ExportsTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this once before the first test, so the look is in place before any window is
    // made.
    void initTestCase() { InstallLook(); }
    void copiedGraphIsTheWindowsPicture_data();
    void copiedGraphIsTheWindowsPicture();
    void savedGraphIsReadable_data();
    void savedGraphIsReadable();
    void graphSaveFailuresAreReported_data();
    void graphSaveFailuresAreReported();
    void copiedTableIsTabSeparated();
    void exportedCsvIsTheBudget();
    void csvExportFailureIsReported();
    void exportedCsvIsWhatTheWindowShows_data();
    void exportedCsvIsWhatTheWindowShows();
};

void ExportsTest::copiedGraphIsTheWindowsPicture_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<Quantities>("quantities");
    // With nothing plotted, no button's place may show a name.
    QTest::newRow("empty frame") << "worked_example.n1c" << Quantities{};
    QTest::newRow("left and right curves")
        << "worked_example.n1c"
        << Quantities{Q::Precipitation, Q::TotalEt, Q::SoilStorage, Q::Runoff, Q::EtPlant};
    QTest::newRow("every curve") << "worked_example.n1c"
                                 << Quantities{
                                        Q::Precipitation, Q::Infiltration, Q::InterceptEt, Q::IntercepStore,
                                        Q::Transpiration, Q::NetRzDrain,   Q::RootUptake1, Q::RootUptake2,
                                        Q::FluxBetween,   Q::SoilEvap,     Q::EtPlant,     Q::TotalEt,
                                        Q::Runoff,        Q::Drainage,     Q::Outflow,     Q::SoilStorage};
}

void ExportsTest::copiedGraphIsTheWindowsPicture()
{
    QFETCH(QString, fixture);
    QFETCH(Quantities, quantities);
    const Session session = ResultsOf(fixture);
    ScriptedDialogs dialogs;
    // Declared after the session and the dialogs it is given. Locals are destroyed in reverse
    // order, so both outlive the window.
    GraphWindow graph(session, dialogs);
    Plot(graph, quantities);
    // The clipboard keeps its content from one row to the next, so without this the previous row's
    // picture could be compared.
    QGuiApplication::clipboard()->clear();
    ChooseFromMenu(&graph, QPoint(300, 150), graph.ContextMenu(), kGraphMenu, "Copy");

    const QImage copied = QGuiApplication::clipboard()->image();
    const QImage shown = graph.grab().toImage();
    // Sizes are compared first, because a wrong size would otherwise appear only as two pictures
    // that differ.
    QCOMPARE(copied.size(), shown.size());
    QCOMPARE(WithoutButtons(copied, graph), WithoutButtons(shown, graph));
    // In place of the buttons the picture names the curves shown, and only those.
    for (const QPushButton* button : graph.findChildren<QPushButton*>()) {
        // A button counts as named only if its text is the caption of a plotted quantity. For any
        // other button, including those that plot nothing, the place has to be empty.
        const bool named = std::ranges::any_of(quantities, [&](BudgetQuantity quantity) {
            return button->text() == QLatin1String(LookOf(quantity).caption);
        });
        // The comparison works both ways: ink is required for a plotted curve and forbidden for
        // the rest. One pixel is left off on each side, so a line touching the edge does not
        // count.
        QVERIFY2(HasInk(copied, button->geometry().adjusted(1, 1, -1, -1)) == named,
                 qPrintable(button->text()));
    }
    dialogs.CheckAllAnswersUsed();
}

void ExportsTest::savedGraphIsReadable_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("factor");
    // The dialog hands back only a name, so its extension decides the format, while the menu entry
    // decides the size given as factor.
    QTest::newRow("png") << "Save As..."
                         << "graph.png" << 1;
    QTest::newRow("png twice the size") << "Save As (2x)..."
                                        << "graph.png" << 2;
    QTest::newRow("svg, upper-case extension") << "Save As..."
                                               << "graph.SVG" << 1;
    QTest::newRow("svg twice the size") << "Save As (2x)..."
                                        << "graph.svg" << 2;
}

void ExportsTest::savedGraphIsReadable()
{
    QFETCH(QString, entry);
    QFETCH(QString, fileName);
    QFETCH(int, factor);
    const Session session = ResultsOf("water_year.n1c");
    ScriptedDialogs dialogs;
    GraphWindow graph(session, dialogs);
    Plot(graph, {Q::Precipitation, Q::SoilStorage});
    QTemporaryDir dir;
    const QString path = dir.filePath(fileName);
    // An older file of that name is replaced.
    QFile old(path);
    // If a save wrote over the old file without cutting it short, the rest of these bytes would
    // follow a shorter new file, and an SVG with such a tail does not parse.
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write(QByteArray(100000, 'x')) == 100000);
    old.close();
    dialogs.QueueFileName(path);
    ChooseFromMenu(&graph, QPoint(300, 150), graph.ContextMenu(), kGraphMenu, entry);
    // One request shows that the dialog was asked for once, and that replacing the old file
    // brought up no second one.
    QCOMPARE(dialogs.fileRequests.size(), 1);
    QCOMPARE(dialogs.fileRequests.front().title, factor == 1 ? "Save Graph As" : "Save Graph As (2x)");
    QCOMPARE(dialogs.fileRequests.front().filter, "PNG picture (*.png)|*.png|SVG picture (*.svg)|*.svg");
    QVERIFY(dialogs.messages.isEmpty());

    const QImage shown = graph.grab().toImage();
    QImage saved;
    if (fileName.endsWith("png")) {
        QVERIFY(saved.load(path, "PNG"));
        QCOMPARE(saved.size(), shown.size() * factor);
        // Twice as many pixels, marked twice as fine, so a document shows it
        // at the window picture's size.
        QCOMPARE(qRound(saved.dotsPerMeterX() * 0.0254), graph.logicalDpiX() * factor);
        // Pixels can be compared one to one only at the window's own size. The doubled picture is
        // checked by its size and by the points further down.
        if (factor == 1)
            QCOMPARE(WithoutButtons(saved, graph), WithoutButtons(shown, graph));
    } else {
        // The old content began with x, so this also shows that it was replaced from the start.
        QVERIFY(Bytes(path).startsWith("<?xml"));
        QVERIFY(Bytes(path).contains("Year: 2001-2002"));
        QSvgRenderer renderer(path);
        QVERIFY(renderer.isValid());
        // Its size is the window's in physical units; a pixel of the window
        // is a unit of its drawing.
        QCOMPARE(renderer.viewBox().size(), shown.size() * factor);
        saved = QImage(shown.size() * factor, QImage::Format_RGB32);
        // The painter lives in this block only and is finished before the checks below read the
        // picture.
        QPainter painter(&saved);
        renderer.render(&painter);
    }
    // The frame and the curves where the window draws them: the left axis,
    // the legend strokes, and a curve's stretch between two months
    // (precipitation 5 to 6, soil storage 1 to 2).
    const GraphPicture picture = graph.Picture();
    // Positions are in twips at the window's size. The factor scales them to the saved picture and
    // the division turns them into pixels, so the same points serve both sizes. The picture is
    // captured by reference and must be complete before the first call.
    auto near = [&](GraphPoint at, const QColor& colour) {
        return ColourNear(saved, at.x * factor / kTwipsPerPixel, at.y * factor / kTwipsPerPixel, colour);
    };
    QVERIFY(near({800, 2000}, Qt::black));
    QCOMPARE(picture.curves.size(), std::size_t(2));
    for (const GraphCurve& curve : picture.curves) {
        const QColor colour(curve.colour.red, curve.colour.green, curve.colour.blue);
        // A little way into the legend's stroke, since its very end may be only partly coloured.
        QVERIFY2(near({curve.legend.from.x + 30, curve.legend.from.y}, colour),
                 RowTitle(curve.quantity).data());
        // Points are counted from 0, so index 4 is month 5.
        const std::size_t m = curve.quantity == Q::Precipitation ? 4 : 0;
        const GraphPoint a = curve.points[m], b = curve.points[m + 1];
        // Along the stretch: everywhere on a solid line, on at least a third
        // of a dashed one.
        int inked = 0;
        // Nine points at each tenth of the stretch, the two ends left out: k = 5 is its middle.
        // Each hit adds one, so a solid line needs all 9 and a dashed one at least 3.
        for (int k = 1; k <= 9; ++k)
            inked += near({a.x + (b.x - a.x) * k / 10, a.y + (b.y - a.y) * k / 10}, colour);
        QVERIFY2(inked >= (curve.dashed ? 3 : 9), RowTitle(curve.quantity).data());
    }
    dialogs.CheckAllAnswersUsed();
}

void ExportsTest::graphSaveFailuresAreReported_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("problem");
    // The name's folder part is an ordinary file, so nothing can be created below it.
    QTest::newRow("a folder that is a file") << "table.dat/graph.png"
                                             << "cannot be created";
    // A file of this name already exists, so the refusal has to come before that file is opened
    // for writing.
    QTest::newRow("neither png nor svg") << "graph.jpg"
                                         << "cannot be saved: a graph is saved as .png or .svg";
    // An empty name stands for a cancelled dialog, and an empty problem means that no message is
    // expected.
    QTest::newRow("cancelled") << ""
                               << "";
}

void ExportsTest::graphSaveFailuresAreReported()
{
    QFETCH(QString, fileName);
    QFETCH(QString, problem);
    const Session session = ResultsOf("water_year.n1c");
    ScriptedDialogs dialogs;
    GraphWindow graph(session, dialogs);
    Plot(graph, {Q::TotalEt});
    QTemporaryDir dir;
    QFile table(dir.filePath("table.dat"));
    QVERIFY(table.open(QIODevice::WriteOnly) && table.write("kept") == 4);
    table.close();
    QFile other(dir.filePath("graph.jpg"));
    QVERIFY(other.open(QIODevice::WriteOnly) && other.write("kept") == 4);
    other.close();
    // A cancelled dialog has to give an empty name. Joined with the folder it would no longer be
    // empty.
    const QString path = fileName.isEmpty() ? QString() : dir.filePath(fileName);
    dialogs.QueueFileName(path);
    // Only a message needs an answer. One queued for the cancelled case would be left over at the
    // final check.
    if (!problem.isEmpty())
        dialogs.QueueAnswer(Dialogs::Answer::Ok);
    ChooseFromMenu(&graph, QPoint(300, 150), graph.ContextMenu(), kGraphMenu, "Save As...");
    if (problem.isEmpty()) {
        QVERIFY(dialogs.messages.isEmpty());
    } else {
        QCOMPARE(dialogs.messages.size(), 1);
        const auto& message = dialogs.messages.front();
        QCOMPARE(message.title, QString("Quilvan"));
        QCOMPARE(message.icon, Dialogs::Icon::Exclamation);
        // Only the start is compared, which leaves room for a reason after it.
        QVERIFY2(message.text.startsWith("The graph cannot be saved:\n\n" + path + ": " + problem),
                 qPrintable(message.text));
    }
    // Nothing was written or left behind; the files there are as they were.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"graph.jpg", "table.dat"}));
    // This is the file the refused name points to, so its text would be gone had the save begun
    // before the extension was looked at.
    QCOMPARE(Bytes(dir.filePath("graph.jpg")), QByteArray("kept"));
    dialogs.CheckAllAnswersUsed();
}

void ExportsTest::copiedTableIsTabSeparated()
{
    // The table as it is shown, titles and unit included, each cell without
    // the blanks that pad it: the expected CSV of this output, its units
    // line aside, with tabs, and the unit in the corner.
    Session session = ResultsOf("water_year.n1c");
    ScriptedDialogs dialogs;
    WaterBudgetWindow budget(session, dialogs);
    budget.Load();
    budget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&budget));
    QTableWidget* months = budget.MonthTable();
    // visualItemRect gives positions inside the viewport, so the menu has to be opened on the
    // viewport and not on the table around it.
    const QPoint cell = months->visualItemRect(months->item(3, 2)).center();
    ChooseFromMenu(months->viewport(), cell, budget.ContextMenu(), kBudgetMenu, "Copy");

    // Whatever follows the last line break is a piece of its own and is compared too, so the copy
    // has to end as the file does.
    QStringList expected = QString::fromLatin1(Bytes(kData + "/results/water_year.csv")).split("\r\n");
    expected.removeAt(1);
    // Every comma becomes a tab, which is right only while no cell contains a comma itself.
    expected.replaceInStrings(",", "\t");
    // Comes after the tabs are put in, because it looks for the title with a tab behind it.
    expected[0].replace("Quantity\t", "(cm)\t");
    // Split at the line feed alone: a carriage return in the copy would stay on its line and make
    // it differ.
    const QStringList copied = QGuiApplication::clipboard()->text().split('\n');
    QCOMPARE(copied, expected);
    dialogs.CheckAllAnswersUsed();
}

void ExportsTest::exportedCsvIsTheBudget()
{
    Session session = ResultsOf("water_year.n1c");
    ScriptedDialogs dialogs;
    WaterBudgetWindow budget(session, dialogs);
    // Set up before Load, so a row chosen while the table is filled would be counted as well.
    QSignalSpy chosen(&budget, &WaterBudgetWindow::RowChosen);
    budget.Load();
    budget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&budget));
    QTemporaryDir dir;
    dialogs.QueueFileName(dir.filePath("budget.csv"));
    QTableWidget* fixed = budget.FixedTable();
    ChooseFromMenu(fixed->viewport(), fixed->visualItemRect(fixed->item(0, 0)).center(), budget.ContextMenu(),
                   kBudgetMenu, "Export CSV...");
    QCOMPARE(dialogs.fileRequests.size(), 1);
    QCOMPARE(dialogs.fileRequests.front().title, QString("Export CSV"));
    QCOMPARE(dialogs.fileRequests.front().defaultExtension, QString("csv"));
    QVERIFY(dialogs.messages.isEmpty());
    // Compared as bytes, so line ends, the units line and the number format all have to agree.
    QCOMPARE(Bytes(dir.filePath("budget.csv")), Bytes(kData + "/results/water_year.csv"));
    // The right click chose no row.
    QCOMPARE(chosen.count(), 0);
    dialogs.CheckAllAnswersUsed();
}

void ExportsTest::csvExportFailureIsReported()
{
    Session session = ResultsOf("water_year.n1c");
    ScriptedDialogs dialogs;
    WaterBudgetWindow budget(session, dialogs);
    budget.Load();
    budget.show();
    // The folder part is a data file, so creating this fails whatever rights the test runs with,
    // and the data stays untouched.
    const QString path = kData + "/results/water_year.n1c/budget.csv";
    dialogs.QueueFileName(path);
    dialogs.QueueAnswer(Dialogs::Answer::Ok);
    ChooseFromMenu(budget.MonthTable()->viewport(), QPoint(20, 40), budget.ContextMenu(), kBudgetMenu,
                   "Export CSV...");
    QCOMPARE(dialogs.messages.size(), 1);
    QCOMPARE(dialogs.messages.front().title, QString("Quilvan"));
    QVERIFY2(dialogs.messages.front().text.startsWith("The table cannot be exported:\n\n" + path +
                                                      ": cannot be created"),
             qPrintable(dialogs.messages.front().text));
    // Cancelled: nothing is asked or written.
    dialogs.QueueFileName(QString());
    ChooseFromMenu(budget.MonthTable()->viewport(), QPoint(20, 40), budget.ContextMenu(), kBudgetMenu,
                   "Export CSV...");
    // Still the one message from the failure above: cancelling added none.
    QCOMPARE(dialogs.messages.size(), 1);
    dialogs.CheckAllAnswersUsed();
}

// With several years, the export is the table shown: one year, or every
// year's summary with the mean ("All years").
void ExportsTest::exportedCsvIsWhatTheWindowShows_data()
{
    // Years are counted from 0, so the last of the three is 2. The value for all years is cast
    // because the column holds an int.
    QTest::addColumn<int>("year");
    QTest::newRow("the first year") << 0;
    QTest::newRow("the last year") << 2;
    QTest::newRow("all years") << int(Session::kAllYears);
}

void ExportsTest::exportedCsvIsWhatTheWindowShows()
{
    QFETCH(int, year);
    Session session;
    auto output = ReadEngineOutput((kData + "/results/three_years.n1c").toStdString());
    // The text may be worked out even when the check passes, so error() is asked for only when
    // there is an error.
    QVERIFY2(output.has_value(), output ? "" : output.error().Message().c_str());
    session.Years = output->years;
    session.YearScales = output->scales;
    // A year has to be current when the window is built and loaded. The row's own year is chosen
    // through the window afterwards, which is the step under test.
    session.ShowYear(0);
    ScriptedDialogs dialogs;
    WaterBudgetWindow budget(session, dialogs);
    budget.Load();
    budget.ShowYear(year);
    budget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&budget));
    QTemporaryDir dir;
    dialogs.QueueFileName(dir.filePath("budget.csv"));
    ChooseFromMenu(budget.MonthTable()->viewport(), QPoint(20, 40), budget.ContextMenu(), kBudgetMenu,
                   "Export CSV...");
    QVERIFY(dialogs.messages.isEmpty());
    QStringList lines = QString::fromLatin1(Bytes(dir.filePath("budget.csv"))).split("\r\n");
    QCOMPARE(lines.takeLast(), QString()); // the last line ends as every line
    // Two columns come from the fixed table. Twelve months make 14, and the three years of the
    // summary make 5.
    const int columns = 2 + budget.MonthTable()->columnCount();
    QCOMPARE(columns, year == Session::kAllYears ? 5 : 14);
    QCOMPARE(lines.size(), 19); // titles, units, 17 quantities
    QVERIFY2(lines[1].startsWith("Units,"), qPrintable(lines[1]));
    // The window has no row for the units, so without that line the line numbers of the file are
    // the row numbers of the table.
    lines.removeAt(1);
    for (int row = 0; row < lines.size(); ++row) {
        const QStringList cells = lines[row].split(',');
        QCOMPARE(cells.size(), columns);
        // The corner is skipped in the first row, because the file has the word Quantity where the
        // window shows the unit. It is checked on its own below.
        for (int column = row == 0 ? 1 : 0; column < columns; ++column)
            QCOMPARE(cells[column], budget.CellText(row, column).trimmed());
    }
    // Takes the first two cells. The second tells the tables apart: it is the mean for all years
    // and the window's own title for a single one.
    QCOMPARE(lines[0].section(',', 0, 1), year == Session::kAllYears
                                              ? QString("Quantity,MEAN")
                                              : "Quantity," + budget.CellText(0, 1).trimmed());
    dialogs.CheckAllAnswersUsed();
}

// Also makes the application object, which the windows and the clipboard need before they can be
// used.
QTEST_MAIN(ExportsTest)
#include "test_exports.moc"
