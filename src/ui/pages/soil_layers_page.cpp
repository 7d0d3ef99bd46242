/*
 * Lays out the soil layer page from coordinate tables and ties each box to the data set field it
 * edits. The constructor records these pairs in m_boxes, and Load and StoreSoilLayers both walk
 * that list, one towards the screen and one towards the data set. In an Enter-Data cycle a typed
 * count clears the columns in use from layer 2 on and fills the rest with the not-available text.
 * Continue checks the boxes, stores them, passes the count on as the active layer count and emits
 * ContinueChosen only for a count from 1 to 5.
 */
#include "pages/soil_layers_page.h"

#include "common/leading_number.h"
#include "kit/dialogs.h"
#include "kit/qt_text.h"
#include "kit/screen_helpers.h"
#include "kit/session.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace quilvan {

namespace {

// Places in twips, as designed; where the design gives no place (labels,
// headings, buttons) the place is ours and keeps to the design's columns.
constexpr int kWidth = 8085, kHeight = 6795;
constexpr int kLabelDrop = 60;

constexpr int kSingleX = 4020, kSingleWidth = 1095;
// Paired by index with kSingles, as kLayerRows is with kLayerTable and kRootRows with kRootTable.
// The loops run over the field tables, so a row added there needs its y here too.
constexpr int kSingleRows[] = {480, 780, 1080, 1380, 1680, 1980};
// Rows name their data set field; the field registry gives the label.
struct SingleRow {
    const char* box;
    const char* field;
    int labelRight; // where the right-aligned label ends
};
// The layer count has to stay in row 0: the constructor takes that row's box as m_count, and
// Continue reads m_boxes.front() as the count.
constexpr SingleRow kSingles[] = {
    {"Text1", "SoilLayerCount", 3960},         {"Text4", "UnsatConductivityExponent", 3960},
    {"Text7", "ConductivityIncrements", 3960}, {"Text10", "ResidualWater", 2850},
    {"Text13", "SoilNetEnergyFlux", 3960},     {"Text16", "SoilNetFluxVariation", 3960},
};
constexpr int kBoundMinX = 5280, kBoundMaxX = 5880, kHeadingY = 240;

constexpr int kTealLines[] = {2400, 4680};

constexpr int kLayerX[] = {3420, 4260, 5100, 5940, 6780};
constexpr int kLayerWidth = 735;
constexpr int kLayerRows[] = {2820, 3180, 3540, 3900, 4260};
constexpr int kLayerHeadingY = 2580;
constexpr const char* kLayerHeadings[] = {"Layer1", "Layer2 ", "Layer3 ", "Layer4 ", "Layer5"};
struct LayerRow {
    int firstBox; // Text number of layer 1; layers 2..5 follow
    const char* field;
    int labelRight;
};
// Box numbers jump between rows: 19 to 23 for the first, 26 to 30 for the second. Porosity of
// layer 3 is 26 + 2, so Text28.
constexpr LayerRow kLayerTable[] = {
    {19, "LayerThickness", 3360}, {26, "Porosity", 2430},        {33, "FieldCapacity", 2400},
    {40, "InitialWater", 3360},   {47, "SatConductivity", 3360},
};

constexpr int kRootX[] = {4020, 5280};
constexpr int kRootWidth = 1035;
constexpr int kRootRows[] = {5100, 5460};
constexpr int kRootHeadingY = 4860;
constexpr LayerRow kRootTable[] = {
    {54, "RootArea", 3105},
    {58, "RootPercent", 3960},
};

constexpr PageButton kBack{"cmdBack", "Back...", QRect(1080, 5880, 1605, 495), true};
constexpr PageButton kContinue{"cmdCont", "Continue...", QRect(4080, 5880, 1575, 495), false};

// The exponents are separate pieces set 30 twips higher than the text. This row's label ends at
// 2850 instead of 3960 to leave room for the unit before the box at 4020.
constexpr UnitPiece kResidual[] = {{" (cm", 2810, 1440},
                                   {"/cm", 3260, 1440},
                                   {") ", 3660, 1440},
                                   {"3", 3160, 1410, true},
                                   {"3", 3560, 1410, true}};
constexpr UnitPiece kPorosity[] = {{" (cm", 2390, 3240},
                                   {"/cm", 2840, 3240},
                                   {") ", 3240, 3240},
                                   {"3", 2740, 3210, true},
                                   {"3", 3140, 3210, true}};
constexpr UnitPiece kFieldCapacity[] = {{" (cm", 2390, 3600},
                                        {"/cm", 2840, 3600},
                                        {") ", 3240, 3600},
                                        {"3", 2740, 3570, true},
                                        {"3", 3140, 3570, true}};
constexpr UnitPiece kRootArea[] = {{" (m", 3100, 5160},
                                   {"/m", 3450, 5160},
                                   {") ", 3750, 5160},
                                   {"2", 3350, 5120, true},
                                   {"2", 3650, 5120, true}};
constexpr UnitText kUnits[] = {{kResidual}, {kPorosity}, {kFieldCapacity}, {kRootArea}};

constexpr int kLabelLeft = 120;

QString BoxName(int number)
{
    return QStringLiteral("Text%1").arg(number);
}

} // namespace

SoilLayersPage::SoilLayersPage(Session& session, Dialogs& dialogs)
    : ParameterPage("frmData3", "Quilvan - [Input Data 3]", kUnits), m_session(session), m_dialogs(dialogs)
{
    // Places the label from the fixed left edge to the given right end: for the count, 3960 - 120
    // = 3840 wide and at y 480 + 60 = 540.
    auto rowLabel = [this](const char* field, int right, int y) {
        AddLabel(Caption(field), kLabelLeft, y + kLabelDrop, right - kLabelLeft, 195,
                 Qt::AlignRight | Qt::AlignVCenter);
    };

    AddLabel(QStringLiteral("Value"), kSingleX, kHeadingY, kSingleWidth, 195, Qt::AlignCenter);
    for (std::size_t i = 0; i < std::size(kSingles); ++i) {
        rowLabel(kSingles[i].field, kSingles[i].labelRight, kSingleRows[i]);
        QLineEdit* box = AddBox(QString::fromLatin1(kSingles[i].box), kSingleX, kSingleRows[i], kSingleWidth);
        if (i == 0)
            m_count = box;
        m_boxes.push_back({box, FieldSlot{&FieldNamed(kSingles[i].field)}});
    }
    AddLabel(QStringLiteral("Min"), kBoundMinX, kHeadingY, 495, 195, Qt::AlignCenter);
    AddLabel(QStringLiteral("Max"), kBoundMaxX, kHeadingY, 495, 195, Qt::AlignCenter);
    // These two bounds are plain text. The limits 1 and 5 stand again in CountChanged's rule and
    // in Continue's range check, so the three places must change together.
    AddBoundLabel(QStringLiteral("LabelMin"), QStringLiteral("1"), kBoundMinX, kSingleRows[0]);
    AddBoundLabel(QStringLiteral("LabelMax"), QStringLiteral("5"), kBoundMaxX, kSingleRows[0]);

    for (const int y : kTealLines)
        AddTealLine(y);

    for (int layer = 0; layer < kMaxLayers; ++layer)
        AddLabel(QString::fromLatin1(kLayerHeadings[layer]), kLayerX[layer], kLayerHeadingY, kLayerWidth, 195,
                 Qt::AlignCenter);
    for (std::size_t row = 0; row < std::size(kLayerTable); ++row) {
        rowLabel(kLayerTable[row].field, kLayerTable[row].labelRight, kLayerRows[row]);
        for (int layer = 0; layer < kMaxLayers; ++layer) {
            QLineEdit* box = AddBox(BoxName(kLayerTable[row].firstBox + layer), kLayerX[layer],
                                    kLayerRows[row], kLayerWidth);
            m_layerTable[row][static_cast<std::size_t>(layer)] = box;
            // Slots number values and layers from 1, while the arrays count from 0: layer 3 sits
            // in m_layerTable[row][2] and has slot layer 3.
            m_boxes.push_back({box, FieldSlot{&FieldNamed(kLayerTable[row].field), 1, layer + 1}});
        }
    }

    for (int layer = 0; layer < kRootLayers; ++layer)
        AddLabel(QString::fromLatin1(kLayerHeadings[layer]).trimmed(), kRootX[layer], kRootHeadingY,
                 kRootWidth, 195, Qt::AlignCenter);
    for (std::size_t row = 0; row < std::size(kRootTable); ++row) {
        rowLabel(kRootTable[row].field, kRootTable[row].labelRight, kRootRows[row]);
        for (int layer = 0; layer < kRootLayers; ++layer) {
            QLineEdit* box =
                AddBox(BoxName(kRootTable[row].firstBox + layer), kRootX[layer], kRootRows[row], kRootWidth);
            m_rootTable[row][static_cast<std::size_t>(layer)] = box;
            m_boxes.push_back({box, FieldSlot{&FieldNamed(kRootTable[row].field), 1, layer + 1}});
        }
    }

    connect(AddButton(kBack), &QPushButton::clicked, this, &SoilLayersPage::BackChosen);
    QPushButton* next = AddButton(kContinue);
    SetDefaultButton(next);
    connect(next, &QPushButton::clicked, this, &SoilLayersPage::Continue);
    // Connected after the boxes exist, because CountChanged reaches into both tables. The signal
    // also fires when setText changes the text, so Load can trigger it.
    connect(m_count, &QLineEdit::textChanged, this, &SoilLayersPage::CountChanged);

    SetDesignedSize(this, kWidth, kHeight);
}

void SoilLayersPage::Load()
{
    CentreOnScreen(this);
    const InputDataSet& data = m_session.DataSet;
    // The count first: its change logic runs, and the boxes filled after it
    // undo whatever it did to the columns.
    for (const auto& [box, slot] : m_boxes)
        box->setText(ToQt(SlotText(data, slot)));
}

// Layer 1 and numbers out of range give an empty list, which makes the two callers do nothing.
// Layer 1 is in use for any valid count, so it is not reshaped. Layer 2 gives seven boxes, layers
// 3 to 5 give five each.
std::vector<QLineEdit*> SoilLayersPage::LayerColumn(int layer) const
{
    std::vector<QLineEdit*> boxes;
    if (layer < 2 || layer > kMaxLayers)
        return boxes;
    const auto index = static_cast<std::size_t>(layer - 1);
    for (const auto& row : m_layerTable)
        boxes.push_back(row[index]);
    if (layer == 2)
        for (const auto& row : m_rootTable)
            boxes.push_back(row[1]);
    return boxes;
}

// Changes the screen only; the data set keeps its old texts until StoreSoilLayers runs.
void SoilLayersPage::EmptyLayerColumn(int layer)
{
    for (QLineEdit* box : LayerColumn(layer))
        box->clear();
}

void SoilLayersPage::MarkLayerColumnNotAvailable(int layer)
{
    for (QLineEdit* box : LayerColumn(layer))
        box->setText(QString::fromLatin1(NotAvailableText));
}

// With a count of 3, columns 2 and 3 are emptied, the root boxes of layer 2 among them, and
// columns 4 and 5 show the not-available text. Going from 3 to 4 empties columns 2 and 3 again, so
// values typed there are lost.
void SoilLayersPage::CountChanged(const QString& text)
{
    if (m_session.Cycle.Mode != StartMode::EnterData)
        return;
    static constexpr CountRule kRule{1, 5, "Columns number must be Great than 0!",
                                     "Columns number must be less than 6!"};
    // A result of 0 means there is no count to act on, and the columns stay as they are.
    const int k = TypedCount(m_count, text, kRule, m_dialogs);
    if (k == 0)
        return;
    for (int layer = 2; layer <= k; ++layer)
        EmptyLayerColumn(layer);
    for (int layer = k + 1; layer <= kMaxLayers; ++layer)
        MarkLayerColumnNotAvailable(layer);
}

void SoilLayersPage::StoreSoilLayers()
{
    InputDataSet& data = m_session.DataSet;
    for (const auto& [box, slot] : m_boxes)
        SlotText(data, slot) = StoredText(box);
    // Three layers: layers 4 and 5 of these three take layer 3's values.
    if (LeadingNumber(data.SoilLayerCount) == 3) {
        // Index 2 is layer 3. This has to follow the copy from the boxes, which has just written
        // their texts for layers 4 and 5. The boxes themselves are not updated, and Porosity and
        // SatConductivity keep what their boxes held.
        for (LayerTexts* field : {&data.LayerThickness, &data.InitialWater, &data.FieldCapacity}) {
            (*field)[3] = (*field)[2];
            (*field)[4] = (*field)[2];
        }
    }
}

void SoilLayersPage::Continue()
{
    if (!HoldsOneValueEach(m_boxes, m_dialogs))
        return;
    // An empty count is refused below as out of range, with the count's own message.
    if (!m_count->text().trimmed().isEmpty() && !HoldsANumber(m_boxes.front(), m_dialogs))
        return;
    // A count beyond 16 bits is kept at the nearest limit and refused below.
    const WholeCount count = ToWholeCount(LeadingNumber(FromQt(m_count->text())));
    const bool countInRange = count.inRange && count.value >= 1 && count.value <= 5;
    // The layers in use must hold numbers; the columns beyond them keep their "N/A".
    if (countInRange)
        for (const BoxSlot& box : m_boxes)
            if (box.slot.layer <= count.value && !HoldsANumber(box, m_dialogs))
                return;
    // Storing comes before the range refusal, so a count such as 7 reaches the data set and
    // ActiveLayerCount although ContinueChosen is not emitted. The failed checks above return
    // earlier and leave both unchanged.
    StoreSoilLayers();
    m_session.Cycle.ActiveLayerCount = count.value;
    if (!countInRange) {
        m_dialogs.Tell(
            this, kRefusedTitle,
            QStringLiteral("The specified number of soil layers must be within the min and max values."));
        return;
    }
    emit ContinueChosen();
}

} // namespace quilvan
