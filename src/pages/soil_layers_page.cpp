/*
 * Edits the soil part of the session's data set: six single values, a table of five layers and a
 * small root table. Constant tables pair each row with a member pointer, and the constructor, Load
 * and StoreSoilLayers walk them with the same indexes, so boxes and fields stay matched by
 * position. When data is being entered by hand, a change of the layer count clears the columns in
 * use and marks the rest not available. Continue stores every box, then checks the count and emits
 * ContinueChosen only if it is from 1 to 5.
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

using D = InputDataSet;

// Places in twips, as designed; where the design gives no place (labels,
// headings, buttons) the place is ours and keeps to the design's columns.
constexpr int kWidth = 8085, kHeight = 6795;
// Added to a row's y to get its label's y: the row at 1380 has its label at 1440, which is also
// where that row's unit text stands.
constexpr int kLabelDrop = 60;

constexpr int kSingleX = 4020, kSingleWidth = 1095;
// One y for each entry of kSingles, matched by index, so the two arrays must grow together.
constexpr int kSingleRows[] = {480, 780, 1080, 1380, 1680, 1980};
struct SingleRow {
    const char* box;
    const char* label;
    int labelRight; // where the right-aligned label ends
    std::string D::*field;
};
// Text1 must stay first: the constructor, Load and StoreSoilLayers treat entry 0 as the layer
// count and keep the others in m_singles one place lower. A label followed by a unit ends further
// left, as Residual water does at 2850, to leave room for it.
constexpr SingleRow kSingles[] = {
    {"Text1", "Number of Soil Layers", 3960, &D::SoilLayerCount},
    {"Text4", "Unsaturated Hydraulic Conductivity Exponent", 3960, &D::UnsatConductivityExponent},
    {"Text7", "Number of Hydraulic Conductivity Increments", 3960, &D::ConductivityIncrements},
    {"Text10", "Residual water", 2850, &D::ResidualWater},
    {"Text13", "Soil Net Energy Flux (langleys/day)", 3960, &D::SoilNetEnergyFlux},
    {"Text16", "Soil Net Flux Variation (langleys/day)", 3960, &D::SoilNetFluxVariation},
};
constexpr int kBoundMinX = 5280, kBoundMaxX = 5880, kHeadingY = 240;

constexpr int kTealLines[] = {2400, 4680};

// One x for each layer; the loops that read it and the headings run to kMaxLayers, so both arrays
// need at least that many entries.
constexpr int kLayerX[] = {3420, 4260, 5100, 5940, 6780};
constexpr int kLayerWidth = 735;
constexpr int kLayerRows[] = {2820, 3180, 3540, 3900, 4260};
constexpr int kLayerHeadingY = 2580;
constexpr const char* kLayerHeadings[] = {"Layer1", "Layer2 ", "Layer3 ", "Layer4 ", "Layer5"};
struct LayerRow {
    int firstBox; // Text number of layer 1; layers 2..5 follow
    const char* label;
    int labelRight;
    LayerTexts D::*field;
};
// Row order here is the row index of m_layerTable, and each row's y comes from kLayerRows at the
// same index. Box numbers run on from firstBox: porosity starts at 26, so its layer 3 box is
// Text28.
constexpr LayerRow kLayerTable[] = {
    {19, "Soil Layer Thickness (cm)", 3360, &D::LayerThickness},
    {26, "Soil Porosity ", 2430, &D::Porosity},
    {33, "Field Capacity", 2400, &D::FieldCapacity},
    {40, "Initial Water (cm)", 3360, &D::InitialWater},
    {47, "Saturated Hydraulic Conductivity (cm/day)", 3360, &D::SatConductivity},
};

// Read up to kRootLayers, so it needs an entry for each root layer.
constexpr int kRootX[] = {4020, 5280};
constexpr int kRootWidth = 1035;
constexpr int kRootRows[] = {5100, 5460};
constexpr int kRootHeadingY = 4860;
struct RootRow {
    int firstBox;
    const char* label;
    int labelRight;
    std::array<std::string, kRootLayers> D::*field;
};
constexpr RootRow kRootTable[] = {
    {54, "Cross Sectional Root Area ", 3105, &D::RootArea},
    {58, "Percent of Total Root (%)", 3960, &D::RootPercent},
};

constexpr PageButton kBack{"cmdBack", "Back...", QRect(1080, 5880, 1605, 495), true};
constexpr PageButton kContinue{"cmdCont", "Continue...", QRect(4080, 5880, 1575, 495), false};

// The raised pieces are listed apart from the line they belong to: cm at 2810 and /cm at 3260
// stand at y 1440, and their 3s at 3160 and 3560 stand 30 twips higher. Moving the row means
// moving all five pieces by the same amount.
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
    // The width is worked out from the wanted right edge: a label ending at 3960 starts at 120 and
    // is 3840 wide. Being right-aligned, its text then ends at that edge whatever its length.
    auto rowLabel = [this](const char* text, int right, int y) {
        AddLabel(QString::fromLatin1(text), kLabelLeft, y + kLabelDrop, right - kLabelLeft, 195,
                 Qt::AlignRight | Qt::AlignVCenter);
    };

    AddLabel(QStringLiteral("Value"), kSingleX, kHeadingY, kSingleWidth, 195, Qt::AlignCenter);
    for (std::size_t i = 0; i < std::size(kSingles); ++i) {
        rowLabel(kSingles[i].label, kSingles[i].labelRight, kSingleRows[i]);
        QLineEdit* box = AddBox(QString::fromLatin1(kSingles[i].box), kSingleX, kSingleRows[i], kSingleWidth);
        // The count box is kept apart because its changes drive the layer columns; row i of the
        // others goes to m_singles[i - 1], so Text4 is m_singles[0].
        if (i == 0)
            m_count = box;
        else
            m_singles[i - 1] = box;
    }
    AddLabel(QStringLiteral("Min"), kBoundMinX, kHeadingY, 495, 195, Qt::AlignCenter);
    AddLabel(QStringLiteral("Max"), kBoundMaxX, kHeadingY, 495, 195, Qt::AlignCenter);
    // These show the limits that CountChanged and Continue hold as numbers of their own, so a new
    // limit has to be changed in all three places.
    AddBoundLabel(QStringLiteral("LabelMin"), QStringLiteral("1"), kBoundMinX, kSingleRows[0]);
    AddBoundLabel(QStringLiteral("LabelMax"), QStringLiteral("5"), kBoundMaxX, kSingleRows[0]);

    for (const int y : kTealLines)
        AddTealLine(y);

    for (int layer = 0; layer < kMaxLayers; ++layer)
        AddLabel(QString::fromLatin1(kLayerHeadings[layer]), kLayerX[layer], kLayerHeadingY, kLayerWidth, 195,
                 Qt::AlignCenter);
    for (std::size_t row = 0; row < std::size(kLayerTable); ++row) {
        rowLabel(kLayerTable[row].label, kLayerTable[row].labelRight, kLayerRows[row]);
        for (int layer = 0; layer < kMaxLayers; ++layer)
            m_layerTable[row][static_cast<std::size_t>(layer)] = AddBox(
                BoxName(kLayerTable[row].firstBox + layer), kLayerX[layer], kLayerRows[row], kLayerWidth);
    }

    // The root headings reuse the first layer headings; trimming drops their trailing space.
    for (int layer = 0; layer < kRootLayers; ++layer)
        AddLabel(QString::fromLatin1(kLayerHeadings[layer]).trimmed(), kRootX[layer], kRootHeadingY,
                 kRootWidth, 195, Qt::AlignCenter);
    for (std::size_t row = 0; row < std::size(kRootTable); ++row) {
        rowLabel(kRootTable[row].label, kRootTable[row].labelRight, kRootRows[row]);
        for (int layer = 0; layer < kRootLayers; ++layer)
            m_rootTable[row][static_cast<std::size_t>(layer)] =
                AddBox(BoxName(kRootTable[row].firstBox + layer), kRootX[layer], kRootRows[row], kRootWidth);
    }

    connect(AddButton(kBack), &QPushButton::clicked, this, &SoilLayersPage::BackChosen);
    QPushButton* next = AddButton(kContinue);
    SetDefaultButton(next);
    connect(next, &QPushButton::clicked, this, &SoilLayersPage::Continue);
    // textChanged also fires when setText changes the text, not just on typing, which is why
    // Load's order matters.
    connect(m_count, &QLineEdit::textChanged, this, &SoilLayersPage::CountChanged);

    SetDesignedSize(this, kWidth, kHeight);
}

void SoilLayersPage::Load()
{
    CentreOnScreen(this);
    const InputDataSet& data = m_session.DataSet;
    // The count first: its change logic runs, and the boxes filled after it
    // undo whatever it did to the columns.
    m_count->setText(ToQt(data.SoilLayerCount));
    // Starts at 1 because entry 0, the count, is already filled.
    for (std::size_t i = 1; i < std::size(kSingles); ++i)
        m_singles[i - 1]->setText(ToQt(data.*(kSingles[i].field)));
    for (std::size_t row = 0; row < std::size(kLayerTable); ++row)
        for (std::size_t layer = 0; layer < kMaxLayers; ++layer)
            m_layerTable[row][layer]->setText(ToQt((data.*(kLayerTable[row].field))[layer]));
    for (std::size_t row = 0; row < std::size(kRootTable); ++row)
        for (std::size_t layer = 0; layer < kRootLayers; ++layer)
            m_rootTable[row][layer]->setText(ToQt((data.*(kRootTable[row].field))[layer]));
}

// Collects the boxes that exist only if the given layer does. Layer 3 gives column index 2:
// Text21, Text28, Text35, Text42 and Text49.
std::vector<QLineEdit*> SoilLayersPage::LayerColumn(int layer) const
{
    std::vector<QLineEdit*> boxes;
    // Layer 1 is always in use, so it has no column to clear or mark; it and numbers past
    // kMaxLayers give an empty list, on which the callers do nothing.
    if (layer < 2 || layer > kMaxLayers)
        return boxes;
    const auto index = static_cast<std::size_t>(layer - 1);
    for (const auto& row : m_layerTable)
        boxes.push_back(row[index]);
    // The second root column belongs to layer 2, so Text55 and Text59 are cleared or marked along
    // with it.
    if (layer == 2)
        for (const auto& row : m_rootTable)
            boxes.push_back(row[1]);
    return boxes;
}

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

// Fits the columns to a newly typed count. With 3, columns 2 and 3 are cleared for entry and
// columns 4 and 5 are marked not available; with 1, nothing is cleared and columns 2 to 5 are
// marked. Column 1 keeps its text in either case.
void SoilLayersPage::CountChanged(const QString& text)
{
    // In the other start modes the columns keep the values they were filled with, whatever the
    // count becomes.
    if (m_session.Cycle.Mode != StartMode::EnterData)
        return;
    static constexpr CountRule kRule{1, 5, "Columns number must be Great than 0!",
                                     "Columns number must be less than 6!"};
    // Zero means there is no count to act on, and the columns stay as they are.
    const int k = TypedCount(m_count, text, kRule, m_dialogs);
    if (k == 0)
        return;
    // Clearing also removes a not-available mark left by a smaller count, but typed values in
    // these columns go with it.
    for (int layer = 2; layer <= k; ++layer)
        EmptyLayerColumn(layer);
    for (int layer = k + 1; layer <= kMaxLayers; ++layer)
        MarkLayerColumnNotAvailable(layer);
}

// Copies every box into the data set as text, unchecked, including the not-available marks of
// unused layers.
void SoilLayersPage::StoreSoilLayers()
{
    InputDataSet& data = m_session.DataSet;
    data.SoilLayerCount = FromQt(m_count->text());
    for (std::size_t i = 1; i < std::size(kSingles); ++i)
        data.*(kSingles[i].field) = FromQt(m_singles[i - 1]->text());
    for (std::size_t row = 0; row < std::size(kLayerTable); ++row)
        for (std::size_t layer = 0; layer < kMaxLayers; ++layer)
            (data.*(kLayerTable[row].field))[layer] = FromQt(m_layerTable[row][layer]->text());
    for (std::size_t row = 0; row < std::size(kRootTable); ++row)
        for (std::size_t layer = 0; layer < kRootLayers; ++layer)
            (data.*(kRootTable[row].field))[layer] = FromQt(m_rootTable[row][layer]->text());
    // Three layers: layers 4 and 5 of these three take layer 3's values.
    if (LeadingNumber(data.SoilLayerCount) == 3) {
        // Works on the stored texts, so it must follow the copying above, which would otherwise
        // overwrite it. Thicknesses 10, 20 and 30 are stored as 10, 20, 30, 30, 30, while the
        // boxes keep their own text until the next Load.
        for (LayerTexts* field : {&data.LayerThickness, &data.InitialWater, &data.FieldCapacity}) {
            (*field)[3] = (*field)[2];
            (*field)[4] = (*field)[2];
        }
    }
}

// Storing comes before the check, so a refused count such as 6 is already in the data set and in
// ActiveLayerCount when the message appears. The page stays open, and the next Continue overwrites
// both.
void SoilLayersPage::Continue()
{
    StoreSoilLayers();
    // A count beyond 16 bits is kept at the nearest limit and refused below.
    const WholeCount count = ToWholeCount(LeadingNumber(FromQt(m_count->text())));
    m_session.Cycle.ActiveLayerCount = count.value;
    // Checked here as well because CountChanged does nothing outside EnterData mode.
    if (!count.inRange || count.value < 1 || count.value > 5) {
        m_dialogs.Tell(
            this, kRefusedTitle,
            QStringLiteral("The specified number of soil layers must be within the min and max values."));
        return;
    }
    emit ContinueChosen();
}

} // namespace quilvan
