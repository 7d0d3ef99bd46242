/*
 * Edits the soil water and potential tables, nine values for up to five layers, with a count that
 * says how many values are in use. The constructor fills both tables and the list m_boxes, which
 * loading and storing walk. Load needs the active layer count already in the session, because it
 * marks the rows beyond it. In an Enter-Data cycle a typed count empties or marks value columns
 * from the fourth on. Continue checks the cells in use, stores the boxes and emits ContinueChosen
 * for a count from 3 to 9.
 */
#include "pages/soil_water_page.h"

#include "common/leading_number.h"
#include "kit/dialogs.h"
#include "kit/qt_text.h"
#include "kit/screen_helpers.h"
#include "kit/session.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace quilvan {

namespace {

// Places in twips, as designed; where the design gives no place (labels,
// headings, buttons) the place is ours and keeps to the design's columns.
constexpr int kWidth = 9435, kHeight = 6810;
constexpr int kCountX = 3960, kCountY = 360, kCountWidth = 1035;
constexpr int kHeadingY = 120;
constexpr int kBoundMinX = 5160, kBoundMaxX = 5760;
constexpr int kTealLines[] = {840, 3420};

constexpr int kFirstColumnX = 840, kColumnStep = 960;
constexpr int kBoxWidth = 855, kBoxHeight = 285;
constexpr int kRowStep = 300;
constexpr int kLayerLabelX = 120, kLayerLabelWidth = 660;

struct TableSpec {
    const char* field; // its caption is the table's title
    int titleX;
    int titleY;
    int firstRowY;
    int firstBox; // Text number of value 1, layer 1
};
// Each table takes 45 consecutive box numbers: Text6 to Text50 here, Text53 to Text97 for the
// potentials.
constexpr TableSpec kWaterTable{"SoilWater", 900, 1080, 1740, 6};
constexpr TableSpec kPotentialTable{"SoilWaterPotential", 660, 3660, 4320, 53};
constexpr int kColumnHeadingAbove = 300;

constexpr PageButton kBack{"Command1", "Back...", QRect(1080, 5910, 1605, 465), true};
constexpr PageButton kContinue{"cmdConti", "Continue...", QRect(4080, 5910, 1575, 465), false};

constexpr UnitPiece kSoilWater[] = {{" (cm", 1780, 1080},
                                    {"/cm", 2220, 1080},
                                    {"): ", 2630, 1080},
                                    {"3", 2100, 1040, true},
                                    {"3", 2510, 1040, true}};
constexpr UnitText kUnits[] = {{kSoilWater}};

} // namespace

SoilWaterPage::SoilWaterPage(Session& session, Dialogs& dialogs)
    : ParameterPage("frmData4", "Quilvan - [Input Data 4]", kUnits), m_session(session), m_dialogs(dialogs)
{
    AddLabel(Caption("SwpValueCount"), 120, kCountY + 60, kCountX - 180, 195,
             Qt::AlignRight | Qt::AlignVCenter);
    AddLabel(QStringLiteral("Value"), kCountX, kHeadingY, kCountWidth, 195, Qt::AlignCenter);
    m_count = AddBox(QStringLiteral("Text1"), kCountX, kCountY, kCountWidth);
    // Must be the first entry, since Continue checks m_boxes.front() as the count and
    // LoadSoilWaterTables relies on filling it before the cells.
    m_boxes.push_back({m_count, FieldSlot{&FieldNamed("SwpValueCount")}});
    AddLabel(QStringLiteral("Min"), kBoundMinX, kHeadingY, 495, 195, Qt::AlignCenter);
    AddLabel(QStringLiteral("Max"), kBoundMaxX, kHeadingY, 495, 195, Qt::AlignCenter);
    AddBoundLabel(QStringLiteral("LabelMin"), QStringLiteral("3"), kBoundMinX, kCountY);
    AddBoundLabel(QStringLiteral("LabelMax"), QStringLiteral("9"), kBoundMaxX, kCountY);
    for (const int y : kTealLines)
        AddTealLine(y);

    for (auto [layout, table] :
         {std::pair{&kWaterTable, &m_water}, std::pair{&kPotentialTable, &m_potential}}) {
        AddLabel(Caption(layout->field), layout->titleX, layout->titleY, 3000);
        for (int value = 0; value < kSoilWaterSlots; ++value)
            AddLabel(QStringLiteral("Value%1").arg(value + 1), kFirstColumnX + value * kColumnStep,
                     layout->firstRowY - kColumnHeadingAbove, kBoxWidth, 195, Qt::AlignCenter);
        for (int layer = 0; layer < kMaxLayers; ++layer) {
            const int y = layout->firstRowY + layer * kRowStep;
            AddLabel(QStringLiteral("Layer%1").arg(layer + 1), kLayerLabelX, y + 45, kLayerLabelWidth);
            for (int value = 0; value < kSoilWaterSlots; ++value) {
                // Numbers run along a layer's row, but the table is indexed by value first. Water
                // value 3 of layer 2 is 6 + 9 + 2 = Text17, kept at [2][1] with slot value 3 and
                // layer 2.
                QLineEdit* box = AddBox(QStringLiteral("Text%1").arg(layout->firstBox + 9 * layer + value),
                                        kFirstColumnX + value * kColumnStep, y, kBoxWidth, kBoxHeight);
                (*table)[static_cast<std::size_t>(value)][static_cast<std::size_t>(layer)] = box;
                m_boxes.push_back({box, FieldSlot{&FieldNamed(layout->field), value + 1, layer + 1}});
            }
        }
    }

    connect(AddButton(kBack), &QPushButton::clicked, this, &SoilWaterPage::BackChosen);
    QPushButton* next = AddButton(kContinue);
    SetDefaultButton(next);
    connect(next, &QPushButton::clicked, this, &SoilWaterPage::Continue);
    connect(m_count, &QLineEdit::textChanged, this, &SoilWaterPage::CountChanged);

    SetDesignedSize(this, kWidth, kHeight);
}

// The rows are marked after the tables are loaded, or the loaded texts would cover the marks. With
// 3 active layers rows 4 and 5 are marked; an active count outside 1 to 4 leaves the loaded texts
// alone.
void SoilWaterPage::Load()
{
    CentreOnScreen(this);
    LoadSoilWaterTables();
    const int active = m_session.Cycle.ActiveLayerCount;
    if (active >= 1 && active <= 4)
        for (int layer = active + 1; layer <= kMaxLayers; ++layer)
            MarkLayerRowNotAvailable(layer);
}

// In an Enter-Data cycle setting the count can run CountChanged, which alters value columns. The
// cells come later in the list and so get their stored texts back.
void SoilWaterPage::LoadSoilWaterTables()
{
    for (const auto& [box, slot] : m_boxes)
        box->setText(ToQt(SlotText(m_session.DataSet, slot)));
}

void SoilWaterPage::StoreSoilWaterTables()
{
    for (const auto& [box, slot] : m_boxes)
        SlotText(m_session.DataSet, slot) = StoredText(box);
}

// A row crosses the nine value columns of both tables, 18 boxes in all. Layer 1 is refused because
// it is in use for any valid layer count.
void SoilWaterPage::MarkLayerRowNotAvailable(int layer)
{
    if (layer < 2 || layer > kMaxLayers)
        return;
    for (Table* table : {&m_water, &m_potential})
        for (auto& column : *table)
            column[static_cast<std::size_t>(layer - 1)]->setText(QString::fromLatin1(NotAvailableText));
}

// Values 1 to 3 are left alone, as the smallest valid count is 3.
void SoilWaterPage::EmptyValueColumn(int value)
{
    if (value < 4 || value > kSoilWaterSlots)
        return;
    // Only the rows of the layers in use; the later rows keep their "N/A".
    const int layers = std::clamp<int>(m_session.Cycle.ActiveLayerCount, 0, kMaxLayers);
    for (Table* table : {&m_water, &m_potential})
        for (int layer = 0; layer < layers; ++layer)
            (*table)[static_cast<std::size_t>(value - 1)][static_cast<std::size_t>(layer)]->clear();
}

// Unlike EmptyValueColumn this covers all five layers, since a value beyond the count is unused in
// every row.
void SoilWaterPage::MarkValueColumnNotAvailable(int value)
{
    if (value < 4 || value > kSoilWaterSlots)
        return;
    for (Table* table : {&m_water, &m_potential})
        for (QLineEdit* box : (*table)[static_cast<std::size_t>(value - 1)])
            box->setText(QString::fromLatin1(NotAvailableText));
}

// With a count of 5 and two active layers, values 4 and 5 are cleared in rows 1 and 2 of both
// tables, 8 boxes, and values 6 to 9 are marked in all rows. Raising the count later clears from
// value 4 again.
void SoilWaterPage::CountChanged(const QString& text)
{
    if (m_session.Cycle.Mode != StartMode::EnterData)
        return;
    static constexpr CountRule kRule{3, 9, "Columns number must be greater than 2!",
                                     "Columns number must be less than 10!"};
    const int k = TypedCount(m_count, text, kRule, m_dialogs);
    if (k == 0)
        return;
    for (int value = 4; value <= k; ++value)
        EmptyValueColumn(value);
    for (int value = k + 1; value <= kSoilWaterSlots; ++value)
        MarkValueColumnNotAvailable(value);
}

void SoilWaterPage::Continue()
{
    if (!HoldsOneValueEach(m_boxes, m_dialogs))
        return;
    // An empty count is refused below as out of range, with the count's own message.
    if (!m_count->text().trimmed().isEmpty() && !HoldsANumber(m_boxes.front(), m_dialogs))
        return;
    const WholeCount count = ToWholeCount(LeadingNumber(FromQt(m_count->text())));
    // The same limits stand in the bound labels and in CountChanged's rule, and have to agree.
    // With 2 active layers and a count of 4, the check below covers 16 table cells.
    const bool countInRange = count.inRange && count.value >= 3 && count.value <= 9;
    // The rows of the layers in use and the values counted must hold numbers;
    // the other cells keep their "N/A".
    if (countInRange)
        for (const BoxSlot& box : m_boxes)
            if (box.slot.layer <= m_session.Cycle.ActiveLayerCount && box.slot.value <= count.value &&
                !HoldsANumber(box, m_dialogs))
                return;
    // Runs before the range refusal, so an out-of-range count is stored as well, while
    // ContinueChosen is not emitted.
    StoreSoilWaterTables();
    if (!countInRange) {
        m_dialogs.Tell(this, kRefusedTitle,
                       QStringLiteral("The specified number of values of soil water potential must be within "
                                      "the min and max values."));
        return;
    }
    emit ContinueChosen();
}

} // namespace quilvan
