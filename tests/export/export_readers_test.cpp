#include "app/workbench/copy/export_readers.h"
#include "app/workbench/export/export_records.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using nlohmann::json;

TEST(ExportReadersTest, LenientIntegersAndTimesReadWhatTheServiceMaySend) {
    struct Case {
        const char* name;
        json value;
        std::optional<std::int64_t> integer;
        std::optional<std::int64_t> time;
    };
    // A plain number is taken as a time unscaled, so 1700 stays 1700, while ISO text becomes
    // milliseconds since the epoch. 08:00 at +08:00 is midnight UTC, hence the same 1704067200000
    // as the Z form, and .250 adds 250. Times must be above zero, which is why 0 and -3 pass as
    // integers alone. 1e30 is far over the 64-bit limit of about 9.2e18 and yields nothing instead
    // of a wrapped value.
    const std::vector<Case> cases = {
        {"an integer", 1700, 1700, 1700},
        {"a real loses its fraction", 5.9, 5, 5},
        {"a padded integer text", " 7 ", 7, 7},
        {"a real text", "7.8", 7, 7},
        {"a negative number is an integer but no time", -3, -3, std::nullopt},
        {"zero is no time", 0, 0, std::nullopt},
        {"an ISO date in UTC", "2024-01-01T00:00:00Z", std::nullopt, 1704067200000},
        {"an ISO date with an offset", "2024-01-01T08:00:00+08:00", std::nullopt, 1704067200000},
        {"an ISO date with milliseconds", "2024-01-01T00:00:00.250Z", std::nullopt, 1704067200250},
        {"a word", "abc", std::nullopt, std::nullopt},
        {"a truth value", true, std::nullopt, std::nullopt},
        {"null", nullptr, std::nullopt, std::nullopt},
        {"a number beyond 64 bits", 1e30, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readLenientInt(c.value), c.integer);
        EXPECT_EQ(readTimestamp(c.value), c.time);
    }
}

TEST(ExportReadersTest, StatusesAndFailureMessagesFallBackInOrder) {
    struct Case {
        const char* name;
        json answer;
        QString status;
        QString failure;
    };
    // Statuses are trimmed and lower-cased, so " FAILED " reads as "failed", but both spellings of
    // cancelled survive as sent. The nested batch status is used when the top level has none. A
    // blank errorMessage counts as absent, and with no text at all the fallback depends on the
    // status: one text for a cancelled export, another for the rest. A status that is a number,
    // like 3, reads as empty.
    const std::vector<Case> cases = {
        {"own status and error message", {{"status", " FAILED "}, {"errorMessage", "素材缺失"}, {"message", "x"}},
         "failed", "素材缺失"},
        {"the batch's status, the message", {{"batch", {{"status", "Cancelled"}}}, {"message", "已停止"}}, "cancelled",
         "已停止"},
        {"cancelled without texts", {{"status", "canceled"}, {"errorMessage", "  "}}, "canceled", "导出已取消"},
        {"nothing usable", {{"status", 3}, {"batch", "x"}}, "", "导出失败"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(downloadStatusOf(c.answer), c.status);
        EXPECT_EQ(failureMessageOf(c.answer), c.failure);
    }
    EXPECT_TRUE(isSuccessStatus(QStringLiteral("succeeded")));
    // "finished" alone says nothing about success; a finished batch is judged by its
    // completionStatus.
    EXPECT_FALSE(isSuccessStatus(QStringLiteral("finished")));
    EXPECT_TRUE(isFailureStatus(QStringLiteral("expired")));
}

TEST(ExportReadersTest, RecordsAreReadFromTheFirstListOfTheMergedPayload) {
    struct Case {
        const char* name;
        json payload;
        std::vector<ExportRecord> records;
    };
    // The 3 passed in below supplies each projectId, as no payload here carries one. An empty list
    // does not count as a list, so the first case falls through to the payload's own exportId. An
    // exportId that is present but not numeric drops the entry even when an id stands beside it.
    // Being downloadable makes an entry without a status succeeded, yet does not override
    // "canceled". "expired" leaves the record's default status, although isFailureStatus accepts
    // it.
    const std::vector<Case> cases = {
        {"the top level itself when every list is empty",
         {{"items", json::array()}, {"exportId", 7}},
         {{.exportId = 7, .projectId = 3, .name = "export-7"}}},
        {"id stands in for exportId; a non-numeric exportId is skipped",
         {{"exports", {{{"id", 5}, {"exportNo", "EXP-5"}, {"episodeId", "12"}, {"downloadable", true}},
                       {{"exportId", "abc"}, {"id", 6}}}}},
         {{.exportId = 5, .projectId = 3, .episodeIds = {12}, .name = "EXP-5", .status = ExportRecordStatus::succeeded}}},
        {"the activeBatch's list replaces the batch's",
         {{"batch", {{"items", {{{"exportId", 1}}}}}},
          {"activeBatch", {{"items", {{{"exportId", 2}, {"status", "failed"}}}}}}},
         {{.exportId = 2, .projectId = 3, .name = "export-2", .status = ExportRecordStatus::failed}}},
        {"statuses, sizes, covers and times",
         {{"lastExports",
           {{{"exportId", 8}, {"status", "timeout"}, {"sizeMb", "12.5"}, {"coverUrl", " c.png "},
             {"createdAt", "2024-01-01T00:00:00Z"}, {"completedAt", 1700}},
            {{"exportId", 9}, {"status", "canceled"}, {"downloadable", true}, {"invalidated", true}},
            {{"exportId", 10}, {"status", "expired"}, {"name", "第十"}}}}},
         {{.exportId = 8, .projectId = 3, .name = "export-8", .sizeMb = 12.5, .coverUrl = "c.png",
           .status = ExportRecordStatus::failed, .createdAt = 1704067200000, .completedAt = 1700},
          {.exportId = 9, .projectId = 3, .name = "export-9", .status = ExportRecordStatus::cancelled},
          {.exportId = 10, .projectId = 3, .name = "第十"}}},
        {"not an object", json::array({1, 2}), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(exportRecordsFromPayload(c.payload, 3), c.records);
    }
}

TEST(ExportReadersTest, MergingKeepsTheFirstPlaceAndTheLaterValues) {
    const std::vector<ExportedEpisode> reused = {{.episodeId = 1, .exportId = 10, .reused = true},
                                                 {.episodeId = 2, .exportId = 20, .reused = true}};
    const std::vector<ExportedEpisode> produced = {{.episodeId = 3, .exportId = 31, .reused = false},
                                                   {.episodeId = 1, .exportId = 11, .reused = false}};
    // Episode 1 occurs in both lists: it stays first but takes export 11 and loses its reused
    // mark. Episode 3 is new and goes to the end.
    const std::vector<ExportedEpisode> merged = {{.episodeId = 1, .exportId = 11, .reused = false},
                                                 {.episodeId = 2, .exportId = 20, .reused = true},
                                                 {.episodeId = 3, .exportId = 31, .reused = false}};
    EXPECT_EQ(mergeExportedEpisodes(reused, produced), merged);
}

}  // namespace
}  // namespace corvane
