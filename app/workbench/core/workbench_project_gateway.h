#pragma once

#include "app/workbench/core/project_creation_coordinator.h"
#include "app/workbench/core/workbench_project_record.h"
#include "app/workbench/core/workbench_state.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace corvane {

class ProjectCommandQueue;
class WorkbenchV2ProjectRepository;

// A controller's way to the project resource. It reads the scope's repository at every call, so
// a repository rebuilt meanwhile (a reset drops the version registry) is the one used.
class WorkbenchProjectGateway {
public:
    using RepositoryReader = std::function<std::shared_ptr<WorkbenchV2ProjectRepository>()>;

    // What turning the controller's draft into a project needs of the controller.
    struct Materialisation {
        std::function<WorkbenchState()> readState;
        // The active session is promoted to the created project; its failure is an app error.
        std::function<QCoro::Task<void>(std::int64_t projectId, std::int64_t projectVersion)> onCreated;
        // Applies the state through a new command ticket, with the project version; true when applied.
        std::function<bool(WorkbenchState state, std::int64_t projectVersion)> commitCreated;
        std::function<std::shared_ptr<ProjectCommandQueue>()> queue;
        std::shared_ptr<ProjectCreationCoordinator> coordinator;
    };

    explicit WorkbenchProjectGateway(RepositoryReader repository, std::optional<Materialisation> materialisation = {});

    // A project taken over from elsewhere becomes known with its version (none or below 1
    // forgets the version). ValidationError "Project id is required" below 1.
    void recordKnownProject(std::int64_t projectId, std::optional<std::int64_t> projectVersion) const;

    // One shared load per project id; failures arrive as app errors.
    QCoro::Task<WorkbenchProjectSnapshot> fetchSnapshot(std::int64_t projectId) const;

    // The state's project id; else the draft's project, created once however many callers ask
    // meanwhile, with the active session promoted to it; none when the creation's answer no
    // longer counts or the state could not take it. A failed promotion keeps the created project
    // for the next call, which binds it without a second request.
    QCoro::Task<std::optional<std::int64_t>> ensureProjectId(
        WorkbenchProjectCreateSource source = WorkbenchProjectCreateSource::home,
        QString title = {}) const;

    // Holds the script autosave's place in its project's order; a newer one replaces a waiting
    // one. Nothing is queued without a project.
    QCoro::Task<void> scriptAutosave(int step) const;

    // Renames the project through its queue (entry "title-autosave": a newer rename replaces a
    // waiting one). beforeSend runs when the entry's turn comes and may refuse by throwing.
    QCoro::Task<void> saveProjectTitle(std::int64_t projectId, QString title, std::function<void()> beforeSend) const;

private:
    struct Shared {
        std::optional<platform::Completer<std::optional<std::int64_t>>> materialising;
    };

    const Materialisation& requireMaterialisation() const;
    QCoro::Task<std::optional<std::int64_t>> materialise(WorkbenchProjectCreateSource source, QString title) const;

    RepositoryReader m_repository;
    std::optional<Materialisation> m_materialisation;
    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
};

}  // namespace corvane
