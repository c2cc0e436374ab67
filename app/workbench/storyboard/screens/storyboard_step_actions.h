#pragma once

#include "app/workbench/core/workbench_command_outcome.h"
#include "app/workbench/core/workbench_records.h"

#include <QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

// The callbacks the storyboard step's page hands both its wide and its narrow workspace. Each
// that shows a dialog or a toast takes the widget it shows over. An unbound callback leaves its
// control disabled.

namespace corvane {

// Where the shot prompt workspace sits: in the step page, or in the shot detail dialog.
enum class StoryboardPromptWorkspaceLayout { workspace, detailDialog };

// The generate-video action of one shot, as a card shows it.
struct StoryboardShotVideoAction final {
    bool enabled = false;
    QString label;  // tooltip; empty reads "生视频"
    // Runs the generation; unbound when the action cannot run.
    std::function<QCoro::Task<WorkbenchCommandOutcome<>>()> press;
};

struct StoryboardStepActions {
    bool enabled = true;
    // The page model's own reaction to a selected shot (none needed).
    std::function<void(const StoryboardItem& item)> selectShot;
    // The step's generation settings (the narrow layout's sheet).
    std::function<void(QWidget* context)> openSettings;
    std::function<void(QWidget* context)> openStylePicker;
    std::function<void(QWidget* context)> openCustomStyle;
    std::function<QCoro::Task<WorkbenchCommandOutcome<>>()> generate;
    std::function<QCoro::Task<WorkbenchCommandOutcome<>>(StoryboardItem item)> regenerate;
    // The shot script's mutations; each may raise an app error.
    std::function<QCoro::Task<WorkbenchCommandOutcome<>>(std::int64_t shotId)> deleteScriptShot;
    std::function<QCoro::Task<WorkbenchCommandOutcome<>>(std::vector<std::int64_t> shotIds)> deleteScriptShots;
    std::function<QCoro::Task<WorkbenchCommandOutcome<>>(std::int64_t episodeId, std::vector<std::int64_t> order)>
        reorderShots;
    std::function<QCoro::Task<WorkbenchCommandOutcome<>>(std::int64_t episodeId, std::int64_t durationSeconds)> addShot;
    std::function<QCoro::Task<WorkbenchCommandOutcome<>>(std::int64_t shotId, nlohmann::json changedFields,
                                                         std::int64_t expectedShotVersion)>
        saveShot;
    // Asks "确认删除分镜？" first; a declined question answers cancelled.
    std::function<QCoro::Task<WorkbenchCommandOutcome<>>(QWidget* context, StoryboardItem item)> deleteStoryboard;
    // The generate-video action of a shot from its loaded detail, for the page's project and copy.
    std::function<StoryboardShotVideoAction(std::optional<std::int64_t> projectId,
                                            std::optional<std::int64_t> scriptCopyId, StoryboardItem detail)>
        shotVideoAction;
    std::function<void()> goToPreview;
    std::function<void()> goBack;
    // The shot detail dialog of a shot.
    std::function<void(QWidget* context, StoryboardItem item)> openDetail;
    // The shot's dubbing and subtitles.
    std::function<void(QWidget* context, StoryboardItem item)> openDubbing;
    // A shot's detail, read once while its versions hold; none when it cannot be read.
    std::function<QCoro::Task<std::optional<StoryboardItem>>(StoryboardItem item)> loadItemDetail;
    // Withdraws a queued regeneration by its scheduler task id.
    std::function<void(QString taskId)> cancelQueuedRegeneration;
    // The shot's own video with its play bar, for a shot with a video URL; unbound: its cover.
    std::function<QWidget*(const StoryboardItem& item, QWidget* parent)> shotVideoTile;
    // The prompt editor of a shot, with the assets its prompt refers to; unbound: the shot's
    // stored references only.
    std::function<QWidget*(const QString& storyboardId, QWidget* parent)> shotPromptEditor;
    // The project's video model, ratio and resolution, which every shot's video starts from, as
    // a control that keeps itself up to date; unbound: none is shown.
    std::function<QWidget*(QWidget* parent)> projectVideoSettings;
};

}  // namespace corvane
