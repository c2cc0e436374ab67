#pragma once

#include "app/workbench/core/workbench_cancellation_token.h"
#include "app/workbench/core/workbench_command_outcome.h"
#include "app/workbench/core/workbench_command_runner.h"
#include "app/workbench/core/workbench_command_ticket.h"
#include "app/workbench/core/workbench_preview_loading.h"
#include "app/workbench/core/workbench_preview_state.h"
#include "platform/provider_scope.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace corvane {

class WorkbenchController;

// Runs a preview request through the command runner on the ticket; an applied answer whose
// preview state says stale (a newer load of the preview step took over) is the stale outcome.
QCoro::Task<WorkbenchCommandOutcome<WorkbenchPreviewState>> runScopedRequestRejectingStale(
    WorkbenchCommandBody<WorkbenchPreviewState> request, WorkbenchCommandTicket ticket);

// Loads an episode's preview into the page view state of its WorkbenchController, which builds
// it on first use and owns it. Only the load holding the current preview ticket publishes: a
// later load makes an earlier one stale, and the build's disposal cancels the running load.
class WorkbenchPreviewController final {
public:
    // The scope's services are read through the controller's container reference, which is
    // none before the controller's first build.
    using ContainerRef = std::function<std::optional<platform::ProviderRef>()>;

    WorkbenchPreviewController(WorkbenchController& controller, ContainerRef containerRef);
    ~WorkbenchPreviewController();
    WorkbenchPreviewController(const WorkbenchPreviewController&) = delete;
    WorkbenchPreviewController& operator=(const WorkbenchPreviewController&) = delete;

    WorkbenchPreviewState previewState() const;
    void setPreviewState(WorkbenchPreviewState state);
    // The current preview state, loading for the episode with its message cleared; clearClips
    // also empties the clips and drops the timeline and episode context.
    void markLoading(std::int64_t projectId, std::int64_t episodeId, bool clearClips = true, bool clearEpisode = false);

    // blocked (unknown) without a project, blocked (validation) without a positive script copy,
    // cancelled once disposed, stale once superseded; else the outcome of the load.
    QCoro::Task<WorkbenchCommandOutcome<>> loadEpisode(std::int64_t episodeId);
    // A loaded preview publishes (its export rows, or the state's when it brings none, are
    // committed through the ticket first); any other outcome keeps its kind.
    WorkbenchCommandOutcome<> applyLoadOutcome(const WorkbenchCommandTicket& ticket,
                                               const WorkbenchCommandOutcome<WorkbenchPreviewState>& outcome,
                                               bool clearMessage = false);

    // A shot's video changed: the change goes to the preview step's hand-off, then the episode
    // is loaded again when the page shows the preview of that very episode: the load's outcome,
    // none when nothing was loaded.
    QCoro::Task<std::optional<WorkbenchCommandOutcome<>>> refreshAfterShotVideoChange(std::int64_t projectId, std::int64_t episodeId,
                                                  PreviewShotVideoChange change);

    // The build's disposal: the running load is cancelled and the generation moves on.
    void cancelRunningLoad();
    std::int64_t generation() const { return m_generation; }

private:
    WorkbenchController& m_controller;
    ContainerRef m_containerRef;
    std::int64_t m_generation = 0;
    WorkbenchCancellationToken m_running;
    // Suspended loads test it after each wait: the controller may have gone meanwhile.
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
};

}  // namespace corvane
