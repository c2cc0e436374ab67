/*
 * Carries a step's data from request to page state. stepLoadRequestOf gathers what the page knows,
 * loadStepData answers the script step itself and hands other steps to the loader, and
 * applyStepLoadResult folds the result into a new state. The providers hold defaults that fail,
 * load nothing or are empty until a step supplies its own.
 */
#include "app/workbench/core/workbench_step_data_loader.h"

#include "app/core/app_error.h"
#include "app/core/app_exceptions.h"

namespace corvane {

namespace {

QCoro::Task<StepLoadResult> noStepLoader(StepLoadRequest request) {
    throw StateError(QStringLiteral("No data loader for ") + toString(request.step));
    // Never reached, but it makes the function a coroutine, so the StateError is kept in the task
    // and surfaces where that is awaited, not at the call.
    co_return StepLoadResult{};
}

}  // namespace

const platform::Provider<const WorkbenchStepResourceLoader> workbenchStepResourceLoaderProvider{
    QStringLiteral("workbenchStepResourceLoader"),
    [](platform::ProviderRef&) { return std::make_shared<const WorkbenchStepResourceLoader>(noStepLoader); }};

namespace {

QCoro::Task<bool> loadNothingOnEntry(std::int64_t, WorkbenchState, WorkbenchStep, WorkbenchCommandTicket) {
    co_return false;
}

}  // namespace

const platform::Provider<const WorkbenchStepEntryLoader> workbenchStepEntryLoaderProvider{
    QStringLiteral("workbenchStepEntryLoader"),
    [](platform::ProviderRef&) { return std::make_shared<const WorkbenchStepEntryLoader>(loadNothingOnEntry); }};

// The default is an empty std::function, so it must be tested before a call.
const platform::Provider<const WorkbenchStoryboardListReader> workbenchStoryboardListReaderProvider{
    QStringLiteral("workbenchStoryboardListReader"),
    [](platform::ProviderRef&) { return std::make_shared<const WorkbenchStoryboardListReader>(); }};

const platform::Provider<const WorkbenchPreviewStepLoader> workbenchPreviewStepLoaderProvider{
    QStringLiteral("workbenchPreviewStepLoader"), [](platform::ProviderRef&) {
        return std::make_shared<const WorkbenchPreviewStepLoader>(
            [](StepLoadRequest) -> QCoro::Task<std::optional<WorkbenchPreviewState>> { co_return std::nullopt; });
    }};

StepLoadRequest stepLoadRequestOf(const WorkbenchState& state, std::optional<std::int64_t> scriptCopyId,
                                  WorkbenchStep step) {
    // Trimming makes a blank ratio count as missing: " " with a video ratio of "16:9 " gives
    // "16:9".
    QString ratio = state.aspectRatio.trimmed();
    if (ratio.isEmpty() && state.generationSettings) ratio = state.generationSettings->videoRatio.trimmed();
    if (ratio.isEmpty()) ratio = QStringLiteral("9:16");
    // A missing project becomes id 0, which loadStepData rejects for the script step.
    return StepLoadRequest{.projectId = state.projectId.value_or(0),
                           .scriptCopyId = scriptCopyId,
                           .step = step,
                           .storyboardShots = state.storyboardShots,
                           .withStoryboard = true,
                           .reload = false,
                           .projectTitle = state.projectTitle,
                           .aspectRatio = ratio,
                           .scriptEpisodes = state.scriptEpisodes};
}

QCoro::Task<StepLoadResult> loadStepData(WorkbenchStepResourceLoader loader, StepLoadRequest request) {
    if (request.step == WorkbenchStep::script) {
        if (request.projectId < 1) throw ValidationError(QStringLiteral("Project id is required"));
        co_return StepLoadResult{.step = WorkbenchStep::script, .scriptText = QString(), .fold = {}, .previewState = {}};
    }
    if (!loader) throw StateError(QStringLiteral("No data loader for ") + toString(request.step));
    // The loader is a by-value parameter, so it lives in this coroutine's frame until the awaited
    // load ends, along with whatever it captured.
    co_return co_await loader(std::move(request));
}

WorkbenchState applyStepLoadResult(const WorkbenchState& state, const StepLoadResult& result) {
    // A result without a fold leaves the state as it is.
    if (result.step != WorkbenchStep::script) return result.fold ? result.fold(state) : state;
    WorkbenchState next = state.copyWith({.pastedScriptText = result.scriptText, .scriptContent = result.scriptText});
    // The empty text that loadStepData yields for the script step takes this path, so applying it
    // unfilled removes script from completedSteps.
    if (result.scriptText.trimmed().isEmpty()) {
        next.completedSteps.erase(WorkbenchStep::script);
    } else {
        next.completedSteps.insert(WorkbenchStep::script);
    }
    return next;
}

}  // namespace corvane
