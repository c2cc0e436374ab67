/*
 * Reads download answers leniently into records: a field that yields no usable value takes a
 * default or stays empty instead of failing the parse. The list entries then decide what can be
 * selected and which status text a row shows. On the token side, a file record is built only once
 * a token has been found in the answer.
 */
#include "app/workbench/export/download_records.h"

#include "app/workbench/copy/export_readers.h"
#include "app/workbench/copy/lenient_json_readers.h"

#include <map>

namespace corvane {

namespace {

using nlohmann::json;

std::optional<QString> textOf(const json& object, const char* key) {
    return optionalNonBlankString(jsonMember(object, key));
}

}  // namespace

EpisodeDownloadItem parseEpisodeDownloadItem(const json& value) {
    const json& object = asJsonObject(value);
    EpisodeDownloadItem item;
    // 0 stands for an id that could not be read; it cannot clash with a real one, since only
    // positive ids are accepted.
    item.episodeId = readPositiveId(jsonMember(object, "episodeId")).value_or(0);
    item.exportId = readPositiveId(jsonMember(object, "exportId")).value_or(0);
    // Assigned only when there is text, so a missing or blank status keeps the record's default
    // "failed".
    if (auto status = textOf(object, "status")) item.status = *status;
    item.episodeNo = readPositiveId(jsonMember(object, "episodeNo"));
    item.displayName = textOf(object, "displayName");
    item.downloadToken = textOf(object, "downloadToken");
    item.expiresAt = readTimestamp(jsonMember(object, "expiresAt"));
    item.taskId = readPositiveId(jsonMember(object, "taskId"));
    item.progress = readNonNegativeInt(jsonMember(object, "progress"));
    item.errorCode = textOf(object, "errorCode");
    item.message = textOf(object, "message");
    return item;
}

EpisodeDownloadEntry parseEpisodeDownloadEntry(const json& value) {
    const json& object = asJsonObject(value);
    EpisodeDownloadEntry entry;
    entry.episodeId = readPositiveId(jsonMember(object, "episodeId")).value_or(0);
    entry.episodeNo = readPositiveId(jsonMember(object, "episodeNo")).value_or(0);
    entry.displayName = textOf(object, "displayName").value_or(QString());
    if (auto status = textOf(object, "exportStatus")) entry.exportStatus = *status;
    entry.durationSeconds = readNonNegativeInt(jsonMember(object, "durationSeconds")).value_or(0);
    const json& downloadable = jsonMember(object, "downloadable");
    // The type is tested first because get<bool> throws on anything but a boolean; a string "true"
    // or a number 1 therefore counts as not downloadable.
    entry.downloadable = downloadable.is_boolean() && downloadable.get<bool>();
    entry.currentDownloadableQuality = textOf(object, "currentDownloadableQuality");
    entry.exportId = readPositiveId(jsonMember(object, "exportId"));
    entry.disabledReason = textOf(object, "disabledReason");
    entry.generatedAt = readTimestamp(jsonMember(object, "generatedAt"));
    entry.expiresAt = readTimestamp(jsonMember(object, "expiresAt"));
    entry.progress = readNonNegativeInt(jsonMember(object, "progress"));
    return entry;
}

json toJson(const EpisodeDownloadRequestItem& item) {
    return {{"episodeId", item.episodeId}, {"exportId", item.exportId}};
}

// The export id is required as well, because a download request item carries both ids.
bool isEpisodeDownloadSelectable(const EpisodeDownloadEntry& entry) { return entry.downloadable && entry.exportId; }

QString episodeDownloadStatusText(const EpisodeDownloadEntry& entry) {
    // Downloadable is tested before progress, so an entry that has both shows its quality and
    // length, not a percentage.
    if (entry.downloadable) {
        return entry.currentDownloadableQuality.value_or(QStringLiteral("自动画质")) + QStringLiteral(" · ") +
               QString::number(entry.durationSeconds) + QLatin1Char('s');
    }
    // This tests that a progress is present, not its value: 0 still shows "导出处理中 0%". A present
    // progress also hides the disabled reason.
    if (entry.progress) return QStringLiteral("导出处理中 ") + QString::number(*entry.progress) + QLatin1Char('%');
    static const std::map<QString, QString> reasons{
        {QStringLiteral("not_exported"), QStringLiteral("尚未导出")},
        {QStringLiteral("export_invalidated"), QStringLiteral("内容已发生变化，需要重新导出")},
        {QStringLiteral("export_processing"), QStringLiteral("导出处理中")},
        {QStringLiteral("export_failed"), QStringLiteral("导出失败")},
        {QStringLiteral("expired"), QStringLiteral("成片已过期")},
    };
    // A missing reason and one not in the table end in the same general text, so a new reason code
    // needs no change here to stay displayable.
    const auto found = entry.disabledReason ? reasons.find(*entry.disabledReason) : reasons.end();
    return found == reasons.end() ? QStringLiteral("当前不可下载") : found->second;
}

std::optional<QString> downloadTokenFrom(const json& answer) {
    const QString status = downloadStatusOf(answer);
    // An answer without a status is still searched for a token, whereas a status that is neither a
    // success nor "ready" yields none even if a token is present.
    if (!status.isEmpty() && !isSuccessStatus(status) && status != QLatin1String(kDownloadStatusReady)) return std::nullopt;
    if (auto token = textOf(answer, "token")) return token;
    if (auto token = textOf(answer, "downloadToken")) return token;
    return textOf(jsonMember(answer, "download"), "token");
}

std::optional<ExportFileRecord> exportFileRecordFrom(const json& answer, std::int64_t exportId) {
    const auto token = downloadTokenFrom(answer);
    if (!token) return std::nullopt;
    // The status is fixed as succeeded because this point is reached only with a token. Without an
    // exportNo, export id 7 is named "export-7".
    return ExportFileRecord{
        .exportId = exportId,
        .name = textOf(answer, "exportNo").value_or(QStringLiteral("export-") + QString::number(exportId)),
        .downloadToken = *token,
        .coverUrl = textOf(answer, "coverUrl").value_or(QString()),
        .durationMs = readNonNegativeInt(jsonMember(answer, "durationMs")).value_or(0),
        .status = ExportRecordStatus::succeeded,
    };
}

QString normalizeExportFileName(const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) return QStringLiteral("export.mp4");
    // Lower case serves the comparison only: "Clip.MP4" comes back unchanged, while "clip.mov"
    // becomes "clip.mov.mp4".
    if (trimmed.toLower().endsWith(QLatin1String(".mp4"))) return trimmed;
    return trimmed + QStringLiteral(".mp4");
}

}  // namespace corvane
