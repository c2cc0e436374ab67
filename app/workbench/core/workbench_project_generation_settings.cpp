/*
 * Turns generation settings into the wire fields of the project context: changedFields reports
 * what differs between two sets, checkContextChangeSet vets such a list before it is sent, and
 * generationSettingsToJson writes the whole set for a creation request. Comparing does not
 * validate, so a change set can hold a value that the check then refuses.
 */
#include "app/workbench/core/workbench_project_generation_settings.h"

#include "app/core/app_exceptions.h"
#include "app/core/json_validators.h"

#include <algorithm>

namespace corvane {
namespace {

// The diff and the check share these names, but generationSettingsToJson spells the keys out
// again, so a renamed field has to change in both places.
const QString kTextModelId = QStringLiteral("textModelId");
const QString kImageModelId = QStringLiteral("imageModelId");
const QString kVideoModelId = QStringLiteral("videoModelId");
const QString kStyleId = QStringLiteral("styleId");
const QString kVideoRatio = QStringLiteral("videoRatio");
const QString kVideoResolution = QStringLiteral("videoResolution");
const QString kVideoDuration = QStringLiteral("videoDuration");

// No value becomes an explicit JSON null, so a cleared style is sent as a change instead of being
// left out.
nlohmann::json jsonOf(const std::optional<std::int64_t>& value) {
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

nlohmann::json jsonOf(const QString& text) { return text.toStdString(); }

QVariant variantOf(const nlohmann::json& value) {
    if (value.is_string()) return QString::fromStdString(value.get_ref<const std::string&>());
    return QString::fromStdString(value.dump());
}

// The duration is no id but obeys the same rule: null or a whole number from 1 up.
bool isIdField(const QString& field) {
    return field == kTextModelId || field == kImageModelId || field == kVideoModelId || field == kStyleId ||
           field == kVideoDuration;
}

}  // namespace

const std::vector<QString>& workbenchContextFieldNames() {
    static const std::vector<QString> names{kTextModelId, kImageModelId,     kVideoModelId, kStyleId,
                                            kVideoRatio,  kVideoResolution, kVideoDuration};
    return names;
}

// If base has textModelId 3 and next has 5, with the rest equal, the result is one entry,
// textModelId with 5. Equal settings give an empty set, which a caller must catch first because
// checkContextChangeSet throws on it.
WorkbenchContextChangeSet changedFields(const WorkbenchProjectGenerationSettings& next,
                                        const WorkbenchProjectGenerationSettings& base) {
    WorkbenchContextChangeSet changes;
    auto addIf = [&changes](bool differs, const QString& field, nlohmann::json value) {
        if (differs) changes.push_back({field, std::move(value)});
    };
    addIf(next.textModelId != base.textModelId, kTextModelId, next.textModelId);
    addIf(next.imageModelId != base.imageModelId, kImageModelId, next.imageModelId);
    addIf(next.videoModelId != base.videoModelId, kVideoModelId, next.videoModelId);
    addIf(next.styleId != base.styleId, kStyleId, jsonOf(next.styleId));
    addIf(next.videoRatio != base.videoRatio, kVideoRatio, jsonOf(next.videoRatio));
    addIf(next.videoResolution != base.videoResolution, kVideoResolution, jsonOf(next.videoResolution));
    addIf(next.videoDuration != base.videoDuration, kVideoDuration, next.videoDuration);
    return changes;
}

void checkContextChangeSet(const WorkbenchContextChangeSet& changes) {
    if (changes.empty()) throw ArgumentError(QStringLiteral("changedFields"), QStringLiteral("must not be empty"));
    const auto& names = workbenchContextFieldNames();
    for (const auto& change : changes) {
        if (std::find(names.begin(), names.end(), change.field) == names.end()) {
            throw ArgumentError(QStringLiteral("changedFields"),
                                QStringLiteral("is not accepted by the V2 context contract"), change.field);
        }
        if (isIdField(change.field)) {
            if (change.value.is_null()) continue;
            const auto number = jsonExactInt(change.value);
            // Zero, the default of the model ids and the duration, fails here: a change from 3 to
            // 0 raises ArgumentError.
            if (!number || *number < 1)
                throw ArgumentError(change.field, QStringLiteral("must be a positive id"), variantOf(change.value));
        } else if (!change.value.is_string() ||
                   QString::fromStdString(change.value.get_ref<const std::string&>()).trimmed().isEmpty()) {
            // Reached for a non-string as well as for a string of spaces. The type is tested first
            // because get_ref throws on a mismatch.
            throw ArgumentError(change.field, QStringLiteral("must be a non-blank string"), variantOf(change.value));
        }
    }
}

// Nothing is checked here: zero ids and empty strings go in as they are.
nlohmann::json generationSettingsToJson(const WorkbenchProjectGenerationSettings& settings) {
    return {
        {"textModelId", settings.textModelId},
        {"imageModelId", settings.imageModelId},
        {"videoModelId", settings.videoModelId},
        {"styleId", jsonOf(settings.styleId)},
        {"videoRatio", jsonOf(settings.videoRatio)},
        {"videoResolution", jsonOf(settings.videoResolution)},
        {"videoDuration", settings.videoDuration},
    };
}

}  // namespace corvane
