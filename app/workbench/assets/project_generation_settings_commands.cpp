/*
 * Changes a project's generation settings from the workbench page and commits the result into the
 * shared workbench state. Each command passes a function over the current settings to
 * applyChanged, which takes a new ticket and hands the edited copy to
 * applyProjectGenerationSettings. That step commits directly while there is no project; otherwise
 * it marks the save, awaits it and commits its result or its failure. After a failed save the
 * ticket is checked again, since its session may have ended during the wait.
 */
#include "app/workbench/assets/project_generation_settings_commands.h"

#include "app/ui/toast/app_toast.h"
#include "app/workbench/assets/image_model_picker_sheet.h"
#include "app/workbench/core/workbench_commit_target.h"
#include "app/workbench/core/workbench_controller.h"
#include "app/workbench/core/workbench_providers.h"

#include <QPointer>

namespace corvane {
namespace {

// Empty while the ticket's state lets the work go on, else the outcome the caller has to return as
// it is.
std::optional<WorkbenchCommandOutcome<>> scopeRefusal(const WorkbenchCommandTicket& scope) {
    return outcomeForCommitStatus<>(scope.state());
}

}  // namespace

QCoro::Task<WorkbenchCommandOutcome<>> applyProjectGenerationSettings(ProjectContextSaveService service,
                                                                      WorkbenchCommandTicket scope,
                                                                      WorkbenchProjectGenerationSettings next) {
    if (auto refused = scopeRefusal(scope)) co_return *refused;
    const auto current = scope.committer().currentState();
    if (!current) co_return WorkbenchCommandOutcome<>::cancelled();
    // A set flag means a save is already under way, so this one is turned away before it commits
    // or sends anything.
    if (current->savingGenerationSettings) co_return WorkbenchCommandOutcome<>::blockedAsDuplicate();
    if (!current->projectId) {
        // Without a project there is nothing to save against: next becomes the state's settings in
        // one commit and the service is not called.
        co_return scope.commitOutcome([next](const WorkbenchState& state) {
            return state.copyWith({.generationSettings = next});
        });
    }

    // The mark is committed before the request goes out; when that commit does not apply, its
    // outcome is returned and nothing is sent.
    const auto saving = scope.commitOutcome(markContextSaving);
    if (!saving.isApplied()) co_return saving;
    const std::int64_t projectId = *current->projectId;
    // With no settings in the state, base equals next. Commands that come through applyChanged are
    // refused earlier in that case.
    const auto base = current->generationSettings.value_or(next);
    std::optional<WorkbenchProjectRecord> record;
    std::exception_ptr failure;
    try {
        auto saved = co_await saveProjectContextChanges(service, false, base, current->contextVersion, projectId, next);
        record = std::move(saved);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The ticket comes first: once it is refused, a late failure neither touches the state nor
        // is reported as a network error.
        if (auto refused = scopeRefusal(scope)) co_return *refused;
        scope.commit(failContextSave);
        co_return WorkbenchCommandOutcome<>::failed(WorkbenchCommandReason::network,
                                                    QString::fromUtf8(kContextSaveFailedMessage));
    }
    // The function works on the state at commit time, which may have moved on since current was
    // read, so it carries its own copies of record and next.
    co_return scope.commitOutcome([record, next](const WorkbenchState& state) {
        return finishContextSave(state, record, true, next);
    });
}

WorkbenchCommandOutcome<> applyVisualStyleChoice(const WorkbenchCommandTicket& ticket,
                                                 const WorkbenchVisualStyle& style) {
    return ticket.commitIfLive([style](const WorkbenchState& state) { return state.copyWith({.selectedStyle = style}); });
}

ProjectGenerationSettingsCommands::ProjectGenerationSettingsCommands(std::shared_ptr<WorkbenchCommitTarget> target,
                                                                     ProjectContextSaveService service)
    : m_target(std::move(target)), m_service(std::move(service)) {}

namespace {

using SettingsChange = std::function<WorkbenchProjectGenerationSettings(WorkbenchProjectGenerationSettings)>;

QCoro::Task<WorkbenchCommandOutcome<>> applyChanged(std::shared_ptr<WorkbenchCommitTarget> target,
                                                    ProjectContextSaveService service, SettingsChange change) {
    // The settings are read at call time and change edits a copy, so fields it leaves alone keep
    // their present values: with image model 5 and text model 8, applyTextModel(9) hands on 5 and
    // 9.
    const auto settings = target->currentState().generationSettings;
    if (!settings)
        co_return WorkbenchCommandOutcome<>::blocked(WorkbenchCommandReason::validation,
                                                     QString::fromUtf8(kSettingsNotLoadedMessage));
    auto outcome = co_await applyProjectGenerationSettings(service, target->newCommandTicket(), change(*settings));
    co_return outcome;
}

SettingsChange withImageModel(std::int64_t imageModelId) {
    return [imageModelId](WorkbenchProjectGenerationSettings settings) {
        settings.imageModelId = imageModelId;
        return settings;
    };
}

}  // namespace

// Not a coroutine itself: applyChanged holds its own copies of the target and the service, so the
// running task does not need this object.
QCoro::Task<WorkbenchCommandOutcome<>> ProjectGenerationSettingsCommands::applyModelOption(std::int64_t imageModelId) {
    return applyChanged(m_target, m_service, withImageModel(imageModelId));
}

QCoro::Task<WorkbenchCommandOutcome<>> ProjectGenerationSettingsCommands::applyTextModel(std::int64_t textModelId) {
    return applyChanged(m_target, m_service, [textModelId](WorkbenchProjectGenerationSettings settings) {
        settings.textModelId = textModelId;
        return settings;
    });
}

QCoro::Task<WorkbenchCommandOutcome<>> ProjectGenerationSettingsCommands::applyVideoGenerationSettings(
    std::int64_t videoDuration, std::int64_t videoModelId, QString videoRatio, QString videoResolution) {
    return applyChanged(m_target, m_service, [=](WorkbenchProjectGenerationSettings settings) {
        settings.videoDuration = videoDuration;
        settings.videoModelId = videoModelId;
        settings.videoRatio = videoRatio;
        settings.videoResolution = videoResolution;
        return settings;
    });
}

QCoro::Task<WorkbenchCommandOutcome<>> ProjectGenerationSettingsCommands::chooseProjectVisualStyle(
    WorkbenchVisualStyle style) {
    // Copied before the first wait, because target is used again after the save, when this object
    // may be gone.
    const auto target = m_target;
    const auto service = m_service;
    if (style.styleId < 1)
        co_return WorkbenchCommandOutcome<>::blocked(WorkbenchCommandReason::validation,
                                                     QString::fromUtf8(kInvalidStyleMessage));
    const std::int64_t styleId = style.styleId;
    auto outcome = co_await applyChanged(target, service, [styleId](WorkbenchProjectGenerationSettings settings) {
        settings.styleId = styleId;
        return settings;
    });
    // The style is selected only once its id has been saved. The selection runs under a second
    // ticket, and its outcome is the one returned.
    if (!outcome.isApplied()) co_return outcome;
    co_return applyVisualStyleChoice(target->newCommandTicket(), style);
}

QCoro::Task<void> ProjectGenerationSettingsCommands::pickImageModel(QWidget* context,
                                                                   std::optional<WorkbenchModelOptions> options) {
    const auto target = m_target;
    const auto service = m_service;
    // Missing options count as an empty list, so both cases end in the toast.
    const auto models = options ? options->imageModels : std::vector<WorkbenchModelOption>{};
    QPointer<QWidget> screen(context);
    if (models.empty()) {
        showWarningToast(context, QString::fromUtf8(kNoImageModelsMessage));
        co_return;
    }
    // Serves only to give the sheet its current model; applyChanged reads the settings anew, so an
    // edit made while the sheet was open is kept.
    const auto settings = target->currentState().generationSettings;
    const auto chosen =
        co_await showImageModelPicker(context, models, settings ? std::optional(settings->imageModelId) : std::nullopt);
    // A sheet closed without a choice and a context destroyed meanwhile both end here, with
    // nothing saved.
    if (!chosen || !screen) co_return;
    co_await applyChanged(target, service, withImageModel(*chosen));
}

std::shared_ptr<ProjectGenerationSettingsCommands> pageSettingsCommands(platform::ProviderRef ref,
                                                                        WorkbenchController& page) {
    // shared_from_this needs the commit target to be owned by a shared_ptr already; the commands
    // then share that ownership.
    return std::make_shared<ProjectGenerationSettingsCommands>(page.commitTarget().shared_from_this(),
                                                               *ref.read(projectContextSaveServiceProvider));
}

}  // namespace corvane
