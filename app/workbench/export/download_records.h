#pragma once

#include "app/core/value_hash.h"
#include "app/workbench/export/export_records.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <vector>

// The wire records of downloads: a batch download's items, the episode download list, and the
// rules that read a download token out of an answer.

namespace corvane {

inline constexpr char kDownloadStatusReady[] = "ready";
inline constexpr char kDownloadStatusPending[] = "pending";

// One item of a batch download answer.
struct EpisodeDownloadItem final {
    std::int64_t episodeId = 0;
    std::int64_t exportId = 0;
    QString status = QStringLiteral("failed");  // case kept
    std::optional<std::int64_t> episodeNo;
    std::optional<QString> displayName;
    std::optional<QString> downloadToken;
    std::optional<std::int64_t> expiresAt;
    std::optional<std::int64_t> taskId;
    std::optional<std::int64_t> progress;
    std::optional<QString> errorCode;
    std::optional<QString> message;

    bool operator==(const EpisodeDownloadItem&) const = default;
    std::size_t hash() const {
        return hashValues(episodeId, exportId, status, episodeNo, displayName, downloadToken, expiresAt, taskId,
                          progress, errorCode, message);
    }
};

struct EpisodeDownloadBatch final {
    std::vector<EpisodeDownloadItem> items;

    bool operator==(const EpisodeDownloadBatch&) const = default;
    std::size_t hash() const { return hashValues(items); }
};

struct EpisodeDownloadRequestItem final {
    std::int64_t episodeId = 0;
    std::int64_t exportId = 0;

    bool operator==(const EpisodeDownloadRequestItem&) const = default;
    std::size_t hash() const { return hashValues(episodeId, exportId); }
};

// One episode of the download list.
struct EpisodeDownloadEntry final {
    std::int64_t episodeId = 0;
    std::int64_t episodeNo = 0;
    QString displayName;
    QString exportStatus = QStringLiteral("none");
    std::int64_t durationSeconds = 0;
    bool downloadable = false;
    std::optional<QString> currentDownloadableQuality;
    std::optional<std::int64_t> exportId;
    std::optional<QString> disabledReason;
    std::optional<std::int64_t> generatedAt;
    std::optional<std::int64_t> expiresAt;
    std::optional<std::int64_t> progress;

    bool operator==(const EpisodeDownloadEntry&) const = default;
    std::size_t hash() const {
        return hashValues(episodeId, episodeNo, displayName, exportStatus, durationSeconds, downloadable,
                          currentDownloadableQuality, exportId, disabledReason, generatedAt, expiresAt, progress);
    }
};

struct EpisodeDownloadList final {
    std::int64_t scriptCopyId = 0;
    std::vector<EpisodeDownloadEntry> entries;

    bool operator==(const EpisodeDownloadList&) const = default;
    std::size_t hash() const { return hashValues(scriptCopyId, entries); }
};

struct ExportFileRecord final {
    std::int64_t exportId = 0;
    QString name;
    QString downloadToken;
    QString coverUrl;
    std::int64_t durationMs = 0;
    ExportRecordStatus status = ExportRecordStatus::succeeded;

    bool operator==(const ExportFileRecord&) const = default;
    std::size_t hash() const { return hashValues(exportId, name, downloadToken, coverUrl, durationMs, status); }
};

// Anything that is not an object reads as an empty one: every field takes its default.
EpisodeDownloadItem parseEpisodeDownloadItem(const nlohmann::json& value);
EpisodeDownloadEntry parseEpisodeDownloadEntry(const nlohmann::json& value);
nlohmann::json toJson(const EpisodeDownloadRequestItem& item);

bool isEpisodeDownloadSelectable(const EpisodeDownloadEntry& entry);

// The second line of an episode's row: "1080p · 42s" (quality "自动画质" when none) for a
// downloadable one, "导出处理中 40%" while exporting, else the words of its disabled reason.
QString episodeDownloadStatusText(const EpisodeDownloadEntry& entry);

// The token of a download answer: none when its status (or its batch's) is set and is neither a
// success status nor "ready"; else the non-blank `token`, `downloadToken`, or `download.token`.
std::optional<QString> downloadTokenFrom(const nlohmann::json& answer);

// The answer's file record, or none without a token.
std::optional<ExportFileRecord> exportFileRecordFrom(const nlohmann::json& answer, std::int64_t exportId);

// The trimmed name, "export.mp4" when empty, with ".mp4" appended unless it ends so (any case).
QString normalizeExportFileName(const QString& name);

}  // namespace corvane
