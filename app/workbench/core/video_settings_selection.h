#pragma once

#include "app/core/value_hash.h"
#include "app/workbench/core/shot_prompt_draft.h"
#include "app/workbench/core/workbench_model_options.h"
#include "app/workbench/core/workbench_project_generation_settings.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// The four video generation values every video settings control works on, and how a choice of
// one of them is fitted to what the chosen video model offers.

namespace corvane {

inline constexpr auto kVideoModelIncompleteMessage = "视频模型参数不完整";

// Where a shot's video settings controls sit: beside the generate button of a shot's prompt
// (compact, status as an icon with its text as tooltip) or in the shot detail's footer.
enum class StoryboardVideoSettingsControlsLayout { compact, footer };

struct WorkbenchVideoSelection final {
    std::int64_t videoModelId = 0;
    std::int64_t videoDuration = 0;  // seconds
    QString videoRatio;
    QString videoResolution;

    bool operator==(const WorkbenchVideoSelection&) const = default;
    std::size_t hash() const { return hashValues(videoModelId, videoDuration, videoRatio, videoResolution); }
};

// A model the user may pick: it offers at least one ratio, one resolution and one duration.
bool isUsableVideoModel(const WorkbenchModelOption& model);
// The usable models, in order.
std::vector<WorkbenchModelOption> usableVideoModelOptions(const std::vector<WorkbenchModelOption>& models);
// The model's default duration when it offers it, else its first; 0 when it offers none.
std::int64_t defaultVideoDuration(const WorkbenchModelOption& model);

// The selection fitted to the usable models: the model of its id, else the first; the ratio and
// the resolution kept when the model offers them, else its first; the duration kept when offered,
// else defaultVideoDuration. Without usable models the selection stays as given.
WorkbenchVideoSelection normaliseVideoSelection(const std::vector<WorkbenchModelOption>& models,
                                                WorkbenchVideoSelection selection);

// The project settings panel's model choice: the current values fitted to the new model.
WorkbenchVideoSelection panelVideoModelChoice(const WorkbenchModelOption& model, const WorkbenchVideoSelection& current);
// The settings dialog's model choice: the new model's first ratio and resolution, its default
// duration.
WorkbenchVideoSelection dialogVideoModelChoice(const WorkbenchModelOption& model);
// A shot's model choice: the ratio kept when the model offers it, else its first; its first
// resolution; its default duration. A model that is not usable raises StateError
// "视频模型参数不完整".
WorkbenchVideoSelection shotVideoModelChoice(const WorkbenchModelOption& model, const WorkbenchVideoSelection& current);

// The project's settings with the shot's own video values put in where it has them.
WorkbenchVideoSelection shotVideoSelection(const WorkbenchProjectGenerationSettings& project,
                                           const ShotVideoConfig& shot);
WorkbenchVideoSelection videoSelectionOf(const WorkbenchProjectGenerationSettings& settings);
// The shot's video values as the selection holds them, all four set.
ShotVideoConfig shotVideoConfigOf(const WorkbenchVideoSelection& selection);

}  // namespace corvane
