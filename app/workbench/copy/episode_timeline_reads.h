#pragma once

#include "app/workbench/copy/script_copy_detail.h"
#include "app/workbench/core/workbench_cancellation_token.h"
#include "app/workbench/core/workbench_preview_state.h"

#include <QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>

// The episode timeline resource of a script copy and its tolerant reader, shared by the preview
// and the export.

namespace corvane {

class ApiClient;

// scriptCopyPath + "/episodes/" + episode id + "/timeline".
QString episodeTimelinePath(std::int64_t projectId, std::int64_t scriptCopyId, std::int64_t episodeId);

// GET episodeTimelinePath, label "V2 episode timeline"; the envelope's data object. Each id
// below 1 raises ArgumentError(name, "must be positive") before anything is sent. The request
// ends with OperationCancelled("workbench preview cancelled") once the token fires (at once
// when it already has).
QCoro::Task<nlohmann::json> fetchEpisodeTimeline(std::shared_ptr<ApiClient> api, std::int64_t projectId,
                                                 std::int64_t scriptCopyId, std::int64_t episodeId,
                                                 std::optional<WorkbenchCancellationToken> cancel = std::nullopt);

// Reads a timeline response against the copy it was asked for (its project, title, aspect
// ratio and episodes). Never fails: every field has its places to look and its default. Clips
// lie end to end in the order delivered; only the resolved episode carries them.
PreviewEpisodeTimeline parseEpisodeTimeline(const nlohmann::json& response, const PreviewEpisodeSource& context);

}  // namespace corvane
