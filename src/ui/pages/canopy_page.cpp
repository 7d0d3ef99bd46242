/*
 * Describes one input page as constant tables and leaves its behaviour to ValueColumnPage. The
 * rows name the values by text, the unit pieces are placed beside two of those rows, and kLayout
 * ties both to the window's texts and buttons. The constructor only hands the layout on; Load has
 * to be called to bring in the values.
 */
#include "pages/canopy_page.h"

#include "kit/screen_helpers.h"

namespace quilvan {

namespace {

// Places in twips, as designed.
constexpr ValueRow kRows[] = {
    {"Text1", 600, "LeafLength", 1440, 3255, 60},
    {"Text2", 900, "InterceptionMin", 1350, 2475, 60},
    {"Text3", 1200, "InterceptionMax", 1485, 2355, 45},
    {"Text4", 1500, "AlbedoSummer", 2760, 1935, 60},
    {"Text5", 1800, "AlbedoWinter", 2880, 1815, 60},
    {"Text6", 2100, "MinStomatalResSummer", 1260, 3435, 60},
    {"Text7", 2400, "MinStomatalResWinter", 1440, 3255, 60},
    {"Text8", 2700, "MaxStomatalResSummer", 1260, 3435, 60},
    {"Text9", 3000, "MaxStomatalResWinter", 1380, 3315, 60},
    {"Text10", 3300, "PotentialAtMaxResSummer", 300, 4395, 60},
    {"Text11", 3600, "PotentialAtMaxResWinter", 420, 4275, 60},
    {"Text12", 3900, "RxuCurveSummer", 1860, 2835, 60},
    {"Text13", 4200, "RxuCurveWinter", 1920, 2775, 60},
    {"Text14", 4500, "ConvLatentRatioSummer", 1380, 3315, 60},
    {"Text15", 4800, "ConvLatentRatioWinter", 1560, 3135, 60},
    {"Text16", 5100, "LitterResistance", 2760, 1935, 60},
};

// The base pieces stand 60 twips below the 900 of the InterceptionMin row, so they have to move
// with it. The raised 2 is listed last, but its x of 4480 lies before the bracket at 4600, so
// UnitReading gives "(cm/cm²)".
constexpr UnitPiece kInterceptionMin[] = {
    {" (cm", 3850, 960}, {"/cm", 4200, 960}, {") ", 4600, 960}, {"2", 4480, 930, true}};
constexpr UnitPiece kInterceptionMax[] = {
    {" (cm", 3850, 1260}, {"/cm", 4200, 1260}, {") ", 4600, 1260}, {"2", 4480, 1230, true}};
// The order matters to DrawUnitTexts: the first unit's base pieces take the window's font size,
// the later ones 8.25 points.
constexpr UnitText kUnits[] = {{kInterceptionMin}, {kInterceptionMax}};

const ValueColumnLayout kLayout{"frmData2",
                                "Quilvan - [Input Data 2]",
                                7140,
                                6735,
                                4920,
                                1335,
                                5400,
                                300,
                                false,
                                kRows,
                                PageButton{"cmdBack", "Back...", QRect(840, 5880, 1605, 585), true},
                                PageButton{"cmdContinue", "Continue...", QRect(4080, 5880, 1575, 615), false},
                                kUnits};

} // namespace

CanopyPage::CanopyPage(InputDataSet& dataSet, Dialogs& dialogs) : ValueColumnPage(dataSet, dialogs, kLayout)
{
}

void CanopyPage::Load()
{
    // A page that is not visible yet is centred again when it shows, as its frame is not known
    // before.
    CentreOnScreen(this);
    LoadFromDataSet();
}

} // namespace quilvan
