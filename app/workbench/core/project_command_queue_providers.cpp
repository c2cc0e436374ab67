/*
 * Ties a command queue to the current identity: watching it rebuilds the queue on a change, and
 * the dispose hook closes the old one. The conflict handler's snapshot is not used; finishing lets
 * the project run on, while an error makes the queue abandon its waiting commands.
 */
#include "app/workbench/core/project_command_queue_providers.h"

#include "app/workbench/core/workbench_providers.h"
#include "app/workbench/core/workbench_v2_project_repository.h"

namespace corvane {

const platform::Provider<ProjectCommandQueue> projectCommandQueueProvider{
    QStringLiteral("projectCommandQueue"), [](platform::ProviderRef& ref) {
        const auto identity = *ref.watch(currentIdentityProvider);
        // Taken at build, so the close reason tells of the identity this queue served.
        const bool signedIn = identity && !identity->id.trimmed().isEmpty();
        auto queue = std::make_shared<ProjectCommandQueue>(
            [ref](std::int64_t projectId, AppErrorPtr) -> QCoro::Task<void> {
                // Read at the conflict: a reset may have rebuilt the repository meanwhile.
                const auto repository = ref.read(workbenchV2ProjectRepositoryProvider);
                co_await repository->fetchProjectSnapshotShared(projectId);
            });
        ref.onDispose([raw = queue.get(), signedIn] {
            raw->close(signedIn ? QStringLiteral("workbench-user-identity-retired")
                                : QStringLiteral("workbench-identity-retired"));
        });
        return queue;
    }};

}  // namespace corvane
