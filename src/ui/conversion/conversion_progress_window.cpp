/*
 * Shows the two paths of a conversion and runs it on the user interface thread when the convert
 * button is pressed. ConvertNow swaps the buttons for a progress bar, pauses briefly, asks for the
 * units and calls the converter. The converter reports through WindowProgress, which writes to the
 * window's label and bar and lets them repaint. Success ends with the OK button, failure brings
 * the first buttons back for another try. Closing is refused from before the pause until the
 * converter returns, because events are processed in between.
 */
#include "conversion/conversion_progress_window.h"

#include "kit/dialogs.h"
#include "kit/look.h"
#include "kit/qt_text.h"
#include "kit/screen_helpers.h"
#include "legacy/conversion_progress.h"
#include "legacy/legacy_converter.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace quilvan {

namespace {

// The design lists the controls from top to bottom; the places are ours.
constexpr int kWidth = 6840, kHeight = 4200;

// The converter's reports go straight to the window, which repaints at each
// one, since the conversion runs inside the button press.
class WindowProgress final : public ConversionProgress {
public:
    // The label and bar are borrowed from the window, which must outlive this object; ConvertNow
    // keeps it on the stack for a single run.
    WindowProgress(QLabel* operation, QProgressBar* bar) : m_operation(operation), m_bar(bar) {}
    void SetOperation(std::string_view text) override
    {
        m_operation->setText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
        Repaint();
    }
    void SetPercentage(int percentage) override
    {
        // QProgressBar ignores a value outside its range and would stay where it was, so a report
        // of 104 is shown as 100.
        m_bar->setValue(std::clamp(percentage, 0, 100));
        Repaint();
    }
    // Reads back what the bar holds, so after a report of 104 the converter gets 100.
    int Percentage() const override { return m_bar->value(); }

private:
    // The conversion blocks the normal event loop, so pending paints are run here. Clicks and key
    // presses are held in the queue, not discarded, and arrive once normal event handling resumes.
    static void Repaint() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }
    QLabel* m_operation;
    QProgressBar* m_bar;
};

QLabel* Label(const QString& text, const QString& name, bool bold, QWidget* parent, int x, int y, int w,
              int h)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFont(SansSerifFont(8.25, bold));
    PlaceTwips(label, x, y, w, h);
    return label;
}

void Rule(QWidget* parent, int y)
{
    auto* rule = new QFrame(parent);
    rule->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    // The line runs from 240 to 240 + 6840 - 600 = 6480, the right edge that the path labels, the
    // OK button and the cancel button share.
    PlaceTwips(rule, 240, y, kWidth - 600, 30);
}

} // namespace

ConversionProgressWindow::ConversionProgressWindow(const QString& inputPath, const QString& outputPath,
                                                   std::function<WeatherUnits()> units, Dialogs& dialogs)
    : m_inputPath(inputPath), m_outputPath(outputPath), m_units(std::move(units)), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("ConvProgForm"));
    setWindowTitle(QStringLiteral("Quilvan: Convertion Progress"));
    setFont(SansSerifFont());

    m_heading =
        Label(QStringLiteral("CONVERTING:"), QStringLiteral("Label1"), true, this, 240, 120, 3000, 255);
    Label(QStringLiteral("From:"), QStringLiteral("Label2"), false, this, 240, 480, 600, 255);
    QLabel* from = Label(inputPath, QStringLiteral("LabelFrom"), false, this, 900, 480, kWidth - 1260, 255);
    Label(QStringLiteral("To:"), QStringLiteral("Label4"), false, this, 240, 780, 600, 255);
    QLabel* to = Label(outputPath, QStringLiteral("LabelTo"), false, this, 900, 780, kWidth - 1260, 255);
    // Plain text keeps a path with markup-like characters from being drawn as rich text.
    for (QLabel* path : {from, to})
        path->setTextFormat(Qt::PlainText);
    Rule(this, 1140);
    Label(QStringLiteral("Current Operation:"), QStringLiteral("Label3"), true, this, 240, 1320, 3000, 255);
    m_operation = Label(QStringLiteral("Waiting for a response..."), QStringLiteral("CurOpLabel"), false,
                        this, 240, 1620, 4800, 495);
    m_operation->setWordWrap(true);
    m_end = new QPushButton(QStringLiteral("&OK"), this);
    m_end->setObjectName(QStringLiteral("EndButton"));
    m_end->setFont(SansSerifFont(12));
    // Enter presses OK once it shows, whichever button has the focus.
    SetDefaultButton(m_end, EnterPresses::DefaultOnly);
    PlaceTwips(m_end, 5280, 1380, 1200, 615);
    m_end->hide();
    Rule(this, 2280);

    m_convert = new QPushButton(QStringLiteral("&Convert Now"), this);
    m_convert->setObjectName(QStringLiteral("CommConvert"));
    PlaceTwips(m_convert, 240, 2520, 2400, 495);
    // Its own access key: Alt+C is Convert Now's.
    m_cancel = new QPushButton(QStringLiteral("C&ancel"), this);
    m_cancel->setObjectName(QStringLiteral("CommCancel"));
    PlaceTwips(m_cancel, 4080, 2520, 2400, 495);
    // This label and the bar below lie over the same area as the two buttons, so one pair has to
    // be hidden whenever the other shows.
    m_entireProcess =
        Label(QStringLiteral("Entire Process:"), QStringLiteral("Label5"), true, this, 240, 2460, 3000, 255);
    m_entireProcess->hide();
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("ProgressPanel"));
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    PlaceTwips(m_bar, 240, 2760, kWidth - 600, 375);
    m_bar->hide();

    connect(m_convert, &QPushButton::clicked, this, &ConversionProgressWindow::ConvertNow);
    connect(m_cancel, &QPushButton::clicked, this, &ConversionProgressWindow::CancelChosen);
    connect(m_end, &QPushButton::clicked, this, &ConversionProgressWindow::Finished);

    SetDesignedSize(this, kWidth, kHeight);
    CentreOnScreen(this);
}

void ConversionProgressWindow::ConvertNow()
{
    // A second try after a failure would otherwise start with the bar where the first one stopped.
    m_bar->setValue(0);
    m_convert->hide();
    m_cancel->hide();
    m_entireProcess->show();
    m_bar->show();
    m_operation->setText(QStringLiteral("Calling conversion routine."));
    RefuseClose(true);
    // The wait runs a local event loop so that the changes above get painted, which a plain sleep
    // would prevent. A pause of 0 skips it.
    if (m_startPause > 0) {
        QEventLoop pause;
        QTimer::singleShot(m_startPause, &pause, &QEventLoop::quit);
        pause.exec(QEventLoop::ExcludeUserInputEvents);
    }
    WindowProgress progress(m_operation, m_bar);
    // The units are fetched here, after the pause, so whatever the m_units callback reads must
    // still exist at this point.
    const auto converted =
        ConvertLegacyFile(PathFromQt(m_inputPath), PathFromQt(m_outputPath), m_units(), progress);
    // Lifted before the result is looked at, so that the window can be closed again on both paths.
    RefuseClose(false);
    if (!converted) {
        // Nothing was written: say why, and offer the way back to the entries.
        m_operation->setText(QStringLiteral("Conversion FAILED."));
        m_entireProcess->hide();
        m_bar->hide();
        m_convert->show();
        m_cancel->show();
        m_dialogs.Tell(this, QString(),
                       QStringLiteral("The file was not converted:\n\n") + ToQt(converted.error().Message()),
                       Dialogs::Icon::Exclamation);
        return;
    }
    // The bar is filled whatever the converter's last report was.
    m_bar->setValue(100);
    m_operation->setText(QStringLiteral("Conversion COMPLETED!"));
    m_heading->setText(QStringLiteral("CONVERTED"));
    m_end->show();
    m_end->setFocus();
}

} // namespace quilvan
