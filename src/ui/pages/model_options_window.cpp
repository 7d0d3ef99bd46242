/*
 * Shows one row for each entry of ModelKeys() and carries text between those rows and the data
 * set's model section. The constructor fills the rows from the section and keeps them in m_rows.
 * Accept runs Takes over the checked rows, and the first bad value is reported through Refuse and
 * ends the attempt. Only when all have passed does a second loop write the changed keys, so the
 * data set never gets part of a refused input. OK and Cancel end in signals; closing the window is
 * left to whoever receives them.
 */
#include "pages/model_options_window.h"

#include "common/number_format.h"
#include "common/text.h"
#include "data/model_keys.h"
#include "kit/dialogs.h"
#include "kit/look.h"
#include "kit/qt_text.h"
#include "kit/screen_helpers.h"
#include "kit/session.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quilvan {

namespace {

constexpr int kWidth = 9600;
constexpr int kValueWidth = 1500; // a box of one number

QString Latin1(std::string_view text)
{
    // A string_view need not end in a null character, so its length is passed along.
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QString Place(const ModelKey& key)
{
    return QStringLiteral("\"%1\"").arg(Latin1(key.caption));
}

// What the box beside a key says of it: its unit and range.
QString Hint(const ModelKey& key)
{
    QString hint = Latin1(ModelRangeText(key));
    // A key of twelve numbers reads "12 numbers, each in" and then the range of one number.
    if (key.count > 1)
        hint = QStringLiteral("%1 numbers, each in %2").arg(key.count).arg(hint);
    return hint;
}

} // namespace

ModelOptionsWindow::ModelOptionsWindow(Session& session, Dialogs& dialogs)
    : m_session(session), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("frmModel"));
    setWindowTitle(QStringLiteral("Quilvan - [Model Options]"));
    setFont(SansSerifFont(8.25, false));

    auto* layout = new QVBoxLayout(this);
    auto* intro =
        new QLabel(QStringLiteral("Each process is off unless one of its boxes is checked. A checked "
                                  "box holds its value, with a point for decimals."),
                   this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    // Stands in when the data set has no model section, so every key then reads as off. It must
    // live as long as the lines reference below.
    const std::vector<std::string> none;
    const std::vector<std::string>& lines =
        session.DataSet.ModelSection ? *session.DataSet.ModelSection : none;
    // The columns line up from one process to the next.
    int captionWidth = 0;
    int hintWidth = 0;
    // Each process has a grid of its own, so columns align only if all grids get the same minimum
    // widths. These are therefore measured over all keys before the first group is built.
    for (const ModelKey& key : ModelKeys()) {
        // The caption of a key with several numbers spans all three columns and has no say in the
        // width of the first.
        if (key.count == 1)
            captionWidth = std::max(captionWidth, fontMetrics().horizontalAdvance(Latin1(key.caption)));
        hintWidth = std::max(hintWidth, fontMetrics().horizontalAdvance(Hint(key)));
    }
    captionWidth += TwipsToPixels(450); // the check box before it
    QGroupBox* group = nullptr;
    QGridLayout* grid = nullptr;
    std::string_view process;
    for (const ModelKey& key : ModelKeys()) {
        // A group box starts wherever the process differs from that of the key before. Keys of one
        // process must stand together in ModelKeys(), or the process would get a second box.
        if (!group || key.process != process) {
            process = key.process;
            group = new QGroupBox(Latin1(process), this);
            grid = new QGridLayout(group);
            grid->setColumnMinimumWidth(0, captionWidth);
            grid->setColumnMinimumWidth(1, TwipsToPixels(kValueWidth));
            grid->setColumnMinimumWidth(2, hintWidth);
            grid->setColumnStretch(0, 1);
            layout->addWidget(group);
        }
        const QString name = Latin1(key.name);
        auto* on = new QCheckBox(Latin1(key.caption), group);
        on->setObjectName(QStringLiteral("chk_") + name);
        auto* value = new QLineEdit(group);
        value->setObjectName(QStringLiteral("txt_") + name);
        auto* hint = new QLabel(Hint(key), group);
        hint->setToolTip(QStringLiteral("The data file's key: ") + name);
        // Read once before anything is added, because adding a widget raises rowCount(). A key
        // with several numbers takes this row for its caption and the next for its value.
        const int row = grid->rowCount();
        if (key.count > 1) {
            // Twelve numbers need the width of the window.
            grid->addWidget(on, row, 0, 1, 3);
            grid->addWidget(value, row + 1, 0, 1, 2);
            grid->addWidget(hint, row + 1, 2);
        } else {
            value->setFixedWidth(TwipsToPixels(kValueWidth));
            grid->addWidget(on, row, 0);
            grid->addWidget(value, row, 1);
            grid->addWidget(hint, row, 2);
        }
        const auto text = ModelKeyText(lines, key.name);
        // A key present in the section is on, whatever its text; the text is shown as it stands
        // there, unchecked until OK.
        on->setChecked(text.has_value());
        value->setText(ToQt(text.value_or(std::string())));
        value->setEnabled(text.has_value());
        // Connected after the box got its first state, so filling the window does not move the
        // focus about. Unchecking only disables the value: its text stays and is there again if
        // the box is checked once more.
        connect(on, &QCheckBox::toggled, value, [value](bool checked) {
            value->setEnabled(checked);
            if (checked)
                value->setFocus();
        });
        // The row keeps a pointer to the key, so the entries of ModelKeys() must outlive the
        // window.
        m_rows.push_back({&key, on, value});
    }

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    connect(ok, &QPushButton::clicked, this, &ModelOptionsWindow::Accept);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    connect(cancel, &QPushButton::clicked, this, &ModelOptionsWindow::Cancelled);
    SetDefaultButton(ok);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addStretch(1);
    layout->addLayout(buttons);
    resize(TwipsToPixels(kWidth), sizeHint().height());
}

void ModelOptionsWindow::Refuse(const Row& row, const QString& text)
{
    m_dialogs.Tell(this, kRefusedTitle, text);
    row.value->setFocus();
}

bool ModelOptionsWindow::Takes(const Row& row)
{
    const ModelKey& key = *row.key;
    // Trimmed just as Accept trims it, so the text checked here is the text written there.
    const std::string typed(TrimBlanks(FromQt(row.value->text())));
    const auto numbers = CheckModelValue(key, typed);
    const QString where = Place(key);
    const QString shown = ToQt(typed);
    if (!numbers) {
        using Kind = ModelValueProblem::Kind;
        const ModelValueProblem& problem = numbers.error();
        // A month of the twelve is named after the caption.
        const QString item = key.count > 1 ? QStringLiteral("\"%1\" of %2, %3")
                                                 .arg(ToQt(std::string(problem.text)), where,
                                                      Latin1(ModelMonthName(problem.item)))
                                           : QStringLiteral("\"%1\" of %2").arg(shown, where);
        QString text;
        switch (problem.kind) {
        case Kind::NoValue:
            text = QStringLiteral("The box %1 is empty. Type a number there, with a point for decimals, or "
                                  "uncheck it to leave the process off.")
                       .arg(where);
            break;
        case Kind::NotOneNumber:
            text = QStringLiteral("The value \"%1\" of %2 is not one number. Use a point for decimals, and "
                                  "no comma or blank inside a value.")
                       .arg(shown, where);
            break;
        // A count of 0 is worded as an empty box. Eleven numbers typed for a key of twelve read
        // "holds 11 numbers; it takes 12".
        case Kind::Count:
            text = problem.count == 0
                       ? QStringLiteral("The box %1 is empty. Type %2 numbers there, January to December, "
                                        "or uncheck it to leave the process off.")
                             .arg(where)
                             .arg(key.count)
                       : QStringLiteral("The value \"%1\" of %2 holds %3 numbers; it takes %4, January to "
                                        "December, separated by blanks.")
                             .arg(shown, where)
                             .arg(problem.count)
                             .arg(key.count);
            break;
        case Kind::NotANumber:
            text = QStringLiteral("The value %1 is not a number. Type a number, with a point for decimals.")
                       .arg(item);
            break;
        case Kind::OutOfRange:
            text = QStringLiteral("The value %1 is outside its range, %2.")
                       .arg(item, Latin1(ModelRangeText(key)));
            break;
        }
        Refuse(row, text);
        return false;
    }
    // This limit depends on the soil data, so it comes on top of the key's own range. It is
    // skipped when no profile depth is known. A depth equal to the profile's passes: with a
    // profile of 150 cm, 150 is taken and 149.9 refused.
    if (key.id == ModelKeyId::WaterTableDepth) {
        // The engine would refuse a table inside the profile; so does the door.
        const auto depth = SoilProfileDepth(m_session.DataSet);
        if (depth && numbers->front() < *depth) {
            Refuse(row, QStringLiteral("The value \"%1\" of %2 lies inside the soil profile, which reaches "
                                       "%3 cm down: a water table must be at least that deep.")
                            .arg(shown, where, ToQt(NumberText(*depth))));
            return false;
        }
    }
    return true;
}

void ModelOptionsWindow::Accept()
{
    // Unchecked rows are not tested, whatever text their disabled boxes still hold.
    for (const Row& row : m_rows)
        if (row.on->isChecked() && !Takes(row))
            return;
    InputDataSet& dataSet = m_session.DataSet;
    const std::vector<std::string> none;
    // A copy, not a reference: SetModelKey works on the data set inside the loop, while each
    // comparison must be with the section as it was before.
    const std::vector<std::string> lines = dataSet.ModelSection ? *dataSet.ModelSection : none;
    for (const Row& row : m_rows) {
        // Empty text stands for a key that is off, so an unchecked row whose key has no line
        // compares equal and is skipped. The comparison is by text, not by number: "2.50" typed
        // over "2.5" counts as a change.
        const std::string text =
            row.on->isChecked() ? std::string(TrimBlanks(FromQt(row.value->text()))) : "";
        // Only what the user changed is written: a section left alone stays
        // byte for byte, its comments and its spelling with it.
        if (text == ModelKeyText(lines, row.key->name).value_or(std::string()))
            continue;
        SetModelKey(dataSet, row.key->name, text);
        // Set only when a key was written; OK on an untouched window leaves the flag as it was.
        m_session.ModelOptionsChanged = true;
    }
    emit Accepted();
}

} // namespace quilvan
