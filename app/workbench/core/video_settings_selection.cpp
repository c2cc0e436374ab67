/*
 * Fits a video selection to what a model offers and carries the four values between project
 * settings, selection and shot config. normaliseVideoSelection picks the model and leaves the
 * values to panelVideoModelChoice; the dialog and shot choices differ from it in how much of the
 * current selection they keep. defaultVideoDuration is the common fallback for durations. The
 * functions work on their arguments alone and share no state.
 */
#include "app/workbench/core/video_settings_selection.h"

#include "app/core/app_exceptions.h"

#include <algorithm>

namespace corvane {

namespace {

template <typename T>
bool offers(const std::vector<T>& list, const T& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// The condition groups as (offered or list empty), so front() is not reached on an empty list,
// where the value stays. With ratios "16:9" and "9:16", a current "1:1" becomes "16:9".
template <typename T>
T keptOrFirst(const std::vector<T>& list, const T& value) {
    return offers(list, value) || list.empty() ? value : list.front();
}

// Unlike keptOrFirst, a model without durations does not keep the current value: the duration
// becomes 0.
std::int64_t keptOrDefault(const WorkbenchModelOption& model, std::int64_t duration) {
    return offers(model.durations, duration) ? duration : defaultVideoDuration(model);
}

}  // namespace

bool isUsableVideoModel(const WorkbenchModelOption& model) {
    return !model.aspectRatios.empty() && !model.qualities.empty() && !model.durations.empty();
}

std::vector<WorkbenchModelOption> usableVideoModelOptions(const std::vector<WorkbenchModelOption>& models) {
    std::vector<WorkbenchModelOption> usable;
    std::copy_if(models.begin(), models.end(), std::back_inserter(usable), isUsableVideoModel);
    return usable;
}

std::int64_t defaultVideoDuration(const WorkbenchModelOption& model) {
    // The stated default counts only when it is in the list: a default of 8 with durations 5 and
    // 10 gives 5.
    if (model.defaultDuration && offers(model.durations, *model.defaultDuration)) return *model.defaultDuration;
    return model.durations.empty() ? 0 : model.durations.front();
}

WorkbenchVideoSelection normaliseVideoSelection(const std::vector<WorkbenchModelOption>& models,
                                                WorkbenchVideoSelection selection) {
    const std::vector<WorkbenchModelOption> usable = usableVideoModelOptions(models);
    if (usable.empty()) return selection;
    const auto found = std::find_if(usable.begin(), usable.end(),
                                    [&](const WorkbenchModelOption& m) { return m.modelId == selection.videoModelId; });
    // Both branches read an element of usable, which is not empty after the return above. When the
    // model falls back to the first one, the current values are still kept as far as that model
    // offers them.
    return panelVideoModelChoice(found != usable.end() ? *found : usable.front(), selection);
}

WorkbenchVideoSelection panelVideoModelChoice(const WorkbenchModelOption& model, const WorkbenchVideoSelection& current) {
    return {.videoModelId = model.modelId,
            .videoDuration = keptOrDefault(model, current.videoDuration),
            .videoRatio = keptOrFirst(model.aspectRatios, current.videoRatio),
            .videoResolution = keptOrFirst(model.qualities, current.videoResolution)};
}

WorkbenchVideoSelection dialogVideoModelChoice(const WorkbenchModelOption& model) {
    return {.videoModelId = model.modelId,
            .videoDuration = defaultVideoDuration(model),
            .videoRatio = model.aspectRatios.empty() ? QString() : model.aspectRatios.front(),
            .videoResolution = model.qualities.empty() ? QString() : model.qualities.front()};
}

WorkbenchVideoSelection shotVideoModelChoice(const WorkbenchModelOption& model, const WorkbenchVideoSelection& current) {
    // This check also guards front() on the qualities below, which would be undefined on an empty
    // list.
    if (!isUsableVideoModel(model)) throw StateError(QString::fromUtf8(kVideoModelIncompleteMessage));
    return {.videoModelId = model.modelId,
            .videoDuration = defaultVideoDuration(model),
            .videoRatio = keptOrFirst(model.aspectRatios, current.videoRatio),
            .videoResolution = model.qualities.front()};
}

WorkbenchVideoSelection videoSelectionOf(const WorkbenchProjectGenerationSettings& settings) {
    return {.videoModelId = settings.videoModelId,
            .videoDuration = settings.videoDuration,
            .videoRatio = settings.videoRatio,
            .videoResolution = settings.videoResolution};
}

WorkbenchVideoSelection shotVideoSelection(const WorkbenchProjectGenerationSettings& project,
                                           const ShotVideoConfig& shot) {
    WorkbenchVideoSelection selection = videoSelectionOf(project);
    if (shot.modelId) selection.videoModelId = *shot.modelId;
    if (shot.durationSeconds) selection.videoDuration = *shot.durationSeconds;
    if (shot.ratio) selection.videoRatio = *shot.ratio;
    if (shot.resolution) selection.videoResolution = *shot.resolution;
    return selection;
}

// A shot with this config no longer follows the project: shotVideoSelection gives back the same
// selection whatever the project's settings are.
ShotVideoConfig shotVideoConfigOf(const WorkbenchVideoSelection& selection) {
    return {.modelId = selection.videoModelId,
            .durationSeconds = selection.videoDuration,
            .ratio = selection.videoRatio,
            .resolution = selection.videoResolution};
}

}  // namespace corvane
