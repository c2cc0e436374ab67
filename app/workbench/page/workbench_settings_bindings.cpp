/*
 * Connects a workbench page to its generation settings, both for the user's choices and for
 * changes of the model catalogue. A choice locks the page, obtains the settings commands and runs
 * the save as a detached coroutine in the crash report zone. The follower goes the other way:
 * signals of the model store and of the page lead to align, which derives settings from the
 * catalogue and commits them to the page's state. The page is held weakly throughout, so each path
 * locks it and gives up once it is gone or disposed.
 */
#include "app/workbench/page/workbench_settings_bindings.h"

#include "app/core/app_exceptions.h"
#include "app/core/crash_report_zone.h"
#include "app/workbench/assets/project_generation_settings_commands.h"
#include "app/workbench/assets/screens/asset_command_feedback.h"
#include "app/workbench/assets/style_providers.h"
#include "app/workbench/core/workbench_commit_target.h"
#include "app/workbench/core/workbench_controller.h"
#include "app/workbench/core/workbench_model_options_store.h"
#include "platform/logger.h"

#include <QTimer>
#include <QWidget>

namespace corvane {
namespace {

using SettingsChange =
    std::function<QCoro::Task<WorkbenchCommandOutcome<>>(ProjectGenerationSettingsCommands& commands)>;

// A failed save is told by the state's notice, so only a raised failure is toasted here.
QCoro::Task<void> changeSettingsOn(std::shared_ptr<ProjectGenerationSettingsCommands> commands,
                                   QPointer<QWidget> screen, SettingsChange change) {
    // The command's task works on *commands, so the shared pointer is taken by value: the
    // coroutine frame owns it until the await below is over, even if the page closes during the
    // save.
    auto running = change(*commands);
    auto told = toldRaisedFailure(std::move(running), screen, QString::fromUtf8(kContextSaveFailedMessage));
    co_await std::move(told);
}

}  // namespace

std::function<void(QWidget* context)> workbenchStylePickerOpener(platform::ProviderRef ref,
                                                                std::weak_ptr<WorkbenchController> page) {
    // The returned function may be stored for long, so it captures the page weakly; the lock lasts
    // for the call and is handed on to the picker.
    return [ref, page](QWidget* context) {
        const auto alive = page.lock();
        if (!alive || alive->isDisposed() || !context) return;
        runInZone(showWorkbenchStylePicker(context, ref, alive));
    };
}

WorkbenchSettingsChoices workbenchSettingsChoices(platform::ProviderRef ref, std::weak_ptr<WorkbenchController> page,
                                                  QPointer<QWidget> screen) {
    // Shared by the three choices, each of which holds its own copy. The page is looked up when
    // the user chooses, not when the choices are built, and a choice made after the page is gone
    // is dropped silently.
    const auto change = [ref, page, screen](SettingsChange apply) {
        const auto alive = page.lock();
        if (!alive || alive->isDisposed()) return;
        runInZone(changeSettingsOn(pageSettingsCommands(ref, *alive), screen, std::move(apply)));
    };
    WorkbenchSettingsChoices choices;
    choices.textModel = [change](std::int64_t modelId) {
        change([modelId](ProjectGenerationSettingsCommands& commands) { return commands.applyTextModel(modelId); });
    };
    choices.imageModel = [change](std::int64_t modelId) {
        change([modelId](ProjectGenerationSettingsCommands& commands) { return commands.applyModelOption(modelId); });
    };
    // The choice comes by reference, so the inner closure copies it and does not depend on the
    // caller's object while the save runs. Its four values go to one command and are saved
    // together.
    choices.video = [change](const WorkbenchSettingsChoice& choice) {
        change([choice](ProjectGenerationSettingsCommands& commands) {
            return commands.applyVideoGenerationSettings(choice.videoDuration, choice.videoModelId, choice.videoRatio,
                                                         choice.videoResolution);
        });
    };
    return choices;
}

WorkbenchSettingsFollower::WorkbenchSettingsFollower(std::weak_ptr<WorkbenchController> controller,
                                                     std::shared_ptr<WorkbenchModelOptionsStore> models,
                                                     QObject* parent)
    : QObject(parent), m_controller(std::move(controller)), m_models(std::move(models)) {
    // Taken before connecting, so the first change signal is compared with the catalogue that was
    // there at construction.
    m_seen = m_models->state().options;
    connect(m_models.get(), &platform::NotifierBase::changed, this, [this] { onCatalogue(); });
    if (const auto page = m_controller.lock())
        connect(page.get(), &platform::NotifierBase::changed, this, [this] { scheduleWhileUnset(); });
    // Covers a catalogue loaded before the follower existed, for which the store may send no
    // further signal.
    scheduleWhileUnset();
}

// Runs on every page change, so m_scheduled folds a burst of changes into one queued check. Once
// settings are present it returns early, which also ends the cycle when align's own commit makes
// the page signal again.
void WorkbenchSettingsFollower::scheduleWhileUnset() {
    if (m_scheduled || !m_models->state().options) return;
    const auto page = m_controller.lock();
    if (!page || page->isDisposed() || page->currentState().generationSettings) return;
    m_scheduled = true;
    // Passing this as context drops the timer if the follower is destroyed first. Page, settings
    // and catalogue are read again inside, since any of them may have changed before the event
    // loop gets here.
    QTimer::singleShot(0, this, [this] {
        m_scheduled = false;
        const auto alive = m_controller.lock();
        if (!alive || alive->isDisposed() || alive->currentState().generationSettings) return;
        if (const auto& options = m_models->state().options) align(*options);
    });
}

void WorkbenchSettingsFollower::onCatalogue() {
    const auto& options = m_models->state().options;
    if (!options) return;
    const auto page = m_controller.lock();
    if (!page || page->isDisposed()) return;
    // m_seen still holds the earlier catalogue here; align overwrites it, so this comparison has
    // to come first.
    if (!settingsNeedRefresh(page->currentState().generationSettings, *options, m_seen)) return;
    align(*options);
}

void WorkbenchSettingsFollower::align(const WorkbenchModelOptions& options) {
    // Recorded before resolving, so a catalogue that cannot be resolved counts as seen too.
    m_seen = options;
    const auto page = m_controller.lock();
    if (!page || page->isDisposed()) return;
    const auto current = page->currentState().generationSettings;
    WorkbenchProjectGenerationSettings next;
    try {
        next = resolveGenerationSettings(options, current);
    } catch (const StateError& error) {
        platform::logWarning(QStringLiteral("workbench.settings"), error.message());
        return;
    }
    // Unset settings never equal a resolved value, so a page without settings passes on to the
    // commit; equal settings cause none.
    if (current == next) return;
    (void)page->commitTarget().newCommandTicket().commitIfLive(
        [next](const WorkbenchState& state) { return state.copyWith({.generationSettings = next}); });
}

}  // namespace corvane
