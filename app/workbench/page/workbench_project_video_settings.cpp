/*
 * Keeps a video settings trigger in step with the page's generation settings and the model
 * catalogue. Changes of either notifier run the same follow(), which rebuilds the trigger's whole
 * input from both current states. Choices go the other way, through the save function shared with
 * the settings bindings.
 */
#include "app/workbench/page/workbench_project_video_settings.h"

#include "app/workbench/core/workbench_controller.h"
#include "app/workbench/core/workbench_controller_providers.h"
#include "app/workbench/core/workbench_model_options_store.h"
#include "app/workbench/core/workbench_providers.h"
#include "app/workbench/media/video/workbench_video_settings_panel.h"
#include "app/workbench/page/workbench_settings_bindings.h"

#include <QHBoxLayout>
#include <QPointer>

namespace corvane {

WorkbenchProjectVideoSettings::WorkbenchProjectVideoSettings(platform::ProviderRef ref, std::int64_t sessionKey,
                                                             QWidget* parent)
    : QWidget(parent),
      m_controller(ref.read(workbenchControllerProvider, sessionKey)),
      m_models(ref.read(workbenchModelOptionsProvider)) {
    setObjectName(QStringLiteral("workbench-project-video-settings"));
    const auto save = workbenchSettingsChoices(ref, m_controller, QPointer<QWidget>(this)).video;
    m_trigger = new WorkbenchVideoSettingsTrigger({}, {}, false, save, this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_trigger);
    row->addStretch(1);
    connect(m_controller.get(), &platform::NotifierBase::changed, this, [this] { follow(); });
    connect(m_models.get(), &platform::NotifierBase::changed, this, [this] { follow(); });
    // The trigger was created with empty choices, so this first pass shows what both sources
    // already hold.
    follow();
}

void WorkbenchProjectVideoSettings::follow() {
    if (m_controller->isDisposed()) return;
    const WorkbenchState state = m_controller->currentState();
    // The state holds the settings before the choice until the save answers.
    if (state.savingGenerationSettings) return;
    const WorkbenchModelOptionsLoad& load = m_models->state();
    using Status = WorkbenchModelOptionsLoad::Status;
    // A catalogue that is still idle counts as loading, and so does a loaded one while the
    // controller itself is loading.
    const bool loading = load.status == Status::idle || load.status == Status::loading ||
                         m_controller->state().status == WorkbenchControllerValue::Status::loading;
    const auto& settings = state.generationSettings;
    m_trigger->setLoading(loading);
    // Missing options give an empty model list and missing settings a default selection. The last
    // argument is true only with settings present and nothing busy, so a running operation turns
    // it false even though the selection is still passed.
    m_trigger->setChoices(load.options ? load.options->videoModels : std::vector<WorkbenchModelOption>{},
                          settings ? videoSelectionOf(*settings) : WorkbenchVideoSelection{},
                          settings.has_value() && state.busy == WorkbenchBusy::none);
}

}  // namespace corvane
