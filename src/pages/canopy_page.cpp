/*
 * Describes one value-column page as data: the rows tie each box to a data set field, and the
 * units and layout say where everything stands. ValueColumnPage builds the widgets from that
 * description and does the copying both ways, so a row added to the table is shown, loaded and
 * stored without further code. Load has to run before the page is used, because construction
 * leaves the boxes empty.
 */
#include "pages/canopy_page.h"

#include "kit/screen_helpers.h"

namespace quilvan {

namespace {

using D = InputDataSet;

// Places in twips, as designed.
constexpr ValueRow kRows[] = {
    {"Text1", 600, "Average Length of Canopy Leaves (cm)", 1440, 3255, 60, &D::LeafLength},
    {"Text2", 900, "Canopy Leaf Interception Min", 1350, 2475, 60, &D::InterceptionMin},
    {"Text3", 1200, "Canopy Leaf Interception Max", 1485, 2355, 45, &D::InterceptionMax},
    {"Text4", 1500, "Albedo in Summer (%)", 2760, 1935, 60, &D::AlbedoSummer},
    {"Text5", 1800, "Albedo in Winter (%)", 2880, 1815, 60, &D::AlbedoWinter},
    {"Text6", 2100, "Min Stomatal Resistance in Summer (s/cm)", 1260, 3435, 60, &D::MinStomatalResSummer},
    {"Text7", 2400, "Min Stomatal Resistance in Winter (s/cm)", 1440, 3255, 60, &D::MinStomatalResWinter},
    {"Text8", 2700, "Max Stomatal Resistance in Summer (s/cm)", 1260, 3435, 60, &D::MaxStomatalResSummer},
    {"Text9", 3000, "Max Stomatal Resistance in Winter (s/cm)", 1380, 3315, 60, &D::MaxStomatalResWinter},
    {"Text10", 3300, "W. Potential When Max Stomata Res. in Summer (bars)", 300, 4395, 60,
     &D::PotentialAtMaxResSummer},
    {"Text11", 3600, "W. Potential When Max Stomata Res. in Winter (bars)", 420, 4275, 60,
     &D::PotentialAtMaxResWinter},
    {"Text12", 3900, "RX/U Curve Parameter in Summer", 1860, 2835, 60, &D::RxuCurveSummer},
    {"Text13", 4200, "RX/U Curve Parameter in Winter", 1920, 2775, 60, &D::RxuCurveWinter},
    {"Text14", 4500, "Convective/Latent Leaf Ratio in Summer", 1380, 3315, 60, &D::ConvLatentRatioSummer},
    {"Text15", 4800, "Convective/Latent Leaf Ratio in Winter", 1560, 3135, 60, &D::ConvLatentRatioWinter},
    {"Text16", 5100, "Litter Resistance (days)", 2760, 1935, 60, &D::LitterResistance},
};

// Reads as cm/cm with a raised 2, on the row at 900: the text stands at 900 + 60 = 960, level with
// the row's label, and the 2 is 30 twips higher. The label ends at 1350 + 2475 = 3825, just before
// the first piece at 3850.
constexpr UnitPiece kInterceptionMin[] = {
    {" (cm", 3850, 960}, {"/cm", 4200, 960}, {") ", 4600, 960}, {"2", 4480, 930, true}};
constexpr UnitPiece kInterceptionMax[] = {
    {" (cm", 3850, 1260}, {"/cm", 4200, 1260}, {") ", 4600, 1260}, {"2", 4480, 1230, true}};
constexpr UnitText kUnits[] = {{kInterceptionMin}, {kInterceptionMax}};

// The page keeps a reference to this object, and its spans point into the arrays above, so all of
// them must outlive every page; at namespace scope they do.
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

CanopyPage::CanopyPage(InputDataSet& dataSet) : ValueColumnPage(dataSet, kLayout) {}

// Fills the boxes afresh from the data set, so text typed but not yet stored by Continue is
// replaced.
void CanopyPage::Load()
{
    CentreOnScreen(this);
    LoadFromDataSet();
}

} // namespace quilvan
