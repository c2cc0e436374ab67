#pragma once

#include "app/workbench/core/workbench_command_outcome.h"
#include "app/workbench/core/workbench_command_ticket.h"
#include "app/workbench/core/workbench_model_options.h"
#include "app/workbench/core/workbench_project_generation_settings_save.h"
#include "app/workbench/core/workbench_records.h"
#include "platform/provider_scope.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace corvane {

class WorkbenchCommitTarget;
class WorkbenchController;

inline constexpr auto kSettingsNotLoadedMessage = "模型配置尚未加载完成";
inline constexpr auto kInvalidStyleMessage = "画面风格无效";
inline constexpr auto kNoImageModelsMessage = "暂无可用图片模型";

// Saves the project's generation settings: only in the state before the project exists, else
// against the project's context version (one reload and resend on a stale version). The ticket
// is the scope of the session the save belongs to.
QCoro::Task<WorkbenchCommandOutcome<>> applyProjectGenerationSettings(ProjectContextSaveService service,
                                                                      WorkbenchCommandTicket scope,
                                                                      WorkbenchProjectGenerationSettings next);

// The storyboard's side of a style choice: the chosen style becomes the selected one.
WorkbenchCommandOutcome<> applyVisualStyleChoice(const WorkbenchCommandTicket& ticket,
                                                 const WorkbenchVisualStyle& style);

// The settings commands of the workbench page, each under a new ticket of the page.
class ProjectGenerationSettingsCommands {
public:
    ProjectGenerationSettingsCommands(std::shared_ptr<WorkbenchCommitTarget> target, ProjectContextSaveService service);

    QCoro::Task<WorkbenchCommandOutcome<>> applyModelOption(std::int64_t imageModelId);
    QCoro::Task<WorkbenchCommandOutcome<>> applyTextModel(std::int64_t textModelId);
    QCoro::Task<WorkbenchCommandOutcome<>> applyVideoGenerationSettings(std::int64_t videoDuration,
                                                                        std::int64_t videoModelId, QString videoRatio,
                                                                        QString videoResolution);
    QCoro::Task<WorkbenchCommandOutcome<>> chooseProjectVisualStyle(WorkbenchVisualStyle style);

    // The image model sheet: a warning toast without models, else the chosen row applied.
    QCoro::Task<void> pickImageModel(QWidget* context, std::optional<WorkbenchModelOptions> options);

private:
    std::shared_ptr<WorkbenchCommitTarget> m_target;
    ProjectContextSaveService m_service;
};

// The settings commands of a page, over the scope's context save service.
std::shared_ptr<ProjectGenerationSettingsCommands> pageSettingsCommands(platform::ProviderRef ref,
                                                                        WorkbenchController& page);

}  // namespace corvane
