/*
 * Reshapes a parsed ScriptCopyDetail into the lists later steps work with. Assets are converted
 * one for one, shots are flattened out of their episodes into one list, and withStoryboardStep
 * puts such a list into a new state. Order and duplicates are kept as delivered.
 */
#include "app/workbench/copy/script_copy_content.h"

#include "app/workbench/copy/script_copy_detail.h"
#include "app/workbench/copy/workbench_asset_records.h"

#include <cmath>

namespace corvane {
namespace {

// The header travels with each asset because ScriptAsset itself holds nothing about the copy it
// belongs to.
std::vector<WorkbenchAsset> convert(const std::vector<ScriptAsset>& assets, const ScriptCopyHeader& copy) {
    std::vector<WorkbenchAsset> converted;
    converted.reserve(assets.size());
    for (const auto& asset : assets) converted.push_back(workbenchAssetFromScriptAsset(asset, copy));
    return converted;
}

QString idText(std::int64_t id) { return QString::number(id); }

}  // namespace

ScriptCopyContent scriptCopyContentFromDetail(const ScriptCopyDetail& detail) {
    // sceneCount comes from its own field in the detail and can differ from the length of scenes;
    // the other two counts have no such field.
    return {.scenes = convert(detail.script.scenes, detail.copy),
            .characters = convert(detail.script.people, detail.copy),
            .props = convert(detail.script.props, detail.copy),
            .sceneCount = detail.script.sceneCount,
            .characterCount = std::nullopt,
            .propCount = std::nullopt};
}

std::vector<StoryboardItem> storyboardItemsFromScriptCopy(const ScriptCopyDetail& detail) {
    std::vector<StoryboardItem> items;
    for (const auto& episode : detail.script.episodes) {
        for (const auto& shot : episode.shots) {
            // Seconds become whole milliseconds, rounded to the nearest: 2.5 gives 2500 and 1.2346
            // gives 1235. A shot without a content version gets 0.
            StoryboardItem item{.id = idText(shot.shotId),
                                .episodeNo = episode.episodeNo,
                                .shotNo = shot.shotNo,
                                .title = QStringLiteral("镜头%1").arg(shot.shotNo),
                                .visualDescription = shot.visual,
                                .status = StoryboardStatus::pending,
                                .camera = shot.camera,
                                .dialogue = shot.dialogue,
                                .videoUrl = {},
                                .durationMs = std::llround(shot.durationSeconds * 1000.0),
                                .contentVersion = shot.contentVersion.value_or(0),
                                .referencedAssetIds = {}};
            // Scene, people and prop ids share one untyped list in that order. Without a scene the
            // first entry is a person or a prop, so position does not tell the kind.
            if (shot.sceneId) item.referencedAssetIds.push_back(idText(*shot.sceneId));
            for (const auto id : shot.peopleIds) item.referencedAssetIds.push_back(idText(id));
            for (const auto id : shot.propIds) item.referencedAssetIds.push_back(idText(id));
            items.push_back(std::move(item));
        }
    }
    return items;
}

WorkbenchState withStoryboardStep(const WorkbenchState& state, std::vector<StoryboardItem> items, int /*mode*/) {
    return state.copyWith({.storyboardShots = std::move(items)});
}

}  // namespace corvane
