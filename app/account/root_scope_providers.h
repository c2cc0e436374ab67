#pragma once

#include "app/account/session_identity.h"
#include "app/core/app_capabilities.h"
#include "app/core/feature_flags.h"
#include "platform/notifier.h"
#include "platform/provider_scope.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace corvane {

// Values that start-up installs at the root provider scope (runRootApp). The defaults serve a
// scope built without start-up, as tests build them: nobody signed in, nothing to refresh.

// The build's feature switches.
extern const platform::Provider<const FeatureFlags> featureFlagsProvider;
// What routes, navigation and actions ask before offering a part of the app: the standard
// registry with the feature flags and the start-up flags of their providers.
extern const platform::Provider<const AppCapabilities> appCapabilitiesProvider;

// The avatar address of the signed-in user's loaded profile, or none. It tells when it changes,
// so the frame and the chat draw the new one; the default stays none.
class AvatarUrlNotifier : public platform::Notifier<std::optional<QString>> {
public:
    using platform::Notifier<std::optional<QString>>::Notifier;
};
extern const platform::Provider<AvatarUrlNotifier> currentUserAvatarUrlProvider;  // the navigation frame
extern const platform::Provider<AvatarUrlNotifier> chatUserAvatarProvider;        // the chat

// The signed-in user's id, or none.
using WorkbenchUserIdReader = std::function<std::optional<QString>()>;
extern const platform::Provider<const WorkbenchUserIdReader> workbenchUserIdProvider;

// The signed-in account (subject and session epoch), or none.
using SessionIdentityReader = std::function<std::optional<SessionIdentity>()>;
extern const platform::Provider<const SessionIdentityReader> sessionIdentityProvider;

// Reloads the user's project list and, when asked, the inspiration list too.
using ProjectListsRefresher = std::function<QCoro::Task<void>(bool includeInspirations)>;
extern const platform::Provider<const ProjectListsRefresher> refreshProjectListsProvider;

}  // namespace corvane
