#pragma once

#include "app/workbench/media/video/storyboard_video_request.h"

#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <memory>

// The service call that starts a shot's video task. Everything the service compares byte for
// byte is checked before anything is sent, so a request it would refuse never leaves.

namespace corvane {

class ApiClient;

inline constexpr char kStoryboardVideoConfigRequirement[] =
    "Modified video config requires its version, model, duration, and draft";

// POST ".../script-copies/{copyId}/storyboards/{storyboardId}/video/generate"; answers the
// service's task id. ArgumentError for a non-positive id or version ("must be positive"), a hash
// that is not 64 characters, a draft hash unlike the draft's own or one without a draft, and a
// touched configuration without its version, model, duration and draft. An answer for another
// project or without a task id is a format failure.
QCoro::Task<std::int64_t> generateStoryboardVideo(std::shared_ptr<ApiClient> api, StoryboardVideoSubmission submission,
                                                  QString clientMutationId);

// The same checks without sending.
void checkStoryboardVideoSubmission(const StoryboardVideoSubmission& submission);

}  // namespace corvane
