#pragma once

#include "app/workbench/copy/script_copy_content.h"
#include "app/workbench/copy/script_copy_detail.h"
#include "app/workbench/core/workbench_command_ticket.h"
#include "app/workbench/core/workbench_input.h"
#include "app/workbench/core/workbench_records.h"
#include "app/workbench/core/workbench_state.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// What entering a step loads of the script data, and the assets step's data of one copy.

namespace corvane {

class ScriptWorkspaceLoader;

struct AssetsStepData final {
    ScriptCopyContent content;
    ScriptCopyDetail detail;
    std::vector<ScriptCopySummary> copies;
    WorkbenchInput input;
    std::vector<StoryboardItem> storyboardItems;

    bool operator==(const AssetsStepData&) const = default;
};

// The copy's workspace as the assets step shows it. StateError "A positive V2 script copy id is
// required" before any load when the copy id is absent or below 1.
QCoro::Task<AssetsStepData> loadAssetsStepForCopy(ScriptWorkspaceLoader& loader, std::int64_t projectId,
                                                  std::optional<std::int64_t> scriptCopyId);

// The data folded in, in order: content, storyboard items, copy list, selection, input.
WorkbenchState applyAssetsStepData(const WorkbenchState& state, const AssetsStepData& data);

// The step switcher's loaders, as the workbench core gives them: each folds what it loads into
// the page through the ticket it is given.
struct WorkbenchStepLoader final {
    std::function<QCoro::Task<void>(WorkbenchCommandTicket ticket)> loadAssetsStep;
    std::function<QCoro::Task<void>(WorkbenchCommandTicket ticket)> loadStoryboardStep;
    std::function<QCoro::Task<void>(std::int64_t projectId, WorkbenchCommandTicket ticket)> loadPreviewStep;
    // The project version the page holds; none before the project was saved.
    std::function<std::optional<std::int64_t>()> projectVersion;
};

// Loads what the entered step needs and the state lacks; true when it loaded the preview data.
// The loaders' failures pass through unchanged.
QCoro::Task<bool> loadStepDataOnEnter(WorkbenchStepLoader loaders, WorkbenchState state, WorkbenchStep step,
                                      WorkbenchCommandTicket ticket);

}  // namespace corvane
