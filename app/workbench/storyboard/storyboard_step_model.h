#pragma once

#include "app/workbench/core/shot_prompt_draft.h"
#include "app/workbench/core/workbench_ai_task_types.h"
#include "app/workbench/core/workbench_asset.h"
#include "app/workbench/core/workbench_command_outcome.h"
#include "app/workbench/core/workbench_project_generation_settings.h"
#include "app/workbench/core/workbench_records.h"
#include "app/workbench/core/workbench_state.h"

#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class QWidget;

// What the storyboard step shows of its page, and the actions its panels reach the rest of the
// workbench through.

namespace corvane {

struct StoryboardStepView final {
    std::optional<std::int64_t> projectId;
    std::optional<std::int64_t> scriptCopyId;
    std::vector<StoryboardItem> storyboards;
    std::vector<WorkbenchAsset> scenes;
    std::vector<WorkbenchAsset> characters;
    std::vector<WorkbenchAsset> props;
    std::map<QString, ShotPromptDraft> drafts;
    std::optional<WorkbenchProjectGenerationSettings> generationSettings;
    WorkbenchBusy busy = WorkbenchBusy::none;
    bool completed = false;  // the storyboard step counts as done
    std::vector<ScriptEpisode> scriptEpisodes;  // the copy's shot script, episode by episode
    std::optional<WorkbenchVisualStyle> selectedStyle;
    // The project's supervised tasks: regenerations lock and restate their shots.
    std::vector<WorkbenchAiTaskSnapshot> tasks;

    bool operator==(const StoryboardStepView&) const = default;
};

StoryboardStepView storyboardStepViewOf(const WorkbenchState& state);

// Each takes the widget over which it shows its toasts or dialogs.
struct StoryboardPanelActions {
    // The shot detail dialog of a storyboard id (edit lock, load, toasts).
    std::function<QCoro::Task<void>(QWidget* context, QString storyboardId)> openStoryboardDetail;
    // A card's item detail, read once while its versions hold.
    std::function<QCoro::Task<std::optional<StoryboardItem>>(StoryboardItem item)> loadItemDetail;
    // The custom style dialog's create: true once the style was saved.
    std::function<QCoro::Task<bool>(QString name, QString prompt, bool generateReferenceImage,
                                    std::optional<std::int64_t> imageModelId, QString referenceImageUrl)>
        saveCustomStyle;
    // The storyboard data of the page loads again.
    std::function<void()> refreshWorkbenchData;
    // The image model sheet; a warning without models, the choice saved through the settings.
    std::function<void(QWidget* context)> chooseImageModel;
    // Saves an image model while the project's settings are loaded, else blocked / validation
    // "模型配置尚未加载完成".
    std::function<QCoro::Task<WorkbenchCommandOutcome<>>(std::int64_t imageModelId)> applyImageModel;
    // Picks an image file and uploads it into the asset's slot (1 when none is given).
    std::function<QCoro::Task<std::optional<WorkbenchAsset>>(QWidget* context, WorkbenchAsset asset, int slot)>
        uploadReferenceToSlot;
    // A new reference image of the asset; its URL, none when nothing was uploaded. Unbound while
    // the workbench has no uploader for it.
    std::function<QCoro::Task<std::optional<QString>>(QWidget* context, WorkbenchAsset asset)> uploadNewReference;
    // The asset detail dialog's action: the dialog closes, then the asset's generation starts.
    std::function<void(QWidget* dialog, WorkbenchAsset asset)> runAssetAction;
};

}  // namespace corvane
