#pragma once

#include "app/core/value_hash.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <vector>

// The wire records of exports: a project's finished or running exports, and what one export batch
// reused or produced per episode.

namespace corvane {

// Held as the service's small codes.
enum class ExportRecordStatus { processing = 1, succeeded = 2, failed = 3, cancelled = 4 };

struct ExportRecord final {
    std::int64_t exportId = 0;
    std::int64_t projectId = 0;
    std::vector<std::int64_t> episodeIds;  // one id, or empty when the wire gave none
    QString name;
    QString detail;
    double sizeMb = 0;
    QString coverUrl;
    ExportRecordStatus status = ExportRecordStatus::processing;
    // Numbers pass as the service sent them, date texts become milliseconds, cached records
    // carry seconds: nothing compares these times.
    std::int64_t createdAt = 0;
    std::optional<std::int64_t> completedAt;

    bool operator==(const ExportRecord&) const = default;
    std::size_t hash() const {
        return hashValues(exportId, projectId, episodeIds, name, detail, sizeMb, coverUrl, status, createdAt,
                          completedAt);
    }
};

struct ExportedEpisode final {
    std::int64_t episodeId = 0;
    std::int64_t exportId = 0;
    bool reused = false;  // an existing finished video was reused instead of producing one

    bool operator==(const ExportedEpisode&) const = default;
    std::size_t hash() const { return hashValues(episodeId, exportId, reused); }
};

struct ExportBatchResult final {
    QString message;  // shown to the user
    QString detail;
    std::vector<ExportedEpisode> items;

    bool operator==(const ExportBatchResult&) const = default;
    std::size_t hash() const { return hashValues(message, detail, items); }
};

// What each export and download request is resolved against: the project's current copy and
// that copy's episodes in order.
struct ExportContext final {
    std::int64_t projectId = 0;
    std::int64_t scriptCopyId = 0;
    std::vector<std::int64_t> episodeIds;

    bool operator==(const ExportContext&) const = default;
    std::size_t hash() const { return hashValues(projectId, scriptCopyId, episodeIds); }
};

// The wire list's elements with a positive `episodeId` and `exportId`, in order, each with the
// reused flag given. onlyDownloadable keeps only elements whose status is exactly "success", whose
// `downloadable` is true and whose `invalidated` is not.
std::vector<ExportedEpisode> parseExportedEpisodes(const nlohmann::json& list, bool reused, bool onlyDownloadable);

// Keyed by episode id: a later entry replaces an earlier one at the earlier one's place.
std::vector<ExportedEpisode> mergeExportedEpisodes(const std::vector<ExportedEpisode>& first,
                                                   const std::vector<ExportedEpisode>& second);

// The export records of an answer: its `batch`, its `activeBatch` and its own fields merged
// (later keys win), the first non-empty list among their `items`, `episodeItems`, `episodes`,
// `exports`, `results`, `reusedItems`, `lastExports`, else the merged answer itself when it holds a
// positive `exportId`. Entries without an export id are skipped.
std::vector<ExportRecord> exportRecordsFromPayload(const nlohmann::json& payload, std::int64_t projectId);

// Puts each record under its export id: a known id is replaced where it stands, a new one appended.
void putExportRecords(std::vector<ExportRecord>& records, const std::vector<ExportRecord>& more);

}  // namespace corvane
