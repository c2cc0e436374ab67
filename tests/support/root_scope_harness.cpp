/*
 * Builds what a root provider scope needs without running start-up: in-memory preferences and
 * token stores, a container over them, and override lists to open a scope with. The constructor
 * fills the context once, and both override methods read from it. A test then opens a scope with
 * one of the lists and uses the free functions on that scope to take a reference or to publish an
 * auth state.
 */
#include "tests/support/root_scope_harness.h"

#include "app/account/auth_state_notifier.h"
#include "app/app_main.h"
#include "tests/support/await_task.h"

#include <algorithm>

namespace corvane::testing {

RootScopeHarness::RootScopeHarness(AppStartFlags flags) {
    preferences = AppPreferences::create(preferencesBackend);
    // The load is awaited before the container gets these preferences, so nothing built from the
    // container starts on unloaded ones.
    awaitTask(preferences->instance());
    context.flags = flags;
    context.container.emplace(preferences, flags, TokenStoreSources{.keychain = keychain, .inMemory = tokens});
}

std::vector<platform::ProviderOverride> RootScopeHarness::baseOverrides() const {
    // Flags and container are copied into new shared objects on each call, so two lists never hand
    // out the same AppContainer object.
    return {appStartFlagsProvider.overrideWithValue(std::make_shared<const AppStartFlags>(context.flags)),
            appContainerProvider.overrideWithValue(std::make_shared<AppContainer>(*context.container))};
}

std::vector<platform::ProviderOverride> RootScopeHarness::rootOverrides(
    std::vector<platform::ProviderOverride> extra) const {
    // What a test gives takes the place of start-up's binding of the same provider.
    std::vector<platform::ProviderOverride> overrides;
    // Bindings are matched by provider id. If extra rebinds one of start-up's providers, that
    // binding is dropped here and the given one is appended below.
    for (auto& bound : rootScopeOverrides(context)) {
        const bool replaced = std::any_of(extra.begin(), extra.end(), [&](const platform::ProviderOverride& given) {
            return given.providerId() == bound.providerId();
        });
        if (!replaced) overrides.push_back(std::move(bound));
    }
    for (auto& replacement : extra) overrides.push_back(std::move(replacement));
    return overrides;
}

namespace {

// The factory copies the reference it is handed, which is how a test gets hold of one outside a
// factory.
const platform::Provider<platform::ProviderRef> kRefProbe{
    QStringLiteral("testRefProbe"),
    [](platform::ProviderRef& ref) { return std::make_shared<platform::ProviderRef>(ref); }};

}  // namespace

platform::ProviderRef refOf(platform::ProviderScope& scope) { return *scope.read(kRefProbe); }

void signInAs(platform::ProviderScope& scope, const QString& userId, const QString& accountName) {
    scope.read(authStateNotifierProvider)
        ->setState(AuthState::signedIn(AuthIdentity{.id = userId, .accountName = accountName, .email = {}, .mobile = {}}));
}

void signOut(platform::ProviderScope& scope) { scope.read(authStateNotifierProvider)->setState(AuthState::signedOut()); }

}  // namespace corvane::testing
