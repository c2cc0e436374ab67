/*
 * Derives a shot's first editing draft from its stored item and keeps drafts in the workbench
 * state under the trimmed shot id. Making a draft changes nothing in place:
 * ensureStoryboardDraftIn hands back a new state, which the caller has to commit. Storing an
 * edited draft instead commits by itself, through a command ticket of the page.
 */
#include "app/workbench/storyboard/records/storyboard_drafts.h"

#include "app/core/app_exceptions.h"
#include "app/workbench/core/workbench_commit_target.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

// Halves round away from zero, so 1500 ms gives 2 and 2400 ms gives 2 as well; zero or less counts
// as no duration.
std::optional<std::int64_t> roundedSeconds(std::int64_t durationMs) {
    if (durationMs < 1) return std::nullopt;
    return std::llround(double(durationMs) / 1000.0);
}

// The outer loop sets the order: assets a, b, c with references c, a, x give a, c, and x, which is
// no asset here, is dropped.
std::vector<QString> referencedOf(const std::vector<WorkbenchAsset>& assets, const std::vector<QString>& referenced) {
    std::vector<QString> ids;
    for (const auto& asset : assets) {
        if (std::find(referenced.begin(), referenced.end(), asset.id) != referenced.end()) ids.push_back(asset.id);
    }
    return ids;
}

}  // namespace

PromptDocument initialStoryboardPromptDocument(const StoryboardItem& item) {
    if (!item.promptDocument.segments.empty()) return item.promptDocument;
    if (!item.finalPrompt.isEmpty()) return promptDocumentOfText(item.finalPrompt);
    QStringList lines;
    // The picture text appears twice: unlabelled at the top, followed by a blank line, and again
    // in its labelled line below.
    if (!item.visualDescription.isEmpty()) lines << item.visualDescription << QString();
    lines << QStringLiteral("【镜头%1】").arg(item.shotNo);
    if (!item.visualDescription.isEmpty()) lines << QStringLiteral("画面：") + item.visualDescription;
    if (!item.camera.isEmpty()) lines << QStringLiteral("运镜：") + item.camera;
    if (!item.dialogue.isEmpty()) lines << QStringLiteral("旁白用中文说：") + item.dialogue;
    lines << QStringLiteral("时长：%1s").arg(roundedSeconds(item.durationMs).value_or(15));
    return promptDocumentOfText(lines.join(u'\n'));
}

ShotPromptDraft shotPromptDraftFor(const StoryboardItem& item, const WorkbenchState& state) {
    const std::vector<QString> scenes = referencedOf(state.sceneAssets, item.referencedAssetIds);
    ShotPromptDraft draft;
    draft.title = item.title;
    if (!scenes.empty()) draft.sceneAssetId = scenes.front();
    draft.characterAssetIds = referencedOf(state.personAssets, item.referencedAssetIds);
    draft.propAssetIds = referencedOf(state.propAssets, item.referencedAssetIds);
    draft.camera = item.camera;
    draft.pictureDescription = item.visualDescription;
    // A raw line that is present wins even when it is empty; the plain one serves only when there
    // is none.
    draft.dialogue = item.dialogueRaw.value_or(item.dialogue);
    draft.durationMs = item.durationMs;
    if (item.videoModelId >= 1) draft.videoConfig.modelId = item.videoModelId;
    draft.videoConfig.durationSeconds = roundedSeconds(item.durationMs);
    draft.promptDocument = initialStoryboardPromptDocument(item);
    // Takes every referenced id, including those that matched no scene, character or prop above
    // and the scenes after the first.
    draft.linkedAssetIds = {item.referencedAssetIds.begin(), item.referencedAssetIds.end()};
    draft.baseStoryboardContentVersion = item.contentVersion;
    return checkedShotPromptDraft(std::move(draft));
}

EnsuredStoryboardDraft ensureStoryboardDraftIn(const WorkbenchState& state, const StoryboardItem& item) {
    const QString key = item.id.trimmed();
    if (key.isEmpty()) throw ArgumentError(QStringLiteral("shotId"), QStringLiteral("must not be empty"));
    // A draft already held is returned as it stands, so edits in it are not overwritten from the
    // item.
    if (const auto found = state.storyboardDrafts.find(key); found != state.storyboardDrafts.end())
        return {.state = state, .draft = found->second, .changed = false};
    ShotPromptDraft draft = shotPromptDraftFor(item, state);
    WorkbenchState next = state;
    next.storyboardDrafts.emplace(key, draft);
    return {.state = std::move(next), .draft = std::move(draft), .changed = true};
}

std::optional<ShotPromptDraft> storyboardDraftIn(const WorkbenchState& state, const QString& storyboardId) {
    const auto found = state.storyboardDrafts.find(storyboardId.trimmed());
    if (found == state.storyboardDrafts.end()) return std::nullopt;
    return found->second;
}

bool storeStoryboardDraft(WorkbenchCommitTarget& page, const QString& storyboardId, const ShotPromptDraft& draft) {
    const QString key = storyboardId.trimmed();
    if (key.isEmpty() || page.isDisposed()) return false;
    // Holding no draft compares unequal, so a first one is stored.
    if (storyboardDraftIn(page.currentState(), key) == draft) return false;
    // The change is applied to the state the commit passes in, not to the one compared above, and
    // replaces only this shot's entry.
    const auto status = page.newCommandTicket().commit([key, draft](const WorkbenchState& current) {
        WorkbenchState next = current;
        next.storyboardDrafts.insert_or_assign(key, draft);
        return next;
    });
    return status == WorkbenchCommitStatus::applied;
}

}  // namespace corvane
