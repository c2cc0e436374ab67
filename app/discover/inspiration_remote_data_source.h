#pragma once

#include "app/discover/inspiration_records.h"
#include "platform/cancel_token.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace corvane {

class ApiClient;

// The service's inspiration endpoints: the feed, the two kinds of detail, play tokens and forks.
// Bad arguments raise ValidationError before any request; bad answers WorkbenchDataException.
// A cancelled token aborts the request.
class InspirationRemoteDataSource {
public:
    // The feed always asks the service for this many items, whatever the caller's limit.
    static constexpr qint64 kServicePageSize = 20;

    explicit InspirationRemoteDataSource(std::shared_ptr<ApiClient> api);

    QCoro::Task<InspirationPage> fetchInspirations(qint64 limit = 12, qint64 page = 1,
                                                   std::optional<QString> querySnapshotId = std::nullopt,
                                                   std::optional<QString> cursor = std::nullopt,
                                                   platform::CancelToken cancel = {});
    QCoro::Task<InspirationWork> getWorkDetail(InspirationWorkRef ref, platform::CancelToken cancel = {});
    // A user-published work by its id text.
    QCoro::Task<InspirationWork> getDetail(QString id, platform::CancelToken cancel = {});
    QCoro::Task<InspirationPlayToken> issuePlayToken(qint64 episodeId, InspirationWorkRef ref,
                                                     platform::CancelToken cancel = {});
    QCoro::Task<InspirationForkResult> forkInspiration(QString id, QString idempotencyKey,
                                                       platform::CancelToken cancel = {});

private:
    std::shared_ptr<ApiClient> m_api;
};

}  // namespace corvane
