#pragma once

#include "app/core/value_hash.h"
#include "app/workbench/copy/asset_mutation_queue.h"
#include "app/workbench/copy/script_copy_detail.h"
#include "app/workbench/core/workbench_input.h"
#include "app/workbench/core/workbench_records.h"

#include <QCoroTask>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// The copy-detail loads other steps use, and the script workspace: the detail, the input and the
// copy list of one copy, loaded together.

namespace corvane {

class ApiClient;
class WorkbenchV2ProjectRepository;
class WorkbenchV2ScriptCopyRepository;

// The detail of the project's current copy; a project record naming none raises StateError
// "Current V2 script copy is unavailable.".
QCoro::Task<ScriptCopyDetail> loadCurrentCopyDetail(std::shared_ptr<WorkbenchV2ProjectRepository> projects,
                                                    std::int64_t projectId);

// Loads the detail and, when it is the copy asked for, re-seeds the queue with its version. Never
// fails: a failed load or re-seed gives none and leaves the queue as it was.
QCoro::Task<std::optional<ScriptCopyDetail>> refreshCopyDetailForAssets(std::shared_ptr<ApiClient> api,
                                                                        std::int64_t projectId,
                                                                        std::int64_t scriptCopyId,
                                                                        AssetMutationQueue queue);

struct ScriptWorkspace final {
    ScriptCopyDetail detail;
    WorkbenchInput input;
    std::vector<ScriptCopySummary> copies;

    bool operator==(const ScriptWorkspace&) const = default;
    std::size_t hash() const { return hashValues(detail, input, copies); }
};

// The three loads run at once and are all awaited. The workspace is given only when the detail
// and the input are of this project and copy and the list holds the copy exactly once; otherwise
// WorkbenchDataException "script workspace identity mismatch". Ids are checked first
// ("projectId", then "scriptCopyId": "must be positive").
QCoro::Task<ScriptWorkspace> loadScriptWorkspace(std::shared_ptr<WorkbenchV2ScriptCopyRepository> copies,
                                                 std::shared_ptr<WorkbenchV2ProjectRepository> projects,
                                                 std::int64_t projectId, std::int64_t scriptCopyId);

}  // namespace corvane
