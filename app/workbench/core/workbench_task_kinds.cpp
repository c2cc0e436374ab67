/*
 * Turns the task enums into texts and back, and sorts the service's task type texts into kinds.
 * The member names are spelled once, in the memberName switches: toString puts the enum's name in
 * front of them and the FromName lookups compare against them, so writing and reading a name stay
 * in step. The failure messages and the service texts are separate tables that have to be extended
 * by hand when a kind is added.
 */
#include "app/workbench/core/workbench_task_kinds.h"

#include <QStringList>

namespace corvane {
namespace {

// The type text is read as Latin-1. An empty member still leaves the dot, as in
// "WorkbenchTaskScopeKind.".
QString qualified(const char* type, const QString& member) { return QLatin1String(type) + QLatin1Char('.') + member; }

}  // namespace

// The switch has no default, so a compiler that warns about unhandled enumerators can point at a
// forgotten case. The empty return after it is reached only by a value outside the enumerators,
// such as a bad cast.
QString memberName(WorkbenchTaskScopeKind kind) {
    switch (kind) {
    case WorkbenchTaskScopeKind::user: return QStringLiteral("user");
    case WorkbenchTaskScopeKind::project: return QStringLiteral("project");
    case WorkbenchTaskScopeKind::copy: return QStringLiteral("copy");
    }
    return {};
}

QString memberName(WorkbenchRecoverableTaskType type) {
    switch (type) {
    case WorkbenchRecoverableTaskType::scriptGeneration: return QStringLiteral("scriptGeneration");
    case WorkbenchRecoverableTaskType::scriptPolishing: return QStringLiteral("scriptPolishing");
    case WorkbenchRecoverableTaskType::assetGeneration: return QStringLiteral("assetGeneration");
    case WorkbenchRecoverableTaskType::assetRegeneration: return QStringLiteral("assetRegeneration");
    case WorkbenchRecoverableTaskType::assetImageGeneration: return QStringLiteral("assetImageGeneration");
    case WorkbenchRecoverableTaskType::storyboardGeneration: return QStringLiteral("storyboardGeneration");
    case WorkbenchRecoverableTaskType::styleReferenceGeneration: return QStringLiteral("styleReferenceGeneration");
    // The text drops the underscore of the enumerator. Looking up "export" therefore finds this
    // kind, while "export_" finds none.
    case WorkbenchRecoverableTaskType::export_: return QStringLiteral("export");
    }
    return {};
}

QString toString(WorkbenchTaskScopeKind kind) { return qualified("WorkbenchTaskScopeKind", memberName(kind)); }

QString toString(WorkbenchRecoverableTaskType type) {
    return qualified("WorkbenchRecoverableTaskType", memberName(type));
}

// Takes the bare member name and matches it exactly, including case: "copy" is found, "Copy" and
// "WorkbenchTaskScopeKind.copy" give nullopt.
std::optional<WorkbenchTaskScopeKind> workbenchTaskScopeKindFromName(const QString& name) {
    // This list is written out by hand. A scope kind left out here could be written by memberName
    // but not read back.
    for (const auto kind : {WorkbenchTaskScopeKind::user, WorkbenchTaskScopeKind::project, WorkbenchTaskScopeKind::copy})
        if (memberName(kind) == name) return kind;
    return std::nullopt;
}

std::optional<WorkbenchRecoverableTaskType> workbenchRecoverableTaskTypeFromName(const QString& name) {
    // Searches the header's array rather than the enum itself, so a new enumerator has to be added
    // there too before its name can be read back.
    for (const auto type : kWorkbenchRecoverableTaskTypes)
        if (memberName(type) == name) return type;
    return std::nullopt;
}

QString taskFailureMessage(WorkbenchRecoverableTaskType type) {
    switch (type) {
    case WorkbenchRecoverableTaskType::scriptGeneration: return QStringLiteral("剧本生成失败，请稍后重试");
    case WorkbenchRecoverableTaskType::scriptPolishing: return QStringLiteral("剧本润色失败，请稍后重试");
    case WorkbenchRecoverableTaskType::assetGeneration: return QStringLiteral("素材解析失败，请稍后重试");
    case WorkbenchRecoverableTaskType::assetRegeneration: return QStringLiteral("素材重新生成失败，请稍后重试");
    case WorkbenchRecoverableTaskType::assetImageGeneration: return QStringLiteral("图片生成失败，请稍后重试");
    case WorkbenchRecoverableTaskType::storyboardGeneration: return QStringLiteral("分镜生成失败，请稍后重试");
    case WorkbenchRecoverableTaskType::styleReferenceGeneration:
        return QStringLiteral("画面风格生成失败，请稍后重试");
    case WorkbenchRecoverableTaskType::export_: return QStringLiteral("视频导出失败，请稍后重试");
    }
    return {};
}

// Only three of the kinds can come out of this. "shot_video_gen" is in the second list and gives
// storyboardGeneration; "script_gen" and an empty text are in neither list and fall through to
// scriptGeneration. The result alone does not tell a known script text from an unknown one;
// isRecoverableTaskTypeText does.
WorkbenchRecoverableTaskType taskKindGroup(const QString& serviceTaskType) {
    static const QStringList imageTypes{QStringLiteral("asset_image_generation"),
                                        QStringLiteral("asset_main_image_generation"),
                                        QStringLiteral("batch_main_image_generation")};
    static const QStringList storyboardTypes{QStringLiteral("storyboard_generation"), QStringLiteral("storyboard_gen"),
                                             QStringLiteral("storyboard_video"),      QStringLiteral("shot_video_gen"),
                                             QStringLiteral("shot_regenerate"),       QStringLiteral("shot_dub_regenerate")};
    if (imageTypes.contains(serviceTaskType)) return WorkbenchRecoverableTaskType::assetImageGeneration;
    if (storyboardTypes.contains(serviceTaskType)) return WorkbenchRecoverableTaskType::storyboardGeneration;
    return WorkbenchRecoverableTaskType::scriptGeneration;
}

bool isRecoverableTaskTypeText(const QString& serviceTaskType) {
    // Holds the nine texts of the two lists in taskKindGroup plus two script texts. A text added
    // only here would be accepted but grouped as script work, so an image or storyboard text
    // belongs in both places.
    static const QStringList texts{
        QStringLiteral("script_generation"),           QStringLiteral("script_gen"),
        QStringLiteral("asset_image_generation"),      QStringLiteral("asset_main_image_generation"),
        QStringLiteral("batch_main_image_generation"), QStringLiteral("storyboard_generation"),
        QStringLiteral("storyboard_gen"),              QStringLiteral("storyboard_video"),
        QStringLiteral("shot_video_gen"),              QStringLiteral("shot_regenerate"),
        QStringLiteral("shot_dub_regenerate"),
    };
    return texts.contains(serviceTaskType);
}

// Some names, such as "storyboardGeneration", also exist in WorkbenchRecoverableTaskType. Where
// both enums can meet, only the toString form tells them apart.
QString memberName(WorkbenchAiTaskType type) {
    switch (type) {
    case WorkbenchAiTaskType::assetExtraction: return QStringLiteral("assetExtraction");
    case WorkbenchAiTaskType::assetGridRegeneration: return QStringLiteral("assetGridRegeneration");
    case WorkbenchAiTaskType::assetImageGeneration: return QStringLiteral("assetImageGeneration");
    case WorkbenchAiTaskType::assetRegeneration: return QStringLiteral("assetRegeneration");
    case WorkbenchAiTaskType::customStyleGeneration: return QStringLiteral("customStyleGeneration");
    case WorkbenchAiTaskType::storyboardGeneration: return QStringLiteral("storyboardGeneration");
    case WorkbenchAiTaskType::storyboardRegeneration: return QStringLiteral("storyboardRegeneration");
    case WorkbenchAiTaskType::videoExport: return QStringLiteral("videoExport");
    }
    return {};
}

QString toString(WorkbenchAiTaskType type) { return qualified("WorkbenchAiTaskType", memberName(type)); }

}  // namespace corvane
