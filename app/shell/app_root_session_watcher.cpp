/*
 * Clears the cached profile of an account once the session moves away from it. The watcher starts
 * from the current session, and each later view is compared with the identity it remembers. A
 * difference starts the clearing through the repo, which nobody waits for and whose failures end
 * in the log.
 */
#include "app/shell/app_root_session_watcher.h"

#include "app/account/auth_state_notifier.h"
#include "app/account/profile_notifier.h"
#include "app/core/app_exceptions.h"
#include "app/core/crash_report_zone.h"
#include "platform/logger.h"

namespace corvane {

namespace {

// The repository answers a failure instead of throwing; the watcher logs it as one.
QCoro::Task<void> clearThroughRepo(platform::ProviderRef ref, QString subject) {
    // The clearer keeps its own copy of ref and can be called late, so this is asked before the
    // read.
    if (!ref.mounted()) co_return;
    const auto repo = ref.read(profileRepoProvider);
    const auto result = co_await repo->clearCache(std::move(subject));
    // Called for its effect: it throws on a failure, which clearLogged then catches.
    result.value();
}

// Both arguments are taken by value because the caller does not wait, so the coroutine must own
// them.
QCoro::Task<void> clearLogged(ProfileCacheClearer clear, QString subject) {
    try {
        co_await clear(std::move(subject));
    } catch (...) {
        platform::logWarning(QStringLiteral("session_change_watcher"),
                             QStringLiteral("Failed to clear profile cache after account session changed: ") +
                                 exceptionText(std::current_exception()));
    }
}

}  // namespace

const platform::Provider<const ProfileCacheClearer> profileCacheClearerProvider{
    QStringLiteral("profileCacheClearer"),
    [](platform::ProviderRef& ref) {
        return std::make_shared<const ProfileCacheClearer>(
            [ref](QString subject) { return clearThroughRepo(ref, std::move(subject)); });
    }};

SessionChangeWatcher::SessionChangeWatcher(const AuthSessionView& initial, ProfileCacheClearer clearProfileCache)
    : m_previous(sessionIdentityOf(initial)), m_clearProfileCache(std::move(clearProfileCache)) {}

void SessionChangeWatcher::onSessionViewChanged(const AuthSessionView& view) {
    // Stores the new identity and takes the old one in one step, so the next change compares with
    // the latest even when this call returns early. None to A clears nothing; A to none, A to B,
    // or A to a new session of A clears A.
    const auto previous = std::exchange(m_previous, sessionIdentityOf(view));
    if (!previous || m_previous == previous) return;
    if (m_clearProfileCache) runInZone(clearLogged(m_clearProfileCache, previous->subject));
}

const platform::Provider<SessionChangeWatcher> sessionChangeWatcherProvider{
    QStringLiteral("sessionChangeWatcher"), [](platform::ProviderRef& ref) {
        auto watcher = std::make_shared<SessionChangeWatcher>(ref.read(authSessionViewProvider)->state(),
                                                              *ref.read(profileCacheClearerProvider));
        // Held weakly, so that listening does not keep the watcher alive.
        std::weak_ptr<SessionChangeWatcher> weak = watcher;
        ref.listen(authSessionViewProvider, [weak](AuthSessionViewNotifier& view) {
            if (auto alive = weak.lock()) alive->onSessionViewChanged(view.state());
        });
        return watcher;
    }};

}  // namespace corvane
