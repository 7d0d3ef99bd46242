/*
 * Turns the model section of a run's data set into the sentences shown with the budget: root_beta
 * and the water table depth each add one when their key is present and its value passes the check.
 */
#include "results/water_budget_window_note.h"

#include "common/number_format.h"
#include "common/text.h"
#include "data/model_keys.h"
#include "kit/qt_text.h"

#include <QStringList>

#include <cmath>

namespace quilvan {

namespace {

// The key's one number in the run's section, when it is on.
std::optional<double> KeyNumber(const std::vector<std::string>& lines, ModelKeyId id)
{
    const ModelKey& key = ModelKeyOf(id);
    const auto text = ModelKeyText(lines, key.name);
    if (!text)
        return std::nullopt;
    // A text the check refuses counts as the key being off, so a bad value gives no note and no
    // error.
    const auto numbers = CheckModelValue(key, *text);
    return numbers ? std::optional(numbers->front()) : std::nullopt;
}

} // namespace

QString ModelBudgetNote(const InputDataSet& run)
{
    if (!run.ModelSection)
        return {};
    const std::vector<std::string>& lines = *run.ModelSection;
    QStringList notes;
    if (const auto beta = KeyNumber(lines, ModelKeyId::RootBeta)) {
        // The count is text in the data set. " 3.7 " is cut to 3 and gives "layers 2 to 3"; a text
        // that is no number gives 0 and, like 1, falls through to the wording without a number.
        const auto count = ReadDecimalNumber(TrimBlanks(run.SoilLayerCount));
        const int layers = count ? static_cast<int>(std::trunc(*count)) : 0;
        const QString which = layers > 2    ? QStringLiteral("layers 2 to %1").arg(layers)
                              : layers == 2 ? QStringLiteral("layer 2")
                                            : QStringLiteral("layers 2 to the last");
        notes << QStringLiteral("Roots in every layer (root_beta %1): ROOT UPTAKE 2 is the uptake of %2, and "
                                "the root zone is the whole profile, so NET RZ DRAIN equals DRAINAGE.")
                     .arg(ToQt(NumberText(*beta)), which);
    }
    if (const auto depth = KeyNumber(lines, ModelKeyId::WaterTableDepth))
        notes << QStringLiteral(
                     "A water table %1 cm down: DRAINAGE is the net flow through the bottom of the "
                     "profile and includes capillary rise from the table; it is negative where "
                     "the rise was the larger.")
                     .arg(ToQt(NumberText(*depth)));
    // One note a line; with no notes the join gives an empty string.
    return notes.join(QLatin1Char('\n'));
}

} // namespace quilvan
