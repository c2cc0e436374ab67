#pragma once

#include "app/account/auth_session_view.h"
#include "app/account/auth_state_notifier.h"
#include "app/account/load_state.h"
#include "app/account/profile_repository.h"
#include "app/account/root_scope_providers.h"
#include "app/account/session_identity.h"
#include "platform/clock.h"
#include "platform/notifier.h"
#include "platform/provider_scope.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace corvane {

using ProfileLoadState = LoadState<UserProfile>;

// One nickname save or avatar upload at a time: a session change moves the generation on and
// frees the gate, so a mutation of the earlier session publishes nothing.
struct ProfileMutationGate {
    int generation = 0;
    bool busy = false;
};

// The profile of the signed-in account for the profile pages, the frame and the root adapters.
// Every answer is applied only while it is the latest request of the same account; a nickname
// save and an avatar upload run one at a time (the mutation gate).
class ProfileNotifier : public platform::Notifier<ProfileLoadState> {
public:
    ProfileNotifier(std::shared_ptr<ProfileRepo> repo, AuthStateActions actions,
                    std::optional<SessionIdentity> identity);

    // Loads the account's profile (cache first); nothing without an account.
    QCoro::Task<void> load();
    // The load of the notifier's build, unless a request has begun since.
    void startFirstLoad();
    // Loads it from the service, showing loading without the old profile meanwhile.
    QCoro::Task<void> reload();
    // True when saved; false without an account, while another change runs, or on failure.
    QCoro::Task<bool> updateNickname(QString name);
    // True when the avatar changed.
    QCoro::Task<bool> uploadAvatar(AvatarUploadFile file);

    // A nickname save or an avatar upload is running.
    bool mutationBusy() const { return m_gate.busy; }
    // The profile of a data state, or the one a loading or error state still shows.
    const UserProfile* currentProfile() const { return state().value ? &*state().value : nullptr; }
    const std::optional<SessionIdentity>& identity() const { return m_identity; }

    // The signed-in account changed (or not: equal identities change nothing).
    void onSessionViewChanged(const AuthSessionView& view);
    // Answers that arrive after this are dropped, and the running load ends: its request would
    // otherwise keep the API client alive past the scope that owns the client's clock.
    void dispose() {
        m_disposed = true;
        m_disposal.cancel();
    }

private:
    QCoro::Task<void> loadFromRepo(bool forceRefresh);
    QCoro::Task<bool> mutate(std::function<QCoro::Task<AppResult<UserProfile>>(QString subject)> change);
    void publishUserSummary(const UserProfile& profile);
    void setBusy(bool busy);

    std::shared_ptr<ProfileRepo> m_repo;
    AuthStateActions m_actions;
    std::optional<SessionIdentity> m_identity;
    int m_sequence = 0;
    bool m_disposed = false;
    ProfileMutationGate m_gate;
    platform::CancelSource m_disposal;
};

// The clock the profile cache reads the time from: Qt's unless a test overrides it.
extern const platform::Provider<platform::Clock> profileCacheClockProvider;
extern const platform::Provider<ProfileRemoteDataSource> profileRemoteDataSourceProvider;
extern const platform::Provider<ProfileLocalDataSource> profileLocalDataSourceProvider;
extern const platform::Provider<ProfileRepo> profileRepoProvider;
// Built on first read; it loads the signed-in account's profile then and follows the session.
extern const platform::Provider<ProfileNotifier> profileNotifierProvider;
// True while a nickname save or an avatar upload runs; the pages disable their controls.
extern const platform::Provider<platform::Notifier<bool>> profileMutationBusyProvider;

// The avatar of the profile notifier's loaded profile (none before the first load, while it
// fails, and while signed out), following the notifier: the root scope's avatar readers.
std::shared_ptr<AvatarUrlNotifier> followProfileAvatar(platform::ProviderRef& ref);

}  // namespace corvane
