/*
 * Fetches pages of the user's projects and deletes projects through the workbench API, in two
 * layers. The data source checks its arguments, sends the request, parses the envelope and reports
 * failures by throwing. The repository wraps each of those calls in the result guard and hands its
 * callers an AppResult instead. Deletion has a separate preflight request; the code here does not
 * force the two into an order, so that is left to the caller.
 */
#include "app/discover/dramas_repository.h"

#include "app/account/api_auth_interceptor.h"
#include "app/core/api_client.h"
#include "app/core/api_envelope.h"
#include "app/core/api_request.h"
#include "app/core/app_error.h"
#include "app/core/app_exceptions.h"
#include "app/core/workbench_business_error.h"

namespace corvane {

namespace {

// Builds paths of the form base/42/delete. The action is inserted without escaping, so it must be
// a plain path segment.
QString projectPath(qint64 projectId, const char* action) {
    return kMyProjectsPath + u'/' + QString::number(projectId) + u'/' + QString::fromLatin1(action);
}

// Takes the client by value, so the coroutine keeps its own reference across the wait. Request and
// parsing sit together in one task so that businessAsAppError() covers both; the same holds for
// the two helpers below.
QCoro::Task<MyDramaProjectPage> fetchPage(std::shared_ptr<ApiClient> api, QMap<QString, QString> query) {
    const auto response = co_await guardApiRequest(QStringLiteral("Failed to fetch V2 workbench projects"),
                                                   api->get(kMyProjectsPath, std::move(query)));
    co_return parseMyDramaProjectPage(parseApiEnvelope(response.body, QStringLiteral("my drama projects")));
}

QCoro::Task<ProjectDeletePreflight> preflight(std::shared_ptr<ApiClient> api, qint64 projectId) {
    const auto response = co_await guardApiRequest(QStringLiteral("Failed to preflight project deletion"),
                                                   api->post(projectPath(projectId, "delete-preflight")));
    co_return parseProjectDeletePreflight(parseApiEnvelope(response.body, QStringLiteral("project delete preflight")));
}

QCoro::Task<ProjectDeletion> deletion(std::shared_ptr<ApiClient> api, nlohmann::json body, qint64 projectId) {
    const auto response = co_await guardApiRequest(QStringLiteral("Failed to delete project"),
                                                   api->post(projectPath(projectId, "delete"), std::move(body)));
    co_return parseProjectDeletion(parseApiEnvelope(response.body, QStringLiteral("project deletion")), projectId);
}

}  // namespace

DramasRemoteDataSource::DramasRemoteDataSource(std::shared_ptr<ApiClient> api) : m_api(std::move(api)) {
    // Checks the member, because the parameter has already been moved from.
    if (!m_api) throw ArgumentError(QStringLiteral("api"), QStringLiteral("must not be null"));
}

QCoro::Task<MyDramaProjectPage> DramasRemoteDataSource::fetchMyProjects(std::optional<QString> cursor,
                                                                        std::optional<QString> keyword,
                                                                        std::optional<QString> querySnapshotId,
                                                                        std::optional<QString> status) {
    // An absent status is left out of the query. A given one is trimmed and must then match
    // exactly: " active " passes, while "Active" and an empty text are rejected before a request
    // is made. As this is a coroutine, the exception reaches the caller when it awaits the task.
    if (status) {
        status = status->trimmed();
        if (*status != u"all" && *status != u"active" && *status != u"completed") {
            throw ValidationError(QStringLiteral("Invalid project status"));
        }
    }
    QMap<QString, QString> query;
    // A keyword of nothing but spaces is dropped, and " cat " is sent as "cat".
    if (keyword && !keyword->trimmed().isEmpty()) query.insert(QStringLiteral("keyword"), keyword->trimmed());
    if (status) query.insert(QStringLiteral("status"), *status);
    query.insert(QStringLiteral("limit"), QString::number(kPageSize));
    // Snapshot id and cursor are passed on exactly as given, so an empty but present value is
    // still sent.
    if (querySnapshotId) query.insert(QStringLiteral("querySnapshotId"), *querySnapshotId);
    if (cursor) query.insert(QStringLiteral("cursor"), *cursor);
    co_return co_await businessAsAppError(fetchPage(m_api, std::move(query)));
}

QCoro::Task<ProjectDeletePreflight> DramasRemoteDataSource::deletePreflight(qint64 projectId) {
    if (projectId < 1) throw ValidationError(QStringLiteral("Invalid project id"));
    co_return co_await businessAsAppError(preflight(m_api, projectId));
}

QCoro::Task<ProjectDeletion> DramasRemoteDataSource::deleteProject(QString clientMutationId,
                                                                   qint64 expectedProjectVersion, qint64 projectId) {
    const QString mutationId = clientMutationId.trimmed();
    // Tests the trimmed id, which is also the one sent, so an id made of spaces is rejected.
    // Project id and version must both be at least 1.
    if (projectId < 1 || expectedProjectVersion < 1 || mutationId.isEmpty()) {
        throw ValidationError(QStringLiteral("Invalid project deletion request"));
    }
    // The JSON library takes UTF-8 std::string text, hence the conversion. The project id is not
    // in the body, as it travels in the path.
    nlohmann::json body{{"expectedProjectVersion", expectedProjectVersion}, {"clientMutationId", mutationId.toStdString()}};
    co_return co_await businessAsAppError(deletion(m_api, std::move(body), projectId));
}

DramasRepo::DramasRepo(std::shared_ptr<DramasRemoteDataSource> remote) : m_remote(std::move(remote)) {
    if (!m_remote) throw ArgumentError(QStringLiteral("remote"), QStringLiteral("must not be null"));
}

QCoro::Task<AppResult<MyDramaProjectPage>> DramasRepo::fetchMyProjects(std::optional<QString> cursor,
                                                                       std::optional<QString> keyword,
                                                                       std::optional<QString> querySnapshotId,
                                                                       std::optional<QString> status) {
    // The lambda captures this shared pointer and not the repository, so the data source lives as
    // long as the lambda, even if the repository is destroyed first.
    const auto remote = m_remote;
    auto call = [remote, cursor, keyword, querySnapshotId, status] {
        return remote->fetchMyProjects(cursor, keyword, querySnapshotId, status);
    };
    // The guard receives a callable and not a running task, so starting the request is left to the
    // guard.
    co_return co_await guardResult(std::move(call), QStringLiteral("DramasRepo.fetchMyProjects"));
}

QCoro::Task<AppResult<ProjectDeletePreflight>> DramasRepo::deletePreflight(qint64 projectId) {
    const auto remote = m_remote;
    auto call = [remote, projectId] { return remote->deletePreflight(projectId); };
    co_return co_await guardResult(std::move(call), QStringLiteral("DramasRepo.deletePreflight"));
}

QCoro::Task<AppResult<ProjectDeletion>> DramasRepo::deleteProject(QString clientMutationId,
                                                                  qint64 expectedProjectVersion, qint64 projectId) {
    const auto remote = m_remote;
    // The mutation id is captured as given; trimming and checking happen in the data source, whose
    // errors then pass through the guard.
    auto call = [remote, clientMutationId, expectedProjectVersion, projectId] {
        return remote->deleteProject(clientMutationId, expectedProjectVersion, projectId);
    };
    co_return co_await guardResult(std::move(call), QStringLiteral("DramasRepo.deleteProject"));
}

// The data source is built on the client from apiClientProvider, and the repository below on this
// data source, so neither constructor should meet a null pointer unless a provider yields one.
const platform::Provider<DramasRemoteDataSource> dramasRemoteDataSourceProvider{
    QStringLiteral("dramasRemoteDataSource"),
    [](platform::ProviderRef& ref) { return std::make_shared<DramasRemoteDataSource>(ref.watch(apiClientProvider)); }};

const platform::Provider<DramasRepo> dramasRepoProvider{
    QStringLiteral("dramasRepo"),
    [](platform::ProviderRef& ref) { return std::make_shared<DramasRepo>(ref.watch(dramasRemoteDataSourceProvider)); }};

}  // namespace corvane
