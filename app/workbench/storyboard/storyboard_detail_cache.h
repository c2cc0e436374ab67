#pragma once

#include "app/workbench/storyboard/records/storyboard_records.h"

#include <QCoroTask>

#include <cstdint>
#include <memory>
#include <optional>

namespace corvane {

class WorkbenchStoryboardController;

// A shot's detail for the dubbing panel, over the page's detail cache: a cached item serves while
// the given item's versions agree with it (else it is dropped and the item read again, one shared
// read per shot); the detail is then read through the page's ticket and its item kept.
class StoryboardDetailCache {
public:
    explicit StoryboardDetailCache(std::shared_ptr<WorkbenchStoryboardController> storyboards);

    // None without a project, a copy or a positive id, and when the read is not applied.
    // Without an item the state's item of that id is taken. Read failures pass through.
    QCoro::Task<std::optional<StoryboardDetail>> load(std::int64_t storyboardId,
                                                      std::optional<StoryboardItem> item = std::nullopt);
    // load for the item's id; none when its id is not a service id.
    QCoro::Task<std::optional<StoryboardDetail>> loadForItem(StoryboardItem item);

private:
    std::shared_ptr<WorkbenchStoryboardController> m_storyboards;
};

}  // namespace corvane
