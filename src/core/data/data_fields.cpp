/*
 * Names the texts of an InputDataSet, so that code can reach one by a name such as
 * "SoilWater[2][5]" instead of by member. One constant table, kFields, ties each name to a member
 * pointer and to its counts of values and layers; the lookups search it by name or by member.
 * FindFieldSlot turns a name into a slot, SlotText follows the slot to the string in a given data
 * set, and SlotName writes the name back. Slot numbers count from 1 and are checked in
 * FindFieldSlot, not in SlotText.
 */
#include "data/data_fields.h"

#include "common/text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <type_traits>
#include <variant>
#include <vector>

namespace quilvan {

namespace {

using D = InputDataSet;
using L = FileLine;
constexpr auto R = Reading::Reformat;
constexpr auto P = Reading::Plain;
// A row's third and fourth entries count its values and layers and must match the member's shape:
// 1 and 1 for a single text, 1 and a layer count for a list, both counts for a table by value,
// then layer. TakeIndex accepts indexes up to these counts and Text does not check them again, so
// a count above the array's size would lead past its end.
constexpr int kLayers = kMaxLayers;
constexpr int kRoots = kRootLayers;
constexpr int kValues = kSoilWaterSlots;

// clang-format off
constexpr std::array<DataField, 56> kFields = {{
    {"Aspect", &D::Aspect, 1, 1, L::Site, 0, R, "Average Watershed Aspect (degree)"},
    {"Slope", &D::Slope, 1, 1, L::Site, 1, R, "Average Watershed Slope (degree)"},
    {"Latitude", &D::Latitude, 1, 1, L::Site, 2, R, "Watershed Latitude (degree)"},
    {"SoilLayerCount", &D::SoilLayerCount, 1, 1, L::LayerCount, 0, P, "Number of Soil Layers"},
    {"SwpValueCount", &D::SwpValueCount, 1, 1, L::LayerParameters, 0, P, "Number of Values of Soil water Potential:"},
    {"ConductivityIncrements", &D::ConductivityIncrements, 1, 1, L::LayerParameters, 1, P, "Number of Hydraulic Conductivity Increments"},
    {"ResidualWater", &D::ResidualWater, 1, 1, L::LayerParameters, 4, R, "Residual water"},
    {"SurfaceTension", &D::SurfaceTension, 1, 1, L::None, 0, R, "Water Surface Tension (Dynes/cm)"},
    {"WaterDensity", &D::WaterDensity, 1, 1, L::None, 0, R, "Water Density"},
    {"WaterViscosity", &D::WaterViscosity, 1, 1, L::None, 0, R, "Water Viscosity"},
    {"WaterTemperature", &D::WaterTemperature, 1, 1, L::None, 0, R, "Average Water Temperature"},
    {"Gravity", &D::Gravity, 1, 1, L::None, 0, R, "Gravity"},
    {"UnsatConductivityExponent", &D::UnsatConductivityExponent, 1, 1, L::Exponent, 0, R, "Unsaturated Hydraulic Conductivity Exponent"},
    {"LayerThickness", &D::LayerThickness, 1, kLayers, L::Thickness, 0, R, "Soil Layer Thickness (cm)"},
    {"InitialWater", &D::InitialWater, 1, kLayers, L::InitialWater, 0, R, "Initial Water (cm)"},
    {"FieldCapacity", &D::FieldCapacity, 1, kLayers, L::FieldCapacity, 0, R, "Field Capacity"},
    {"AirPressure", &D::AirPressure, 1, 1, L::AirAndCanopy, 0, R, "Average Air Pressure (bars)"},
    {"AirSpecificHeat", &D::AirSpecificHeat, 1, 1, L::AirAndCanopy, 1, R, "Air Specific Heat"},
    {"LeafLength", &D::LeafLength, 1, 1, L::AirAndCanopy, 2, R, "Average Length of Canopy Leaves (cm)"},
    {"HiddenCanopyValue", &D::HiddenCanopyValue, 1, 1, L::AirAndCanopy, 3, R, ""},
    {"RootArea", &D::RootArea, 1, kRoots, L::RootArea, 0, R, "Cross Sectional Root Area "},
    {"RootPercent", &D::RootPercent, 1, kRoots, L::RootPercent, 0, R, "Percent of Total Root (%)"},
    {"SoilNetEnergyFlux", &D::SoilNetEnergyFlux, 1, 1, L::SoilFlux, 0, R, "Soil Net Energy Flux (langleys/day)"},
    {"SoilNetFluxVariation", &D::SoilNetFluxVariation, 1, 1, L::SoilFlux, 1, R, "Soil Net Flux Variation (langleys/day)"},
    {"HiddenVegetationValue1", &D::HiddenVegetationValue1, 1, 1, L::Interception, 0, R, ""},
    {"HiddenVegetationValue2", &D::HiddenVegetationValue2, 1, 1, L::Interception, 1, R, ""},
    {"HiddenVegetationValue3", &D::HiddenVegetationValue3, 1, 1, L::Interception, 2, R, ""},
    {"InterceptionMin", &D::InterceptionMin, 1, 1, L::Interception, 3, R, "Canopy Leaf Interception Min"},
    {"InterceptionMax", &D::InterceptionMax, 1, 1, L::Interception, 4, R, "Canopy Leaf Interception Max"},
    {"MinLeafAreaIndex", &D::MinLeafAreaIndex, 1, 1, L::Interception, 5, R, "Min Leaf area Index"},
    {"MaxLeafAreaIndex", &D::MaxLeafAreaIndex, 1, 1, L::Interception, 6, R, "Max Leaf area Index"},
    {"LeafOutStart", &D::LeafOutStart, 1, 1, L::LeafDates, 0, R, "Date of start of Leaf-out (Julian)"},
    {"LeafOutEnd", &D::LeafOutEnd, 1, 1, L::LeafDates, 1, R, "date of End of Leaf-out (Julian)"},
    {"LeafFallStart", &D::LeafFallStart, 1, 1, L::LeafDates, 2, R, "Date of Start of Leaf-fall (Julian)"},
    {"LeafFallEnd", &D::LeafFallEnd, 1, 1, L::LeafDates, 3, R, "Date of End of Leaf-full (Julian)"},
    {"MinStomatalResSummer", &D::MinStomatalResSummer, 1, 1, L::Stomata, 0, R, "Min Stomatal Resistance in Summer (s/cm)"},
    {"MinStomatalResWinter", &D::MinStomatalResWinter, 1, 1, L::Stomata, 1, R, "Min Stomatal Resistance in Winter (s/cm)"},
    {"ConvLatentRatioSummer", &D::ConvLatentRatioSummer, 1, 1, L::Stomata, 2, R, "Convective/Latent Leaf Ratio in Summer"},
    {"ConvLatentRatioWinter", &D::ConvLatentRatioWinter, 1, 1, L::Stomata, 3, R, "Convective/Latent Leaf Ratio in Winter"},
    {"AlbedoSummer", &D::AlbedoSummer, 1, 1, L::Stomata, 4, R, "Albedo in Summer (%)"},
    {"AlbedoWinter", &D::AlbedoWinter, 1, 1, L::Stomata, 5, R, "Albedo in Winter (%)"},
    {"PotentialAtMaxResSummer", &D::PotentialAtMaxResSummer, 1, 1, L::Potential, 0, R, "W. Potential When Max Stomata Res. in Summer (bars)"},
    {"PotentialAtMaxResWinter", &D::PotentialAtMaxResWinter, 1, 1, L::Potential, 1, R, "W. Potential When Max Stomata Res. in Winter (bars)"},
    {"MaxStomatalResSummer", &D::MaxStomatalResSummer, 1, 1, L::Potential, 2, R, "Max Stomatal Resistance in Summer (s/cm)"},
    {"MaxStomatalResWinter", &D::MaxStomatalResWinter, 1, 1, L::Potential, 3, R, "Max Stomatal Resistance in Winter (s/cm)"},
    {"RxuCurveSummer", &D::RxuCurveSummer, 1, 1, L::Potential, 4, R, "RX/U Curve Parameter in Summer"},
    {"RxuCurveWinter", &D::RxuCurveWinter, 1, 1, L::Potential, 5, R, "RX/U Curve Parameter in Winter"},
    {"LitterResistance", &D::LitterResistance, 1, 1, L::Potential, 6, R, "Litter Resistance (days)"},
    {"Porosity", &D::Porosity, 1, kLayers, L::LayerParameters, 2, R, "Soil Porosity "},
    {"SatConductivity", &D::SatConductivity, 1, kLayers, L::LayerParameters, 3, R, "Saturated Hydraulic Conductivity (cm/day)"},
    {"SoilWater", &D::SoilWater, kValues, kLayers, L::SoilWater, 0, R, "Soil Water"},
    {"SoilWaterPotential", &D::SoilWaterPotential, kValues, kLayers, L::SoilWaterPotential, 0, R, "Soil water Potential (cm of water):"},
    {"LayerTitle", &D::LayerTitle, 1, kLayers, L::LayerTitle, 0, P, ""},
    {"LayerExtraLine", &D::LayerExtraLine, 1, kLayers, L::LayerExtra, 0, P, ""},
    {"MiscBlockCount", &D::MiscBlockCount, 1, 1, L::MiscCount, 0, P, ""},
    {"MiscBlockTitle", &D::MiscBlockTitle, 1, 1, L::MiscTitle, 0, P, ""},
}};
// clang-format on

template <class Set> auto& Text(Set& dataSet, const FieldSlot& slot)
{
    // Slots count from 1, arrays from 0. A slot number of 0 would wrap to a huge index, so callers
    // must pass numbers within the field's counts.
    const auto value = static_cast<std::size_t>(slot.value - 1);
    const auto layer = static_cast<std::size_t>(slot.layer - 1);
    // The pointer's type picks the branch at compile time, and the auto& return passes on a
    // reference to the string itself, const when Set is const. For SoilWater with value 2 and
    // layer 5 that is texts[1][4]; a single text ignores both numbers, a list by layer ignores the
    // value.
    return std::visit(
        [&](auto member) -> auto& {
            auto& texts = dataSet.*member;
            using Texts = std::remove_cvref_t<decltype(texts)>;
            if constexpr (std::is_same_v<Texts, std::string>)
                return texts;
            else if constexpr (std::is_same_v<Texts, SoilWaterTexts>)
                return texts[value][layer];
            else
                return texts[layer];
        },
        slot.field->member);
}

// "[n]" at the start of text, n from 1 to limit; the rest after it.
std::optional<int> TakeIndex(std::string_view& text, int limit)
{
    // text is shortened only on success: "[2][5]" returns 2 and leaves "[5]" for the next call.
    if (!text.starts_with('['))
        return std::nullopt;
    const auto close = text.find(']');
    if (close == std::string_view::npos)
        return std::nullopt;
    int n = 0;
    const auto digits = text.substr(1, close - 1);
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // from_chars would accept "-1" or stop after the 2 in "2x"; the range and end tests refuse
    // these, and ec covers an empty or overflowing number.
    if (ec != std::errc() || end != digits.data() + digits.size() || n < 1 || n > limit)
        return std::nullopt;
    text.remove_prefix(close + 1);
    return n;
}

} // namespace

std::span<const DataField> DataFields()
{
    return kFields;
}

// An unknown name ends the program here, so a name that may be wrong belongs in FindFieldSlot,
// which returns std::nullopt instead. The reference points into the constant table and stays valid
// for the whole run.
const DataField& FieldNamed(std::string_view name)
{
    const auto found = std::ranges::find(kFields, name, &DataField::name);
    if (found == kFields.end()) {
        std::fprintf(stderr, "no data set field named %.*s\n", static_cast<int>(name.size()), name.data());
        std::abort();
    }
    return *found;
}

namespace {

// Where a member lies in a data set; the members of one data set do not overlap.
std::ptrdiff_t OffsetOf(const FieldMember& member)
{
    // Member pointers can be compared for equality but not ordered; a byte distance from the start
    // of the object can be sorted. The distance is the same in every InputDataSet, so one probe
    // object serves all calls.
    static const InputDataSet probe;
    return std::visit(
        [](auto pointer) {
            return reinterpret_cast<const char*>(&(probe.*pointer)) - reinterpret_cast<const char*>(&probe);
        },
        member);
}

} // namespace

const DataField& FieldOf(const FieldMember& member)
{
    // The engine names some eighty fields a run: by their place, not by
    // comparing with each field before them.
    struct Place {
        std::ptrdiff_t offset;
        const DataField* field;
    };
    // Built once, on the first call, and only read afterwards; the field pointers stay good
    // because kFields is constant and never moves. The sort is what lets lower_bound work.
    static const std::vector<Place> places = [] {
        std::vector<Place> sorted;
        for (const DataField& field : kFields)
            sorted.push_back({OffsetOf(field.member), &field});
        std::ranges::sort(sorted, {}, &Place::offset);
        return sorted;
    }();
    const std::ptrdiff_t offset = OffsetOf(member);
    const auto found = std::ranges::lower_bound(places, offset, {}, &Place::offset);
    // lower_bound gives the first offset not below the one sought, which for a member without a
    // row may be its next neighbour; only an equal offset is a match.
    if (found == places.end() || found->offset != offset) {
        std::fprintf(stderr, "a data set member that is no field was asked for by name\n");
        std::abort();
    }
    return *found->field;
}

std::string& SlotText(InputDataSet& dataSet, const FieldSlot& slot)
{
    return Text(dataSet, slot);
}

const std::string& SlotText(const InputDataSet& dataSet, const FieldSlot& slot)
{
    return Text(dataSet, slot);
}

// Writes an index only for a count above 1, the rule FindFieldSlot reads by, so the two must
// change together: "Slope", "LayerThickness[3]", "SoilWater[2][5]".
std::string SlotName(const FieldSlot& slot)
{
    std::string name(slot.field->name);
    if (slot.field->values > 1)
        name += "[" + std::to_string(slot.value) + "]";
    if (slot.field->layers > 1)
        name += "[" + std::to_string(slot.layer) + "]";
    return name;
}

// Traced for "SoilWater[2][5]": the part before the first bracket finds the row, rest starts as
// "[2][5]", the value takes 2, the layer takes 5, and rest ends empty. A missing index is refused
// too, since TakeIndex finds no bracket after "LayerThickness".
std::optional<FieldSlot> FindFieldSlot(std::string_view name)
{
    const auto bracket = name.find('[');
    const auto field = std::ranges::find(kFields, name.substr(0, bracket), &DataField::name);
    if (field == kFields.end())
        return std::nullopt;
    FieldSlot slot{&*field};
    std::string_view rest = bracket == std::string_view::npos ? std::string_view() : name.substr(bracket);
    if (field->values > 1) {
        const auto value = TakeIndex(rest, field->values);
        if (!value)
            return std::nullopt;
        slot.value = *value;
    }
    if (field->layers > 1) {
        const auto layer = TakeIndex(rest, field->layers);
        if (!layer)
            return std::nullopt;
        slot.layer = *layer;
    }
    // Leftover text means an index the field does not have, as in "Slope[1]", or characters after
    // the last one.
    if (!rest.empty())
        return std::nullopt;
    return slot;
}

// Blanks around the text are allowed, but a blank, comma or line end inside it is not: " 12 "
// passes, "1 2" does not. An empty text passes as well, and so does one holding a tab.
bool IsOneItem(std::string_view text)
{
    return TrimBlanks(text).find_first_of(" ,\r\n") == std::string_view::npos;
}

} // namespace quilvan
