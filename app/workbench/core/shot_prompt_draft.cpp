/*
 * Validates a shot's draft and applies an editor's changes to a copy of it, recording which fields
 * differed. The draft passed in is not altered.
 */
#include "app/workbench/core/shot_prompt_draft.h"

#include "app/core/app_exceptions.h"

namespace corvane {

namespace {

void requireNotNegative(std::int64_t value, const char* name) {
    if (value < 0)
        throw ArgumentError(QString::fromLatin1(name), QStringLiteral("must not be negative"), qlonglong(value));
}

}  // namespace

ShotPromptDraft checkedShotPromptDraft(ShotPromptDraft draft) {
    requireNotNegative(draft.durationMs, "durationMs");
    requireNotNegative(draft.baseStoryboardContentVersion, "baseStoryboardContentVersion");
    requireNotNegative(draft.draftRevision, "draftRevision");
    return draft;
}

ShotPromptDraft withShotPromptDraftChanges(const ShotPromptDraft& draft, const ShotPromptDraftChanges& changes) {
    ShotPromptDraft next = draft;
    std::set<StoryboardDraftField> marked;
    // A change equal to the present value marks nothing. For the scene, the outer optional says
    // whether there is a change and the inner one is the new value, so a present none clears a set
    // scene.
    const auto take = [&marked](auto& field, const auto& change, StoryboardDraftField name) {
        if (change && *change != field) {
            field = *change;
            marked.insert(name);
        }
    };
    take(next.title, changes.title, StoryboardDraftField::title);
    take(next.sceneAssetId, changes.sceneAssetId, StoryboardDraftField::scene);
    take(next.characterAssetIds, changes.characterAssetIds, StoryboardDraftField::characters);
    take(next.propAssetIds, changes.propAssetIds, StoryboardDraftField::props);
    take(next.videoConfig, changes.videoConfig, StoryboardDraftField::videoConfig);
    take(next.promptDocument, changes.promptDocument, StoryboardDraftField::promptDocument);
    take(next.linkedAssetIds, changes.linkedAssetIds, StoryboardDraftField::linkedAssets);
    if (marked.empty()) return draft;
    // Fields touched earlier stay touched, and the revision rises by one however many fields
    // changed: a new title and a new video config together take revision 4 to 5.
    next.touchedFields.insert(marked.begin(), marked.end());
    ++next.draftRevision;
    return next;
}

}  // namespace corvane
