/*
 * Picks and creates the widget that fills the page for a given step. Steps with a host or panel
 * get it, wired to the page through the provider ref and session key; whatever is left gets a
 * plain body with the step's name centred in it.
 */
#include "app/workbench/page/workbench_step_bodies.h"

#include "app/ui/app_theme.h"
#include "app/workbench/export/screens/export_episode_download_dialog.h"
#include "app/workbench/page/preview_step_panel.h"
#include "app/workbench/page/workbench_assets_step_host.h"
#include "app/workbench/page/workbench_script_step_host.h"
#include "app/workbench/page/workbench_step_bar.h"
#include "app/workbench/page/workbench_storyboard_step_host.h"

#include <QLabel>
#include <QVBoxLayout>

namespace corvane {

namespace {

// What "下载" on step 4 opens over the page.
PreviewDownloadOpener previewDownloadOpener(platform::ProviderRef ref, std::int64_t sessionKey) {
    // The ref and key are captured by value because the opener is called long after this function
    // has returned.
    return [ref, sessionKey](QWidget* context) { showExportEpisodeDownloadDialog(context, ref, sessionKey); };
}

}  // namespace

QWidget* buildWorkbenchStepBody(platform::ProviderRef ref, std::int64_t sessionKey, WorkbenchStep step,
                                std::shared_ptr<WorkbenchPageBindings> bindings) {
    // Only the script host receives the bindings; for assets and storyboard they merely have to be
    // present. With null bindings these three steps fall through to the titled body, while preview
    // is built either way.
    if (step == WorkbenchStep::script && bindings) return new WorkbenchScriptStepHost(ref, sessionKey, std::move(bindings));
    if (step == WorkbenchStep::assets && bindings) return new WorkbenchAssetsStepHost(ref, sessionKey);
    if (step == WorkbenchStep::storyboard && bindings) return new WorkbenchStoryboardStepHost(ref, sessionKey);
    if (step == WorkbenchStep::preview) return new PreviewStepPanel(ref, sessionKey, previewDownloadOpener(ref, sessionKey));
    // Created without a parent, like the hosts above, so the caller has to place it in a widget
    // tree or delete it.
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
