#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quilvan {

// The text that marks a layer or value slot that is not in use.
inline constexpr const char* NotAvailableText = "N/A";

inline constexpr int kMaxLayers = 5;
inline constexpr int kSoilWaterSlots = 9;
inline constexpr int kRootLayers = 2;
// The room for climate lines in the data set.
inline constexpr int kMaxClimateLines = 375;
inline constexpr int kClimateColumns = 6;
// A climate section opens with its title and the month-length line; the day
// lines follow. ClimateTable covers climate lines 3 to 369, and a read of a
// data file stores no more climate lines than that.
inline constexpr int kClimateHeadLines = 2;
inline constexpr int kFirstDayLine = kClimateHeadLines + 1;
inline constexpr int kLastDayLine = 369;
inline constexpr int kClimateTableRows = kLastDayLine - kFirstDayLine + 1;

using LayerTexts = std::array<std::string, kMaxLayers>;
using RootTexts = std::array<std::string, kRootLayers>;
using SoilWaterTexts = std::array<LayerTexts, kSoilWaterSlots>;
using ClimateRow = std::array<std::string, kClimateColumns>;

// A data file may hold several climate blocks, one a year. Block 1 lives in
// ClimateLines and ClimateTable; each further block is kept as read.
inline constexpr int kMaxClimateBlocks = 200;

// A climate block after the first: its title, its month-length line and its
// day lines, each trimmed of outer blanks, empty lines left out.
struct ClimateBlockTexts {
    std::string Title;
    std::string MonthLengths;
    std::vector<std::string> DayLines;

    bool operator==(const ClimateBlockTexts&) const = default;
};

// The one simulation input, every value a text exactly as typed or read; a
// field never set holds the empty text. Fields are in the declared order of
// the data set. Arrays are 0-based: layer i (1..5) is [i - 1], soil water
// value j (1..9) of layer i is SoilWater[j - 1][i - 1], climate line k is
// ClimateLines[k - 1] and its split columns are ClimateTable[k - 3].
struct InputDataSet {
    std::string Aspect;
    std::string Slope;
    std::string Latitude;
    std::string SoilLayerCount;
    std::string SwpValueCount;
    std::string ConductivityIncrements;
    std::string ResidualWater;
    std::string SurfaceTension;
    std::string WaterDensity;
    std::string WaterViscosity;
    std::string WaterTemperature;
    std::string Gravity;
    std::string UnsatConductivityExponent;
    LayerTexts LayerThickness;
    LayerTexts InitialWater;
    LayerTexts FieldCapacity;
    std::string AirPressure;
    std::string AirSpecificHeat;
    std::string LeafLength;
    std::string HiddenCanopyValue;
    RootTexts RootArea;
    RootTexts RootPercent;
    std::string SoilNetEnergyFlux;
    std::string SoilNetFluxVariation;
    std::string HiddenVegetationValue1;
    std::string HiddenVegetationValue2;
    std::string HiddenVegetationValue3;
    std::string InterceptionMin;
    std::string InterceptionMax;
    std::string MinLeafAreaIndex;
    std::string MaxLeafAreaIndex;
    std::string LeafOutStart;
    std::string LeafOutEnd;
    std::string LeafFallStart;
    std::string LeafFallEnd;
    std::string MinStomatalResSummer;
    std::string MinStomatalResWinter;
    std::string ConvLatentRatioSummer;
    std::string ConvLatentRatioWinter;
    std::string AlbedoSummer;
    std::string AlbedoWinter;
    std::string PotentialAtMaxResSummer;
    std::string PotentialAtMaxResWinter;
    std::string MaxStomatalResSummer;
    std::string MaxStomatalResWinter;
    std::string RxuCurveSummer;
    std::string RxuCurveWinter;
    std::string LitterResistance;
    LayerTexts Porosity;
    LayerTexts SatConductivity;
    SoilWaterTexts SoilWater;
    SoilWaterTexts SoilWaterPotential;
    LayerTexts LayerTitle;
    LayerTexts LayerExtraLine;
    std::string MiscBlockCount;
    std::string MiscBlockTitle;
    std::array<std::string, kMaxClimateLines> ClimateLines;
    std::array<ClimateRow, kClimateTableRows> ClimateTable;
    // Blocks 2.. of the climate section, in file order; empty for one block.
    std::vector<ClimateBlockTexts> FurtherClimateBlocks;
    // The model section that may end a data file: the lines after its
    // "[model]" line, each trimmed of outer blanks, as the file holds them
    // (the engine reads them); none when the file has no such line.
    std::optional<std::vector<std::string>> ModelSection;
    // The file's line number of the "[model]" line when the data set was
    // read from a file, for messages about the section's lines; else 0.
    int ModelSectionLine = 0;

    bool operator==(const InputDataSet&) const = default;
};

// Writes "N/A" into every slot of SoilWater and SoilWaterPotential, of
// Porosity and SatConductivity, and of LayerThickness, InitialWater and
// FieldCapacity. No other field changes.
void ResetDataSet(InputDataSet& dataSet);

// The water constants are never in a data file; every read sets these.
void SetBuiltInWaterConstants(InputDataSet& dataSet);

// How the current cycle was started (0 before the first start).
enum class StartMode : std::int16_t { None = 0, DataFile = 1, DefaultFile = 2, EnterData = 3 };

// The values kept beside the data set for the whole run of the program.
struct SessionValues {
    std::string DataFilePath;
    StartMode Mode = StartMode::None;
    std::int16_t ActiveLayerCount = 0;
    std::int16_t ClimateLineCount = 0;
    std::array<std::string, 5> ClimateUnitCaptions;
};

// The captions the main window sets on every load.
inline const std::array<std::string, 5> kDefaultClimateUnitCaptions = {"(cm)", "(Langleys)", "(millibars)",
                                                                       "(C degrees)", "(m/s)"};

} // namespace quilvan
