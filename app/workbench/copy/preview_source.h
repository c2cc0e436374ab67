#pragma once

#include "app/workbench/copy/script_copy_detail.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace corvane {

class WorkbenchV2ProjectRepository;

// The last preview source the preview step holds, read when the preview resolves its source.
using HeldPreviewSourceReader = std::function<std::optional<PreviewEpisodeSource>()>;

// Works out what the preview plays: the held source when it is this project's (and this copy's,
// when one is asked for), else the project's current copy; titles and the aspect ratio fall back
// from the copy detail to the held source to the project, then to "9:16". Without any copy it
// fails with StateError "当前项目没有可预览的剧本副本"; other failures of the loads pass through.
QCoro::Task<PreviewEpisodeSource> resolvePreviewSource(std::shared_ptr<WorkbenchV2ProjectRepository> projects,
                                                       HeldPreviewSourceReader held, std::int64_t projectId,
                                                       std::optional<std::int64_t> scriptCopyId = std::nullopt);

}  // namespace corvane
