/*
 * Holds the signed-in account's profile as a loading, data or error state and wires it into the
 * providers. Loads and mutations draw numbers from one shared sequence, and after their await they
 * compare that number, the identity and the disposal flag before applying the answer, so a late
 * one is dropped. Mutations also pass a gate that admits one at a time. A session change moves
 * both counters and, if an account remains, forces a reload. The providers at the end build the
 * notifier, queue its first load and derive the busy flag and the avatar from it.
 */
#include "app/account/profile_notifier.h"

#include "app/account/api_auth_interceptor.h"
#include "app/core/app_preferences.h"
#include "app/core/crash_report_zone.h"

#include <QPointer>

namespace corvane {

ProfileNotifier::ProfileNotifier(std::shared_ptr<ProfileRepo> repo, AuthStateActions actions,
                                 std::optional<SessionIdentity> identity)
    : m_repo(std::move(repo)), m_actions(std::move(actions)), m_identity(std::move(identity)) {}

QCoro::Task<void> ProfileNotifier::load() { return loadFromRepo(false); }

void ProfileNotifier::startFirstLoad() {
    // Zero means that no load, mutation or session change has taken a number yet. Without this
    // test the queued first load could overtake a nickname save already running and make its
    // answer stale.
    if (m_sequence == 0) runInZone(load());
}

QCoro::Task<void> ProfileNotifier::reload() {
    // Set before the request starts. Without an account loadFromRepo returns at once, and this
    // loading state stays.
    setState(ProfileLoadState::loading());
    return loadFromRepo(true);
}

QCoro::Task<void> ProfileNotifier::loadFromRepo(bool forceRefresh) {
    // Tested before the counter moves, so a call without an account does not make a running
    // request stale.
    if (!m_identity) co_return;
    QPointer self(this);
    const int sequence = ++m_sequence;
    // A copy, because a session change during the await may replace or reset m_identity.
    const SessionIdentity identity = *m_identity;
    const auto repo = m_repo;
    const auto result = co_await repo->getProfile(identity.subject, forceRefresh, m_disposal.token());
    // The self test must come first, since the others read members of an object that may be gone.
    // If a load took number 1 and a reload took 2 meanwhile, the answer to 1 ends here whichever
    // arrives first.
    if (!self || m_disposed || sequence != m_sequence || m_identity != identity) co_return;  // stale
    if (const auto* success = result.success()) {
        setState(ProfileLoadState::data(success->value));
        publishUserSummary(success->value);
    } else {
        // Unlike a failed mutation, a failed load passes no earlier profile to the error state.
        setState(ProfileLoadState::error(result.failure()->userMessage()));
    }
}

QCoro::Task<bool> ProfileNotifier::updateNickname(QString name) {
    const auto repo = m_repo;
    // The nullopt leaves the avatar out of the update. The lambda owns a reference to the repo,
    // and mutate keeps the lambda in its frame until the change is finished, so the repo outlives
    // the request.
    return mutate([repo, name](QString subject) { return repo->updateProfile(subject, name, std::nullopt); });
}

QCoro::Task<bool> ProfileNotifier::uploadAvatar(AvatarUploadFile file) {
    const auto repo = m_repo;
    return mutate([repo, file](QString subject) { return repo->uploadAvatar(file, subject); });
}

QCoro::Task<bool> ProfileNotifier::mutate(std::function<QCoro::Task<AppResult<UserProfile>>(QString subject)> change) {
    if (!m_identity || m_gate.busy) co_return false;
    QPointer self(this);
    const int token = ++m_gate.generation;
    // Taking a sequence number makes a load that is still running stale, so its older profile
    // cannot overwrite the result of this change.
    const int sequence = ++m_sequence;
    const SessionIdentity identity = *m_identity;
    // Copied, because the setState below replaces the state that currentProfile() points into. The
    // copy stays visible during the change and again if it fails.
    const std::optional<UserProfile> shown = currentProfile() ? std::optional(*currentProfile()) : std::nullopt;
    // Raised before setState, so a listener that reads mutationBusy() on that change already sees
    // true.
    m_gate.busy = true;
    setState(ProfileLoadState::loading(shown));

    const auto result = co_await change(identity.subject);
    if (!self) co_return false;
    const bool current = !m_disposed && sequence == m_sequence && m_identity == identity && m_gate.busy &&
                         m_gate.generation == token;
    if (!current) {
        // A reload during the change moves the sequence but not the generation, so this call still
        // owns the gate and must free it. After a session change the generation differs: the gate
        // was freed there and may already belong to a newer mutation, so it is left alone.
        if (m_gate.generation == token) setBusy(false);
        co_return false;
    }
    // Cleared directly and before setState, so listeners of the new state read the gate as free.
    m_gate.busy = false;
    if (const auto* success = result.success()) {
        setState(ProfileLoadState::data(success->value));
        publishUserSummary(success->value);
        co_return true;
    }
    setState(ProfileLoadState::error(result.failure()->userMessage(), shown));
    co_return false;
}

void ProfileNotifier::onSessionViewChanged(const AuthSessionView& view) {
    const auto identity = sessionIdentityOf(view);
    if (identity == m_identity) return;
    m_identity = identity;
    // Moving both counters orphans the running load and the running mutation. The mutation will
    // then not touch the gate, so it has to be freed here.
    ++m_sequence;
    ++m_gate.generation;
    m_gate.busy = false;
    if (!m_identity) {
        setState(ProfileLoadState::loading());
        emit changed();  // the busy flag may have dropped with an unchanged state
        return;
    }
    // Forced, so a new account's profile is asked from the service first and not taken from the
    // cache.
    runInZone(reload());
}

void ProfileNotifier::publishUserSummary(const UserProfile& profile) {
    if (m_actions.updateIdentityName) m_actions.updateIdentityName(profile.id, profile.nickname);
}

void ProfileNotifier::setBusy(bool busy) {
    if (m_gate.busy == busy) return;
    m_gate.busy = busy;
    // Reached just when the flag really changed; the state itself is untouched, so listeners need
    // this signal to notice it.
    emit changed();
}

const platform::Provider<platform::Clock> profileCacheClockProvider{
    QStringLiteral("profileCacheClock"), [](platform::ProviderRef&) { return std::make_shared<platform::QtClock>(); }};

const platform::Provider<ProfileRemoteDataSource> profileRemoteDataSourceProvider{
    QStringLiteral("profileRemoteDataSource"), [](platform::ProviderRef& ref) {
        return std::make_shared<ProfileRemoteDataSource>(ref.watch(apiClientProvider));
    }};

const platform::Provider<ProfileLocalDataSource> profileLocalDataSourceProvider{
    QStringLiteral("profileLocalDataSource"), [](platform::ProviderRef& ref) {
        return std::make_shared<ProfileLocalDataSource>(ref.watch(appPreferencesProvider),
                                                        ref.watch(profileCacheClockProvider));
    }};

const platform::Provider<ProfileRepo> profileRepoProvider{
    QStringLiteral("profileRepo"), [](platform::ProviderRef& ref) {
        return std::make_shared<ProfileRepo>(ref.watch(profileRemoteDataSourceProvider),
                                             ref.watch(profileLocalDataSourceProvider));
    }};

const platform::Provider<ProfileNotifier> profileNotifierProvider{
    QStringLiteral("profileNotifier"), [](platform::ProviderRef& ref) {
        // Gives the starting identity. Later session changes reach the same notifier through the
        // listener below.
        const auto view = ref.read(authSessionViewProvider);
        auto notifier = std::make_shared<ProfileNotifier>(
            ref.watch(profileRepoProvider), AuthStateActions::boundTo(ref.read(authStateNotifierProvider).get()),
            view->sessionIdentity());
        ref.onDispose([raw = notifier.get()] { raw->dispose(); });
        // A weak pointer keeps the listener from owning the notifier; once it is gone, the
        // callback does nothing.
        std::weak_ptr<ProfileNotifier> weak = notifier;
        ref.listen(authSessionViewProvider, [weak](AuthSessionViewNotifier& changed) {
            if (auto alive = weak.lock()) alive->onSessionViewChanged(changed.state());
        });
        // The first load starts once this build is over: a cached profile answers at once and
        // publishes the account name, whose listeners may read this provider.
        QPointer<ProfileNotifier> target(notifier.get());
        // The queued call runs from the event loop of the notifier's thread, after this build has
        // returned. If a request has begun by then, startFirstLoad does nothing.
        QMetaObject::invokeMethod(
            notifier.get(),
            [target] {
                if (target) target->startFirstLoad();
            },
            Qt::QueuedConnection);
        return notifier;
    }};

const platform::Provider<platform::Notifier<bool>> profileMutationBusyProvider{
    QStringLiteral("profileMutationBusy"), [](platform::ProviderRef& ref) {
        const auto profile = ref.watch(profileNotifierProvider);
        // Seeded with the current flag, since the listener below supplies just the later changes.
        auto busy = std::make_shared<platform::Notifier<bool>>(profile->mutationBusy());
        std::weak_ptr<platform::Notifier<bool>> weak = busy;
        ref.listen(profileNotifierProvider, [weak](ProfileNotifier& changed) {
            if (auto alive = weak.lock()) alive->setState(changed.mutationBusy());
        });
        return busy;
    }};

std::shared_ptr<AvatarUrlNotifier> followProfileAvatar(platform::ProviderRef& ref) {
    const auto profile = ref.watch(profileNotifierProvider);
    // Captures nothing, so the same function can give the initial value here and be copied into
    // the listener for later ones.
    auto avatarOf = [](const ProfileNotifier& notifier) -> std::optional<QString> {
        const auto* loaded = notifier.state().dataValue();
        return loaded ? loaded->avatar : std::nullopt;
    };
    auto avatar = std::make_shared<AvatarUrlNotifier>(avatarOf(*profile));
    std::weak_ptr<AvatarUrlNotifier> weak = avatar;
    ref.listen(profileNotifierProvider, [weak, avatarOf](ProfileNotifier& changed) {
        if (auto alive = weak.lock()) alive->setState(avatarOf(changed));
    });
    return avatar;
}

}  // namespace corvane
