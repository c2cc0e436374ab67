/*
 * Settles on one script copy id, loads that copy's detail and builds the preview source from it.
 * The id comes from the caller, else from a matching held source, else from the project record,
 * which is requested only when the first two give nothing usable. Episodes are taken from the
 * loaded detail; the held source contributes just an id and fallback texts.
 */
#include "app/workbench/copy/preview_source.h"

#include "app/core/app_exceptions.h"
#include "app/workbench/copy/script_copy_reads.h"
#include "app/workbench/core/workbench_v2_project_repository.h"

namespace corvane {
namespace {

std::optional<PreviewEpisodeSource> usableHeldSource(const HeldPreviewSourceReader& held, std::int64_t projectId,
                                                     std::optional<std::int64_t> scriptCopyId) {
    // An empty reader is allowed and counts as holding nothing.
    std::optional<PreviewEpisodeSource> source = held ? held() : std::nullopt;
    if (!source || source->projectId != projectId || source->scriptCopyId < 1) return std::nullopt;
    if (scriptCopyId && *scriptCopyId != source->scriptCopyId) return std::nullopt;
    return source;
}

}  // namespace

QCoro::Task<PreviewEpisodeSource> resolvePreviewSource(std::shared_ptr<WorkbenchV2ProjectRepository> projects,
                                                       HeldPreviewSourceReader held, std::int64_t projectId,
                                                       std::optional<std::int64_t> scriptCopyId) {
    // The held source is read once, before the first suspension, so later changes to it do not
    // affect this run.
    const auto source = usableHeldSource(held, projectId, scriptCopyId);
    std::optional<std::int64_t> copyId = scriptCopyId ? scriptCopyId
                                                      : (source ? std::optional(source->scriptCopyId) : std::nullopt);
    QString fallbackTitle = source ? source->title.trimmed() : QString();
    QString fallbackRatio = source ? source->aspectRatio.trimmed() : QString();

    if (!copyId || *copyId < 1) {
        const WorkbenchProjectRecord record = co_await projects->fetchProjectRecord(projectId);
        copyId = record.currentScriptCopyId;
        if (fallbackTitle.isEmpty()) fallbackTitle = record.title;
        if (fallbackRatio.isEmpty()) fallbackRatio = record.context.videoRatio;
    }
    // Checked again because the record may name no current copy; the dereference below needs a
    // value.
    if (!copyId || *copyId < 1) throw StateError(QStringLiteral("当前项目没有可预览的剧本副本"));

    const ScriptCopyDetail detail = co_await fetchScriptCopyDetail(projects->api(), projectId, *copyId);
    PreviewEpisodeSource resolved;
    resolved.projectId = projectId;
    resolved.scriptCopyId = *copyId;
    const QString title = detail.title.trimmed();
    resolved.title = title.isEmpty() ? fallbackTitle : title;
    // ScriptCopyDetail has no aspect ratio, so the fallback is all there is before the default.
    resolved.aspectRatio = fallbackRatio.isEmpty() ? QStringLiteral("9:16") : fallbackRatio;
    resolved.episodes = detail.script.episodes;
    co_return resolved;
}

}  // namespace corvane
