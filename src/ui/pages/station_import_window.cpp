/*
 * Lets the user pick a station table, shows how its columns will be read and turns it into climate
 * blocks. OpenTable keeps the file's text in memory; each option change then runs ShowHeader,
 * which reads the header again and enables Import only when the options and the header are
 * accepted. Import reads the table with the same options, keeps the blocks and the temperature
 * range in members, reports the result and emits Imported. The session is held const, so applying
 * the blocks is left to whoever receives that signal.
 */
#include "pages/station_import_window.h"

#include "common/file_io.h"
#include "common/number_format.h"
#include "kit/dialogs.h"
#include "kit/look.h"
#include "kit/qt_text.h"
#include "kit/screen_helpers.h"
#include "kit/session.h"
#include "station/station_climate.h"
#include "station/station_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace quilvan {

namespace {

constexpr int kWidth = 10500, kHeight = 9000;
// Notes beyond these stand in the message's details.
constexpr int kShownNotes = 10;

// The combo box is filled in this order and Options uses its index here, so both stay in step.
const StationDateFormat kDateFormats[] = {StationDateFormat::Iso, StationDateFormat::DayMonthYear,
                                          StationDateFormat::MonthDayYear};
// Entry 0 leaves the delimiter option at its default; the other names go to DelimiterNamed as they
// stand, so they must be names it knows.
const char* const kDelimiters[] = {"found in the header", "comma", "semicolon", "tab"};

// Only a height of exactly 2 counts as needing no conversion; 10 gives the unit followed by " at
// 10 m, brought to 2 m by the FAO-56 log profile".
QString WindText(const StationUnit& unit, double height)
{
    const QString measured = QString::fromLatin1(unit.unit.data(), static_cast<qsizetype>(unit.unit.size()));
    if (height == 2.0)
        return measured + QStringLiteral(" at 2 m");
    return measured +
           QStringLiteral(" at %1 m, brought to 2 m by the FAO-56 log profile").arg(ToQt(NumberText(height)));
}

// Passes the length along, because a string view need not end in a zero byte.
QString Latin1(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

// The widgets get this window as their parent, so Qt deletes them with it.
StationImportWindow::StationImportWindow(const Session& session, Dialogs& dialogs)
    : m_session(session), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("frmStation"));
    setWindowTitle(QStringLiteral("Quilvan - [Import Station Data]"));
    setFont(SansSerifFont(8.25, false));

    m_file = new QLabel(QStringLiteral("No table chosen yet."), this);
    m_file->setObjectName(QStringLiteral("lblFile"));
    m_file->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* browse = new QPushButton(QStringLiteral("&Browse..."), this);
    browse->setObjectName(QStringLiteral("cmdBrowse"));
    connect(browse, &QPushButton::clicked, this, &StationImportWindow::ChooseTable);

    m_comma = new QCheckBox(QStringLiteral("Decimal &comma (12,5)"), this);
    m_comma->setObjectName(QStringLiteral("chkComma"));
    m_dates = new QComboBox(this);
    m_dates->setObjectName(QStringLiteral("cboDates"));
    for (const StationDateFormat format : kDateFormats)
        m_dates->addItem(Latin1(DateFormatText(format)));
    m_delimiter = new QComboBox(this);
    m_delimiter->setObjectName(QStringLiteral("cboDelimiter"));
    for (const char* name : kDelimiters)
        m_delimiter->addItem(QString::fromLatin1(name));
    m_windHeight = new QLineEdit(QStringLiteral("2"), this);
    m_windHeight->setObjectName(QStringLiteral("txtWindHeight"));
    m_fill = new QSpinBox(this);
    m_fill->setObjectName(QStringLiteral("spnFill"));
    m_fill->setRange(0, 366);
    // Without this, typing 30 would already report 3 and read the header for it.
    m_fill->setKeyboardTracking(false);
    m_drop = new QCheckBox(QStringLiteral("&Leave out an incomplete first or last year"), this);
    m_drop->setObjectName(QStringLiteral("chkDrop"));

    m_columns = new QTableWidget(0, 3, this);
    m_columns->setObjectName(QStringLiteral("grdColumns"));
    m_columns->setHorizontalHeaderLabels(
        {QStringLiteral("Column"), QStringLiteral("Holds"), QStringLiteral("In the unit")});
    m_columns->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_columns->verticalHeader()->hide();
    m_columns->verticalHeader()->setDefaultSectionSize(m_columns->fontMetrics().height() + 6);
    m_columns->horizontalHeader()->setStretchLastSection(true);
    m_columns->setColumnWidth(0, TwipsToPixels(2400));
    m_columns->setColumnWidth(1, TwipsToPixels(2400));
    m_ignored = new QLabel(this);
    m_ignored->setObjectName(QStringLiteral("lblIgnored"));
    m_ignored->setWordWrap(true);
    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("lblProblem"));
    m_problem->setWordWrap(true);
    QPalette red = m_problem->palette();
    red.setColor(QPalette::WindowText, QColor(128, 0, 0));
    m_problem->setPalette(red);

    m_import = new QPushButton(QStringLiteral("&Import"), this);
    m_import->setObjectName(QStringLiteral("cmdImport"));
    // Stays disabled until ShowHeader has accepted a table.
    m_import->setEnabled(false);
    connect(m_import, &QPushButton::clicked, this, &StationImportWindow::Import);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    connect(cancel, &QPushButton::clicked, this, &StationImportWindow::Cancelled);

    // Every option shows its effect on the columns at once.
    connect(m_comma, &QCheckBox::toggled, this, &StationImportWindow::ShowHeader);
    // Connected only now because the first addItem moves the index from -1 to 0 and would call
    // ShowHeader before its widgets exist.
    connect(m_dates, &QComboBox::currentIndexChanged, this, &StationImportWindow::ShowHeader);
    connect(m_delimiter, &QComboBox::currentIndexChanged, this, &StationImportWindow::ShowHeader);
    connect(m_windHeight, &QLineEdit::textChanged, this, &StationImportWindow::ShowHeader);
    connect(m_fill, &QSpinBox::valueChanged, this, &StationImportWindow::ShowHeader);
    connect(m_drop, &QCheckBox::toggled, this, &StationImportWindow::ShowHeader);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("Station table:"), this));
    fileRow->addWidget(m_file, 1);
    fileRow->addWidget(browse);
    auto* options = new QFormLayout;
    options->addRow(QString(), m_comma);
    options->addRow(QStringLiteral("&Dates written as"), m_dates);
    options->addRow(QStringLiteral("Cells cut at &each"), m_delimiter);
    options->addRow(QStringLiteral("&Wind measured at (m)"), m_windHeight);
    options->addRow(QStringLiteral("&Fill gaps of up to (days)"), m_fill);
    options->addRow(QString(), m_drop);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_import);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fileRow);
    layout->addLayout(options);
    layout->addWidget(new QLabel(QStringLiteral("Columns read, by their names:"), this));
    layout->addWidget(m_columns, 1);
    layout->addWidget(m_ignored);
    layout->addWidget(m_problem);
    layout->addLayout(buttons);
    resize(TwipsToPixels(kWidth), TwipsToPixels(kHeight));
}

// Starts in the last data folder, or in the home folder if none is known. An empty answer keeps
// the table already open.
void StationImportWindow::ChooseTable()
{
    const QString folder =
        PathToQt(m_session.LastDataFolder.empty() ? PathFromQt(QDir::homePath()) : m_session.LastDataFolder);
    const QString chosen = m_dialogs.OpenFileName(
        this, {QStringLiteral("Select a station table:"),
               QStringLiteral("Station tables (*.csv;*.txt;*.tsv)|*.csv;*.txt;*.tsv|All files(*.*)|*.*"),
               QStringLiteral("csv"), folder, QString(), true});
    if (!chosen.isEmpty())
        OpenTable(chosen);
}

// A file that cannot be read leaves the earlier path, text and header display in place. The text
// is kept whole, so option changes and Import work on it without the disk, and a later change to
// the file shows only after it is opened again.
void StationImportWindow::OpenTable(const QString& path)
{
    const auto text = ReadWholeFile(PathFromQt(path));
    if (!text) {
        m_dialogs.Tell(this, kQuilvanTitle,
                       QStringLiteral("The station table cannot be read:\n\n") + ToQt(text.error().Message()),
                       Dialogs::Icon::Exclamation);
        return;
    }
    // Path and text change together, since the readers take both and Import names its source from
    // the path.
    m_path = path;
    m_text = *text;
    m_file->setText(path);
    ShowHeader();
}

// Gives the options, or a message ready to show. ShowHeader and Import both call it, so they read
// the controls in the same way.
std::expected<StationOptions, QString> StationImportWindow::Options() const
{
    StationOptions options;
    options.decimalComma = m_comma->isChecked();
    // A combo box with nothing selected has index -1, which would fall outside the array.
    options.dateFormat = kDateFormats[std::max(0, m_dates->currentIndex())];
    if (m_delimiter->currentIndex() > 0)
        options.delimiter = DelimiterNamed(FromQt(m_delimiter->currentText()));
    // Read as the table's own cells are, with the decimal sign chosen.
    const QString typed = m_windHeight->text();
    const auto height = StationNumber(FromQt(typed.trimmed()), options.decimalComma);
    if (!height || *height < kMinWindHeight || *height > kMaxWindHeight)
        return std::unexpected(
            QStringLiteral("The wind height \"%1\" is no number of metres from %2 to %3.")
                .arg(typed, ToQt(NumberText(kMinWindHeight)), ToQt(NumberText(kMaxWindHeight))));
    options.windHeight = *height;
    options.fillGaps = m_fill->value();
    options.dropPartialYears = m_drop->isChecked();
    return options;
}

// Clears the display and disables Import first, so an early return leaves no columns from an
// earlier reading and no way to import them. Import is enabled again only after the header has
// been accepted.
void StationImportWindow::ShowHeader()
{
    m_columns->setRowCount(0);
    m_ignored->clear();
    m_problem->clear();
    m_import->setEnabled(false);
    if (m_path.isEmpty())
        return;
    const auto options = Options();
    if (!options) {
        m_problem->setText(options.error());
        return;
    }
    const auto header = ReadStationHeader(m_text, PathFromQt(m_path), *options);
    if (!header) {
        m_problem->setText(ToQt(header.error().Message()));
        return;
    }
    const auto& used = header->columns.used;
    m_columns->setRowCount(static_cast<int>(used.size()));
    for (std::size_t k = 0; k < used.size(); ++k) {
        const StationColumn& column = used[k];
        const StationQuantity quantity = column.unit.quantity;
        QString unit;
        if (quantity == StationQuantity::Date)
            unit = Latin1(DateFormatText(options->dateFormat));
        else if (quantity == StationQuantity::Wind)
            unit = WindText(column.unit, options->windHeight);
        else
            unit = Latin1(column.unit.unit);
        // Names a conversion only when the table's unit differs from the data file's. Dates have
        // no unit to convert, and humidity gets its own text below because it is turned into
        // vapour pressure. Wind can carry both the height and the unit note.
        if (quantity != StationQuantity::Date && quantity != StationQuantity::RelativeHumidity &&
            column.unit.unit != DataFileUnit(quantity))
            unit += QStringLiteral(", into %1").arg(Latin1(DataFileUnit(quantity)));
        if (quantity == StationQuantity::RelativeHumidity)
            unit += QStringLiteral(", with the temperature giving the vapour pressure (FAO-56)");
        const QString cells[] = {ToQt(column.name), Latin1(QuantityText(quantity)), unit};
        // The table widget takes ownership of the items; setRowCount(0) deletes them on the next
        // run.
        for (int c = 0; c < 3; ++c)
            m_columns->setItem(static_cast<int>(k), c, new QTableWidgetItem(cells[c]));
    }
    if (!header->columns.ignored.empty()) {
        QStringList names;
        for (const std::string& name : header->columns.ignored)
            names << ToQt(name);
        m_ignored->setText(QStringLiteral("Not read: ") + names.join(QStringLiteral(", ")) +
                           QStringLiteral("."));
    }
    m_import->setEnabled(true);
}

// Each failure returns before m_blocks is set, so a refused import keeps the result of an earlier
// one.
void StationImportWindow::Import()
{
    const auto options = Options();
    if (!options) {
        m_dialogs.Tell(this, kRefusedTitle, options.error());
        return;
    }
    // There is no return between the two calls, so the busy state ends for a failed reading too.
    BeginBusy();
    const auto table = ReadStationTable(m_text, PathFromQt(m_path), *options);
    EndBusy();
    if (!table) {
        m_dialogs.Tell(this, kQuilvanTitle,
                       QStringLiteral("The station table cannot be imported; nothing was changed.\n\n") +
                           ToQt(table.error().Message()),
                       Dialogs::Icon::Exclamation);
        return;
    }
    const QString name = QFileInfo(m_path).fileName();
    m_blocks = StationClimateBlocks(*table, FromQt(name));
    m_temperatureRange = table->monthlyTemperatureRange;
    // Relies on the days being in date order and not empty, since front() and back() of an empty
    // container are undefined.
    const int first = static_cast<int>(table->days.front().date.year());
    const int last = static_cast<int>(table->days.back().date.year());
    // The count comes from the blocks, the years from the days: three blocks from 2001 to 2003
    // give "3 years (2001 to 2003)".
    const QString years =
        m_blocks.size() == 1
            ? QStringLiteral("1 year (%1)").arg(first)
            : QStringLiteral("%1 years (%2 to %3)").arg(m_blocks.size()).arg(first).arg(last);
    QStringList notes;
    for (const std::string& note : table->notes)
        notes << ToQt(note);
    if (table->monthlyTemperatureRange)
        notes << ToQt(TemperatureRangeNote(*table->monthlyTemperatureRange));
    // The file name goes in last, so a percent sign followed by a digit in it is not taken for
    // another place marker.
    QString text = QStringLiteral("Read %1, %2 days, from %3. They replace every climate block of the data "
                                  "set; the parameters stay.")
                       .arg(years)
                       .arg(table->days.size())
                       .arg(name);
    // With 12 notes the message shows the first 10 and the hint, and the details hold all 12. With
    // exactly 10 there are no details and no hint.
    if (!notes.isEmpty())
        text +=
            QStringLiteral("\n\n") +
            (notes.size() == 1 ? QStringLiteral("1 note:") : QStringLiteral("%1 notes:").arg(notes.size())) +
            QStringLiteral("\n") + notes.mid(0, kShownNotes).join(QLatin1Char('\n')) +
            (notes.size() > kShownNotes ? QStringLiteral("\n(Show Details lists them all.)") : QString());
    // Ok is the only button, so the answer is not looked at and the import cannot be called off
    // here.
    m_dialogs.Ask(this, {kQuilvanTitle, text, Dialogs::Buttons::Ok, Dialogs::Icon::Information,
                         notes.size() > kShownNotes ? notes.join(QLatin1Char('\n')) : QString()});
    // Comes last because m_blocks and m_temperatureRange must be filled when receivers run.
    emit Imported();
}

} // namespace quilvan
