#pragma once

#include "app/workbench/copy/asset_mutation_queue.h"
#include "app/workbench/copy/workbench_v2_script_copy_repository.h"
#include "app/workbench/core/workbench_script_copy_source.h"
#include "platform/provider_scope.h"

#include <memory>

// The script copy's services in the provider scope, which every step reads through.

namespace corvane {

// The mutation queues of every script copy, shared by all the copy's mutations; built anew with
// the workbench's shared states (a reset, another identity).
extern const platform::Provider<AssetMutationQueues> assetMutationQueuesProvider;
extern const platform::Provider<WorkbenchV2ScriptCopyRepository> workbenchV2ScriptCopyRepositoryProvider;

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

}  // namespace corvane
