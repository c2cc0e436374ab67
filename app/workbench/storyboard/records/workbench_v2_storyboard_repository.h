#pragma once

#include "app/workbench/storyboard/records/storyboard_records.h"

#include <QCoroTask>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace corvane {

class ApiClient;

// Reads a script copy's storyboards under the copy's path ".../storyboards". Ids are checked
// before anything is sent (ArgumentError "projectId", "scriptCopyId", "storyboardId": "must be
// positive"). A request's HTTP-client failure passes unchanged, any other becomes a plain failure
// "<guard label>: <error>"; the answers are read strictly, and a format failure fails the read whole.
class WorkbenchV2StoryboardRepository {
public:
    explicit WorkbenchV2StoryboardRepository(std::shared_ptr<ApiClient> api);

    // data "list", else "storyboards" ("V2 storyboard list must be a list"), each item with its
    // reference image hash resolved over the answer's "assets".
    QCoro::Task<StoryboardList> fetchV2Storyboards(std::int64_t projectId, std::int64_t scriptCopyId) const;
    // The item from data "storyboard" when that is an object, else from data itself.
    QCoro::Task<StoryboardItem> fetchStoryboardDetail(std::int64_t projectId, std::int64_t scriptCopyId,
                                                      std::int64_t storyboardId) const;
    // data "list", else "histories" ("V2 storyboard histories must be a list"), objects in order.
    QCoro::Task<std::vector<nlohmann::json>> fetchStoryboardHistories(std::int64_t projectId, std::int64_t scriptCopyId,
                                                                     std::int64_t storyboardId) const;

    const std::shared_ptr<ApiClient>& api() const { return m_api; }

private:
    std::shared_ptr<ApiClient> m_api;
};

// The given item (else the detail read) with the text "coverUrl" of each history, in order.
QCoro::Task<StoryboardDetail> fetchStoryboardDetailWithHistories(std::shared_ptr<WorkbenchV2StoryboardRepository> repository,
                                                                 std::int64_t projectId, std::int64_t scriptCopyId,
                                                                 std::int64_t storyboardId,
                                                                 std::optional<StoryboardItem> item = std::nullopt);

}  // namespace corvane
