#pragma once

#include "app/core/app_result.h"
#include "app/core/value_hash.h"
#include "app/workbench/core/workbench_active_session.h"
#include "app/workbench/core/workbench_project_record.h"
#include "platform/notifier.h"
#include "platform/provider_scope.h"

#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace corvane {

class WorkbenchV2ProjectRepository;

inline constexpr auto kUntitledProjectTitle = "未命名短剧";

// A project loaded for opening in the workbench.
struct WorkbenchOpenedProject final {
    std::int64_t projectId = 0;
    QString title;  // trimmed; "未命名短剧" when blank
    WorkbenchStep step = WorkbenchStep::script;  // the snapshot's progress step
    std::optional<std::int64_t> projectVersion;  // none below 1
    int resumeStepNumber = 1;
    WorkbenchProjectSnapshot snapshot;

    static WorkbenchOpenedProject of(const WorkbenchProjectSnapshot& snapshot, const QString& title);

    bool operator==(const WorkbenchOpenedProject&) const = default;
    std::size_t hash() const { return hashValues(projectId, title, step, projectVersion, resumeStepNumber, snapshot); }
};

// An opened project on its way from the session that opened it to the workbench that shows it,
// so that the workbench needs no second request.
struct WorkbenchProjectHandoff final {
    QString sessionId;
    std::int64_t projectId = 0;
    QString title;
    WorkbenchStep sessionStep = WorkbenchStep::script;  // where the session stands
    WorkbenchStep openedStep = WorkbenchStep::script;   // the opened project's step
    std::optional<std::int64_t> projectVersion;
    WorkbenchProjectSnapshot snapshot;

    bool operator==(const WorkbenchProjectHandoff&) const = default;
    std::size_t hash() const {
        return hashValues(sessionId, projectId, title, sessionStep, openedStep, projectVersion, snapshot);
    }
};

// Holds at most one hand-off; a newer one replaces an untaken one.
class ProjectHandoffSlot {
public:
    void put(WorkbenchProjectHandoff handoff) { m_handoff = std::move(handoff); }
    // The held hand-off when its project matches (and its session, when one is given); it then
    // leaves the slot. Otherwise none, and the slot keeps what it holds.
    std::optional<WorkbenchProjectHandoff> takeHandoff(std::int64_t projectId,
                                                       const std::optional<QString>& sessionId = std::nullopt);
    const std::optional<WorkbenchProjectHandoff>& held() const { return m_handoff; }

private:
    std::optional<WorkbenchProjectHandoff> m_handoff;
};

// The active workbench session of the open page, or none; written by the session store.
using WorkbenchActiveSessionHolder = platform::Notifier<std::optional<WorkbenchActiveSession>>;

extern const platform::Provider<ProjectHandoffSlot> projectHandoffSlotProvider;
extern const platform::Provider<WorkbenchActiveSessionHolder> activeWorkbenchSessionStateProvider;

// The project's snapshot as an opened project: the snapshot's title, else the fallback trimmed.
// A failed load is the failure of its app error (a missing project: not found); errors outside
// the app error family go to the caller.
QCoro::Task<AppResult<WorkbenchOpenedProject>> loadProjectForOpening(
    std::shared_ptr<WorkbenchV2ProjectRepository> repository, std::int64_t projectId,
    std::optional<QString> fallbackTitle = std::nullopt);
// The same on the scope's project repository.
QCoro::Task<AppResult<WorkbenchOpenedProject>> loadProjectForOpening(
    platform::ProviderRef ref, std::int64_t projectId, std::optional<QString> fallbackTitle = std::nullopt);

WorkbenchProjectHandoff handoffOf(const WorkbenchOpenedProject& openedProject, const WorkbenchActiveSession& session);
// Puts the hand-off of the project and session into the scope's slot.
void handOffOpenedProject(const platform::ProviderRef& ref, const WorkbenchOpenedProject& openedProject,
                          const WorkbenchActiveSession& session);

}  // namespace corvane
