#pragma once

#include "app/core/value_hash.h"
#include "app/workbench/core/workbench_asset.h"
#include "app/workbench/core/workbench_records.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <vector>

// The full record of one script copy as the workbench API sends it: the copy block, the script's
// texts, its people, scenes and props, and its episodes with their shots. Every step after the
// script reads its episodes, shots and assets from here.

namespace corvane {

// A character, scene or prop of a script copy.
struct ScriptAsset final {
    std::int64_t assetId = 0;
    WorkbenchAssetKind kind = WorkbenchAssetKind::scene;
    QString name;
    QString description;
    std::int64_t assetVersion = 0;
    QString sourceType;
    std::optional<std::int64_t> mainImageId;
    QString mainImageUrl;  // empty without a main image
    QString thumbnailUrl;  // empty without one
    std::optional<std::int64_t> selectedVideoReferenceImageId;
    QString generationStatus;
    std::optional<std::int64_t> voiceId;

    bool operator==(const ScriptAsset&) const = default;
    std::size_t hash() const {
        return hashValues(assetId, kind, name, description, assetVersion, sourceType, mainImageId, mainImageUrl,
                          thumbnailUrl, selectedVideoReferenceImageId, generationStatus, voiceId);
    }
};

// The copy block of a detail; it carries no copy number and no creation time.
struct ScriptCopyHeader final {
    std::int64_t scriptCopyId = 0;
    QString scriptCopyName;
    std::int64_t scriptVersion = 0;
    bool locked = false;  // the script is locked, or else its storyboard has been generated
    bool storyboardGenerated = false;
    bool current = false;

    bool operator==(const ScriptCopyHeader&) const = default;
    std::size_t hash() const {
        return hashValues(scriptCopyId, scriptCopyName, scriptVersion, locked, storyboardGenerated, current);
    }
};

struct ScriptData final {
    QString brief;
    QString outline;
    std::int64_t sceneCount = 0;
    std::optional<QString> narratorVoiceDescription;
    std::vector<ScriptAsset> people;
    std::vector<ScriptAsset> scenes;
    std::vector<ScriptAsset> props;
    std::vector<ScriptEpisode> episodes;

    bool operator==(const ScriptData&) const = default;
    std::size_t hash() const {
        return hashValues(brief, outline, sceneCount, narratorVoiceDescription, people, scenes, props, episodes);
    }
};

struct ScriptCopyDetail final {
    std::int64_t projectId = 0;
    QString title;  // the project's title
    std::int64_t projectVersion = 0;
    ScriptCopyHeader copy;
    ScriptData script;

    bool operator==(const ScriptCopyDetail&) const = default;
    std::size_t hash() const { return hashValues(projectId, title, projectVersion, copy, script); }
};

// What the preview step plays from.
struct PreviewEpisodeSource final {
    std::int64_t projectId = 0;
    std::int64_t scriptCopyId = 0;
    QString title;
    QString aspectRatio = QStringLiteral("9:16");
    std::vector<ScriptEpisode> episodes;

    bool operator==(const PreviewEpisodeSource&) const = default;
    std::size_t hash() const { return hashValues(projectId, scriptCopyId, title, aspectRatio, episodes); }
};

// The data object of a copy detail, label "script copy detail". Each field is checked as it is
// read; the first bad one raises WorkbenchDataException naming it, and nothing is returned.
ScriptCopyDetail parseScriptCopyDetail(const nlohmann::json& data);

// One asset of the list of `kind` (label "script asset"); an asset of another kind is refused.
ScriptAsset parseScriptAsset(const nlohmann::json& object, WorkbenchAssetKind kind);

// One episode (label "script episode") and one shot (label "script shot"); copyLocked is the
// locked flag of the copy that holds them.
ScriptEpisode parseScriptEpisode(const nlohmann::json& object, bool copyLocked);
ScriptShot parseScriptShot(const nlohmann::json& object, bool copyLocked);

}  // namespace corvane
