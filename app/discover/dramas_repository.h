/*
 * Splits project listing and deletion into two layers. The data source holds the API client and
 * reports failure by throwing; the repository holds the data source and returns the same
 * operations as AppResult values, so its callers branch on a result instead of catching. Each
 * layer is shared through a provider declared at the end.
 */
#pragma once

#include "app/core/app_result.h"
#include "app/discover/my_drama_records.h"
#include "platform/provider_scope.h"

#include <QCoroTask>

#include <memory>

namespace corvane {

// A forward declaration is enough because a shared_ptr member accepts an incomplete type.
class ApiClient;

// Being inline, each constant is one object shared by all files that include this header.
inline const QString kMyProjectsPath = QStringLiteral("/api/mobile/v2/workbench/projects");
inline const QString kQuerySnapshotExpiredCode = QStringLiteral("query_snapshot_expired");

// The signed-in user's project list and project deletion on the service. A business failure
// leaves as BusinessRuleError with its code; every other failure passes on unchanged.
class DramasRemoteDataSource {
public:
    static constexpr int kPageSize = 20;

    explicit DramasRemoteDataSource(std::shared_ptr<ApiClient> api);

    // Arguments come by value so that the coroutine frame owns them; a reference to a caller's
    // temporary could dangle after the first suspension.
    QCoro::Task<MyDramaProjectPage> fetchMyProjects(std::optional<QString> cursor, std::optional<QString> keyword,
                                                    std::optional<QString> querySnapshotId,
                                                    std::optional<QString> status);
    QCoro::Task<ProjectDeletePreflight> deletePreflight(qint64 projectId);
    // The two qint64 arguments are adjacent, version before project id, so a swapped call still
    // compiles.
    QCoro::Task<ProjectDeletion> deleteProject(QString clientMutationId, qint64 expectedProjectVersion,
                                               qint64 projectId);

private:
    std::shared_ptr<ApiClient> m_api;
};

// The same three operations as results; none throws.
class DramasRepo {
public:
    explicit DramasRepo(std::shared_ptr<DramasRemoteDataSource> remote);

    // A call without arguments passes nullopt for all four; the data source has no such defaults.
    QCoro::Task<AppResult<MyDramaProjectPage>> fetchMyProjects(std::optional<QString> cursor = std::nullopt,
                                                               std::optional<QString> keyword = std::nullopt,
                                                               std::optional<QString> querySnapshotId = std::nullopt,
                                                               std::optional<QString> status = std::nullopt);
    QCoro::Task<AppResult<ProjectDeletePreflight>> deletePreflight(qint64 projectId);
    QCoro::Task<AppResult<ProjectDeletion>> deleteProject(QString clientMutationId, qint64 expectedProjectVersion,
                                                          qint64 projectId);

private:
    std::shared_ptr<DramasRemoteDataSource> m_remote;
};

extern const platform::Provider<DramasRemoteDataSource> dramasRemoteDataSourceProvider;
extern const platform::Provider<DramasRepo> dramasRepoProvider;

}  // namespace corvane
