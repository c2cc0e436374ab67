#pragma once

#include "app/account/load_state.h"
#include "app/account/session_identity.h"
#include "app/discover/dramas_repository.h"
#include "platform/notifier.h"
#include "platform/provider_scope.h"

#include <QCoroTask>

#include <functional>
#include <optional>
#include <vector>

namespace corvane {

using MyDramasState = LoadState<std::vector<MyDramaProject>>;

// The signed-in user's project list, paged with the service's cursor and query snapshot. The
// one owner of the list: the my-dramas page and the profile's works tab watch the same one.
// Only the newest request counts; an account change drops everything in flight and, once a
// list has been asked for, loads the new account's first page with the same filter.
class MyDramasNotifier : public platform::Notifier<MyDramasState> {
public:
    using RepoReader = std::function<std::shared_ptr<DramasRepo>()>;

    static inline const QString kExpiredTwiceMessage = QStringLiteral("操作未完成，请稍后重试");

    MyDramasNotifier(RepoReader repo, std::optional<SessionIdentity> identity);

    QCoro::Task<void> load(std::optional<QString> keyword, std::optional<QString> status, bool isExpiryRestart = false);
    // Without arguments: every project, no keyword (the works tab).
    QCoro::Task<void> refresh(std::optional<QString> keyword = std::nullopt, std::optional<QString> status = std::nullopt);
    QCoro::Task<void> reloadCurrent();
    QCoro::Task<void> loadMore();
    void removeProject(qint64 projectId);
    QCoro::Task<AppResult<MyDramaProjectPage>> fetchPage(std::optional<QString> cursor = std::nullopt,
                                                         std::optional<QString> querySnapshotId = std::nullopt);

    bool canLoadMore() const { return m_hasMore && m_nextCursor.has_value(); }
    bool loadingMore() const { return m_loadingMore; }
    const std::optional<QString>& keyword() const { return m_keyword; }
    const std::optional<QString>& status() const { return m_status; }

    void onIdentityChanged(const std::optional<SessionIdentity>& identity);
    void dispose() { m_disposed = true; }

private:
    void resetPaging();
    bool isCurrent(const std::optional<SessionIdentity>& identity, int generation) const;

    RepoReader m_repo;
    std::optional<SessionIdentity> m_identity;
    bool m_disposed = false;
    int m_generation = 0;
    bool m_started = false;
    std::optional<QString> m_status;
    std::optional<QString> m_keyword;
    std::optional<QString> m_querySnapshotId;
    std::optional<QString> m_nextCursor;
    bool m_hasMore = false;
    bool m_loadingMore = false;
    bool m_expiryRestarted = false;
};

extern const platform::Provider<MyDramasNotifier> myDramasNotifierProvider;

}  // namespace corvane
