/*
 * Tests whether a year's water budget closes and turns that budget into its fixed sequence of
 * labelled text lines. The check only reads the budget and returns the first failure found, so a
 * caller has to act on the result before writing. For the text, a start year is settled first,
 * then the twelve month labels are built from it, and both budget and labels go to the writer. The
 * writer walks the slots in order, asking for one slot's text at a time, and numbers pass through
 * a single formatter.
 */
#include "run/budget_file.h"

#include "budget/engine_output_layout.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace quilvan {

namespace {

constexpr double kIdentityTolerance = 1e-12;
// Multiplied by a scale of at least 1 before use, so the allowed miss is never below 1e-9 cm.
constexpr double kBalanceTolerance = 1e-9;

// Blocks are counted from 0 here but from 1 in the message: b = 0 gives "month block 1".
std::string BlockName(int b)
{
    return b == kAnnualBlock ? std::string("the annual block") : "month block " + std::to_string(b + 1);
}

std::string Amount(double value)
{
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.6g", value);
    return buffer;
}

} // namespace

std::optional<EngineFailure> CheckWaterBudget(const WaterBudget& budget, int layerCount)
{
    using R = BudgetQuantity;
    for (int b = 0; b < kBudgetBlocks; ++b) {
        const BudgetBlock& k = budget.blocks[static_cast<std::size_t>(b)];
        for (double value : k.values)
            if (!std::isfinite(value))
                return EngineFailure{502, BlockName(b) + ": a budget value is not a finite number"};
        struct Identity {
            const char* name;
            double left;
            double right;
            double tolerance;
        };
        // With 5 cm of rain, 30 cm in the soil and 0.1 cm on the canopy the scale is 35.1, which
        // allows a miss of 3.51e-8 cm. The floor of 1 keeps a dry block with empty stores from
        // demanding an exact match.
        const double scale =
            std::max(1.0, k[R::Precipitation] + std::fabs(k.soilStart) + std::fabs(k.canopyStart));
        const double relative = kBalanceTolerance * scale;
        // With one layer the water leaving layer 1 downward is the drainage.
        const double belowLayer1 = layerCount >= 2 ? k[R::FluxBetween] : k[R::Drainage];
        // The first four entries compare a row with the sum of its parts; the balances after them
        // set a change of storage against the flows in and out. Canopy example: rain 2,
        // interception ET 0.3 and a store rising from 0.1 to 0.2 leave 1.6 cm, which infiltration
        // and runoff must add up to.
        const Identity identities[] = {
            {"TRANSPIRATION = ROOT UPTAKE 1 + ROOT UPTAKE 2", k[R::Transpiration],
             k[R::RootUptake1] + k[R::RootUptake2], kIdentityTolerance},
            {"ET PLANT = INTERCEPT-ET + TRANSPIRATION", k[R::EtPlant],
             k[R::InterceptEt] + k[R::Transpiration], kIdentityTolerance},
            {"TOTAL ET = INTERCEPT-ET + TRANSPIRATION + SOIL EVAP", k[R::TotalEt],
             k[R::InterceptEt] + k[R::Transpiration] + k[R::SoilEvap], kIdentityTolerance},
            {"OUTFLOW = RUNOFF + DRAINAGE", k[R::Outflow], k[R::Runoff] + k[R::Drainage], kIdentityTolerance},
            {"canopy: INFILTRATION + RUNOFF = throughfall", k[R::Infiltration] + k[R::Runoff],
             k[R::Precipitation] - k[R::InterceptEt] - (k[R::IntercepStore] - k.canopyStart), relative},
            {"soil: change of SOIL STORAGE = INFILTRATION - SOIL EVAP - TRANSPIRATION - DRAINAGE",
             k[R::SoilStorage] - k.soilStart,
             k[R::Infiltration] - k[R::SoilEvap] - k[R::Transpiration] - k[R::Drainage], relative},
            {"layer 1: change of water = INFILTRATION - SOIL EVAP - ROOT UPTAKE 1 - outflow below",
             k.layer1End - k.layer1Start,
             k[R::Infiltration] - k[R::SoilEvap] - k[R::RootUptake1] - belowLayer1, relative},
            {"root zone: change of water = INFILTRATION - SOIL EVAP - TRANSPIRATION - NET RZ DRAIN",
             k.rootZoneEnd - k.rootZoneStart,
             k[R::Infiltration] - k[R::SoilEvap] - k[R::Transpiration] - k[R::NetRzDrain], relative},
            {"BALANCE = 0", k[R::Balance], 0.0, relative},
        };
        for (const auto& identity : identities) {
            const double miss = std::fabs(identity.left - identity.right);
            // Negated rather than written as miss > tolerance, so that a NaN, from a starting or
            // ending storage for instance, fails too.
            if (!(miss <= identity.tolerance))
                return EngineFailure{502, BlockName(b) + " does not close: " + identity.name + " misses by " +
                                              Amount(miss) + " cm (allowed " + Amount(identity.tolerance) +
                                              ")"};
        }
    }
    return std::nullopt;
}

std::optional<int> TitleYear(std::string_view climateTitle)
{
    // A run of digits is taken whole or skipped whole, so "72401 1974" gives 1974 and never 7240.
    // A four-digit run outside the range does not end the search.
    for (std::size_t i = 0; i < climateTitle.size();) {
        if (!std::isdigit(static_cast<unsigned char>(climateTitle[i]))) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < climateTitle.size() && std::isdigit(static_cast<unsigned char>(climateTitle[end])))
            ++end;
        if (end - i == 4) {
            const int year = std::stoi(std::string(climateTitle.substr(i, 4)));
            if (year >= 1800 && year <= 2200)
                return year;
        }
        i = end;
    }
    return std::nullopt;
}

int BudgetStartYear(std::string_view climateTitle, std::optional<int> commandLineYear, int februaryLength,
                    int startMonth)
{
    if (const auto year = TitleYear(climateTitle))
        return *year;
    if (commandLineYear)
        return *commandLineYear;
    if (februaryLength == 29)
        return startMonth <= 2 ? 2000 : 1999;
    // 2001 and 2002 both have a 28-day February, so the start month makes no difference here.
    return 2001;
}

std::array<std::string, 12> MonthLabels(const ClimateSeries& climate, int startYear)
{
    std::array<std::string, 12> labels;
    for (int m = 1; m <= 12; ++m) {
        const int calendar = climate.CalendarMonth(m);
        // Whole years are counted by integer division. With a start in October, m = 3 gives 11 /
        // 12 = 0, December of the start year, and m = 4 gives 12 / 12 = 1, January of the next.
        const int year = startYear + (climate.startMonth - 1 + m - 1) / 12;
        labels[static_cast<std::size_t>(m - 1)] = OutputMonthLabel(calendar, year);
    }
    return labels;
}

std::string BudgetValueText(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, std::fabs(value) >= 1e9 ? "%.6e" : "%.4f", value);
    // Just below -1e9 the fixed form rounds to 16 characters; the slot holds 15.
    if (std::strlen(buffer) > static_cast<std::size_t>(kOutputSlotWidth))
        std::snprintf(buffer, sizeof buffer, "%.6e", value);
    std::string text = buffer;
    // Compared as text because the zero appears only on rounding: -0.00003 is not zero but prints
    // as "-0.0000".
    if (text == "-0.0000")
        text = "0.0000";
    return text;
}

std::string OutputSlotText(const WaterBudget& budget, const std::array<std::string, 12>& monthLabels,
                           int slot)
{
    const OutputSlotPlace place = PlaceOfSlot(slot);
    // Blocks and rows of a slot count from 1, the arrays from 0.
    const auto b = static_cast<std::size_t>(place.block - 1);
    switch (place.kind) {
    case OutputSlotKind::Heading:
        return std::string(kOutputHeadingText);
    case OutputSlotKind::BlockNumber:
        return OutputBlockNumberText(place.block);
    case OutputSlotKind::BlockLabel:
        // The labels cover the twelve months only, so the annual block must not be used as an
        // index into them.
        return place.block == kAnnualOutputBlock ? std::string(kAnnualBlockText) : monthLabels[b];
    case OutputSlotKind::Units:
        return std::string(kBlockUnitsText);
    case OutputSlotKind::Value:
        break;
    }
    return BudgetValueText(budget.blocks[b].values[static_cast<std::size_t>(place.row - 1)]);
}

void AppendBudgetFile(std::string& out, const WaterBudget& budget,
                      const std::array<std::string, 12>& monthLabels)
{
    // Appends without clearing, so the budgets of several years can follow one another in the same
    // string.
    for (int slot = 1; slot <= kOutputSlotCount; ++slot) {
        out += OutputSlotLabel(slot);
        out += kOutputLabelEnd;
        out += ' ';
        out += OutputSlotText(budget, monthLabels, slot);
        out += "\r\n";
    }
}

std::string FormatBudgetFile(const WaterBudget& budget, const std::array<std::string, 12>& monthLabels)
{
    std::string out;
    AppendBudgetFile(out, budget, monthLabels);
    return out;
}

} // namespace quilvan
