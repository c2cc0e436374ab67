/*
 * Loads a project's snapshot, turns it into an opened project with a usable title, step and
 * version, and passes it on through a slot. loadProjectForOpening answers app errors as values
 * instead of throwing them. handOffOpenedProject then joins the result with the active session and
 * puts it in the slot, from which takeHandoff removes it for the matching project.
 */
#include "app/workbench/core/workbench_project_opening.h"

#include "app/core/app_error.h"
#include "app/workbench/core/workbench_providers.h"
#include "app/workbench/core/workbench_v2_project_repository.h"

#include <algorithm>

namespace corvane {

WorkbenchOpenedProject WorkbenchOpenedProject::of(const WorkbenchProjectSnapshot& snapshot, const QString& title) {
    const QString trimmed = title.trimmed();
    // Progress outside 1 to 4 is pulled to the nearest end: 0 opens step 1 and 7 opens step 4. The
    // resumeStepNumber below is passed on as it came.
    const int stepNumber = std::clamp(snapshot.progressStepNumber, 1, 4);
    return {.projectId = snapshot.projectId,
            .title = trimmed.isEmpty() ? QString::fromUtf8(kUntitledProjectTitle) : trimmed,
            .step = workbenchStepFromNumber(stepNumber).value_or(WorkbenchStep::script),
            .projectVersion = snapshot.projectVersion >= 1 ? std::optional(snapshot.projectVersion) : std::nullopt,
            .resumeStepNumber = snapshot.resumeStepNumber,
            .snapshot = snapshot};
}

// A match empties the slot, so a second call gets none, while a mismatch leaves the handoff for a
// later caller. Without a sessionId the project id alone decides.
std::optional<WorkbenchProjectHandoff> ProjectHandoffSlot::takeHandoff(std::int64_t projectId,
                                                                       const std::optional<QString>& sessionId) {
    if (!m_handoff || m_handoff->projectId != projectId) return std::nullopt;
    if (sessionId && m_handoff->sessionId != *sessionId) return std::nullopt;
    return std::exchange(m_handoff, std::nullopt);
}

const platform::Provider<ProjectHandoffSlot> projectHandoffSlotProvider{
    QStringLiteral("projectHandoffSlot"), [](platform::ProviderRef&) { return std::make_shared<ProjectHandoffSlot>(); }};

const platform::Provider<WorkbenchActiveSessionHolder> activeWorkbenchSessionStateProvider{
    QStringLiteral("activeWorkbenchSessionState"),
    [](platform::ProviderRef&) { return std::make_shared<WorkbenchActiveSessionHolder>(); }};

QCoro::Task<AppResult<WorkbenchOpenedProject>> loadProjectForOpening(
    std::shared_ptr<WorkbenchV2ProjectRepository> repository, std::int64_t projectId,
    std::optional<QString> fallbackTitle) {
    std::optional<WorkbenchProjectSnapshot> snapshot;
    std::optional<AppFailure> failure;
    try {
        // Just an AppError becomes a failure result; any other exception leaves through the task.
        snapshot = co_await repository->fetchProjectSnapshotShared(projectId);
    } catch (const AppError& error) {
        failure.emplace(error);
    }
    if (failure) co_return AppResult<WorkbenchOpenedProject>(std::move(*failure));
    // A blank title from the service gives way to the trimmed fallback, so " " with the fallback "
    // Draft " gives "Draft". With no fallback the title is empty and of() puts in
    // kUntitledProjectTitle.
    const QString title =
        snapshot->title.trimmed().isEmpty() ? fallbackTitle.value_or(QString()).trimmed() : snapshot->title;
    WorkbenchOpenedProject opened = WorkbenchOpenedProject::of(*snapshot, title);
    co_return AppResult<WorkbenchOpenedProject>(AppSuccess<WorkbenchOpenedProject>{std::move(opened)});
}

QCoro::Task<AppResult<WorkbenchOpenedProject>> loadProjectForOpening(platform::ProviderRef ref, std::int64_t projectId,
                                                                     std::optional<QString> fallbackTitle) {
    // The repository is looked up once, before the load, and the load stays with it.
    auto repository = ref.read(workbenchV2ProjectRepositoryProvider);
    co_return co_await loadProjectForOpening(std::move(repository), projectId, std::move(fallbackTitle));
}

// Both steps are kept, since the session's own step can differ from the one the project opens at.
// The session id stored here is what takeHandoff compares.
WorkbenchProjectHandoff handoffOf(const WorkbenchOpenedProject& openedProject, const WorkbenchActiveSession& session) {
    return {.sessionId = session.sessionId,
            .projectId = openedProject.projectId,
            .title = openedProject.title,
            .sessionStep = session.currentStep,
            .openedStep = openedProject.step,
            .projectVersion = openedProject.projectVersion,
            .snapshot = openedProject.snapshot};
}

void handOffOpenedProject(const platform::ProviderRef& ref, const WorkbenchOpenedProject& openedProject,
                          const WorkbenchActiveSession& session) {
    ref.read(projectHandoffSlotProvider)->put(handoffOf(openedProject, session));
}

}  // namespace corvane
