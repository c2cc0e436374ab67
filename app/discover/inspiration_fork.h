#pragma once

#include "app/account/session_identity.h"
#include "app/core/app_result.h"
#include "app/discover/inspiration_feed_notifier.h"
#include "app/discover/inspiration_records.h"
#include "platform/completer.h"
#include "platform/notifier.h"
#include "platform/provider_scope.h"

#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QWidget;

namespace corvane {

namespace platform {
class Router;
}
class AppDialogRoute;

struct InspirationForkOutcome {
    enum class Kind { cancelled, failed, succeeded };
    Kind kind = Kind::cancelled;
    std::optional<AppFailure> failure;        // failed
    std::optional<InspirationForkResult> result;  // succeeded

    static InspirationForkOutcome cancelled() { return {}; }
};

struct InspirationForkHandle {
    platform::Completer<InspirationForkOutcome> future;
    bool started = false;  // this call started the fork (not joined one, not refused)
};

struct InspirationForkKey final {
    SessionIdentity identity;
    QString workId;  // trimmed

    bool operator==(const InspirationForkKey&) const = default;
    bool operator<(const InspirationForkKey& other) const {
        if (identity.subject != other.identity.subject) return identity.subject < other.identity.subject;
        if (identity.sessionEpoch != other.identity.sessionEpoch) return identity.sessionEpoch < other.identity.sessionEpoch;
        return workId < other.workId;
    }
};

struct InspirationForkState final {
    QSet<QString> pendingWorkIds;
    bool operator==(const InspirationForkState&) const = default;
};

// One fork request, each with a key of its own, so the service never merges two started forks.
class InspirationForkGateway {
public:
    using Fork = std::function<QCoro::Task<AppResult<InspirationForkResult>>(QString workId, QString key)>;
    InspirationForkGateway(Fork fork, std::function<QString()> newKey);

    QCoro::Task<AppResult<InspirationForkResult>> fork(QString workId) const;

private:
    Fork m_fork;
    std::function<QString()> m_newKey;
};

// At most one fork in flight per signed-in account and work; a change of account cancels them.
class InspirationForkCoordinator {
public:
    using IdentityReader = std::function<std::optional<SessionIdentity>()>;
    using Listener = std::function<void(const InspirationForkState&)>;

    InspirationForkCoordinator(std::shared_ptr<const InspirationForkGateway> gateway, IdentityReader identity,
                               Listener listener, std::optional<SessionIdentity> initialIdentity);
    ~InspirationForkCoordinator();

    InspirationForkHandle fork(QString workId);
    void onIdentityChanged(const std::optional<SessionIdentity>& identity);
    void dispose();
    const InspirationForkState& state() const;

    struct Entry {
        int generation = 0;
        platform::Completer<InspirationForkOutcome> outcome;
    };
    struct Shared;

private:
    std::shared_ptr<Shared> m_state;
};

// Publishes which works are being forked; the coordinator lives as long as this provider.
class InspirationForkNotifier : public platform::Notifier<InspirationForkState> {
public:
    InspirationForkNotifier() = default;
    void setCoordinator(std::unique_ptr<InspirationForkCoordinator> coordinator) {
        m_coordinator = std::move(coordinator);
    }
    InspirationForkHandle fork(QString workId) { return m_coordinator->fork(std::move(workId)); }
    InspirationForkCoordinator* coordinator() const { return m_coordinator.get(); }
    bool isForking(const QString& workId) const { return state().pendingWorkIds.contains(workId.trimmed()); }

private:
    std::unique_ptr<InspirationForkCoordinator> m_coordinator;
};

// repository's forkInspiration with a fresh UUID v4 per call.
extern const platform::Provider<const InspirationForkGateway> inspirationForkGatewayProvider;
extern const platform::Provider<InspirationForkNotifier> inspirationForkNotifierProvider;

// Whether the fork of the trimmed id is in flight.
bool isForkingInspiration(platform::ProviderRef ref, const QString& workId);

// Checks that the user is still where a fork started: same router location, the detail route
// still the top one, both widgets alive and the same account.
class InspirationForkNavigator {
public:
    InspirationForkNavigator(platform::Router* router, AppDialogRoute* route, SessionIdentity identity,
                             std::function<std::optional<SessionIdentity>()> currentIdentity);
    ~InspirationForkNavigator();

    bool isPendingRoute(QWidget* dialogContext, QWidget* pageContext) const;
    void close();
    const QString& startLocation() const { return m_start; }

private:
    QPointer<platform::Router> m_router;
    QPointer<AppDialogRoute> m_route;
    QString m_start;
    SessionIdentity m_identity;
    std::function<std::optional<SessionIdentity>()> m_currentIdentity;
    QMetaObject::Connection m_listener;
    std::shared_ptr<bool> m_locationChanged = std::make_shared<bool>(false);
    bool m_closed = false;
};

}  // namespace corvane
