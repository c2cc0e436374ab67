/*
 * Keeps a page's generation settings in line with the model catalogue through two triggers: one
 * deferred check after construction and the model store's change signal. Both end in align, which
 * resolves settings from the catalogue and the current ones and commits them if they differ.
 */
#include "app/workbench/page/workbench_settings_follower.h"

#include "app/core/app_exceptions.h"
#include "app/workbench/core/workbench_commit_target.h"
#include "app/workbench/core/workbench_controller.h"
#include "app/workbench/core/workbench_model_options_store.h"
#include "platform/logger.h"

#include <QTimer>

namespace corvane {

WorkbenchSettingsFollower::WorkbenchSettingsFollower(std::weak_ptr<WorkbenchController> controller,
                                                     std::shared_ptr<WorkbenchModelOptionsStore> models,
                                                     QObject* parent)
    : QObject(parent), m_controller(std::move(controller)), m_models(std::move(models)) {
    m_seen = m_models->state().options;
    connect(m_models.get(), &platform::NotifierBase::changed, this, [this] { onCatalogue(); });
    // With a catalogue already loaded, the page gets one check on the next event loop turn, and
    // settings set by then are left alone. A later catalogue comes in through the signal connected
    // above.
    if (m_seen) {
        QTimer::singleShot(0, this, [this] {
            const auto page = m_controller.lock();
            if (!page || page->isDisposed() || page->currentState().generationSettings) return;
            if (const auto& options = m_models->state().options) align(*options);
        });
    }
}

void WorkbenchSettingsFollower::onCatalogue() {
    const auto& options = m_models->state().options;
    if (!options) return;
    const auto page = m_controller.lock();
    if (!page || page->isDisposed()) return;
    // Compares against the catalogue kept in m_seen, which stays unchanged when no refresh is
    // needed.
    if (!settingsNeedRefresh(page->currentState().generationSettings, *options, m_seen)) return;
    align(*options);
}

void WorkbenchSettingsFollower::align(const WorkbenchModelOptions& options) {
    m_seen = options;
    const auto page = m_controller.lock();
    if (!page || page->isDisposed()) return;
    const auto current = page->currentState().generationSettings;
    WorkbenchProjectGenerationSettings next;
    try {
        // A StateError leaves the page's settings as they were and is merely logged.
        next = resolveGenerationSettings(options, current);
    } catch (const StateError& error) {
        platform::logWarning(QStringLiteral("workbench.settings"), error.message());
        return;
    }
    if (current == next) return;
    (void)page->commitTarget().newCommandTicket().commitIfLive(
        [next](const WorkbenchState& state) { return state.copyWith({.generationSettings = next}); });
}

}  // namespace corvane
