/*
 * Holds the plain value records that carry styles from the server's JSON to the picker, along with
 * the functions that convert them. A parsed WorkbenchStyleCatalogue goes into
 * buildStylePickerTabs, which copies what the tiles need into tabs and entries, so those do not
 * refer back to the catalogue. Equality compares all fields, and where a record has a hash it
 * covers the same fields, so equal records hash alike.
 */
#pragma once

#include "app/core/value_hash.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace corvane {

// Here none is a real state that the server sends as text, not a sign of a missing status. A new
// value also needs its text in wireValue and a place in the list of statusFromWire.
enum class WorkbenchStyleTaskStatus { none, queued, running, succeeded, failed };

QString toString(WorkbenchStyleTaskStatus status);  // "WorkbenchStyleTaskStatus.queued"
QString wireValue(WorkbenchStyleTaskStatus status);  // "queued"

struct WorkbenchPresetStyle final {
    std::int64_t styleId = 0;
    QString name;
    QString prompt;
    // Read from the preset's own JSON, not taken over from the category that contains it.
    std::int64_t categoryId = 0;
    std::optional<QString> referenceImageUrl;

    bool operator==(const WorkbenchPresetStyle&) const = default;
    // Equality picks up a new field by itself, but this list has to be extended by hand.
    std::size_t hash() const { return hashValues(styleId, name, prompt, categoryId, referenceImageUrl); }
};

struct WorkbenchCustomStyle final {
    std::int64_t styleId = 0;
    QString name;
    QString prompt;
    std::optional<QString> referenceImageUrl;
    std::optional<QString> generatedImageUrl;
    WorkbenchStyleTaskStatus taskStatus = WorkbenchStyleTaskStatus::none;
    // The parser demands positive values for both times, so 0 means that the record was not filled
    // from an answer.
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;

    // The generated image, else the reference image, else empty.
    QString imageUrl() const;

    bool operator==(const WorkbenchCustomStyle&) const = default;
    std::size_t hash() const {
        return hashValues(styleId, name, prompt, referenceImageUrl, generatedImageUrl, taskStatus, createdAt, updatedAt);
    }
};

struct WorkbenchStyleCategory final {
    std::int64_t categoryId = 0;
    QString categoryName;
    bool isDefault = false;
    std::int64_t sort = 0;
    // Custom styles are not kept here, so a category that held nothing else has an empty list.
    std::vector<WorkbenchPresetStyle> presets;

    bool operator==(const WorkbenchStyleCategory&) const = default;
    std::size_t hash() const { return hashValues(categoryId, categoryName, isDefault, sort, presets); }
};

struct WorkbenchStyleLimit final {
    std::int64_t max = 0;
    std::int64_t used = 0;

    bool operator==(const WorkbenchStyleLimit&) const = default;
    std::size_t hash() const { return hashValues(max, used); }
};

struct WorkbenchStyleImageModel final {
    std::int64_t imageModelId = 0;
    QString name;
    bool isDefault = false;

    bool operator==(const WorkbenchStyleImageModel&) const = default;
    std::size_t hash() const { return hashValues(imageModelId, name, isDefault); }
};

struct WorkbenchStyleCatalogue final {
    // In the order of the answer, and empty when it came as flat lists.
    std::vector<WorkbenchStyleCategory> categories;
    std::vector<WorkbenchPresetStyle> presets;  // flat, in category order when categories came
    std::vector<WorkbenchCustomStyle> customStyles;
    WorkbenchStyleLimit limit;
    std::vector<WorkbenchStyleImageModel> imageModelOptions;

    bool operator==(const WorkbenchStyleCatalogue&) const = default;
    std::size_t hash() const { return hashValues(categories, presets, customStyles, limit, imageModelOptions); }
};

struct WorkbenchStyleReferenceTask final {
    std::int64_t taskId = 0;
    // A parsed task is either queued or running; the parser refuses the other values.
    WorkbenchStyleTaskStatus taskStatus = WorkbenchStyleTaskStatus::queued;
    std::int64_t styleId = 0;

    bool operator==(const WorkbenchStyleReferenceTask&) const = default;
};

struct WorkbenchStyleCreateResult final {
    WorkbenchCustomStyle style;
    // None when the answer had no task or a null one.
    std::optional<WorkbenchStyleReferenceTask> referenceTask;

    bool operator==(const WorkbenchStyleCreateResult&) const = default;
};

struct StylePickerEntry final {
    std::int64_t styleId = 0;
    QString name;
    QString imageUrl;
    QString prompt;
    // Counted from 0 within its own tab, so it is not unique across tabs.
    int position = 0;
    std::optional<QString> taskStatus;  // the custom style's status name; none for presets
    bool isCustom = false;

    bool operator==(const StylePickerEntry&) const = default;
};

struct StylePickerTab final {
    std::int64_t id = 0;  // the category; 0 for the added custom tab
    QString name;
    std::int64_t sort = 0;
    bool isDefault = false;
    std::vector<StylePickerEntry> entries;

    bool operator==(const StylePickerTab&) const = default;
};

// Compared with the category names sent by the server. If the two differ, the picker gets an added
// custom tab beside that category.
inline constexpr auto kCustomStyleTabName = "自定义";
inline constexpr auto kCommonStyleTabName = "常用";

// The data object of GET "/api/mobile/v2/workbench/styles" in any of its three shapes
// ("categories", "presetCategories", or the flat lists); raises WorkbenchDataException.
WorkbenchStyleCatalogue parseWorkbenchStyleCatalogue(const nlohmann::json& data);
WorkbenchStyleCreateResult parseWorkbenchStyleCreateResult(const nlohmann::json& data);
// The deleted style's id; raises unless the answer confirms the deletion.
std::int64_t parseWorkbenchStyleDeleteResult(const nlohmann::json& data);

std::vector<StylePickerTab> buildStylePickerTabs(const WorkbenchStyleCatalogue& catalogue);

}  // namespace corvane
