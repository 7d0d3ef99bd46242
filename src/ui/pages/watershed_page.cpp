/*
 * Describes the first input page as tables of rows and unit texts, and fills it from the data file
 * when the cycle began with one. The tables go to ValueColumnPage, which builds the boxes over the
 * session's data set. Load reads the file into that same data set, resets what the session keeps
 * about it, and then has the boxes show it.
 */
#include "pages/watershed_page.h"

#include "data/data_file.h"
#include "kit/screen_helpers.h"
#include "kit/session.h"

namespace quilvan {

namespace {

// Places in twips, as designed.
constexpr ValueRow kRows[] = {
    {"Text1", 600, "Latitude", 1380, 2475, 60},
    {"Text2", 900, "Slope", 780, 3075, 60},
    {"Text3", 1200, "Aspect", 660, 3195, 60},
    {"Text4", 1500, "WaterTemperature", 820, 2645, 60},
    {"Text5", 1800, "WaterDensity", 1200, 1935, 25},
    {"Text6", 2100, "WaterViscosity", 960, 2055, 60},
    {"Text7", 2400, "SurfaceTension", 780, 3075, 60},
    {"Text8", 2700, "AirPressure", 1440, 2415, 60},
    {"Text9", 3000, "AirSpecificHeat", 840, 2210, 60},
    {"Text10", 3300, "Gravity", 1900, 1290, 60},
    {"Text11", 3600, "MinLeafAreaIndex", 870, 2265, 45},
    {"Text12", 3900, "MaxLeafAreaIndex", 720, 2430, 45},
    {"Text13", 4200, "LeafOutStart", 1080, 2775, 60},
    {"Text14", 4500, "LeafOutEnd", 1140, 2715, 60},
    {"Text15", 4800, "LeafFallStart", 960, 2895, 60},
    {"Text16", 5100, "LeafFallEnd", 1080, 2775, 60},
};

// A unit is put together from separately placed pieces, the raised ones marked true and set a
// little higher: here the "o" stands at 1510 and the rest at 1560. That 1560 is the row's y of
// 1500 plus 60, and the other units follow their rows in the same way, so a row moved in kRows
// needs its unit pieces moved too.
constexpr UnitPiece kTemperature[] = {{" (C", 3420, 1560}, {") ", 3760, 1560}, {"o", 3650, 1510, true}};
constexpr UnitPiece kDensity[] = {{" (g/cm", 3150, 1860}, {") ", 3760, 1860}, {"3", 3650, 1830, true}};
constexpr UnitPiece kGravity[] = {{" (cm/s", 3160, 3360}, {") ", 3760, 3360}, {"2", 3650, 3330, true}};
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

// The page keeps a reference to this layout, and its rows and units are spans over the arrays
// above, so all of them need static storage. This page has no Back button, hence the nullopt.
const ValueColumnLayout kLayout{
    "frmData",    "Quilvan - [Input Data 1]",
    7230,         6690,
    4080,         1455,
    4500,         300,
    true,         kRows,
    std::nullopt, PageButton{"cmdCon", "Continue...", QRect(2880, 5760, 1635, 615), false},
    kUnits};

} // namespace

WatershedPage::WatershedPage(Session& session, Dialogs& dialogs)
    : ValueColumnPage(session.DataSet, dialogs, kLayout), m_session(session)
{
}

std::expected<void, Error> WatershedPage::Load()
{
    CentreOnScreen(this);
    const StartMode mode = m_session.Cycle.Mode;
    // In the other modes nothing is read, and the data set, the session's flags and the boxes stay
    // as they are.
    if (mode != StartMode::DataFile && mode != StartMode::DefaultFile)
        return {};
    const auto read = ReadDataFile(m_session.Cycle.DataFilePath, m_session.DataSet);
    if (!read)
        return std::unexpected(read.error());
    // Reached only after a successful read, so a refused file leaves the line count and both flags
    // alone. The boxes are filled last, from the values just read.
    m_session.Cycle.ClimateLineCount = static_cast<std::int16_t>(*read);
    m_session.ClimateImported = false;
    m_session.ModelOptionsChanged = false;
    LoadFromDataSet();
    return {};
}

} // namespace quilvan
