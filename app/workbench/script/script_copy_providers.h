#pragma once

#include "app/workbench/assets/asset_mutation_queue.h"
#include "app/workbench/core/workbench_script_copy_source.h"
#include "app/workbench/script/script_step_controller.h"
#include "app/workbench/script/workbench_v2_script_copy_repository.h"
#include "platform/provider_scope.h"

#include <memory>

// The script step's services in the provider scope.

namespace corvane {

// The mutation queues of every script copy; one per scope, so all the copy's mutations share them.
extern const platform::Provider<AssetMutationQueues> assetMutationQueuesProvider;
extern const platform::Provider<WorkbenchV2ScriptCopyRepository> workbenchV2ScriptCopyRepositoryProvider;
// The script step controller of the workbench controller of a session key, made on first use
// and kept as long as that controller. The core's project creation, draft queue and task
// supervisor are composed in here as they arrive.
extern const platform::FamilyProvider<ScriptStepController, std::int64_t> scriptStepControllerProvider;

// The workbench core's copy list read through the repository.
class ScriptCopyRepositorySource final : public WorkbenchScriptCopySource {
public:
    explicit ScriptCopyRepositorySource(std::shared_ptr<WorkbenchV2ScriptCopyRepository> repository)
        : m_repository(std::move(repository)) {}

    QCoro::Task<std::vector<ScriptCopySummary>> fetchCopies(std::int64_t projectId) override;

private:
    std::shared_ptr<WorkbenchV2ScriptCopyRepository> m_repository;
};

// Puts the repository behind the core's script-copy source; the root scope installs it.
platform::ProviderOverride scriptCopySourceFromRepository();

// The steps' data as the script step's repositories give it: the assets step loads its copy's
// workspace; the storyboard and preview steps have no data source yet and fail as unavailable.
platform::ProviderOverride stepResourceLoaderFromScript();

}  // namespace corvane
