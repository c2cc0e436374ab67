#include "app/shell/navigation/app_shell_hooks.h"

namespace corvane {

namespace {

QCoro::Task<void> nothing() { co_return; }

}  // namespace

AppShellHooks inertAppShellHooks() {
    return {.reloadMyDramas = nothing, .preloadRealNameStatus = nothing, .reloadProfileOverview = [] {}};
}

const platform::Provider<const AppShellHooks> appShellHooksProvider{
    QStringLiteral("appShellHooks"),
    [](platform::ProviderRef&) { return std::make_shared<const AppShellHooks>(inertAppShellHooks()); }};

}  // namespace corvane
