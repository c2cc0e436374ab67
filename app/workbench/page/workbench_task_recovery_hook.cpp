#include "app/workbench/page/workbench_task_recovery_hook.h"

#include "app/workbench/core/workbench_task_supervisor_providers.h"

namespace corvane {

const platform::Provider<const WorkbenchTaskRecoveryHook> workbenchTaskRecoveryHookProvider{
    QStringLiteral("workbenchTaskRecoveryHook"), [](platform::ProviderRef&) {
        // Reading the session record's recovery starts it; the member runs once per record.
        return std::make_shared<const WorkbenchTaskRecoveryHook>(WorkbenchTaskRecoveryHook{
            .recover = [](platform::ProviderRef ref, const WorkbenchActiveSession& session) {
                ref.read(workbenchTaskRecoveryProvider, WorkbenchTaskRecoveryKey{.session = session});
            }});
    }};

}  // namespace corvane
