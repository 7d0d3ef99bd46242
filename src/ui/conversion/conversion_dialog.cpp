/*
 * Collects what a legacy file conversion needs: an input path, an output path and one unit for
 * each weather quantity. The constructor builds the controls and wires the buttons, and Browse
 * fills either path box through the shared Dialogs service. Convert checks the paths, then the
 * units, and stops at the first problem with a message. When they pass, it hides the dialog and
 * emits the two paths, while the units stay in their boxes for Units() to read later. One index
 * ties a row of kColumns to its box in m_units.
 */
#include "conversion/conversion_dialog.h"

#include "common/file_io.h"
#include "kit/dialogs.h"
#include "kit/look.h"
#include "kit/qt_text.h"
#include "kit/screen_helpers.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <span>

namespace quilvan {

namespace {

// The design lists the controls from top to bottom; the places are ours.
constexpr int kWidth = 7320, kHeight = 4560;
const QColor kDarkRed(128, 0, 0);

struct UnitColumn {
    const char* label;
    const char* box;
    std::span<const std::string_view> entries;
};
// The row order is a contract: row i fills m_units[i], and Units() hands the positions on by
// place, not by name. Swapping two rows alone would give two quantities each other's unit with no
// compile error, since the positions are all plain ints.
const UnitColumn kColumns[kWeatherQuantityCount] = {
    {"Precipitation", "ComboPrecip", kPrecipitationUnitEntries},
    {"Solar Radiation", "ComboSolar", kSolarRadiationUnitEntries},
    {"Vapor Pressure", "ComboVapor", kVapourPressureUnitEntries},
    {"Air Temperature", "ComboAirTemp", kAirTemperatureUnitEntries},
    {"Wind Speed", "ComboWind", kWindSpeedUnitEntries},
};

QLabel* DarkRedLabel(const QString& text, const QString& name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, kDarkRed);
    label->setPalette(palette);
    return label;
}

} // namespace

ConversionDialog::ConversionDialog(const QString& programFolder, Dialogs& dialogs)
    : m_programFolder(programFolder), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("QuilConvertForm"));
    setWindowTitle(QStringLiteral("Quilvan File Conversion"));
    // This replaces the flags FlowWindow's constructor set, so the fixed-size hint has to be named
    // again here.
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFont(SansSerifFont());

    PlaceTwips(DarkRedLabel(QStringLiteral("File to Convert:"), QStringLiteral("Label1"), this), 240, 120,
               3000, 255);
    m_input = new QLineEdit(this);
    m_input->setObjectName(QStringLiteral("Text1"));
    ShowTextStart(m_input);
    PlaceTwips(m_input, 240, 420, 5520, 315);
    auto* browseInput = new QPushButton(QStringLiteral("Browse..."), this);
    browseInput->setObjectName(QStringLiteral("InputDirBox"));
    PlaceTwips(browseInput, 5880, 390, 1200, 375);

    PlaceTwips(DarkRedLabel(QStringLiteral("Output File:"), QStringLiteral("Label2"), this), 240, 900, 3000,
               255);
    m_output = new QLineEdit(this);
    m_output->setObjectName(QStringLiteral("Text2"));
    ShowTextStart(m_output);
    PlaceTwips(m_output, 240, 1200, 5520, 315);
    auto* browseOutput = new QPushButton(QStringLiteral("Browse..."), this);
    browseOutput->setObjectName(QStringLiteral("OutputDirBox"));
    PlaceTwips(browseOutput, 5880, 1170, 1200, 375);

    auto* frame = new QGroupBox(QStringLiteral("Units of Weather data of File to convert"), this);
    frame->setObjectName(QStringLiteral("Frame1"));
    QPalette framePalette = frame->palette();
    framePalette.setColor(QPalette::WindowText, kDarkRed);
    frame->setPalette(framePalette);
    PlaceTwips(frame, 240, 1740, 6840, 1275);
    for (int i = 0; i < kWeatherQuantityCount; ++i) {
        // Columns are 1260 wide with a gap of 75. The fifth starts at 120 + 4 * 1335 = 5460 and
        // ends at 6720, which leaves the same margin of 120 inside the 6840 wide frame; a sixth
        // would not fit.
        const int x = 120 + i * 1335;
        auto* label = new QLabel(QString::fromLatin1(kColumns[i].label), frame);
        label->setAlignment(Qt::AlignCenter);
        QPalette palette = label->palette();
        // The label would otherwise inherit the dark red that the frame's palette uses for its
        // title.
        palette.setColor(QPalette::WindowText, Qt::black);
        label->setPalette(palette);
        PlaceTwips(label, x, 360, 1260, 255);
        auto* box = new QComboBox(frame);
        box->setObjectName(QString::fromLatin1(kColumns[i].box));
        // The user may type a unit instead of picking one. NoInsert keeps typed text out of the
        // list when Enter is pressed, so the list still holds just the known entries.
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        // The length is passed along because a string_view need not end in a null character.
        for (const std::string_view entry : kColumns[i].entries)
            box->addItem(QString::fromLatin1(entry.data(), static_cast<qsizetype>(entry.size())));
        box->setCurrentIndex(0);
        PlaceTwips(box, x, 690, 1260, 345);
        m_units[static_cast<std::size_t>(i)] = box;
    }

    auto* rule = new QFrame(this);
    rule->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    PlaceTwips(rule, 240, 3180, 6840, 30);

    auto* convert = new QPushButton(QStringLiteral("Convert"), this);
    convert->setObjectName(QStringLiteral("ConvertButton"));
    // With the default rule, Enter presses the button that has the focus, such as a Browse button,
    // and Convert when no button has it.
    SetDefaultButton(convert);
    PlaceTwips(convert, 240, 3360, 3600, 495);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("CacelButton"));
    PlaceTwips(cancel, 5160, 3360, 1920, 495);

    connect(browseInput, &QPushButton::clicked, this, [this] {
        Browse(m_input, m_inputDialogName, QStringLiteral("Select File to Convert:"),
               QStringLiteral("Data(*.set;*.dat)|*.set;*.dat|Text(*.txt)|*.txt|All(*.*)|*.*"),
               QStringLiteral("*.set;*.dat"));
    });
    connect(browseOutput, &QPushButton::clicked, this, [this] {
        Browse(m_output, m_outputDialogName, QStringLiteral("Select Output File:"),
               QStringLiteral("Data(*.in)|*.in|Text(*.txt)|*.txt|All(*.*)|*.*"), QStringLiteral("*.in"));
    });
    connect(convert, &QPushButton::clicked, this, &ConversionDialog::Convert);
    connect(cancel, &QPushButton::clicked, this, &ConversionDialog::Cancelled);

    SetDesignedSize(this, kWidth, kHeight);
    CentreOnScreen(this);
}

WeatherUnits ConversionDialog::Units() const
{
    // The text is looked up rather than the box's current index, because typed text need not move
    // the index to the matching entry.
    int positions[kWeatherQuantityCount];
    for (std::size_t i = 0; i < m_units.size(); ++i)
        positions[i] =
            UnitEntryNamed(kColumns[i].entries, FromQt(m_units[i]->currentText())).value_or(kNoUnitEntry);
    return {positions[0], positions[1], positions[2], positions[3], positions[4]};
}

QString ConversionDialog::UnknownUnit() const
{
    // The four-argument arg() fills all the places in one pass, so a typed unit that itself
    // contains "%3" is shown as typed and not expanded.
    for (std::size_t i = 0; i < m_units.size(); ++i)
        if (!UnitEntryNamed(kColumns[i].entries, FromQt(m_units[i]->currentText())))
            return QStringLiteral("The %1 unit \"%2\" is not in the list. Please choose one of: %3.\n\n"
                                  "Typed, these spellings are taken too: %4.")
                .arg(QString::fromLatin1(kColumns[i].label), m_units[i]->currentText().trimmed(),
                     ToQt(UnitEntryList(kColumns[i].entries)),
                     ToQt(AcceptedUnitSpellings(kColumns[i].entries)));
    return {};
}

// keptName is the caller's own member, one for each path box, and changes only when a file is
// chosen. It also serves as the name the next dialog starts with, so the two boxes never offer
// each other's file.
void ConversionDialog::Browse(QLineEdit* box, QString& keptName, const QString& title, const QString& filter,
                              const QString& extension)
{
    // The final false is mustExist: the dialog has to accept a name with no file behind it yet, as
    // for an output file that is still to be written.
    Dialogs::FileRequest request{title, filter, extension, m_programFolder, keptName, false};
    const QString chosen = m_dialogs.OpenFileName(this, request);
    if (!chosen.isEmpty())
        keptName = chosen;
    // A cancelled dialog still hands over its file name: the last one chosen.
    box->setText(keptName);
}

void ConversionDialog::Convert()
{
    const QString input = m_input->text();
    const QString output = m_output->text();
    // The order matters: the paths are compared only once both are known to be filled. With both
    // boxes empty, the user is told about the input first.
    const char* refusal = input.isEmpty()    ? "No file to convert!. Please specify a file to convert."
                          : output.isEmpty() ? "No output file specified."
                          : IsSameFile(PathFromQt(input), PathFromQt(output)) ? kSameFileProblem
                                                                              : nullptr;
    if (refusal) {
        m_dialogs.Tell(this, QString(), QString::fromLatin1(refusal));
        return;
    }
    if (const QString unknown = UnknownUnit(); !unknown.isEmpty()) {
        m_dialogs.Tell(this, QString(), unknown);
        return;
    }
    // Hiding, unlike close(), does not go through closeEvent, so ClosedByUser is not emitted and
    // the flow does not take this for the user leaving.
    hide();
    emit ConvertConfirmed(input, output);
}

} // namespace quilvan
