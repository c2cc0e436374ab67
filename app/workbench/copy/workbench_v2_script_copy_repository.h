#pragma once

#include "platform/cancel_token.h"

#include "app/core/value_hash.h"
#include "app/workbench/copy/asset_mutation_queue.h"
#include "app/workbench/copy/script_copy_detail.h"
#include "app/workbench/copy/script_task_request.h"
#include "app/workbench/core/workbench_records.h"

#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace corvane {

class ApiClient;

// The new copy a replication made; the project then stands at the assets step.
struct ScriptCopyReplication final {
    std::int64_t projectId = 0;
    std::int64_t sourceScriptCopyId = 0;
    std::int64_t scriptCopyId = 0;
    QString copyName;  // trimmed
    std::int64_t scriptVersion = 0;
    int progressStep = 2;
    int resumeStep = 2;

    bool operator==(const ScriptCopyReplication&) const = default;
    std::size_t hash() const {
        return hashValues(projectId, sourceScriptCopyId, scriptCopyId, copyName, scriptVersion, progressStep,
                          resumeStep);
    }
};

// How the workbench reads and changes a project's script copies. Every method checks its
// arguments before anything is sent (ArgumentError, raised as it is) and reads the answer
// strictly. The list, detail, replication and switch run under the result guard with the log tag
// "WorkbenchV2ScriptCopyRepository.<method>", so their other failures arrive as app errors
// (business failures as BusinessRuleError). The copies' mutation queues live beside it: a detail
// load re-seeds a stopped queue, a replication waits for its source copy's queue and a switch for
// every queue of the project. Operations keep the repository's shared state, so one under way
// when the repository goes away still finishes safely.
class WorkbenchV2ScriptCopyRepository {
public:
    WorkbenchV2ScriptCopyRepository(std::shared_ptr<ApiClient> api, std::shared_ptr<AssetMutationQueues> queues);
    ~WorkbenchV2ScriptCopyRepository();
    WorkbenchV2ScriptCopyRepository(const WorkbenchV2ScriptCopyRepository&) = delete;
    WorkbenchV2ScriptCopyRepository& operator=(const WorkbenchV2ScriptCopyRepository&) = delete;

    // In the order received.
    QCoro::Task<std::vector<ScriptCopySummary>> fetchCopies(std::int64_t projectId);

    // When the copy's queue holds a failure, it is re-seeded with the detail's scriptVersion.
    QCoro::Task<ScriptCopyDetail> fetchCopy(std::int64_t projectId, std::int64_t scriptCopyId);

    // Waits for the source copy's queue and raises its stored failure, then asks for a new copy.
    // clientMutationId: not blank, at most 64 characters after trimming, sent trimmed.
    QCoro::Task<ScriptCopyReplication> replicateCopy(std::int64_t projectId, std::int64_t sourceScriptCopyId,
                                                     QString clientMutationId);

    // Makes the copy the project's current one, once no queue of the project is draining.
    QCoro::Task<void> selectCopy(std::int64_t projectId, std::int64_t scriptCopyId);

    // Asks for a script generation task. Runs under the caller's guard: its failures are the raw
    // ones, a business failure as WorkbenchV2BusinessException with its data.
    QCoro::Task<ScriptGenerationAnswer> generateScript(ScriptTaskRequest request);
    // The same; a cancelled token aborts the request.
    QCoro::Task<ScriptGenerationAnswer> generateScript(ScriptTaskRequest request, platform::CancelToken cancel);

    const std::shared_ptr<ApiClient>& api() const;
    const std::shared_ptr<AssetMutationQueues>& queues() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

// Submits the generation and reads its answer as a task start; a business failure is raised again
// as ScriptTaskBusinessError carrying its code and data.
QCoro::Task<ScriptTaskStart> submitScriptTask(std::shared_ptr<WorkbenchV2ScriptCopyRepository> repository,
                                              ScriptTaskRequest request, platform::CancelToken cancel = {});

}  // namespace corvane
