/*
 * Shows the video settings one shot ends up with and writes a new choice back into its draft. Each
 * change signal of the page or the model catalogue runs refresh(), which gathers the sources,
 * reduces them to a body and rebuilds the widget only when that body differs. A choice goes the
 * other way, from the body's widget through change() into the draft; change() itself touches
 * neither the body nor the widget.
 */
#include "app/workbench/storyboard/screens/storyboard_video_settings_panel.h"

#include "app/ui/toast/app_toast.h"
#include "app/workbench/core/workbench_controller.h"
#include "app/workbench/core/workbench_model_options_store.h"
#include "app/workbench/storyboard/records/storyboard_drafts.h"

#include <QPointer>
#include <QVBoxLayout>

namespace corvane {

namespace {

const QString kDraftNotLoaded = QStringLiteral("分镜配置尚未加载完成");

// Leaves models and settings at their defaults and editable false, so two bodies of the same kind
// compare equal and refresh() skips the rebuild.
StoryboardVideoSettingsBody bodyOf(StoryboardVideoSettingsBodyKind kind) { return {.kind = kind}; }

}  // namespace

StoryboardVideoSettingsBody chooseStoryboardVideoSettingsBody(const StoryboardVideoSettingsSources& sources) {
    using Kind = StoryboardVideoSettingsBodyKind;
    if (!sources.enabled) return bodyOf(Kind::unavailable);
    if (sources.stateFailed) return bodyOf(Kind::failed);
    // Tested before the catalogue, so a failed catalogue still reads as loading while the settings
    // or the draft are missing.
    if (!sources.projectSettings || !sources.draft) return bodyOf(Kind::loading);
    if (sources.optionsFailed) return bodyOf(Kind::failed);
    if (!sources.videoModels) return bodyOf(Kind::loading);
    std::vector<WorkbenchModelOption> usable = usableVideoModelOptions(*sources.videoModels);
    if (usable.empty()) return bodyOf(Kind::unavailable);
    // Computed before the list is moved into the result below.
    const WorkbenchVideoSelection effective =
        normaliseVideoSelection(usable, shotVideoSelection(*sources.projectSettings, sources.draft->videoConfig));
    // A page reload that still has its settings and draft stays ready but is not editable.
    return {.kind = Kind::ready,
            .models = std::move(usable),
            .settings = effective,
            .editable = !sources.stateLoading && !sources.optionsLoading && !sources.storyboardBusy};
}

StoryboardVideoSettingsPanel::StoryboardVideoSettingsPanel(Inputs inputs, QWidget* parent)
    : QWidget(parent), m_inputs(std::move(inputs)) {
    setObjectName(QStringLiteral("storyboard-video-settings-panel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    if (m_inputs.page) connect(m_inputs.page.get(), &platform::NotifierBase::changed, this, [this] { refresh(); });
    if (m_inputs.models) connect(m_inputs.models.get(), &platform::NotifierBase::changed, this, [this] { refresh(); });
    refresh();
}

StoryboardVideoSettingsSources StoryboardVideoSettingsPanel::sourcesNow() const {
    StoryboardVideoSettingsSources sources{.enabled = m_inputs.enabled};
    if (const auto& page = m_inputs.page; page && !page->isDisposed()) {
        const auto status = page->state().status;
        sources.stateLoading = status == WorkbenchControllerValue::Status::loading;
        sources.stateFailed = status == WorkbenchControllerValue::Status::error;
        const WorkbenchState state = page->currentState();
        sources.projectSettings = state.generationSettings;
        sources.draft = storyboardDraftIn(state, m_inputs.storyboardId);
        sources.storyboardBusy = state.busy == WorkbenchBusy::storyboard;
    } else {
        // A missing or disposed page counts as loading, never as failed.
        sources.stateLoading = true;
    }
    if (m_inputs.models) {
        const WorkbenchModelOptionsLoad& load = m_inputs.models->state();
        using Status = WorkbenchModelOptionsLoad::Status;
        sources.optionsLoading = load.status == Status::idle || load.status == Status::loading;
        sources.optionsFailed = load.status == Status::failed;
        // A catalogue that is loaded but holds no options leaves this empty, which on its own
        // gives the loading body.
        if (load.status == Status::loaded && load.options) sources.videoModels = load.options->videoModels;
    } else {
        sources.optionsLoading = true;
    }
    return sources;
}

void StoryboardVideoSettingsPanel::refresh() {
    StoryboardVideoSettingsBody next = chooseStoryboardVideoSettingsBody(sourcesNow());
    // The default body is already a loading one, so without m_built a first loading result would
    // match it and no widget would be made.
    if (m_built && next == m_body) return;
    m_body = std::move(next);
    m_built = true;
    if (m_shown) {
        // Replaced later: the old body may be the select whose choice brought this change.
        m_shown->hide();
        m_shown->deleteLater();
        m_shown = nullptr;
    }
    if (!m_inputs.bodies) return;
    QPointer self(this);
    m_shown = m_inputs.bodies(m_body, m_inputs.layout,
                              [self](const WorkbenchVideoSelection& selection) {
                                  // The guard turns a report that comes after the panel is gone
                                  // into a no-op.
                                  if (self) self->change(selection);
                              },
                              this);
    if (m_shown) layout()->addWidget(m_shown);
}

void StoryboardVideoSettingsPanel::change(const WorkbenchVideoSelection& selection) {
    const QString id = m_inputs.storyboardId.trimmed();
    // A blank id or a page that is gone ends quietly; only a missing draft gets the toast.
    if (id.isEmpty() || !m_inputs.page || m_inputs.page->isDisposed()) return;
    const std::optional<ShotPromptDraft> draft = storyboardDraftIn(m_inputs.page->currentState(), id);
    if (!draft) {
        showErrorToast(this, kDraftNotLoaded);
        return;
    }
    const ShotPromptDraft next = copyShotPromptDraft(*draft, {.videoConfig = shotVideoConfigOf(selection)});
    storeStoryboardDraft(m_inputs.page->commitTarget(), id, next);
}

}  // namespace corvane
