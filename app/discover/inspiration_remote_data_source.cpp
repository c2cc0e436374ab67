/*
 * Talks to the inspiration endpoints and hands their answers to the parsers. Each call checks what
 * it must about its arguments, builds a path, awaits the guarded request, unwraps the envelope and
 * parses the data inside. The calls share only the API client, and each copies that pointer before
 * it suspends, so a running request doesn't depend on this object staying alive.
 */
#include "app/discover/inspiration_remote_data_source.h"

#include "app/core/api_client.h"
#include "app/core/api_envelope.h"
#include "app/core/api_request.h"
#include "app/core/app_error.h"
#include "app/discover/inspiration_parsers.h"

namespace corvane {
namespace {

const QString kInspirationsPath = QStringLiteral("/api/mobile/inspirations");

// User works sit directly under the base path and official ones under an extra segment: id 7 gives
// /api/mobile/inspirations/7 or /api/mobile/inspirations/official/7.
QString workPath(const InspirationWorkRef& ref) {
    const QString base = ref.source == InspirationSource::official ? kInspirationsPath + QStringLiteral("/official/")
                                                                   : kInspirationsPath + u'/';
    return base + QString::number(ref.id);
}

// Turns the parser's empty result into a ValidationError, since here the text is a caller's
// argument and not service data.
qint64 requireCanonicalId(const QString& id) {
    const auto parsed = canonicalPositiveId(id);
    if (!parsed) throw ValidationError(QStringLiteral("Inspiration id must be a positive integer"));
    return *parsed;
}

}  // namespace

InspirationRemoteDataSource::InspirationRemoteDataSource(std::shared_ptr<ApiClient> api) : m_api(std::move(api)) {}

QCoro::Task<InspirationPage> InspirationRemoteDataSource::fetchInspirations(qint64 limit, qint64 page,
                                                                            std::optional<QString> querySnapshotId,
                                                                            std::optional<QString> cursor,
                                                                            platform::CancelToken cancel) {
    // Thrown inside a coroutine, this reaches the caller when the task is awaited, not at the call
    // itself.
    if (page < 1 || limit < 1) throw ValidationError(QStringLiteral("Inspiration pagination must be positive"));
    // Both or neither: the comparison fails when exactly one of the two is set.
    if (querySnapshotId.has_value() != cursor.has_value()) {
        throw ValidationError(QStringLiteral("Inspiration snapshot and cursor must be provided together"));
    }
    const auto api = m_api;
    // The page number isn't sent; the snapshot and cursor are what the service gets to find its
    // place. page and limit only matter later, in parseInspirationPage.
    QMap<QString, QString> query{{QStringLiteral("limit"), QString::number(kServicePageSize)}};
    if (querySnapshotId) query.insert(QStringLiteral("querySnapshotId"), *querySnapshotId);
    if (cursor) query.insert(QStringLiteral("cursor"), *cursor);
    const auto response =
        co_await guardApiRequest(QStringLiteral("Failed to fetch inspirations"), api->get(kInspirationsPath, query, {}, cancel));
    const auto data = requireEnvelopeData(response, QStringLiteral("InspirationRemoteDataSource.fetchInspirations"));
    co_return parseInspirationPage(data, limit, page);
}

QCoro::Task<InspirationWork> InspirationRemoteDataSource::getWorkDetail(InspirationWorkRef ref,
                                                                        platform::CancelToken cancel) {
    const auto api = m_api;
    const auto response =
        co_await guardApiRequest(QStringLiteral("Failed to fetch inspiration detail"), api->get(workPath(ref), {}, {}, cancel));
    const auto data = requireEnvelopeData(response, QStringLiteral("InspirationRemoteDataSource.getWorkDetail"));
    // The source that chose the path must also choose the parser, because the two details use
    // different field names, such as cover_url and coverUrl.
    co_return ref.source == InspirationSource::official ? parseInspirationOfficialDetail(data)
                                                        : parseInspirationUserDetail(data);
}

// Plain ids carry no source, so the work is taken as user-published for both path and parser.
QCoro::Task<InspirationWork> InspirationRemoteDataSource::getDetail(QString id, platform::CancelToken cancel) {
    const qint64 workId = requireCanonicalId(id);
    const auto api = m_api;
    const auto path = workPath({.source = InspirationSource::userPublish, .id = workId});
    const auto response = co_await guardApiRequest(QStringLiteral("Failed to fetch inspiration detail"), api->get(path, {}, {}, cancel));
    const auto data = requireEnvelopeData(response, QStringLiteral("InspirationRemoteDataSource.getDetail"));
    co_return parseInspirationUserDetail(data);
}

QCoro::Task<InspirationPlayToken> InspirationRemoteDataSource::issuePlayToken(qint64 episodeId,
                                                                             InspirationWorkRef ref,
                                                                             platform::CancelToken cancel) {
    if (episodeId < 1) throw ValidationError(QStringLiteral("Inspiration episode id must be positive"));
    const auto api = m_api;
    // For official work 7 and episode 3 the path ends in /official/7/episodes/3/play-token.
    const auto path = workPath(ref) + QStringLiteral("/episodes/") + QString::number(episodeId) +
                      QStringLiteral("/play-token");
    const auto response = co_await guardApiRequest(QStringLiteral("Failed to issue inspiration play token"),
                                                   api->post(path, nlohmann::json::object(), {}, cancel));
    const auto data = requireEnvelopeData(response, QStringLiteral("InspirationRemoteDataSource.issuePlayToken"));
    co_return parseInspirationPlayToken(data);
}

QCoro::Task<InspirationForkResult> InspirationRemoteDataSource::forkInspiration(QString id, QString idempotencyKey,
                                                                               platform::CancelToken cancel) {
    // Called for its check alone. It ensures that the text placed in the path below is a plain
    // decimal number.
    requireCanonicalId(id);
    // Trimming serves only this blank test; the header carries the key exactly as given.
    if (idempotencyKey.trimmed().isEmpty()) {
        throw ValidationError(QStringLiteral("Inspiration fork idempotency key is required"));
    }
    const auto api = m_api;
    ApiRequestOptions options;
    options.headers.set(QStringLiteral("X-Idempotency-Key"), idempotencyKey);
    // Forks use the path without the official segment, whatever the caller knows about the work's
    // source.
    const auto path = kInspirationsPath + u'/' + id + QStringLiteral("/fork");
    const auto response = co_await guardApiRequest(QStringLiteral("Failed to fork inspiration"),
                                                   api->post(path, nlohmann::json::object(), std::move(options), cancel));
    const auto data = requireEnvelopeData(response, QStringLiteral("InspirationRemoteDataSource.forkInspiration"));
    co_return parseInspirationForkResult(data);
}

}  // namespace corvane
