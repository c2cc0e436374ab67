#include "app/account/root_scope_providers.h"

#include "app/core/app_container.h"

namespace corvane {

namespace {

QCoro::Task<void> refreshNothing(bool) { co_return; }

}  // namespace

const platform::Provider<const FeatureFlags> featureFlagsProvider{
    QStringLiteral("featureFlags"),
    [](platform::ProviderRef&) { return std::make_shared<const FeatureFlags>(FeatureFlags::fromEnvironment()); }};

const platform::Provider<const AppCapabilities> appCapabilitiesProvider{
    QStringLiteral("appCapabilities"), [](platform::ProviderRef& ref) {
        return std::make_shared<const AppCapabilities>(AppCapabilities{.registry = AppCapabilityRegistry::standard(),
                                                                       .featureFlags = *ref.watch(featureFlagsProvider),
                                                                       .startFlags = *ref.watch(appStartFlagsProvider)});
    }};

const platform::Provider<AvatarUrlNotifier> currentUserAvatarUrlProvider{
    QStringLiteral("currentUserAvatarUrl"), [](platform::ProviderRef&) { return std::make_shared<AvatarUrlNotifier>(); }};

const platform::Provider<AvatarUrlNotifier> chatUserAvatarProvider{
    QStringLiteral("chatUserAvatar"), [](platform::ProviderRef&) { return std::make_shared<AvatarUrlNotifier>(); }};

const platform::Provider<const WorkbenchUserIdReader> workbenchUserIdProvider{
    QStringLiteral("workbenchUserId"), [](platform::ProviderRef&) {
        return std::make_shared<const WorkbenchUserIdReader>([] { return std::optional<QString>(); });
    }};

const platform::Provider<const SessionIdentityReader> sessionIdentityProvider{
    QStringLiteral("sessionIdentity"), [](platform::ProviderRef&) {
        return std::make_shared<const SessionIdentityReader>([] { return std::optional<SessionIdentity>(); });
    }};

const platform::Provider<const ProjectListsRefresher> refreshProjectListsProvider{
    QStringLiteral("refreshProjectLists"),
    [](platform::ProviderRef&) { return std::make_shared<const ProjectListsRefresher>(refreshNothing); }};

}  // namespace corvane
