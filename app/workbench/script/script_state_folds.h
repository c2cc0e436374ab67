#pragma once

#include "app/workbench/copy/script_copy_content.h"
#include "app/workbench/core/workbench_input.h"
#include "app/workbench/core/workbench_records.h"
#include "app/workbench/core/workbench_state.h"

#include <cstdint>
#include <optional>
#include <vector>

// How loaded script data reaches the workbench state. Every fold answers a new state and
// publishes nothing; a fold of another project's (or copy's) data leaves the state as it was.

namespace corvane {

struct ScriptCopyDetail;
struct ScriptWorkspace;

// The copy becomes the current one: title, copy id and version, its locked and
// storyboard-generated flags (a generated storyboard locks the copy), its row of the held list,
// and its brief, outline, episodes and narrator voice.
WorkbenchState applyScriptCopySelection(const WorkbenchState& state, const ScriptCopyDetail& detail);

// The three asset lists with their counts (a missing count is the list's length); the assets
// step holds content exactly when a list is not empty or a count is positive.
WorkbenchState applyScriptCopyContent(const WorkbenchState& state, const ScriptCopyContent& content);

// The input's version, idea, referenced assets, upload permission, file and generation settings,
// only when the input is of the state's project and current copy.
WorkbenchState applyWorkbenchInput(const WorkbenchState& state, const WorkbenchInput& input);

// The loaded list, followed by the held entries it lacks; exactly the current copy is flagged current.
std::vector<ScriptCopySummary> mergeScriptCopyList(std::optional<std::int64_t> currentCopyId,
                                                   const std::vector<ScriptCopySummary>& held,
                                                   const std::vector<ScriptCopySummary>& loaded);

// A whole workspace folded in, with the message "已切换剧本副本"; unchanged for another project.
WorkbenchState foldScriptWorkspace(const WorkbenchState& state, const ScriptWorkspace& workspace);

// What replication, regeneration and a copy change announced by the service fold in: the
// selection of the copy, the loaded list, the content and the storyboard items; the script step
// holds content, and the project stands at the assets step.
WorkbenchState foldLoadedCopy(const WorkbenchState& state, const ScriptCopyDetail& detail,
                              const std::vector<ScriptCopySummary>& copies);

// The steps that hold content, with the step added or removed.
std::set<WorkbenchStep> withContentStep(std::set<WorkbenchStep> steps, WorkbenchStep step, bool holds);

}  // namespace corvane
