/*
 * Reads script copy details and assembles the workspace of one copy. Two loaders fetch a single
 * detail, one through the project record and one as a best-effort refresh that also feeds the
 * mutation queue. The workspace loader starts three reads before it awaits the first, wraps each
 * in settle so that one failure does not leave the others unawaited, then checks that the answers
 * belong together.
 */
#include "app/workbench/copy/script_copy_loads.h"

#include "app/core/app_error.h"
#include "app/core/app_exceptions.h"
#include "app/workbench/copy/script_copy_reads.h"
#include "app/workbench/copy/workbench_v2_script_copy_repository.h"
#include "app/workbench/core/workbench_v2_project_repository.h"
#include "app/workbench/core/workbench_v2_project_repository_checks.h"
#include "platform/logger.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace corvane {
namespace {

// After settle one of the two is set: value on success, failure otherwise. A reader must test
// failure before it dereferences value.
template <typename T>
struct Settled {
    std::optional<T> value;
    std::exception_ptr failure;
};

// Awaits the task, keeping its failure instead of raising it.
template <typename T>
QCoro::Task<Settled<T>> settle(QCoro::Task<T> task) {
    // A QCoro task runs as soon as it is called, so calling settle already starts the wait, and
    // several settled loads overlap.
    Settled<T> settled;
    try {
        T value = co_await std::move(task);
        settled.value = std::move(value);
    } catch (...) {
        settled.failure = std::current_exception();
    }
    co_return settled;
}

// The ids are compared in both the detail and the input, since they come from separate answers. A
// list that names the copy twice is refused just like one that lacks it.
bool sameIdentity(const ScriptWorkspace& workspace, std::int64_t projectId, std::int64_t scriptCopyId) {
    const auto listed = std::count_if(workspace.copies.begin(), workspace.copies.end(),
                                      [&](const ScriptCopySummary& copy) { return copy.scriptCopyId == scriptCopyId; });
    return workspace.detail.projectId == projectId && workspace.detail.copy.scriptCopyId == scriptCopyId &&
           workspace.input.projectId == projectId && workspace.input.scriptCopyId == scriptCopyId && listed == 1;
}

}  // namespace

QCoro::Task<ScriptCopyDetail> loadCurrentCopyDetail(std::shared_ptr<WorkbenchV2ProjectRepository> projects,
                                                    std::int64_t projectId) {
    const WorkbenchProjectRecord record = co_await projects->fetchProjectRecord(projectId);
    // Raised before the detail request, so a project without a current copy costs one read.
    if (!record.currentScriptCopyId) throw StateError(QStringLiteral("Current V2 script copy is unavailable."));
    ScriptCopyDetail detail = co_await fetchScriptCopyDetail(projects->api(), projectId, *record.currentScriptCopyId);
    co_return detail;
}

QCoro::Task<std::optional<ScriptCopyDetail>> refreshCopyDetailForAssets(std::shared_ptr<ApiClient> api,
                                                                        std::int64_t projectId,
                                                                        std::int64_t scriptCopyId,
                                                                        AssetMutationQueue queue) {
    // A refresh only helps; the queue keeps its version and failure when it cannot be had.
    try {
        ScriptCopyDetail detail = co_await fetchScriptCopyDetail(std::move(api), projectId, scriptCopyId);
        // A detail of another copy is still returned, but its version must not reach this copy's
        // queue.
        if (detail.copy.scriptCopyId == scriptCopyId) queue.reseed(detail.copy.scriptVersion);
        co_return detail;
    } catch (...) {
        platform::logDebug(QStringLiteral("ScriptCopyDetailLoader.refreshCopyDetailForAssets"),
                           exceptionText(std::current_exception()));
    }
    co_return std::nullopt;
}

QCoro::Task<ScriptWorkspace> loadScriptWorkspace(std::shared_ptr<WorkbenchV2ScriptCopyRepository> copies,
                                                 std::shared_ptr<WorkbenchV2ProjectRepository> projects,
                                                 std::int64_t projectId, std::int64_t scriptCopyId) {
    requirePositive(projectId, QStringLiteral("projectId"));
    requirePositive(scriptCopyId, QStringLiteral("scriptCopyId"));

    // All three are started here; awaiting each call in place would run them one after another.
    auto detailLoad = settle(copies->fetchCopy(projectId, scriptCopyId));
    auto inputLoad = settle(projects->fetchProjectInput(projectId, scriptCopyId));
    auto listLoad = settle(copies->fetchCopies(projectId));
    Settled<ScriptCopyDetail> detail = co_await std::move(detailLoad);
    Settled<WorkbenchInput> input = co_await std::move(inputLoad);
    Settled<std::vector<ScriptCopySummary>> list = co_await std::move(listLoad);
    // Looked at only after all three have ended. The order decides which failure is raised: when
    // input and list both fail, the caller sees the input's.
    for (const auto& failure : {detail.failure, input.failure, list.failure}) {
        if (failure) std::rethrow_exception(failure);
    }

    // No failure is left at this point, so each value is present and can be moved out.
    ScriptWorkspace workspace{
        .detail = std::move(*detail.value), .input = std::move(*input.value), .copies = std::move(*list.value)};
    if (!sameIdentity(workspace, projectId, scriptCopyId))
        throw WorkbenchDataException(QStringLiteral("script workspace identity mismatch"));
    co_return workspace;
}

}  // namespace corvane
