#pragma once

#include "app/core/uuid_v4.h"
#include "app/workbench/core/project_version_registry.h"
#include "app/workbench/core/workbench_input.h"
#include "app/workbench/core/workbench_project_generation_settings.h"
#include "app/workbench/core/workbench_project_record.h"
#include "app/workbench/core/workbench_step.h"
#include "platform/cancel_token.h"

#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace corvane {

class ApiClient;

// The service's answer to a current-step switch.
struct CurrentStepResult final {
    std::int64_t projectId = 0;
    WorkbenchStep step = WorkbenchStep::script;

    bool operator==(const CurrentStepResult&) const = default;
    std::size_t hash() const { return hashValues(projectId, step); }
};

// The client side of the workbench project resource: the project record, its first-step input,
// creation, rename and the current step. Ids and client mutation ids are checked before anything
// is sent; every answer is parsed strictly. Operations keep working on the repository's shared
// state, so one that is under way when the repository goes still finishes safely.
class WorkbenchV2ProjectRepository {
public:
    using CurrentCopyResolver = std::function<QCoro::Task<std::optional<std::int64_t>>(std::int64_t projectId)>;

    struct Options {
        // None: the project's script copy list on the same client, through pickCurrentScriptCopyId.
        CurrentCopyResolver currentCopyResolver;
        // None: generateUuidV4.
        UuidGenerator uuidGenerator;
    };

    // api may be null: every request then fails with "Workbench V2 project API is unavailable".
    WorkbenchV2ProjectRepository(std::shared_ptr<ApiClient> api, std::shared_ptr<ProjectVersionRegistry> versions,
                                 Options options);
    WorkbenchV2ProjectRepository(std::shared_ptr<ApiClient> api, std::shared_ptr<ProjectVersionRegistry> versions)
        : WorkbenchV2ProjectRepository(std::move(api), std::move(versions), Options{}) {}
    ~WorkbenchV2ProjectRepository();
    WorkbenchV2ProjectRepository(const WorkbenchV2ProjectRepository&) = delete;
    WorkbenchV2ProjectRepository& operator=(const WorkbenchV2ProjectRepository&) = delete;

    // What opening a project needs. Concurrent callers for one id share one load and its result
    // or error; a project id < 1 fails with ValidationError "Project id is required". Failures
    // arrive as app errors.
    QCoro::Task<WorkbenchProjectSnapshot> fetchProjectSnapshotShared(std::int64_t projectId);

    // Single requests; their failures are the raw ones (argument, HTTP client, format, business).
    QCoro::Task<WorkbenchProjectRecord> fetchProjectRecord(std::int64_t projectId);
    QCoro::Task<WorkbenchProjectInput> fetchProjectInput(std::int64_t projectId,
                                                         std::optional<std::int64_t> scriptCopyId = std::nullopt,
                                                         platform::CancelToken cancel = {});

    // A blank project, with a fresh idempotency key per call. Argument faults raise ArgumentError
    // before sending; request failures arrive as app errors.
    QCoro::Task<CreatedWorkbenchProject> createBlankProject(
        WorkbenchProjectCreateSource createSource = WorkbenchProjectCreateSource::home,
        std::optional<WorkbenchProjectGenerationSettings> settings = std::nullopt);

    // Renames against the version read just before; the title is sent trimmed and must not be blank.
    QCoro::Task<void> updateProjectTitle(std::int64_t projectId, QString title);

    // Tells the service the step the project is to reopen at (1 to 4).
    QCoro::Task<CurrentStepResult> switchCurrentStep(std::int64_t projectId, int stepNumber,
                                                     platform::CancelToken cancel = {});

    // For a project taken over from elsewhere; none counts as 0 (forgets the version).
    void recordProjectVersion(std::int64_t projectId, std::optional<std::int64_t> projectVersion);

    const ProjectVersionRegistry& versions() const;
    const std::shared_ptr<ApiClient>& api() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

}  // namespace corvane
