/*
 * Builds a table of parameter sets by one of four sampling methods. A method first gives points
 * with coordinates from 0 to 1; MakePlan then maps each column to its field's range, rounds it to
 * what the data file can hold and writes it as text. Rounding can undo what a method promises,
 * such as one row per stratum or a step that changes a value, so the table carries notes where
 * that happens. The request's limits are checked before any points are built, since the builders
 * themselves do not check them.
 */
#include "calibrate/designs.h"

#include "calibrate/design_random.h"
#include "calibrate/sobol.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <set>

namespace quilvan {

namespace {

// Returns the numbers 0 to n - 1 in random order.
std::vector<std::size_t> Shuffled(std::size_t n, DesignRandom& random)
{
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Fisher-Yates with the design's own draws (std::shuffle's are not fixed).
    for (std::size_t k = n; k > 1; --k)
        std::swap(order[k - 1], order[random.Below(k)]);
    return order;
}

// A value of three decimals may stand exactly on a stratum's lower edge,
// which the arithmetic of its place in the range misses by an ulp or two: it
// belongs to the stratum it begins, as [a, b) says.
std::size_t StratumOf(double u, std::size_t strata)
{
    // The max keeps a u slightly below 0 from being cast to an unsigned type as a negative number.
    // With 10 strata, a u one ulp short of 0.3 gives 3, and u = 1 gives 10, which the min below
    // brings back to 9.
    const auto s =
        static_cast<std::size_t>(std::max(0.0, std::floor(u * static_cast<double>(strata) + 1e-9)));
    return std::min(s, strata - 1);
}

std::string Plural(std::size_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The three-decimal value of field's range in the stratum, nearest to the
// wanted one, if the stratum holds any.
std::optional<double> InStratum(const FieldRange& range, double wanted, std::size_t stratum,
                                std::size_t strata)
{
    // A candidate is judged by its place after rounding, mapped back to the unit range; the
    // tolerance admits the range's own ends.
    const auto holds = [&](double v) {
        const double u = RangeUnit(range, v);
        return u >= -1e-12 && u <= 1 + 1e-12 && StratumOf(u, strata) == stratum;
    };
    const double rounded = DataFileValue(wanted);
    if (holds(rounded))
        return rounded;
    // The rounding crossed an edge: the nearest step inside is next to it.
    const double n = static_cast<double>(strata);
    // The first and last data file steps between the stratum's edges, counted in whole steps; the
    // 1e-9 keeps an edge that is itself a step from being missed through rounding error.
    const double first =
        std::ceil(RangeValue(range, static_cast<double>(stratum) / n) / kDataFileStep - 1e-9);
    const double last =
        std::floor(RangeValue(range, static_cast<double>(stratum + 1) / n) / kDataFileStep + 1e-9);
    // The neighbours are tried too, because a step on the upper edge already belongs to the next
    // stratum. Where the unit maps straight onto 0 to 1, stratum 1 of 3 has steps 334 to 666: a
    // wanted 0.3334 rounds to 0.333, in stratum 0, and becomes 0.334.
    std::array<double, 4> steps = {first, first + 1, last, last - 1};
    std::ranges::sort(steps, {}, [&](double m) { return std::fabs(m * kDataFileStep - wanted); });
    for (const double m : steps)
        if (const double v = DataFileValue(m * kDataFileStep); holds(v))
            return v;
    // A stratum narrower than one step may hold no value at all.
    return std::nullopt;
}

} // namespace

// Each field gets its own shuffle of the strata, so every stratum of every field is used by
// exactly one row. With 4 samples, stratum 2 and a draw of 0.5 give 2.5 / 4 = 0.625. The order of
// the draws is part of the result: changing it changes the plan for a given seed.
UnitPoints LatinHypercube(std::size_t samples, std::size_t fields, std::uint64_t seed)
{
    DesignRandom random(seed);
    UnitPoints points(samples, std::vector<double>(fields));
    for (std::size_t f = 0; f < fields; ++f) {
        const auto strata = Shuffled(samples, random);
        for (std::size_t i = 0; i < samples; ++i)
            points[i][f] = (static_cast<double>(strata[i]) + random.Uniform()) / static_cast<double>(samples);
    }
    return points;
}

// The row number is read as digits in base levels, the last field changing fastest. With 3 levels
// and 2 fields, row 5 has the digits 1 and 2, so the point is 0.5, 1.
UnitPoints FullGrid(std::size_t levels, std::size_t fields)
{
    std::size_t rows = 1;
    for (std::size_t f = 0; f < fields; ++f)
        rows *= levels;
    UnitPoints points(rows, std::vector<double>(fields));
    for (std::size_t i = 0; i < rows; ++i) {
        std::size_t rest = i;
        for (std::size_t f = fields; f-- > 0;) {
            const std::size_t level = rest % levels;
            rest /= levels;
            // A single level stands in the middle of the range, where the division would be by
            // zero.
            points[i][f] = levels == 1 ? 0.5 : static_cast<double>(level) / static_cast<double>(levels - 1);
        }
    }
    return points;
}

// The step is half the levels, measured in level distances: 4 levels give 4 / 6, two of the three
// distances. An even count of levels makes it land on a level again; one level would divide by
// zero.
double MorrisDelta(int levels)
{
    return levels / (2.0 * (levels - 1));
}

// Each trajectory takes fields + 1 successive rows, and each row after its first moves one field
// by delta, up or down, until every field has moved once. MakePlan relies on this row layout when
// it looks for vanished steps.
UnitPoints MorrisTrajectories(std::size_t trajectories, std::size_t fields, int levels, std::uint64_t seed)
{
    DesignRandom random(seed);
    const double delta = MorrisDelta(levels);
    const auto starts = static_cast<std::uint64_t>(levels / 2); // levels from which +delta stays in [0, 1]
    UnitPoints points;
    points.reserve(trajectories * (fields + 1));
    for (std::size_t t = 0; t < trajectories; ++t) {
        std::vector<double> low(fields), high(fields), x(fields);
        for (std::size_t f = 0; f < fields; ++f) {
            // With 4 levels, low is 0 or 1/3 and high is 2/3 or 1.
            low[f] = static_cast<double>(random.Below(starts)) / (levels - 1);
            high[f] = low[f] + delta;
            x[f] = random.Below(2) == 0 ? low[f] : high[f];
        }
        points.push_back(x);
        for (const std::size_t f : Shuffled(fields, random)) {
            // The exact comparison works because x[f] is always a copy of low[f] or high[f].
            x[f] = x[f] == low[f] ? high[f] : low[f];
            points.push_back(x);
        }
    }
    return points;
}

std::optional<PlanMethod> PlanMethodNamed(std::string_view name)
{
    // Compares with the names PlanMethodName gives, so the spelling is kept in one place; a new
    // method has to be added to this list as well. The match is exact, including case.
    for (const PlanMethod m :
         {PlanMethod::LatinHypercube, PlanMethod::Sobol, PlanMethod::Grid, PlanMethod::Morris})
        if (name == PlanMethodName(m))
            return m;
    return std::nullopt;
}

std::string_view PlanMethodName(PlanMethod method)
{
    switch (method) {
    case PlanMethod::LatinHypercube:
        return "lhs";
    case PlanMethod::Sobol:
        return "sobol";
    case PlanMethod::Grid:
        return "grid";
    case PlanMethod::Morris:
        return "morris";
    }
    return "lhs";
}

// samples means rows for the Latin hypercube and Sobol' plans, levels per field for a grid and
// trajectories for Morris.
std::expected<PlanTable, std::string> MakePlan(const PlanRequest& request)
{
    const std::size_t k = request.fields.size();
    if (k == 0)
        return std::unexpected("no --field given");
    if (request.samples == 0)
        return std::unexpected("--samples must be 1 or more");
    UnitPoints points;
    switch (request.method) {
    case PlanMethod::LatinHypercube:
        if (request.samples > kMaxPlanRows)
            return std::unexpected("--samples " + std::to_string(request.samples) + " is more than " +
                                   std::to_string(kMaxPlanRows) + " rows");
        points = LatinHypercube(request.samples, k, request.seed);
        break;
    case PlanMethod::Sobol:
        if (k > kSobolDimensions)
            return std::unexpected("a Sobol' plan takes at most " + std::to_string(kSobolDimensions) +
                                   " fields; " + std::to_string(k) + " were given");
        if (request.samples > kMaxPlanRows)
            return std::unexpected("--samples " + std::to_string(request.samples) + " is more than " +
                                   std::to_string(kMaxPlanRows) + " rows");
        points = SobolPoints(request.samples, k);
        break;
    case PlanMethod::Grid: {
        // Counted as a double, since an integer product could wrap round to a small number and
        // pass the limit: 10 levels on 20 fields are 1e20 rows, beyond 64 bits.
        double rows = 1;
        for (std::size_t f = 0; f < k; ++f)
            rows *= static_cast<double>(request.samples);
        if (rows > static_cast<double>(kMaxPlanRows))
            return std::unexpected("a grid of " + std::to_string(request.samples) + " levels on " +
                                   std::to_string(k) + " fields is more than " +
                                   std::to_string(kMaxPlanRows) + " rows");
        points = FullGrid(request.samples, k);
        break;
    }
    case PlanMethod::Morris:
        if (request.levels < 2 || request.levels % 2 != 0)
            return std::unexpected("--levels must be an even number, 2 or more");
        if (request.samples < 2)
            return std::unexpected("a Morris plan needs 2 trajectories or more (--samples), for sigma");
        if (static_cast<double>(request.samples) * static_cast<double>(k + 1) >
            static_cast<double>(kMaxPlanRows))
            return std::unexpected("the trajectories come to more than " + std::to_string(kMaxPlanRows) +
                                   " rows");
        points = MorrisTrajectories(request.samples, k, request.levels, request.seed);
        break;
    }

    PlanTable table;
    table.rows.assign(points.size(), std::vector<std::string>(k));
    for (std::size_t f = 0; f < k; ++f) {
        const FieldRange& range = request.fields[f];
        std::size_t zeros = 0, outside = 0;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const double wanted = RangeValue(range, points[i][f]);
            double value = DataFileValue(wanted);
            if (request.method == PlanMethod::LatinHypercube) {
                // Plain rounding could put two rows in one stratum and leave another empty, so a
                // value inside the point's own stratum is preferred. If there is none, the rounded
                // value stays and is counted.
                const std::size_t stratum = StratumOf(points[i][f], points.size());
                if (const auto inside = InStratum(range, wanted, stratum, points.size()))
                    value = *inside;
                else
                    ++outside;
            }
            // Zeros made by rounding are counted, as from 0.0004, but not a zero that was wanted.
            if (value == 0 && wanted != 0)
                ++zeros;
            table.rows[i][f] = DataFileText(value);
        }
        const std::string& name = range.name;
        if (zeros > 0)
            table.notes.push_back(
                name + ": " + Plural(zeros, "value", "values") + " of " + std::to_string(points.size()) +
                " would round to 0.000 in the data file's three decimals and " + (zeros == 1 ? "is" : "are") +
                " written as 0.000; a range from 0.001 keeps every value above zero");
        if (outside > 0)
            table.notes.push_back(
                name + ": " + Plural(outside, "stratum", "strata") + " of " + std::to_string(points.size()) +
                (outside == 1 ? " holds no value of three decimals (the data file's), so its row "
                                "stands"
                              : " hold no value of three decimals (the data file's), so their rows "
                                "stand") +
                " in a neighbouring stratum; fewer samples or a wider range avoid it");
        if (request.method == PlanMethod::Grid) {
            // Distinct texts are counted, as these are what the file holds: five levels from 0 to
            // 0.002 leave three at most.
            std::set<std::string> levels;
            for (const auto& row : table.rows)
                levels.insert(row[f]);
            if (levels.size() < request.samples)
                table.notes.push_back(name + ": the " + std::to_string(request.samples) + " levels come to " +
                                      std::to_string(levels.size()) + " distinct values at three decimals");
        }
        if (request.method == PlanMethod::Morris) {
            std::size_t vanished = 0;
            // Rows whose number is a multiple of k + 1 begin a new trajectory and are no step from
            // the row before. A step has vanished when the point moved but its text did not, so
            // both runs would get the same value.
            for (std::size_t i = 1; i < points.size(); ++i)
                if (i % (k + 1) != 0 && points[i][f] != points[i - 1][f] &&
                    table.rows[i][f] == table.rows[i - 1][f])
                    ++vanished;
            if (vanished > 0)
                table.notes.push_back(name + ": " + Plural(vanished, "step", "steps") +
                                      " vanish at three decimals; the range is too narrow for its effect "
                                      "to be measured");
        }
    }
    return table;
}

} // namespace quilvan
