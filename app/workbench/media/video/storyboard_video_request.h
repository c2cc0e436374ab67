#pragma once

#include "app/core/value_hash.h"
#include "app/workbench/core/prompt_document.h"
#include "app/workbench/core/shot_prompt_draft.h"
#include "app/workbench/core/workbench_records.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <vector>

// What a shot's video generation asks the service for: the draft of what the user changed, the
// versions that keep the request safe against concurrent edits and the two hashes that pin what
// is rendered. Both hashes are compared byte for byte by the service, so key order and compact
// JSON are fixed.

namespace corvane {

inline constexpr char kStoryboardVideoConfigIncomplete[] = "Storyboard video config snapshot is incomplete";

struct StoryboardPromptAssetRef final {
    QString canonicalRefKey;
    bool useAsReferenceImage = false;

    bool operator==(const StoryboardPromptAssetRef&) const = default;
    std::size_t hash() const { return hashValues(canonicalRefKey, useAsReferenceImage); }
};

struct StoryboardVideoDraft final {
    QString finalPrompt;
    bool useAutoPrompt = false;
    std::optional<std::int64_t> videoModelId;   // only when the video configuration was touched
    std::optional<std::int64_t> videoDuration;  // seconds; likewise
    std::vector<StoryboardPromptAssetRef> promptAssetRefs;

    bool operator==(const StoryboardVideoDraft&) const = default;
    std::size_t hash() const {
        return hashValues(finalPrompt, useAutoPrompt, videoModelId, videoDuration, promptAssetRefs);
    }
};

struct StoryboardVideoRequest final {
    std::int64_t scriptCopyId = 0;
    std::int64_t contentVersion = 0;
    std::int64_t promptVersion = 0;
    QString resolvedReferenceImagesHash;
    std::optional<StoryboardVideoDraft> draft;
    bool videoConfigTouched = false;
    std::optional<std::int64_t> storyboardVideoConfigVersion;  // only when videoConfigTouched

    nlohmann::ordered_json toJson() const;

    bool operator==(const StoryboardVideoRequest&) const = default;
    std::size_t hash() const {
        return hashValues(scriptCopyId, contentVersion, promptVersion, resolvedReferenceImagesHash, draft,
                          videoConfigTouched, storyboardVideoConfigVersion);
    }
};

struct StoryboardVideoSubmission final {
    std::int64_t projectId = 0;
    std::int64_t scriptCopyId = 0;
    std::int64_t storyboardId = 0;
    std::int64_t contentVersion = 0;
    std::int64_t promptVersion = 0;
    QString resolvedReferenceImagesHash;
    std::optional<QString> draftHash;  // exactly when there is a draft
    bool videoConfigTouched = false;
    std::optional<std::int64_t> storyboardVideoConfigVersion;
    std::optional<StoryboardVideoDraft> draft;

    bool operator==(const StoryboardVideoSubmission&) const = default;
    std::size_t hash() const {
        return hashValues(projectId, scriptCopyId, storyboardId, contentVersion, promptVersion,
                          resolvedReferenceImagesHash, draftHash, videoConfigTouched, storyboardVideoConfigVersion,
                          draft);
    }
};

// SHA-256 of the UTF-8 text as 64 lower-case hexadecimal digits.
QString sha256Hex(const QByteArray& bytes);

// The stored hash while the draft's references equal the saved prompt's, else the hash of the
// draft's reference set [{"canonicalRefKey", "useAsReferenceImage"}].
QString resolvedReferenceImagesHashFor(const std::optional<ShotPromptDraft>& draft, const StoryboardItem& storyboard);

// Text segments and "@" + each mention's name, with nothing between them.
QString storyboardVideoFinalPrompt(const PromptDocument& document);

nlohmann::ordered_json storyboardVideoDraftToJson(const StoryboardVideoDraft& draft);
QString storyboardVideoDraftHash(const StoryboardVideoDraft& draft);

// Raises StateError kStoryboardVideoConfigIncomplete when the video configuration was touched
// without a model or a config version to pin it.
StoryboardVideoRequest buildStoryboardVideoRequest(const std::optional<ShotPromptDraft>& draft,
                                                   const StoryboardItem& storyboard, std::int64_t scriptCopyId,
                                                   const std::optional<QString>& referenceHash = std::nullopt);

// Nothing when an id is missing or the configuration snapshot is incomplete.
std::optional<StoryboardVideoSubmission> prepareStoryboardVideoSubmission(const std::optional<ShotPromptDraft>& draft,
                                                                          const StoryboardItem& storyboard,
                                                                          std::int64_t projectId,
                                                                          std::int64_t scriptCopyId);

// The storyboard id as an integer ≥ 1, else nothing.
std::optional<std::int64_t> storyboardIdOf(const StoryboardItem& storyboard);

// The POST body of a submission with its client mutation id, keys in the service's order.
nlohmann::ordered_json storyboardVideoRequestBody(const StoryboardVideoSubmission& submission,
                                                  const QString& clientMutationId);

}  // namespace corvane
