/*
 * Turns a controller's draft into a stored project and sends renames and autosaves through that
 * project's command queue. Creation keeps a fixed order: the coordinator creates, onCreated
 * promotes the session, commitCreated writes the id into the state. Overlapping ensureProjectId
 * calls share one run through the completer in m_shared. The coroutines copy what they need into
 * locals before they first suspend and touch no member afterwards.
 */
#include "app/workbench/core/workbench_project_gateway.h"

#include "app/core/app_exceptions.h"
#include "app/workbench/core/project_command_queue.h"
#include "app/workbench/core/workbench_project_title_rules.h"
#include "app/workbench/core/workbench_v2_project_repository.h"

namespace corvane {

// Without a materialisation the gateway still records versions and loads snapshots, but creating,
// autosaving and renaming end in a StateError.
WorkbenchProjectGateway::WorkbenchProjectGateway(RepositoryReader repository,
                                                 std::optional<Materialisation> materialisation)
    : m_repository(std::move(repository)), m_materialisation(std::move(materialisation)) {}

void WorkbenchProjectGateway::recordKnownProject(std::int64_t projectId,
                                                 std::optional<std::int64_t> projectVersion) const {
    m_repository()->recordProjectVersion(projectId, projectVersion);
}

QCoro::Task<WorkbenchProjectSnapshot> WorkbenchProjectGateway::fetchSnapshot(std::int64_t projectId) const {
    // The local shared_ptr keeps this repository alive for the whole load, even if the scope swaps
    // in another one meanwhile.
    auto repository = m_repository();
    co_return co_await repository->fetchProjectSnapshotShared(projectId);
}

const WorkbenchProjectGateway::Materialisation& WorkbenchProjectGateway::requireMaterialisation() const {
    if (!m_materialisation) throw StateError(QStringLiteral("Workbench project gateway cannot create projects"));
    return *m_materialisation;
}

QCoro::Task<std::optional<std::int64_t>> WorkbenchProjectGateway::ensureProjectId(WorkbenchProjectCreateSource source,
                                                                                  QString title) const {
    const auto& bindings = requireMaterialisation();
    if (const auto projectId = bindings.readState().projectId) co_return projectId;
    auto shared = m_shared;
    // The callers that ask meanwhile share one run: one creation, one promotion, one commit.
    if (shared->materialising) {
        // The copy shares its state with the stored completer, so the wait survives the reset of
        // the slot below. A joining caller's own source and title are dropped; those of the first
        // caller count.
        auto running = *shared->materialising;
        co_return co_await running.wait();
    }
    platform::Completer<std::optional<std::int64_t>> running;
    // Published before materialise starts, since a second caller can arrive as soon as that
    // suspends.
    shared->materialising = running;
    std::exception_ptr failure;
    std::optional<std::int64_t> projectId;
    try {
        projectId = co_await materialise(source, std::move(title));
    } catch (...) {
        failure = std::current_exception();
    }
    // The slot is emptied before the completer finishes, so a waiter that wakes and calls again
    // starts a new run instead of joining a finished one. The comparison keeps this run from
    // clearing a slot that holds another.
    if (shared->materialising && shared->materialising->sharesStateWith(running)) shared->materialising.reset();
    if (failure) {
        running.fail(failure);
        std::rethrow_exception(failure);
    }
    running.complete(projectId);
    co_return projectId;
}

QCoro::Task<std::optional<std::int64_t>> WorkbenchProjectGateway::materialise(WorkbenchProjectCreateSource source,
                                                                              QString title) const {
    const Materialisation bindings = requireMaterialisation();
    const WorkbenchState state = bindings.readState();
    const QString resolvedTitle = WorkbenchProjectTitleRules::normaliseProjectTitle(title, state.projectTitle);
    auto repository = m_repository();
    const auto settings = state.generationSettings;
    // Named, not a temporary of the co_await: GCC 12 may destroy such a temporary twice.
    ProjectCreationCoordinator::Create create = [repository, source, settings] {
        return repository->createBlankProject(source, settings);
    };
    auto creation = bindings.coordinator->createProjectOnce(std::move(create));
    const auto created = co_await std::move(creation);
    if (!created) co_return std::nullopt;
    try {
        // Promotion comes before the commit: if it throws, the state still has no id, so the next
        // ensureProjectId gets as far as the coordinator again.
        co_await bindings.onCreated(created->projectId, created->projectVersion);
    } catch (...) {
        // The service holds the project now: the next call binds it rather than create another.
        bindings.coordinator->keepUnbound(*created);
        throw;
    }
    bindings.coordinator->clearUnbound();
    const WorkbenchState current = bindings.readState();
    // The state may have gained a project during the awaits. With 42 created, a state at 42
    // answers 42, while a state at 57 is left alone and the answer is none.
    if (current.projectId) co_return current.projectId == created->projectId ? current.projectId : std::nullopt;
    const WorkbenchState next = WorkbenchProjectTitleRules::applyTitle(
        current.copyWith({.projectId = created->projectId}), resolvedTitle);
    if (!bindings.commitCreated(next, created->projectVersion)) co_return std::nullopt;
    co_return created->projectId;
}

QCoro::Task<void> WorkbenchProjectGateway::scriptAutosave(int step) const {
    const auto& bindings = requireMaterialisation();
    const auto projectId = bindings.readState().projectId;
    if (!projectId) co_return;
    const auto queue = bindings.queue();
    std::function<QCoro::Task<void>(ProjectCommandHandle)> body = [](ProjectCommandHandle) -> QCoro::Task<void> {
        co_return;
    };
    auto autosave = queue->enqueue<void>(std::move(body), QStringLiteral("save-draft-step-%1").arg(step), *projectId,
                                         QStringLiteral("script-autosave"));
    co_await std::move(autosave);
}

QCoro::Task<void> WorkbenchProjectGateway::saveProjectTitle(std::int64_t projectId, QString title,
                                                           std::function<void()> beforeSend) const {
    const auto queue = requireMaterialisation().queue();
    // The reader is copied, not its result, so the repository is looked up when the entry's turn
    // comes and not when the rename is queued.
    auto repositoryOf = m_repository;
    std::function<QCoro::Task<void>(ProjectCommandHandle)> body =
        [repositoryOf, projectId, title, beforeSend](ProjectCommandHandle) -> QCoro::Task<void> {
        // A throw here ends the entry before the repository is asked, so no rename goes out.
        if (beforeSend) beforeSend();
        const auto repository = repositoryOf();
        co_await repository->updateProjectTitle(projectId, title);
    };
    auto save = queue->enqueue<void>(std::move(body), QStringLiteral("save-project-title"), projectId,
                                     QStringLiteral("title-autosave"));
    co_await std::move(save);
}

}  // namespace corvane
