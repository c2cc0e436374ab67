/*
 * Turns the scheduler's task list into the marks a workbench page shows, and takes those marks out
 * again before a state is published. deriveTaskState splits the project's active tasks into own
 * and foreign ones, picks the busy and blocking values by a fixed priority, then rebuilds the key
 * sets. Where no own task speaks for busy or blocking, the old value stays unless there is a sign
 * that it is stale. normalizeForPublish runs deriveTaskState on a bare state to learn which marks
 * the tasks alone produce, and resets the matching ones. Both work on copies and keep nothing
 * between calls.
 */
#include "app/workbench/core/workbench_state_derivation.h"

#include <algorithm>

namespace corvane {

namespace {

using Tasks = std::vector<WorkbenchAiTaskSnapshot>;
using Type = WorkbenchAiTaskType;

// Waiting work counts as active, so a page is already busy while its task is still queued.
bool isActive(const WorkbenchAiTaskSnapshot& task) {
    return task.status == WorkbenchAiTaskStatus::queued || task.status == WorkbenchAiTaskStatus::running;
}

bool isQueued(const WorkbenchAiTaskSnapshot& task) { return task.status == WorkbenchAiTaskStatus::queued; }

// The scheduler runs no script work today (script tasks are followed by the supervisor); a
// script type added to the scheduler maps to its blocking task here.
std::optional<WorkbenchBlockingTask> scriptKindOf(Type type) {
    // Every case gives nullopt, so the script branches of deriveTaskState are not taken from
    // tasks. Leaving out a default lets the compiler warn about a type that is added but not
    // listed.
    switch (type) {
        case Type::assetExtraction:
        case Type::assetGridRegeneration:
        case Type::assetImageGeneration:
        case Type::assetRegeneration:
        case Type::customStyleGeneration:
        case Type::storyboardGeneration:
        case Type::storyboardRegeneration:
        case Type::videoExport: return std::nullopt;
    }
    return std::nullopt;
}

std::optional<WorkbenchBlockingTask> assetKindOf(Type type) {
    if (type == Type::assetExtraction) return WorkbenchBlockingTask::assetExtraction;
    if (type == Type::assetRegeneration) return WorkbenchBlockingTask::assetRegeneration;
    return std::nullopt;
}

// The task list carries no script work, so a missing own task does not prove that script work
// ended. deriveTaskState therefore drops a script block only when foreign tasks are active, but an
// asset block as soon as no own task gives a blocking task.
bool isScriptBlock(const std::optional<WorkbenchBlockingTask>& task) {
    return task == WorkbenchBlockingTask::scriptGeneration || task == WorkbenchBlockingTask::scriptPolishing ||
           task == WorkbenchBlockingTask::scriptImportParsing;
}

bool isAssetBlock(const std::optional<WorkbenchBlockingTask>& task) {
    return task == WorkbenchBlockingTask::assetExtraction || task == WorkbenchBlockingTask::assetRegeneration;
}

// Custom style work makes the page busy with the storyboard, but only storyboardGeneration also
// becomes a blocking task.
bool isStoryboardWork(Type type) { return type == Type::storyboardGeneration || type == Type::customStyleGeneration; }

template <typename Predicate>
bool any(const Tasks& tasks, Predicate predicate) {
    return std::any_of(tasks.begin(), tasks.end(), predicate);
}

// List order decides: if a regeneration stands before an extraction, the result is
// assetRegeneration and the extraction has no say.
template <typename Map>
std::optional<WorkbenchBlockingTask> firstKind(const Tasks& tasks, Map kindOf) {
    for (const auto& task : tasks)
        if (auto kind = kindOf(task.taskType)) return kind;
    return std::nullopt;
}

bool anyKeySet(const WorkbenchState& state) {
    return !state.imageGenerationKeys.empty() || !state.queuedImageGenerationKeys.empty() ||
           !state.gridRegenerationKeys.empty() || !state.queuedGridRegenerationKeys.empty();
}

void clearKeySets(WorkbenchState& state) {
    state.imageGenerationKeys.clear();
    state.queuedImageGenerationKeys.clear();
    state.gridRegenerationKeys.clear();
    state.queuedGridRegenerationKeys.clear();
}

// The page's own active tasks and the foreign ones (same project, another copy).
struct TaskSplit {
    Tasks own;
    Tasks foreign;
};

// Reads *state.projectId unchecked, so the caller must rule out a state without project first. For
// a page without a copy id, a task that names a copy is foreign, because an empty optional equals
// no value.
TaskSplit splitTasks(const WorkbenchState& state, const Tasks& tasks) {
    TaskSplit split;
    for (const auto& task : tasks) {
        if (!isActive(task) || task.projectId != *state.projectId) continue;
        if (!task.scriptCopyId || task.scriptCopyId == state.scriptCopyId) {
            split.own.push_back(task);
        } else {
            split.foreign.push_back(task);
        }
    }
    return split;
}

}  // namespace

QString gridKeyOf(const WorkbenchAiTaskSnapshot& task) {
    // A missing index is written as 0, so target "a" gives "a:0" both without an index and with
    // index 0. deriveTaskState skips tasks without an index before it asks for a key, which keeps
    // the two apart.
    return task.targetId + QLatin1Char(':') + QString::number(task.gridIndex.value_or(0));
}

WorkbenchState deriveTaskState(const WorkbenchState& state, const Tasks& tasks) {
    if (!state.projectId) return state;
    const auto [own, foreign] = splitTasks(state, tasks);

    Tasks imageTasks;  // running first, then queued
    for (const bool queued : {false, true})
        for (const auto& task : own)
            if (task.taskType == Type::assetImageGeneration && isQueued(task) == queued) imageTasks.push_back(task);
    Tasks gridTasks;
    for (const auto& task : own)
        if (task.taskType == Type::assetGridRegeneration) gridTasks.push_back(task);

    const auto scriptKind = firstKind(own, scriptKindOf);
    const auto assetKind = firstKind(own, assetKindOf);
    const bool storyboardActive = any(own, [](const auto& t) { return isStoryboardWork(t.taskType); });
    const bool storyboardGenerating = any(own, [](const auto& t) { return t.taskType == Type::storyboardGeneration; });

    // Chosen apart from busy: a grid regeneration beside a storyboard generation gives busy image,
    // yet the blocking task is storyboardGeneration.
    std::optional<WorkbenchBlockingTask> candidate = scriptKind ? scriptKind : assetKind;
    if (!candidate && storyboardGenerating) candidate = WorkbenchBlockingTask::storyboardGeneration;

    // A block the page still shows although no task of its own copy backs it.
    const bool staleBlock =
        !candidate && ((isScriptBlock(state.blockingTask) && !foreign.empty()) || isAssetBlock(state.blockingTask));
    // An image mark is dropped only if at least one key set came with it. With all four empty it
    // stays, as nothing in the state ties it to a task.
    const bool imageOver =
        imageTasks.empty() && gridTasks.empty() && state.busy == WorkbenchBusy::image && anyKeySet(state);
    const bool foreignStoryboard = !storyboardActive && state.busy == WorkbenchBusy::storyboard &&
                                   any(foreign, [](const auto& t) { return isStoryboardWork(t.taskType); });

    WorkbenchState next = state;
    next.exporting = any(own, [](const auto& t) { return t.taskType == Type::videoExport; });
    // The first match wins. An extraction beside an image task gives assets, while the image keys
    // are still filled below. With no match and no stale mark, busy keeps the value copied from
    // state.
    if (scriptKind) {
        next.busy = WorkbenchBusy::script;
    } else if (assetKind) {
        next.busy = WorkbenchBusy::assets;
    } else if (!imageTasks.empty() || !gridTasks.empty()) {
        next.busy = WorkbenchBusy::image;
    } else if (storyboardActive) {
        next.busy = WorkbenchBusy::storyboard;
    } else if ((staleBlock && (state.busy == WorkbenchBusy::assets || state.busy == WorkbenchBusy::script)) ||
               imageOver || foreignStoryboard) {
        next.busy = WorkbenchBusy::none;
    }

    if (candidate) {
        next.blockingTask = candidate;
    } else if (staleBlock) {
        next.blockingTask.reset();
    }

    // The flag falls only together with a stale regeneration block. While an extraction is the
    // asset kind, it stays as it was.
    if (assetKind == WorkbenchBlockingTask::assetRegeneration) {
        next.assetRegenerationActive = true;
    } else if (staleBlock && state.blockingTask == WorkbenchBlockingTask::assetRegeneration) {
        next.assetRegenerationActive = false;
    }

    clearKeySets(next);
    for (const auto& task : imageTasks) {
        // This set holds running and queued targets alike, so a queued target is in both sets.
        next.imageGenerationKeys.insert(task.targetId);
        if (isQueued(task)) next.queuedImageGenerationKeys.insert(task.targetId);
    }
    for (const auto& task : gridTasks) {
        if (!task.gridIndex) continue;
        next.gridRegenerationKeys.insert(gridKeyOf(task));
        if (isQueued(task)) next.queuedGridRegenerationKeys.insert(gridKeyOf(task));
    }
    return next;
}

WorkbenchState normalizeForPublish(const WorkbenchState& state, const Tasks& tasks) {
    if (!state.projectId) return state;
    WorkbenchState next = state;
    const bool hasActive = any(tasks, [&](const auto& t) { return isActive(t) && t.projectId == *state.projectId; });
    // With no active task nothing shows that busy, blockingTask or the flags came from tasks, so
    // only the key sets go.
    if (!hasActive) {
        clearKeySets(next);
        return next;
    }
    // With the page's own copy: a copy-less derivation sees none of that copy's tasks, so a busy
    // marker read from them would be stored, and then outlive them.
    const WorkbenchState fresh = deriveTaskState(
        WorkbenchState{}.copyWith({.projectId = state.projectId, .scriptCopyId = state.scriptCopyId}), tasks);
    clearKeySets(next);
    // A mark is reset only when the tasks alone yield the same value. With an own extraction
    // running, fresh.busy is assets: a state busy with assets becomes none, one busy with script
    // keeps script.
    if (fresh.busy != WorkbenchBusy::none && fresh.busy == state.busy) next.busy = WorkbenchBusy::none;
    if (fresh.blockingTask && fresh.blockingTask == state.blockingTask) next.blockingTask.reset();
    if (fresh.assetRegenerationActive && state.assetRegenerationActive) next.assetRegenerationActive = false;
    if (fresh.exporting && state.exporting) next.exporting = false;
    return next;
}

}  // namespace corvane
