/*
 * Describes the watershed page as a table of rows, units and layout for ValueColumnPage, and adds
 * the reading of the data file. When the cycle starts from a data file or the default file, Load
 * reads it into the session's data set, notes the climate line count and then fills the boxes. In
 * any other mode it leaves the boxes alone and reports success. A failed read is handed back to
 * the caller, with no message shown here.
 */
#include "pages/watershed_page.h"

#include "data/data_file.h"
#include "kit/screen_helpers.h"
#include "kit/session.h"

namespace quilvan {

namespace {

using D = InputDataSet;

// Places in twips, as designed.
constexpr ValueRow kRows[] = {
    {"Text1", 600, "Watershed Latitude (degree)", 1380, 2475, 60, &D::Latitude},
    {"Text2", 900, "Average Watershed Slope (degree)", 780, 3075, 60, &D::Slope},
    {"Text3", 1200, "Average Watershed Aspect (degree)", 660, 3195, 60, &D::Aspect},
    {"Text4", 1500, "Average Water Temperature", 820, 2645, 60, &D::WaterTemperature},
    {"Text5", 1800, "Water Density", 1200, 1935, 25, &D::WaterDensity},
    {"Text6", 2100, "Water Viscosity", 960, 2055, 60, &D::WaterViscosity},
    {"Text7", 2400, "Water Surface Tension (Dynes/cm)", 780, 3075, 60, &D::SurfaceTension},
    {"Text8", 2700, "Average Air Pressure (bars)", 1440, 2415, 60, &D::AirPressure},
    {"Text9", 3000, "Air Specific Heat", 840, 2210, 60, &D::AirSpecificHeat},
    {"Text10", 3300, "Gravity", 1900, 1290, 60, &D::Gravity},
    {"Text11", 3600, "Min Leaf area Index", 870, 2265, 45, &D::MinLeafAreaIndex},
    {"Text12", 3900, "Max Leaf area Index", 720, 2430, 45, &D::MaxLeafAreaIndex},
    {"Text13", 4200, "Date of start of Leaf-out (Julian)", 1080, 2775, 60, &D::LeafOutStart},
    {"Text14", 4500, "date of End of Leaf-out (Julian)", 1140, 2715, 60, &D::LeafOutEnd},
    {"Text15", 4800, "Date of Start of Leaf-fall (Julian)", 960, 2895, 60, &D::LeafFallStart},
    {"Text16", 5100, "Date of End of Leaf-full (Julian)", 1080, 2775, 60, &D::LeafFallEnd},
};

// The line pieces stand at 1560, the row's 1500 plus its label drop of 60, and the raised o is 50
// twips higher. The row's label ends at 820 + 2645 = 3465, about where the unit starts.
constexpr UnitPiece kTemperature[] = {{" (C", 3420, 1560}, {") ", 3760, 1560}, {"o", 3650, 1510, true}};
constexpr UnitPiece kDensity[] = {{" (g/cm", 3150, 1860}, {") ", 3760, 1860}, {"3", 3650, 1830, true}};
constexpr UnitPiece kGravity[] = {{" (cm/s", 3160, 3360}, {") ", 3760, 3360}, {"2", 3650, 3330, true}};
// Each raised 2 stands 30 twips above its line and follows its own m: the first at 3350, before /m
// at 3450, the second at 3650, before the bracket at 3760.
constexpr UnitPiece kMinLeafArea[] = {{" (m", 3100, 3660},
                                      {"/m", 3450, 3660},
                                      {") ", 3760, 3660},
                                      {"2", 3350, 3630, true},
                                      {"2", 3650, 3630, true}};
constexpr UnitPiece kMaxLeafArea[] = {{" (m", 3100, 3960},
                                      {"/m", 3450, 3960},
                                      {") ", 3760, 3960},
                                      {"2", 3350, 3930, true},
                                      {"2", 3650, 3930, true}};
constexpr UnitPiece kSpecificHeat[] = {{" (cal/g", 3000, 3060}, {"K) ", 3630, 3060}, {"o", 3520, 3010, true}};
// Gravity, leaf area index and viscosity as their units are: cm/s², m²/m²,
// g/(cm s).
constexpr UnitPiece kViscosity[] = {{" (g/cm s", 3050, 2160}, {") ", 3650, 2160}};
constexpr UnitText kUnits[] = {{kTemperature}, {kDensity},      {kGravity},  {kMinLeafArea},
                               {kMaxLeafArea}, {kSpecificHeat}, {kViscosity}};

// Has no back button, and its labels are transparent. ValueColumnPage refers to this object rather
// than copying it, so it must outlive the page.
const ValueColumnLayout kLayout{
    "frmData",    "Quilvan - [Input Data 1]",
    7230,         6690,
    4080,         1455,
    4500,         300,
    true,         kRows,
    std::nullopt, PageButton{"cmdCon", "Continue...", QRect(2880, 5760, 1635, 615), false},
    kUnits};

} // namespace

// The base class needs only the data set; the session is kept as well because Load takes the start
// mode and file path from its Cycle and writes the line count there.
WatershedPage::WatershedPage(Session& session) : ValueColumnPage(session.DataSet, kLayout), m_session(session)
{
}

std::expected<void, Error> WatershedPage::Load()
{
    CentreOnScreen(this);
    const StartMode mode = m_session.Cycle.Mode;
    if (mode != StartMode::DataFile && mode != StartMode::DefaultFile)
        return {};
    // The file is read straight into the shared data set. On failure the boxes and the climate
    // line count stay as they were, because both are set only after the check.
    const auto read = ReadDataFile(m_session.Cycle.DataFilePath, m_session.DataSet);
    if (!read)
        return std::unexpected(read.error());
    // A successful read yields the number of climate lines, which goes into Cycle and not into the
    // data set.
    m_session.Cycle.ClimateLineCount = static_cast<std::int16_t>(*read);
    // Must follow the read, since the boxes take their texts from the data set it fills.
    LoadFromDataSet();
    return {};
}

} // namespace quilvan
