/*
 * Wires the script copy services into the provider scope as a chain: shared states, mutation
 * queues, repository, copy-list source. Each link watches the one before it, so a rebuild at the
 * start carries through to the source.
 */
#include "app/workbench/copy/script_copy_repository_providers.h"

#include "app/workbench/core/workbench_providers.h"

namespace corvane {

const platform::Provider<AssetMutationQueues> assetMutationQueuesProvider{
    QStringLiteral("assetMutationQueues"), [](platform::ProviderRef& ref) {
        // The value is not used; watching it is what ties the queues' lifetime to the shared
        // states.
        ref.watch(workbenchSharedStatesProvider);
        return std::make_shared<AssetMutationQueues>();
    }};

const platform::Provider<WorkbenchV2ScriptCopyRepository> workbenchV2ScriptCopyRepositoryProvider{
    QStringLiteral("workbenchV2ScriptCopyRepository"), [](platform::ProviderRef& ref) {
        // The repository gets the shared queues, so its waits see the mutations other users of
        // this provider put there.
        return std::make_shared<WorkbenchV2ScriptCopyRepository>(ref.watch(workbenchV2ApiHandleProvider)->client,
                                                                 ref.watch(assetMutationQueuesProvider));
    }};

QCoro::Task<std::vector<ScriptCopySummary>> ScriptCopyRepositorySource::fetchCopies(std::int64_t projectId) {
    auto repository = m_repository;  // the source may go while the request runs
    std::vector<ScriptCopySummary> copies = co_await repository->fetchCopies(projectId);
    co_return copies;
}

platform::ProviderOverride scriptCopySourceFromRepository() {
    return workbenchScriptCopySourceProvider.overrideWith([](platform::ProviderRef& ref) {
        return std::make_shared<ScriptCopyRepositorySource>(ref.watch(workbenchV2ScriptCopyRepositoryProvider));
    });
}

}  // namespace corvane
