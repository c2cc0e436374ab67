/*
 * Turns the service's loosely shaped export answers into typed records and merges lists of them by
 * key. exportRecordsFromPayload flattens the answer with mergedPayload, picks its entries with
 * entriesOf and converts each with recordOf, dropping those without a usable id. The episode
 * parser reads lists directly and is stricter about what counts as downloadable. Both merging
 * functions rest on putKeepingPosition, so an update does not move an entry.
 */
#include "app/workbench/export/export_records.h"

#include "app/workbench/copy/export_readers.h"

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

using nlohmann::json;

// Replaces the entry with the same key where it stands, else appends it.
template <typename T, typename Key>
void putKeepingPosition(std::vector<T>& into, T item, Key keyOf) {
    // A linear search keeps the vector's order, which a map would lose. Putting a new B into A, B,
    // C gives A, new B, C.
    const auto found =
        std::find_if(into.begin(), into.end(), [&](const T& existing) { return keyOf(existing) == keyOf(item); });
    if (found != into.end()) {
        *found = std::move(item);
    } else {
        into.push_back(std::move(item));
    }
}

json mergedPayload(const json& payload) {
    json merged = json::object();
    // The order of the three parts decides who wins: a field at the top level overwrites the same
    // field of activeBatch, and that one the field of batch. Even a null or empty value
    // overwrites.
    for (const json& part : {asJsonObject(jsonMember(payload, "batch")), asJsonObject(jsonMember(payload, "activeBatch")),
                             asJsonObject(payload)}) {
        for (auto it = part.begin(); it != part.end(); ++it) merged[it.key()] = it.value();
    }
    return merged;
}

json entriesOf(const json& merged) {
    for (const char* key : {"items", "episodeItems", "episodes", "exports", "results", "reusedItems", "lastExports"}) {
        // An empty list does not end the search. With `items` empty and `results` holding two
        // entries, the two results are returned.
        const json& list = jsonMember(merged, key);
        if (list.is_array() && !list.empty()) return list;
    }
    // An answer about a single export has no list, so the merged object becomes the only entry of
    // one.
    if (readPositiveId(jsonMember(merged, "exportId"))) return json::array({merged});
    return json::array();
}

double sizeOf(const json& value) {
    if (value.is_number()) {
        const double number = value.get<double>();
        return std::isfinite(number) ? number : 0;
    }
    if (value.is_string()) {
        bool ok = false;
        const double number = QString::fromStdString(value.get_ref<const std::string&>()).trimmed().toDouble(&ok);
        return ok && std::isfinite(number) ? number : 0;
    }
    return 0;
}

ExportRecordStatus statusOf(const json& entry) {
    // The flag outranks the status text: a downloadable entry that is not invalidated succeeds
    // even if its text says "failed". Only a real JSON true passes, not 1 or "true".
    if (jsonMember(entry, "downloadable") == json(true) && jsonMember(entry, "invalidated") != json(true))
        return ExportRecordStatus::succeeded;
    const QString status = downloadStatusOf(entry);
    if (isSuccessStatus(status)) return ExportRecordStatus::succeeded;
    if (status == u"failed" || status == u"timeout") return ExportRecordStatus::failed;
    if (status == u"cancelled" || status == u"canceled") return ExportRecordStatus::cancelled;
    // A missing text or one that no test above knows counts as still processing.
    return ExportRecordStatus::processing;
}

std::optional<ExportRecord> recordOf(const json& element, std::int64_t projectId) {
    const json& entry = asJsonObject(element);
    // The key's presence decides, not its value: an entry with a null `exportId` and an `id` of 5
    // is skipped, not read as 5.
    const json& idField = entry.contains("exportId") ? jsonMember(entry, "exportId") : jsonMember(entry, "id");
    const auto exportId = readPositiveId(idField);
    if (!exportId) return std::nullopt;
    ExportRecord record;
    record.exportId = *exportId;
    record.projectId = projectId;
    if (const auto episodeId = readPositiveId(jsonMember(entry, "episodeId"))) record.episodeIds = {*episodeId};
    record.name = optionalNonBlankString(jsonMember(entry, "exportNo"))
                      .value_or(optionalNonBlankString(jsonMember(entry, "name"))
                                    .value_or(QStringLiteral("export-") + QString::number(*exportId)));
    record.sizeMb = sizeOf(jsonMember(entry, "sizeMb"));
    record.coverUrl = optionalNonBlankString(jsonMember(entry, "coverUrl")).value_or(QString());
    record.status = statusOf(entry);
    // A missing creation time becomes 0, while a missing completion time stays empty.
    record.createdAt = readTimestamp(jsonMember(entry, "createdAt")).value_or(0);
    record.completedAt = readTimestamp(jsonMember(entry, "completedAt"));
    return record;
}

}  // namespace

std::vector<ExportedEpisode> parseExportedEpisodes(const json& list, bool reused, bool onlyDownloadable) {
    std::vector<ExportedEpisode> episodes;
    for (const json& element : asJsonList(list)) {
        const json& entry = asJsonObject(element);
        if (onlyDownloadable && (downloadStatusOf(entry) != u"success" || jsonMember(entry, "downloadable") != json(true) ||
                                 jsonMember(entry, "invalidated") == json(true))) {
            continue;
        }
        const auto episodeId = readPositiveId(jsonMember(entry, "episodeId"));
        const auto exportId = readPositiveId(jsonMember(entry, "exportId"));
        // Both ids are required even without the downloadable filter. Repeated episodes are kept
        // here; mergeExportedEpisodes folds them.
        if (!episodeId || !exportId) continue;
        episodes.push_back({.episodeId = *episodeId, .exportId = *exportId, .reused = reused});
    }
    return episodes;
}

std::vector<ExportedEpisode> mergeExportedEpisodes(const std::vector<ExportedEpisode>& first,
                                                   const std::vector<ExportedEpisode>& second) {
    // With episodes 1 and 2 on exports 10 and 11, a second list putting episode 1 on export 20
    // gives 1 on 20, then 2 on 11. Repeats inside one list fold the same way.
    std::vector<ExportedEpisode> merged;
    const auto key = [](const ExportedEpisode& episode) { return episode.episodeId; };
    for (const auto* list : {&first, &second})
        for (const auto& episode : *list) putKeepingPosition(merged, episode, key);
    return merged;
}

std::vector<ExportRecord> exportRecordsFromPayload(const json& payload, std::int64_t projectId) {
    std::vector<ExportRecord> records;
    for (const json& element : entriesOf(mergedPayload(payload))) {
        if (auto record = recordOf(element, projectId)) records.push_back(std::move(*record));
    }
    return records;
}

void putExportRecords(std::vector<ExportRecord>& records, const std::vector<ExportRecord>& more) {
    const auto key = [](const ExportRecord& record) { return record.exportId; };
    for (const auto& record : more) putKeepingPosition(records, record, key);
}

}  // namespace corvane
