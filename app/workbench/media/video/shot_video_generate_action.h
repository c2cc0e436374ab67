#pragma once

#include "app/workbench/core/prompt_document.h"
#include "app/workbench/core/shot_prompt_draft.h"
#include "app/workbench/core/workbench_command_outcome.h"
#include "app/workbench/core/workbench_records.h"
#include "app/workbench/media/video/storyboard_video_request.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <optional>

namespace corvane {

// What a shot's "生视频" does now: the shot, the submission its draft makes for the page's
// project and copy, and whether both ids are known.
struct ShotVideoGenerateAction {
    using Callback =
        std::function<QCoro::Task<WorkbenchCommandOutcome<>>(StoryboardItem, std::optional<StoryboardVideoRequest>)>;

    StoryboardItem storyboard;
    std::optional<StoryboardVideoSubmission> submission;
    bool hasIds = false;

    // The submission is prepared only with both ids.
    static ShotVideoGenerateAction of(std::optional<std::int64_t> projectId, std::optional<std::int64_t> scriptCopyId,
                                      StoryboardItem shot, const std::optional<ShotPromptDraft>& draft);

    // Without the ids the command itself tells why it cannot run; with them a submission is needed.
    bool isEnabled() const { return !hasIds || submission.has_value(); }
    // The request made of the submission.
    std::optional<StoryboardVideoRequest> request() const;
    // Nothing unless enabled and given a callback. With a submission the callback gets the shot
    // with the submission's versions and hash and its request; without one the shot as it is and
    // no request, so the command answers blocked.
    std::function<QCoro::Task<WorkbenchCommandOutcome<>>()> onPressed(Callback callback) const;
};

// The shot's prompt for display or generation: its document when it has segments, else its
// stored prompt text, else lines made of its picture, camera, narration and duration.
PromptDocument shotPromptText(const StoryboardItem& shot);

}  // namespace corvane
