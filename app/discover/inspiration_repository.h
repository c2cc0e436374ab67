#pragma once

#include "app/core/app_result.h"
#include "app/discover/inspiration_records.h"
#include "platform/cancel_token.h"
#include "platform/provider_scope.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace corvane {

class InspirationRemoteDataSource;

// The inspiration data the screens read: every call answers a result and never throws.
// Page 1 asked without a position is served from one shared request of the first page, kept
// after a success and dropped after a failure, so the home preview (12) and the feed (20)
// cost one request between them. A caller's cancelled token ends its own call; the repository
// going away ends every request it started.
class InspirationRepository {
public:
    explicit InspirationRepository(std::shared_ptr<InspirationRemoteDataSource> remote);
    ~InspirationRepository();

    QCoro::Task<AppResult<InspirationPage>> fetchInspirationsPage(qint64 limit, qint64 page,
                                                                  std::optional<QString> querySnapshotId = std::nullopt,
                                                                  std::optional<QString> cursor = std::nullopt,
                                                                  platform::CancelToken cancel = {});
    // The square's list of 12; a request of its own on every call.
    QCoro::Task<AppResult<QList<InspirationWork>>> fetchInspirations(platform::CancelToken cancel = {});
    QCoro::Task<AppResult<InspirationWork>> getWorkDetail(InspirationWorkRef ref, platform::CancelToken cancel = {});
    QCoro::Task<AppResult<InspirationWork>> getDetail(QString id, platform::CancelToken cancel = {});
    QCoro::Task<AppResult<InspirationPlayToken>> issuePlayToken(qint64 episodeId, InspirationWorkRef ref,
                                                                platform::CancelToken cancel = {});
    QCoro::Task<AppResult<InspirationForkResult>> forkInspiration(QString id, QString idempotencyKey,
                                                                  platform::CancelToken cancel = {});

    struct State;

private:
    std::shared_ptr<State> m_state;
};

// The data source on the scope's API client.
extern const platform::Provider<InspirationRemoteDataSource> inspirationRemoteDataSourceProvider;
extern const platform::Provider<InspirationRepository> inspirationRepositoryProvider;

// Loads one work's detail; what a screen that opens works is handed, so tests can give their own.
using InspirationWorkDetailLoader = std::function<QCoro::Task<AppResult<InspirationWork>>(InspirationWorkRef ref)>;
// getWorkDetail of the scope's repository.
extern const platform::Provider<InspirationWorkDetailLoader> inspirationWorkDetailLoaderProvider;

// Loads a user work's detail by its id text (getDetail of the scope's repository).
using InspirationDetailByIdLoader =
    std::function<QCoro::Task<AppResult<InspirationWork>>(QString id, platform::CancelToken cancel)>;
extern const platform::Provider<InspirationDetailByIdLoader> inspirationDetailByIdProvider;

}  // namespace corvane
