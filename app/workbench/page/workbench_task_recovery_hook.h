#pragma once

#include "app/workbench/core/workbench_active_session.h"
#include "platform/provider_scope.h"

#include <functional>

namespace corvane {

// How the workbench page starts following the open tasks of its active session again once its
// session is ready. The task recovery binds it; by default nothing is recovered.
struct WorkbenchTaskRecoveryHook final {
    std::function<void(platform::ProviderRef ref, const WorkbenchActiveSession& session)> recover;
};

extern const platform::Provider<const WorkbenchTaskRecoveryHook> workbenchTaskRecoveryHookProvider;

}  // namespace corvane
