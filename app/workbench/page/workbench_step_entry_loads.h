#pragma once

#include "app/workbench/copy/workbench_asset_records.h"
#include "app/workbench/core/workbench_command_ticket.h"
#include "app/workbench/core/workbench_step_loads.h"
#include "platform/provider_scope.h"

#include <QCoroTask>

#include <memory>

namespace corvane {

class WorkbenchController;
class WorkbenchV2AssetRepository;

// The copy's asset groups folded into the page, latest wins (key "assets:<copy>"), through the
// operation and only while the page still shows the copy. Skipped without a project or copy.
QCoro::Task<StepLoadOutcome> loadCopyAssetGroups(std::weak_ptr<WorkbenchController> page,
                                                 std::shared_ptr<WorkbenchV2AssetRepository> assets,
                                                 WorkbenchCommandTicket operation);

// The state with the groups' scenes, persons and props and their totals, as a copy's content.
WorkbenchState withCopyAssetGroups(const WorkbenchState& state, const WorkbenchAssetGroups& groups);

// What entering a step pre-loads, for the page controllers of the scope: the script step's rules
// over the controller's script scope refresh (assets), the copy's asset groups (storyboard) and the
// preview of the episode shown (preview). The root scope installs it.
platform::ProviderOverride stepEntryLoaderFromSteps();

}  // namespace corvane
