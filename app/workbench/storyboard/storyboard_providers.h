#pragma once

#include "app/workbench/storyboard/records/workbench_v2_storyboard_repository.h"
#include "app/workbench/storyboard/workbench_storyboard_controller.h"
#include "app/workbench/core/workbench_ai_task_types.h"
#include "platform/notifier.h"
#include "platform/provider_scope.h"

#include <cstdint>
#include <vector>

// The storyboard step's services in the provider scope.

namespace corvane {

extern const platform::Provider<WorkbenchV2StoryboardRepository> workbenchV2StoryboardRepositoryProvider;

// The content of the shot detail dialog of the page of a session key; empty (no dialog opens)
// until the page binds it.
extern const platform::FamilyProvider<const StoryboardDetailDialogContent, std::int64_t>
    storyboardDetailDialogContentProvider;

// The storyboard commands of the workbench page of a session key, kept as long as the page's controller.
extern const platform::FamilyProvider<WorkbenchStoryboardController, std::int64_t> workbenchStoryboardControllerProvider;

// The scheduler's tasks of a project as the supervisor state lists them, updated on every change
// it reports, so the storyboard grid's locks and placeholders follow the tasks. By project id.
using StoryboardProjectTasks = platform::Notifier<std::vector<WorkbenchAiTaskSnapshot>>;
extern const platform::FamilyProvider<StoryboardProjectTasks, std::int64_t> storyboardProjectTasksProvider;

// The step loaders read the storyboard list of the copy through the repository.
platform::ProviderOverride storyboardListReaderFromRepository();

}  // namespace corvane
