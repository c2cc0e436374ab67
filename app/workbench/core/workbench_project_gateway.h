#pragma once

#include "app/workbench/core/workbench_project_record.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace corvane {

class WorkbenchV2ProjectRepository;

// A controller's way to the project resource. It reads the scope's repository at every call, so
// a repository rebuilt meanwhile (a reset drops the version registry) is the one used.
class WorkbenchProjectGateway {
public:
    using RepositoryReader = std::function<std::shared_ptr<WorkbenchV2ProjectRepository>()>;

    explicit WorkbenchProjectGateway(RepositoryReader repository) : m_repository(std::move(repository)) {}

    // A project taken over from elsewhere becomes known with its version (none or below 1
    // forgets the version). ValidationError "Project id is required" below 1.
    void recordKnownProject(std::int64_t projectId, std::optional<std::int64_t> projectVersion) const;

    // One shared load per project id; failures arrive as app errors.
    QCoro::Task<WorkbenchProjectSnapshot> fetchSnapshot(std::int64_t projectId) const;

private:
    RepositoryReader m_repository;
};

}  // namespace corvane
