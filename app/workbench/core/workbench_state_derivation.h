#pragma once

#include "app/workbench/core/workbench_ai_task_types.h"
#include "app/workbench/core/workbench_state.h"

#include <vector>

namespace corvane {

// Recomputes the task-dependent fields of a state (busy, blocking task, exporting, asset
// regeneration flag and the four image/grid key sets) from the scheduler's tasks of its project.
// Tasks of the state's script copy, or of no copy, count as the page's own; queued and running
// tasks of another copy are foreign. A state without project is returned unchanged.
WorkbenchState deriveTaskState(const WorkbenchState& state, const std::vector<WorkbenchAiTaskSnapshot>& tasks);

// Applied before a state with a project is published: the task-derived fields are taken out
// (the next read derives them again from the tasks), so a published state never keeps a busy
// mark or key set that no task backs any more.
WorkbenchState normalizeForPublish(const WorkbenchState& state, const std::vector<WorkbenchAiTaskSnapshot>& tasks);

// The grid key of a grid regeneration task: target id, ":", grid index.
QString gridKeyOf(const WorkbenchAiTaskSnapshot& task);

}  // namespace corvane
