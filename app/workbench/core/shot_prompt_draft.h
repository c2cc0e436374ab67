#pragma once

#include "app/core/value_hash.h"
#include "app/workbench/core/prompt_document.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

// The editing draft of one storyboard shot, kept in the workbench state by storyboard id while
// the page is open: what the user changed of the stored shot, and what a video generation sends.

namespace corvane {

enum class StoryboardDraftField { title, scene, characters, props, videoConfig, promptDocument, linkedAssets, duration };

// The shot's own video settings; each absent one follows the project's.
struct ShotVideoConfig final {
    std::optional<std::int64_t> modelId;
    std::optional<std::int64_t> durationSeconds;
    std::optional<QString> ratio;
    std::optional<QString> resolution;

    bool operator==(const ShotVideoConfig&) const = default;
    std::size_t hash() const { return hashValues(modelId, durationSeconds, ratio, resolution); }
};

struct ShotPromptDraft final {
    QString title;
    std::optional<QString> sceneAssetId;
    std::vector<QString> characterAssetIds;
    std::vector<QString> propAssetIds;
    QString camera;
    QString pictureDescription;
    QString dialogue;
    std::int64_t durationMs = 0;
    ShotVideoConfig videoConfig;
    PromptDocument promptDocument;
    std::set<QString> linkedAssetIds;
    std::int64_t baseStoryboardContentVersion = 0;
    std::set<StoryboardDraftField> touchedFields;
    std::int64_t draftRevision = 0;

    bool operator==(const ShotPromptDraft&) const = default;
    std::size_t hash() const {
        return hashValues(title, sceneAssetId, characterAssetIds, propAssetIds, camera, pictureDescription, dialogue,
                          durationMs, videoConfig, promptDocument, linkedAssetIds, baseStoryboardContentVersion,
                          touchedFields, draftRevision);
    }
};

// The draft as it is; a negative durationMs, baseStoryboardContentVersion or draftRevision raises
// ArgumentError naming it with "must not be negative".
ShotPromptDraft checkedShotPromptDraft(ShotPromptDraft draft);

// What an editor changes of a draft; a field left out stays.
struct ShotPromptDraftChanges final {
    std::optional<QString> title;
    std::optional<std::optional<QString>> sceneAssetId;  // a present none clears the scene
    std::optional<std::vector<QString>> characterAssetIds;
    std::optional<std::vector<QString>> propAssetIds;
    std::optional<ShotVideoConfig> videoConfig;
    std::optional<PromptDocument> promptDocument;
    std::optional<std::set<QString>> linkedAssetIds;
};

// The draft with the changes that differ from it, each marking its field touched, and the
// revision one up; the same draft when nothing differs.
ShotPromptDraft withShotPromptDraftChanges(const ShotPromptDraft& draft, const ShotPromptDraftChanges& changes);

}  // namespace corvane
