#pragma once

#include "app/workbench/core/prompt_document.h"
#include "app/workbench/core/shot_prompt_draft.h"
#include "app/workbench/core/workbench_records.h"
#include "app/workbench/core/workbench_state.h"

#include <QString>

#include <optional>

// The first editing draft of a stored shot.

namespace corvane {

// The item's stored prompt when it has any segment; else its final prompt as one text; else a
// text built from its picture, shot number, camera, line and duration (15 s when it has none).
PromptDocument initialStoryboardPromptDocument(const StoryboardItem& item);

// The draft of the item over the state's assets: the referenced scene (the first) and the
// referenced characters and props in the state's order; touched fields empty, revision 0.
ShotPromptDraft shotPromptDraftFor(const StoryboardItem& item, const WorkbenchState& state);

struct EnsuredStoryboardDraft final {
    WorkbenchState state;
    ShotPromptDraft draft;
    bool changed = false;  // the state gained the draft
};
class WorkbenchCommitTarget;

// The draft the state holds under the trimmed id.
std::optional<ShotPromptDraft> storyboardDraftIn(const WorkbenchState& state, const QString& storyboardId);
// Puts the draft under the trimmed id through a new ticket of the page; a draft equal to the one
// held is not stored again. False when nothing was stored.
bool storeStoryboardDraft(WorkbenchCommitTarget& page, const QString& storyboardId, const ShotPromptDraft& draft);

// The draft under the item's trimmed id, made and stored when the state has none. An empty id
// raises ArgumentError("shotId", "must not be empty").
EnsuredStoryboardDraft ensureStoryboardDraftIn(const WorkbenchState& state, const StoryboardItem& item);

}  // namespace corvane
