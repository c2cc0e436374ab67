#include "app/workbench/core/workbench_project_gateway.h"

#include "app/workbench/core/workbench_v2_project_repository.h"

namespace corvane {

void WorkbenchProjectGateway::recordKnownProject(std::int64_t projectId,
                                                 std::optional<std::int64_t> projectVersion) const {
    m_repository()->recordProjectVersion(projectId, projectVersion);
}

QCoro::Task<WorkbenchProjectSnapshot> WorkbenchProjectGateway::fetchSnapshot(std::int64_t projectId) const {
    auto repository = m_repository();
    co_return co_await repository->fetchProjectSnapshotShared(projectId);
}

}  // namespace corvane
