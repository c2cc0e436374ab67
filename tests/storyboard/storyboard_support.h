#pragma once

#include "app/workbench/core/workbench_commit_target.h"
#include "app/workbench/storyboard/records/workbench_v2_storyboard_repository.h"
#include "app/workbench/storyboard/workbench_storyboard_controller.h"
#include "standin/storyboard_endpoints.h"
#include "tests/script/script_test_support.h"

#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <vector>

namespace corvane::testing {

// Awaits a command into out, so a test moves the clocks on while it runs.
QCoro::Task<void> settleOutcome(QCoro::Task<WorkbenchCommandOutcome<>> running,
                                std::shared_ptr<std::optional<WorkbenchCommandOutcome<>>> out);

// What the call fails with: an app error's message, an argument error's "name:message"; empty
// when it does not fail.
QString failureText(const std::function<void()>& call);

// A seeded project's current copy with its storyboards generated on the stand-in (its first shot
// done, with a clip), the storyboard repository over the signed-in client, and a page state the
// storyboard part commits into.
class StoryboardFixture : public ScriptCopyFixture {
public:
    static constexpr const char* kStoryboardsPattern =
        "/api/mobile/v2/workbench/projects/{id}/script-copies/{copyId}/storyboards";
    static constexpr const char* kStoryboardPattern =
        "/api/mobile/v2/workbench/projects/{id}/script-copies/{copyId}/storyboards/{storyboardId}";
    static constexpr const char* kHistoriesPattern =
        "/api/mobile/v2/workbench/projects/{id}/script-copies/{copyId}/storyboards/{storyboardId}/histories";

    StoryboardFixture();
    ~StoryboardFixture() override;

    // The shot ids of the copy, episode by episode.
    std::vector<std::int64_t> shotIds();
    void editStoryboard(std::int64_t storyboardId, const std::function<void(standin::StandinStoryboard&)>& edit);
    WorkbenchStoryboardController::Dependencies dependencies();

    std::int64_t m_projectId;
    std::int64_t m_copyId;
    std::shared_ptr<WorkbenchV2StoryboardRepository> m_repository;
    WorkbenchState m_state;
    std::shared_ptr<WorkbenchCommitTarget> m_target;
};

}  // namespace corvane::testing
