/*
 * Builds the script step of the page and keeps it in line with the published state. State flows
 * one way, from the controller and the model options through viewStateOf() into the body, while
 * user actions come back through the handler struct filled in the constructor. follow() is the
 * single update path: it runs on each change of either source and also when the user asks for a
 * generation. Uploading, removing and generating run as coroutines that own what they need, so
 * they can finish after the widget is gone. The bindings and sources are held strongly by the
 * widget and weakly by most handlers.
 */
#include "app/workbench/page/workbench_script_step_host.h"

#include "app/ui/widgets/app_text_controller.h"
#include "app/workbench/core/workbench_controller.h"
#include "app/workbench/core/workbench_controller_providers.h"
#include "app/workbench/core/workbench_model_options_store.h"
#include "app/workbench/core/workbench_providers.h"
#include "app/workbench/core/workbench_step_navigator.h"
#include "app/workbench/kit/prompt_candidate_loaders.h"
#include "app/workbench/page/workbench_settings_bindings.h"
#include "app/workbench/script/script_copy_providers.h"
#include "app/workbench/script/script_file_commands.h"
#include "app/workbench/script/script_step_body.h"
#include "app/workbench/script/script_step_controller.h"

#include <QPointer>
#include <QVBoxLayout>

namespace corvane {

namespace {

// A pure mapping with no access to the widget, so the constructor and follow() get equal views
// from equal inputs and follow() can compare them.
ScriptStepViewState viewStateOf(const WorkbenchState& state, bool pendingGeneration,
                                const WorkbenchModelOptionsLoad& models) {
    // Either sign is enough: a script task with a status, or the blocking task of script
    // generation. The second covers the stretch in which no task status has been set.
    const bool generating = state.scriptTaskStatus.has_value() || state.blockingTask == WorkbenchBlockingTask::scriptGeneration;
    ScriptStepViewState view;
    if (state.inputFile) view.uploadedFileName = state.inputFile->name;
    view.uploadProcessing = state.scriptFileBusy;
    view.styleName = state.selectedStyle ? state.selectedStyle->name : QString();
    // Wider than generating: a blocking task of another kind makes the step busy but leaves
    // generating false.
    view.busy = state.busy != WorkbenchBusy::none || state.blockingTask.has_value();
    // Without stored settings the selection keeps its default value.
    if (const auto& settings = state.generationSettings) {
        view.selection = ScriptModelSelection{.textModelId = settings->textModelId,
                                              .imageModelId = settings->imageModelId,
                                              .videoModelId = settings->videoModelId,
                                              .videoSetting1 = settings->videoRatio,
                                              .videoSetting2 = settings->videoResolution,
                                              .videoDuration = settings->videoDuration};
    }
    // Both flags are false in any other status. The lists below are copied whenever options are
    // held, whatever the status says.
    view.modelOptionsLoading = models.status == WorkbenchModelOptionsLoad::Status::loading;
    view.modelOptionsFailed = models.status == WorkbenchModelOptionsLoad::Status::failed;
    if (models.options) {
        view.textModels = models.options->textModels;
        view.imageModels = models.options->imageModels;
        view.videoModels = models.options->videoModels;
    }
    view.generating = generating;
    // The pending and generating flags are never both true. Right after the click pending is true
    // and generating false; once a task status arrives they are false and true, even if the caller
    // still passes pendingGeneration as true.
    view.pendingGeneration = pendingGeneration && !generating;
    view.canGenerate = !generating;
    return view;
}

// Holds the step controller while the generation runs: the page may go meanwhile. Once the
// copy is in, the page moves on to the assets step, where the project now resumes.
QCoro::Task<void> generateOn(std::shared_ptr<ScriptStepController> script, QString idea,
                             std::vector<nlohmann::json> assets, std::weak_ptr<WorkbenchPageBindings> page) {
    // Idea and assets are taken by value and moved on, so an edit made in the page after the click
    // does not change this request.
    auto generating = script->generateScript(std::move(idea), std::move(assets));
    const WorkbenchCommandOutcome<> outcome = co_await std::move(generating);
    // An outcome that was not applied leaves the user on the script step.
    if (!outcome.isApplied()) co_return;
    // Locked after the wait, since the page may have closed in the meantime. The step is then not
    // switched, but the generation itself has run to its end.
    const auto bindings = page.lock();
    if (bindings && bindings->selectStep) bindings->selectStep(WorkbenchStep::assets);
}

// The shared pointer sits in the coroutine frame and keeps the controller alive until the deletion
// has finished, because the handler that starts it drops the task at once.
QCoro::Task<void> removeFileOn(std::shared_ptr<ScriptStepController> script) {
    auto removing = script->files().deleteScriptFile();
    co_await std::move(removing);
}

// The picked file is a by-value parameter, so its bytes and name stay valid in the coroutine frame
// for the whole upload.
QCoro::Task<void> uploadFileOn(std::shared_ptr<ScriptStepController> script, PickedScriptFile file) {
    auto uploading = script->files().uploadScriptFile(file.bytes, file.fileName);
    co_await std::move(uploading);
}

}  // namespace

WorkbenchScriptStepHost::WorkbenchScriptStepHost(platform::ProviderRef ref, std::int64_t sessionKey,
                                                 std::shared_ptr<WorkbenchPageBindings> bindings, QWidget* parent)
    : QWidget(parent),
      m_ref(ref),
      m_key(sessionKey),
      m_bindings(std::move(bindings)),
      m_controller(ref.read(workbenchControllerProvider, sessionKey)),
      m_idea(new AppTextController(QString(), this)),
      m_script(new AppTextController(QString(), this)),
      m_models(ref.read(workbenchModelOptionsProvider)) {
    setObjectName(QStringLiteral("workbench-step-body-script"));
    // One snapshot serves the texts, the references and the first view, so they agree with each
    // other.
    const WorkbenchState state = m_controller->currentState();
    m_idea->setText(state.ideaText);
    m_script->setText(state.pastedScriptText);
    // Remembers what the editor was seeded with, so the first follow() does not take the same text
    // for a new one.
    m_lastStateScript = state.pastedScriptText;

    ScriptStepHandlers handlers;
    // Taken from the member because the parameter was already moved from in the initializer list.
    const std::weak_ptr<WorkbenchPageBindings> weakBindings = m_bindings;
    handlers.ideaTextChanged = [weakBindings](const QString& text) {
        if (const auto alive = weakBindings.lock()) alive->autosave->ideaTextChanged(text);
    };
    handlers.ideaReferences = state.referencedAssets;
    handlers.personalAssetCandidates = ref.read(promptCandidateLoadersProvider)->personalAssets;
    QPointer<WorkbenchScriptStepHost> host(this);
    handlers.ideaMentionsChanged = [host](const std::vector<nlohmann::json>& mentions) {
        // Once set, even an empty list counts. If the user removes the last mention, an empty list
        // is sent with the generation and not the stored references.
        if (host) host->m_ideaMentions = mentions;
    };
    handlers.scriptTextChanged = [weakBindings](const QString& text) {
        if (const auto alive = weakBindings.lock()) alive->autosave->scriptTextChanged(text);
    };
    QPointer<WorkbenchScriptStepHost> self(this);
    handlers.generate = [self, ref, sessionKey, weakBindings]() -> QCoro::Task<void> {
        // With the host gone there is no idea text to read, so the caller gets a task that ends at
        // once.
        if (!self) return []() -> QCoro::Task<void> { co_return; }();
        // Set before follow(), so the body shows the pending state before the controller has
        // published anything about the task.
        self->m_pendingGeneration = true;
        self->follow();
        const WorkbenchState current = self->m_controller->currentState();
        // The text and mentions are read here, while the host is known to exist. The coroutine
        // gets copies and no pointer to the widget.
        return generateOn(ref.read(scriptStepControllerProvider, sessionKey), self->m_idea->text(),
                          self->m_ideaMentions.value_or(current.referencedAssets), weakBindings);
    };
    // The returned task is dropped; a QCoro task starts at once and runs on without its handle.
    handlers.removeUploadedFile = [ref, sessionKey] { removeFileOn(ref.read(scriptStepControllerProvider, sessionKey)); };
    handlers.importScriptFile = [ref, sessionKey](PickedScriptFile file) {
        return uploadFileOn(ref.read(scriptStepControllerProvider, sessionKey), std::move(file));
    };
    const std::weak_ptr<WorkbenchController> weakController = m_controller;
    const std::weak_ptr<WorkbenchModelOptionsStore> weakModels = m_models;
    handlers.retryModelOptions = [weakModels] {
        if (const auto alive = weakModels.lock()) alive->reload();
    };
    handlers.goToStep = [weakBindings, weakController](WorkbenchStep step) {
        const auto bindings = weakBindings.lock();
        // The page's own switch comes first, since it also handles what follows a step change. The
        // navigator is the fallback when the bindings are gone or have no such function.
        if (bindings && bindings->selectStep) {
            bindings->selectStep(step);
        } else if (const auto alive = weakController.lock()) {
            alive->stepNavigator()->goToStep(step);
        }
    };
    const WorkbenchSettingsChoices choices = workbenchSettingsChoices(ref, weakController, QPointer<QWidget>(this));
    handlers.textModelChosen = choices.textModel;
    handlers.imageModelChosen = choices.imageModel;
    handlers.videoSettingsChosen = choices.video;
    handlers.openStylePicker = workbenchStylePickerOpener(ref, weakController);

    // The idea page's inspiration section and work detail, as the shell binds them.
    m_body = new ScriptStepBody(viewStateOf(state, false, m_models->state()), std::move(handlers), m_idea, m_script,
                                *ref.read(scriptIdeaPageHooksProvider), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_body);
    // Connected after m_body exists, because follow() dereferences it.
    connect(m_controller.get(), &platform::NotifierBase::changed, this, [this] { follow(); });
    connect(m_models.get(), &platform::NotifierBase::changed, this, [this] { follow(); });
    new WorkbenchSettingsFollower(m_controller, m_models, this);
}

// Called for each publication of the controller or the options store, so both the script text and
// the view are compared before anything is written.
void WorkbenchScriptStepHost::follow() {
    const WorkbenchState state = m_controller->currentState();
    const ScriptStepViewState view = viewStateOf(state, m_pendingGeneration, m_models->state());
    // Cleared after the view was built, which already hides it while generating. If it stayed set,
    // the step would show as pending again once the task had ended.
    if (view.generating) m_pendingGeneration = false;
    // A text the state moved to (a generated or loaded script) reaches the editor; the user's own
    // typing reaches the state later with the same text, so it is never written over.
    if (state.pastedScriptText != m_lastStateScript) {
        // Updated even when the editor already has the text. If the user types "abc" and the state
        // later becomes "abc", the memory moves on and setText() is skipped.
        m_lastStateScript = state.pastedScriptText;
        if (m_script->text() != state.pastedScriptText) m_script->setText(state.pastedScriptText);
    }
    // Many publications change nothing this step shows; the comparison keeps them from reaching
    // the body.
    if (m_body->viewState() != view) m_body->setViewState(view);
}

}  // namespace corvane
