#pragma once

#include "app/account/auth_identity.h"
#include "app/core/app_container.h"
#include "app/core/app_preferences.h"
#include "app/startup_sequence.h"
#include "app/core/token_store.h"
#include "platform/preferences_backend.h"
#include "platform/provider_scope.h"
#include "platform/secure_storage.h"

#include <QString>

#include <memory>
#include <vector>

namespace corvane::testing {

// What start-up would have built by the time the root scope is made: loaded in-memory
// preferences and a container over in-memory stores, with the flags of this build.
struct RootScopeHarness {
    explicit RootScopeHarness(AppStartFlags flags = kAppStartFlags);

    std::shared_ptr<platform::InMemoryPreferencesBackend> preferencesBackend =
        std::make_shared<platform::InMemoryPreferencesBackend>();
    std::shared_ptr<AppPreferences> preferences;
    std::shared_ptr<platform::InMemorySecureStorage> keychain = std::make_shared<platform::InMemorySecureStorage>();
    std::shared_ptr<InMemoryTokenStore> tokens = std::make_shared<InMemoryTokenStore>();
    StartupContext context;

    // The start-up flags and the container only.
    std::vector<platform::ProviderOverride> baseOverrides() const;
    // Everything runRootApp installs, with extra in place of its binding of the same providers.
    std::vector<platform::ProviderOverride> rootOverrides(std::vector<platform::ProviderOverride> extra = {}) const;
};

// A provider reference into scope, as a factory would keep one (pages and gates take one).
platform::ProviderRef refOf(platform::ProviderScope& scope);

// Publishes a signed-in state for userId, or a signed-out one, as a login or logout would.
void signInAs(platform::ProviderScope& scope, const QString& userId, const QString& accountName = QStringLiteral("用户"));
void signOut(platform::ProviderScope& scope);

}  // namespace corvane::testing
