#pragma once

#include <QString>

#include <optional>

namespace corvane {

// What a followed task belongs to: the signed-in user, a project, or one script copy of it.
enum class WorkbenchTaskScopeKind { user, project, copy };

// The kinds of service task the workbench follows and recovers after a restart.
// `export_` is the member "export" (a C++ keyword).
enum class WorkbenchRecoverableTaskType {
    scriptGeneration,
    scriptPolishing,
    assetGeneration,
    assetRegeneration,
    assetImageGeneration,
    storyboardGeneration,
    styleReferenceGeneration,
    export_,
};

inline constexpr WorkbenchRecoverableTaskType kWorkbenchRecoverableTaskTypes[] = {
    WorkbenchRecoverableTaskType::scriptGeneration,     WorkbenchRecoverableTaskType::scriptPolishing,
    WorkbenchRecoverableTaskType::assetGeneration,      WorkbenchRecoverableTaskType::assetRegeneration,
    WorkbenchRecoverableTaskType::assetImageGeneration, WorkbenchRecoverableTaskType::storyboardGeneration,
    WorkbenchRecoverableTaskType::styleReferenceGeneration, WorkbenchRecoverableTaskType::export_,
};

QString memberName(WorkbenchTaskScopeKind kind);          // "copy"
QString memberName(WorkbenchRecoverableTaskType type);    // "export"
QString toString(WorkbenchTaskScopeKind kind);            // "WorkbenchTaskScopeKind.copy"
QString toString(WorkbenchRecoverableTaskType type);      // "WorkbenchRecoverableTaskType.export"
std::optional<WorkbenchTaskScopeKind> workbenchTaskScopeKindFromName(const QString& name);
std::optional<WorkbenchRecoverableTaskType> workbenchRecoverableTaskTypeFromName(const QString& name);

// The text the page shows when a task of this kind failed.
QString taskFailureMessage(WorkbenchRecoverableTaskType type);

// The kind a service task type text is followed as; unknown texts count as script work.
WorkbenchRecoverableTaskType taskKindGroup(const QString& serviceTaskType);

// True for the service task type texts that are followed again after a restart.
bool isRecoverableTaskTypeText(const QString& serviceTaskType);

// The kinds of the client's own scheduled AI work.
enum class WorkbenchAiTaskType {
    assetExtraction,
    assetGridRegeneration,
    assetImageGeneration,
    assetRegeneration,
    customStyleGeneration,
    storyboardGeneration,
    storyboardRegeneration,
    videoExport,
};

QString memberName(WorkbenchAiTaskType type);  // "storyboardGeneration"
QString toString(WorkbenchAiTaskType type);    // "WorkbenchAiTaskType.storyboardGeneration"

// The kind texts that generation commands send to the service with their task requests.
namespace workbench_task_kind {
inline constexpr char kScriptGen[] = "script_gen";
inline constexpr char kStoryboardGen[] = "storyboard_gen";
inline constexpr char kRoleGen[] = "role_gen";
inline constexpr char kSceneGen[] = "scene_gen";
inline constexpr char kPropGen[] = "prop_gen";
inline constexpr char kAssetImageBatch[] = "asset_image_batch";
inline constexpr char kStoryboardVideo[] = "storyboard_video";
}  // namespace workbench_task_kind

}  // namespace corvane
