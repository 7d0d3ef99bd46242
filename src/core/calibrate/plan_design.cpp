/*
 * Writes the settings of a plan as KEY=VALUE lines and reads them back into an equal PlanRequest.
 * DesignText and ParseDesign have to know the same keys: the reader refuses a key it does not
 * know, so a setting added to the writer must be added to the reader as well. Errors name the path
 * and the line.
 */
#include "calibrate/plan_design.h"
#include "common/whole_number.h"

#include "common/text.h"

#include <charconv>

namespace quilvan {

std::string DesignPathOf(const std::string& planPath)
{
    // The ending is added to the full name, so "plan.csv" gives "plan.csv.design" and plans that
    // differ only in their extension keep separate designs.
    return planPath + ".design";
}

std::string DesignText(const PlanRequest& request)
{
    std::string text = "# The design of the plan beside this file, as quilvan-batch plan made it.\n";
    text += "method=" + std::string(PlanMethodName(request.method)) + "\n";
    text += "samples=" + std::to_string(request.samples) + "\n";
    text += "seed=" + std::to_string(request.seed) + "\n";
    text += "levels=" + std::to_string(request.levels) + "\n";
    // The fields are written in the request's order and read back in it, which matters because a
    // plan has one column a field. The shortest text of LOW and HIGH reads back as the same
    // double.
    for (const FieldRange& range : request.fields)
        text += "field=" + FieldRangeText(range) + "\n";
    return text;
}

std::expected<PlanRequest, Error> ParseDesign(std::string_view text, const std::string& path)
{
    PlanRequest request;
    bool methodSeen = false, samplesSeen = false;
    const auto lines = SplitLines(text);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::string_view line = TrimBlanks(lines[k]);
        const auto refuse = [&](const std::string& problem) {
            return std::unexpected(Error{path, static_cast<int>(k) + 1, problem});
        };
        if (line.empty() || line.starts_with('#'))
            continue;
        // Only the first '=' separates. "field=log:Slope=5:30" gives the key "field" and the value
        // "log:Slope=5:30", whose own '=' is left for ParseFieldRange.
        const auto equals = line.find('=');
        if (equals == std::string_view::npos)
            return refuse("\"" + std::string(line) + "\": expected KEY=VALUE");
        const std::string_view key = line.substr(0, equals);
        const std::string_view value = line.substr(equals + 1);
        // Keys may come in any order. A repeated method, samples, seed or levels replaces the
        // earlier one, while each field line adds a field.
        if (key == "method") {
            const auto method = PlanMethodNamed(value);
            if (!method)
                return refuse("unknown method \"" + std::string(value) + "\"");
            request.method = *method;
            methodSeen = true;
        } else if (key == "samples") {
            const auto n = WholeNumber<std::size_t>(value);
            if (!n)
                return refuse("samples \"" + std::string(value) + "\" is no whole number");
            request.samples = *n;
            samplesSeen = true;
        } else if (key == "seed") {
            const auto n = WholeNumber<std::uint64_t>(value);
            if (!n)
                return refuse("seed \"" + std::string(value) + "\" is no whole number");
            request.seed = *n;
        } else if (key == "levels") {
            const auto n = WholeNumber<int>(value);
            if (!n)
                return refuse("levels \"" + std::string(value) + "\" is no whole number");
            request.levels = *n;
        } else if (key == "field") {
            auto range = ParseFieldRange(value);
            if (!range)
                return refuse(range.error());
            request.fields.push_back(std::move(*range));
        } else {
            return refuse("unknown key \"" + std::string(key) + "\"");
        }
    }
    // The flags are needed because method and samples have defaults, which would hide a missing
    // line. A missing seed or levels line is accepted and leaves the defaults of PlanRequest, 1
    // and 4.
    if (!methodSeen || !samplesSeen || request.fields.empty())
        return std::unexpected(
            Error{path, 0, "is no plan design: it needs method=, samples= and field= lines"});
    return request;
}

} // namespace quilvan
