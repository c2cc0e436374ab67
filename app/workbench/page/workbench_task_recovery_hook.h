#pragma once

#include "app/workbench/core/workbench_active_session.h"
#include "platform/provider_scope.h"

#include <functional>

namespace corvane {

// How the workbench page starts following the open tasks of its active session again once its
// session is ready: by default, the task recovery of the session record. Tests may replace it.
struct WorkbenchTaskRecoveryHook final {
    std::function<void(platform::ProviderRef ref, const WorkbenchActiveSession& session)> recover;
};

extern const platform::Provider<const WorkbenchTaskRecoveryHook> workbenchTaskRecoveryHookProvider;

}  // namespace corvane
