#include "app/workbench/page/workbench_task_recovery_hook.h"

namespace corvane {

const platform::Provider<const WorkbenchTaskRecoveryHook> workbenchTaskRecoveryHookProvider{
    QStringLiteral("workbenchTaskRecoveryHook"),
    [](platform::ProviderRef&) { return std::make_shared<const WorkbenchTaskRecoveryHook>(); }};

}  // namespace corvane
