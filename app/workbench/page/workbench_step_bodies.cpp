#include "app/workbench/page/workbench_step_bodies.h"

#include "app/ui/app_theme.h"
#include "app/workbench/core/workbench_controller.h"
#include "app/workbench/core/workbench_controller_providers.h"
#include "app/workbench/core/workbench_providers.h"
#include "app/workbench/core/workbench_task_supervisor_state.h"
#include "app/workbench/media/preview/preview_step_frame.h"
#include "app/workbench/page/workbench_assets_step_host.h"
#include "app/workbench/page/workbench_script_step_host.h"
#include "app/workbench/page/workbench_shot_dubbing.h"
#include "app/workbench/page/workbench_step_bar.h"
#include "app/workbench/page/workbench_storyboard_step_host.h"
#include "app/workbench/storyboard/storyboard_regeneration_locks.h"

#include <QLabel>
#include <QVBoxLayout>

namespace corvane {

namespace {

// The video row opens the shot's detail; the dubbing and subtitle rows open the shot's dubbing
// panel (a clip's key is its storyboard's id).
PreviewStepHooks previewStepHooks(platform::ProviderRef ref, std::int64_t sessionKey) {
    const std::weak_ptr<WorkbenchController> page = ref.read(workbenchControllerProvider, sessionKey);
    const StoryboardPanelActions actions = storyboardPanelActions(ref, sessionKey);
    return {.openShotDetail =
                [open = actions.openStoryboardDetail](QWidget* context, const QString& id) {
                    if (!open) return;
                    auto opening = open(context, id);
                    Q_UNUSED(opening);
                },
            .openDialogueLines =
                [open = shotDubbingOpeners(ref, sessionKey).open](QWidget* context, const QString& storyboardId) {
                    if (open) open(context, storyboardId, std::nullopt);
                },
            .busyIds = [page, ref]() mutable -> std::set<QString> {
                const auto alive = page.lock();
                if (!alive) return {};
                const WorkbenchState state = alive->currentState();
                if (!state.projectId) return {};
                const auto supervisor = ref.read(workbenchTaskSupervisorStateProvider);
                return activeStoryboardRegenerationIds(supervisor->tasksFor(*state.projectId), state.projectId,
                                                       state.scriptCopyId);
            }};
}

}  // namespace

QWidget* buildWorkbenchStepBody(platform::ProviderRef ref, std::int64_t sessionKey, WorkbenchStep step,
                                std::shared_ptr<WorkbenchPageBindings> bindings) {
    if (step == WorkbenchStep::script && bindings) return new WorkbenchScriptStepHost(ref, sessionKey, std::move(bindings));
    if (step == WorkbenchStep::assets && bindings) return new WorkbenchAssetsStepHost(ref, sessionKey);
    if (step == WorkbenchStep::storyboard && bindings) return new WorkbenchStoryboardStepHost(ref, sessionKey);
    if (step == WorkbenchStep::preview) return new PreviewStepFrame(ref, sessionKey, previewStepHooks(ref, sessionKey));
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("workbench-step-body-") + memberName(step));
    auto* column = new QVBoxLayout(body);
    auto* label = new QLabel(wideStepLabel(step), body);
    label->setObjectName(QStringLiteral("workbench-step-body-title"));
    label->setAlignment(Qt::AlignCenter);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, appColor(AppPalette::kMutedText));
    label->setPalette(palette);
    column->addWidget(label, 1);
    return body;
}

}  // namespace corvane
