#include "app/shell/navigation/app_shell_hooks.h"

#include "app/account/real_name_auth.h"

namespace corvane {

namespace {

QCoro::Task<void> nothing() { co_return; }

QCoro::Task<void> loadRealNameStatusOnce(platform::ProviderRef ref) {
    if (!ref.mounted()) co_return;
    const auto status = ref.read(realNameStatusNotifierProvider);
    co_await status->loadOnce();
}

}  // namespace

AppShellHooks inertAppShellHooks() {
    return {.reloadMyDramas = nothing, .preloadRealNameStatus = nothing, .reloadProfileOverview = [] {}};
}

const platform::Provider<const AppShellHooks> appShellHooksProvider{
    QStringLiteral("appShellHooks"), [](platform::ProviderRef& ref) {
        AppShellHooks hooks = inertAppShellHooks();
        hooks.preloadRealNameStatus = [ref] { return loadRealNameStatusOnce(ref); };
        return std::make_shared<const AppShellHooks>(std::move(hooks));
    }};

}  // namespace corvane
