/*
 * Supplies the callbacks through which navigation triggers work in other features. The provider
 * starts from the inert set and replaces each callback with one that captures the provider ref;
 * the feature's own provider is read only when the callback runs, and not at all once the ref is
 * unmounted.
 */
#include "app/shell/navigation/app_shell_hooks.h"

#include "app/account/real_name_auth.h"
#include "app/core/crash_report_zone.h"
#include "app/discover/my_dramas_notifier.h"
#include "app/shell/pages/profile_overview.h"

namespace corvane {

namespace {

QCoro::Task<void> nothing() { co_return; }

// The ref is taken by value, so the coroutine holds its own copy across the co_await.
QCoro::Task<void> loadRealNameStatusOnce(platform::ProviderRef ref) {
    if (!ref.mounted()) co_return;
    const auto status = ref.read(realNameStatusNotifierProvider);
    co_await status->loadOnce();
}

QCoro::Task<void> reloadMyDramas(platform::ProviderRef ref) {
    if (!ref.mounted()) co_return;
    const auto projects = ref.read(myDramasNotifierProvider);
    co_await projects->reloadCurrent();
}

}  // namespace

// Each hook is callable here, so a caller needs no test for an empty function.
AppShellHooks inertAppShellHooks() {
    return {.reloadMyDramas = nothing, .preloadRealNameStatus = nothing, .reloadProfileOverview = [] {}};
}

const platform::Provider<const AppShellHooks> appShellHooksProvider{
    QStringLiteral("appShellHooks"), [](platform::ProviderRef& ref) {
        AppShellHooks hooks = inertAppShellHooks();
        hooks.preloadRealNameStatus = [ref] { return loadRealNameStatusOnce(ref); };
        hooks.reloadMyDramas = [ref] { return reloadMyDramas(ref); };
        hooks.reloadProfileOverview = [ref] {
            if (ref.mounted()) runInZone(profileOverviewModel(ref).reloadProfile());
        };
        return std::make_shared<const AppShellHooks>(std::move(hooks));
    }};

}  // namespace corvane
