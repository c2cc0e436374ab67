#include "app/workbench/core/shot_prompt_draft.h"

#include "app/core/app_exceptions.h"

namespace corvane {

namespace {

void requireNotNegative(std::int64_t value, const char* name) {
    if (value < 0)
        throw ArgumentError(QString::fromLatin1(name), QStringLiteral("must not be negative"), qlonglong(value));
}

template <typename T>
void apply(ShotPromptDraft& next, T ShotPromptDraft::*field, const std::optional<T>& change, StoryboardDraftField marks,
           bool& changed) {
    if (!change || next.*field == *change) return;
    next.*field = *change;
    next.touchedFields.insert(marks);
    changed = true;
}

}  // namespace

ShotPromptDraft copyShotPromptDraft(const ShotPromptDraft& draft, const ShotPromptDraftChanges& changes) {
    using Field = StoryboardDraftField;
    ShotPromptDraft next = draft;
    bool changed = false;
    apply(next, &ShotPromptDraft::title, changes.title, Field::title, changed);
    apply(next, &ShotPromptDraft::sceneAssetId, changes.sceneAssetId, Field::scene, changed);
    apply(next, &ShotPromptDraft::characterAssetIds, changes.characterAssetIds, Field::characters, changed);
    apply(next, &ShotPromptDraft::propAssetIds, changes.propAssetIds, Field::props, changed);
    apply(next, &ShotPromptDraft::videoConfig, changes.videoConfig, Field::videoConfig, changed);
    apply(next, &ShotPromptDraft::promptDocument, changes.promptDocument, Field::promptDocument, changed);
    apply(next, &ShotPromptDraft::linkedAssetIds, changes.linkedAssetIds, Field::linkedAssets, changed);
    if (!changed) return draft;
    ++next.draftRevision;
    return next;
}

ShotPromptDraft checkedShotPromptDraft(ShotPromptDraft draft) {
    requireNotNegative(draft.durationMs, "durationMs");
    requireNotNegative(draft.baseStoryboardContentVersion, "baseStoryboardContentVersion");
    requireNotNegative(draft.draftRevision, "draftRevision");
    return draft;
}

}  // namespace corvane
