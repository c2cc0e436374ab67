#include "app/workbench/core/workbench_session_hooks.h"

namespace corvane {

namespace {

QCoro::Task<void> resetNothing() { co_return; }
QCoro::Task<void> applyNothing(WorkbenchSessionResult) { co_return; }

}  // namespace

WorkbenchSessionHooks inertWorkbenchSessionHooks() {
    return {.reset = resetNothing, .applyResult = applyNothing, .dropProject = [](std::int64_t) {}};
}

const platform::Provider<const WorkbenchSessionHooks> workbenchSessionHooksProvider{
    QStringLiteral("workbenchSessionHooks"),
    [](platform::ProviderRef&) { return std::make_shared<const WorkbenchSessionHooks>(inertWorkbenchSessionHooks()); }};

}  // namespace corvane
