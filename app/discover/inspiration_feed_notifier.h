#pragma once

#include "app/discover/inspiration_records.h"
#include "app/discover/inspiration_repository.h"
#include "platform/completer.h"
#include "platform/notifier.h"
#include "platform/provider_scope.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace corvane {

// The whole feed as the script step's section pages through it.
struct InspirationFeedState final {
    QList<InspirationWork> items;
    qint64 nextPage = 1;
    std::optional<QString> querySnapshotId;
    std::optional<QString> nextCursor;
    bool hasMore = true;
    bool isLoading = true;
    bool isLoadingMore = false;
    std::optional<QString> errorMessage;

    struct Changes {
        std::optional<QList<InspirationWork>> items;
        std::optional<qint64> nextPage;
        std::optional<QString> querySnapshotId;
        std::optional<QString> nextCursor;
        std::optional<bool> hasMore;
        std::optional<bool> isLoading;
        std::optional<QString> errorMessage;
        bool clearError = false;
    };
    // Omitted fields keep their value, except the error: every copy carries only the error it is
    // given, so each change clears an earlier failure unless it reports a new one.
    InspirationFeedState copyWith(bool isLoadingMore, Changes changes) const;
    InspirationFeedState copyWith(bool isLoadingMore) const { return copyWith(isLoadingMore, Changes{}); }

    bool operator==(const InspirationFeedState&) const = default;
};

using InspirationRepositoryReader = std::function<std::shared_ptr<InspirationRepository>()>;

// Pages of 20 through the feed, continued by the service's snapshot and cursor. One refresh at
// a time, shared by later callers; a refresh wins over a load-more in flight.
class InspirationFeedNotifier : public platform::Notifier<InspirationFeedState> {
public:
    static constexpr qint64 kPageSize = 20;

    explicit InspirationFeedNotifier(InspirationRepositoryReader repository);

    QCoro::Task<void> refresh();
    QCoro::Task<void> loadMore();
    void dispose();
    bool isDisposed() const { return m_disposed; }

private:
    QCoro::Task<void> runRefresh(platform::Completer<void> flight);

    InspirationRepositoryReader m_repository;
    bool m_disposed = false;
    int m_generation = 0;
    std::optional<platform::Completer<void>> m_refresh;
};

// The square's short list: loading, ready, or failed with the list that was ready before.
struct InspirationListState final {
    enum class Kind { loading, ready, failed };
    Kind kind = Kind::loading;
    QList<InspirationWork> works;         // ready
    QString message;                      // failed
    std::optional<QList<InspirationWork>> previous;  // failed: the list ready before, if any

    static InspirationListState loading() { return {}; }
    static InspirationListState ready(QList<InspirationWork> works) { return {Kind::ready, std::move(works), {}, {}}; }
    static InspirationListState failed(QString message, std::optional<QList<InspirationWork>> previous) {
        return {Kind::failed, {}, std::move(message), std::move(previous)};
    }
    bool operator==(const InspirationListState&) const = default;
};

// The 12 works of the square. Its first load starts on the next turn after it is built, unless
// a reload came first; a reload keeps what is shown until its answer replaces it.
class InspirationListNotifier : public platform::Notifier<InspirationListState> {
public:
    explicit InspirationListNotifier(InspirationRepositoryReader repository);

    // Callers during a running load share it; its failure is published, not thrown.
    QCoro::Task<void> reload();
    void dispose();

private:
    QCoro::Task<void> runLoad(platform::Completer<void> flight);

    InspirationRepositoryReader m_repository;
    bool m_disposed = false;
    bool m_pendingFirstLoad = false;
    int m_generation = 0;
    std::optional<platform::Completer<void>> m_load;
};

// Built with its first page on the way.
extern const platform::Provider<InspirationFeedNotifier> inspirationFeedNotifierProvider;
extern const platform::Provider<InspirationListNotifier> inspirationListNotifierProvider;

}  // namespace corvane
