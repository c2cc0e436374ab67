#pragma once

#include "app/core/value_hash.h"
#include "app/workbench/core/prompt_document.h"
#include "app/workbench/core/workbench_asset.h"
#include "app/workbench/core/workbench_records.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <tuple>
#include <vector>

// The storyboards of a script copy as the service sends them. The service names many fields in
// two or three ways; each reader takes the first of its keys that is present and not null, even
// when its value then turns out unusable (it reads as the empty text or 0). Malformed structure
// is a format failure (WorkbenchDataException) with the texts below, and fails the read whole.

namespace corvane {

// One read of a copy's storyboard list: the items in the service's order and the storyboard
// assets that came with them.
struct StoryboardList final {
    std::vector<StoryboardItem> items;
    std::vector<WorkbenchAsset> assets;

    bool operator==(const StoryboardList&) const = default;
    std::size_t hash() const { return hashValues(items, assets); }
};

// A storyboard's detail with the covers of its earlier versions, in the histories' order.
struct StoryboardDetail final {
    StoryboardItem item;
    std::vector<QString> historyCoverUrls;

    bool operator==(const StoryboardDetail&) const = default;
    std::size_t hash() const { return hashValues(item, historyCoverUrls); }
};

struct StoryboardDetailKey final {
    std::int64_t projectId = 0;
    std::int64_t scriptCopyId = 0;
    std::int64_t storyboardId = 0;

    bool operator==(const StoryboardDetailKey&) const = default;
    auto operator<=>(const StoryboardDetailKey&) const = default;
    std::size_t hash() const { return hashValues(projectId, scriptCopyId, storyboardId); }
};

// One item of the list or the detail; its hash is left as sent (see withResolvedReferenceImagesHash).
StoryboardItem parseStoryboardItem(const nlohmann::json& object);

// The first rule that matches: the status value ("done", "completed" or 2; "generating",
// "running" or 1; "failed" or 4; "paused" or 3; "pending", "queued" or 0; texts exactly), the task
// status (trimmed, any case), the previewable flag (or, when that is absent, the video
// availability "previewable"), else pending.
StoryboardStatus parseStoryboardStatus(const nlohmann::json& status, const nlohmann::json& isCurrentVideoPreviewable,
                                       const nlohmann::json& taskStatus, const nlohmann::json& videoAvailability);

// The stored prompt; mention ids are "remote:<storyboard id>:<segment index>". Not a list, or an
// empty one, gives the empty document. Format failures: "V2 storyboard prompt segment must be an
// object", "Prompt segment text must be a string", "Unknown backend prompt segment type: <type>",
// "Unknown backend asset kind: <kind>", "Backend asset segment must contain an asset id"; a
// document whose invariants fail raises ArgumentError("segments", ...).
PromptDocument parseStoryboardPromptSegments(const nlohmann::json& value, std::int64_t storyboardId);

// The `assets` object of a list answer, value by value, as assets of the copy. Absent or null
// gives none; format failures "V2 storyboard assets must be an object", "V2 storyboard item must
// be an object" (an entry or its image), "V2 storyboard asset kind is invalid".
std::vector<WorkbenchAsset> parseStoryboardAssets(const nlohmann::json& value, std::int64_t scriptCopyId);

// A hash of exactly 64 characters stays; any other is replaced by the SHA-256 (64 lower-case hex
// digits) of the compact JSON list [{"assetId", "mainImageId"}] over the referenced ids in text
// order, each with the main image id of the storyboard asset of that id, or null.
StoryboardItem withResolvedReferenceImagesHash(const StoryboardItem& item, const std::vector<WorkbenchAsset>& assets);

// The service's id of a storyboard item: its id as a positive number; none for a placeholder
// ("storyboard-pending-1") or any other text.
std::optional<std::int64_t> storyboardIdOf(const QString& itemId);

}  // namespace corvane
