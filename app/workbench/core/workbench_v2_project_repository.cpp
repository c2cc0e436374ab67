/*
 * Reads, creates, renames and moves workbench projects between steps through the HTTP API, and
 * turns each checked answer into a typed result. The public methods share one state object with
 * the coroutines they start, so a request under way does not depend on the repository staying
 * alive. Most operations run under a guard with a tag naming the operation, after business errors
 * were converted; the plain record and input reads skip both. Opening a project joins up to three
 * reads into one snapshot, and the project versions learned on the way go into a registry.
 */
#include "app/workbench/core/workbench_v2_project_repository.h"

#include "app/core/api_client.h"
#include "app/core/api_envelope.h"
#include "app/core/api_request.h"
#include "app/core/app_error.h"
#include "app/core/app_exceptions.h"
#include "app/core/app_result.h"
#include "app/core/json_validators.h"
#include "app/core/workbench_business_error.h"
#include "app/workbench/core/workbench_v2_project_repository_checks.h"
#include "app/workbench/core/workbench_v2_project_repository_current_copy.h"
#include "platform/single_flight.h"


namespace corvane {
namespace {

const QString kUnavailable = QStringLiteral("Workbench V2 project API is unavailable");
const QString kTagPrefix = QStringLiteral("WorkbenchV2ProjectRepository.");

// For "createBlankProject" this gives "WorkbenchV2ProjectRepository.createBlankProject".
QString tag(const char* name) { return kTagPrefix + QLatin1String(name); }

// The two-step operations let their own argument faults through as they are.
bool isArgumentError(const std::exception& error) { return dynamic_cast<const ArgumentError*>(&error) != nullptr; }

}  // namespace

// Owned jointly by the repository and its running coroutines, each of which holds a shared pointer
// to it. The API client may be null; the registry, the resolver and the id generator are filled in
// by the constructor.
struct WorkbenchV2ProjectRepository::State {
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<ProjectVersionRegistry> versions;
    CurrentCopyResolver currentCopyResolver;
    UuidGenerator uuid;
    platform::SingleFlight<std::int64_t, WorkbenchProjectSnapshot> inflightSnapshots;

    void requireApi() const {
        // A missing client is reported as a network error, so callers handle it like an
        // unreachable service.
        if (!api) throw NetworkError(kUnavailable);
    }
};

namespace {

using State = WorkbenchV2ProjectRepository::State;

// The client and the id are checked before the path is built, so a bad id costs no request. The
// envelope is unwrapped first, and the record is parsed from its content.
QCoro::Task<WorkbenchProjectRecord> loadRecord(std::shared_ptr<State> state, std::int64_t projectId) {
    state->requireApi();
    requirePositive(projectId, QStringLiteral("projectId"));
    const QString path = workbenchProjectPath(projectId);
    const auto response =
        co_await guardApiRequest(QStringLiteral("Failed to load V2 workbench project"), state->api->get(path));
    co_return parseWorkbenchProjectRecord(parseApiEnvelope(response.body, QStringLiteral("workbench project")));
}

QCoro::Task<WorkbenchProjectInput> loadInput(std::shared_ptr<State> state, std::int64_t projectId,
                                             std::optional<std::int64_t> scriptCopyId, platform::CancelToken cancel) {
    state->requireApi();
    requirePositive(projectId, QStringLiteral("projectId"));
    if (scriptCopyId) requirePositive(*scriptCopyId, QStringLiteral("scriptCopyId"));
    const QString path = workbenchProjectPath(projectId) + QStringLiteral("/input");
    QMap<QString, QString> query;
    // Without a copy id the query stays empty, which is how the snapshot asks for the input of the
    // first step.
    if (scriptCopyId) query.insert(QStringLiteral("scriptCopyId"), QString::number(*scriptCopyId));
    const auto response = co_await guardApiRequest(QStringLiteral("Failed to load V2 workbench input"),
                                                   state->api->get(path, query, {}, std::move(cancel)));
    co_return parseWorkbenchInput(parseApiEnvelope(response.body, QStringLiteral("workbench input")));
}

// The resolver used when the options bring none: it loads the project's script copies and picks
// the current one from them.
QCoro::Task<std::optional<std::int64_t>> currentCopyFromList(std::shared_ptr<ApiClient> api, std::int64_t projectId) {
    const auto copies = co_await loadScriptCopyList(std::move(api), projectId);
    co_return pickCurrentScriptCopyId(copies);
}

int stepNumberOr(std::optional<int> step, int fallback) { return step ? *step : fallback; }

// A number that matches no step falls back to the script step.
WorkbenchStep stepOf(int number) { return workbenchStepFromNumber(number).value_or(WorkbenchStep::script); }

QCoro::Task<WorkbenchProjectSnapshot> loadSnapshot(std::shared_ptr<State> state, std::int64_t projectId) {
    state->requireApi();

    // Always the service's record, never the one creation answered: by the time a just-created
    // project is opened its page may have renamed it, generated its script or moved its step.
    auto load = [state, projectId] { return businessAsAppError(loadRecord(state, projectId)); };
    std::optional<WorkbenchProjectRecord> record = co_await runGuardedRepositoryCall(load, tag("fetchProjectSnapshot.project"));
    // Recorded before the further reads, so the version is kept even if one of them fails.
    state->versions->record(record->projectId, record->projectVersion);

    // Missing steps are derived. A record with script copy 5 and no steps gets progress 2 and
    // resume 2; one without a copy gets 1 and 1. With only a resume step of 3 and no copy,
    // progress is 1 and resume stays 3.
    const int progress = stepNumberOr(record->progressStep, record->currentScriptCopyId ? 2 : 1);
    const int resume = stepNumberOr(record->resumeStep, progress);

    std::optional<std::int64_t> currentCopy = record->currentScriptCopyId;
    // The copy is looked up only when the record names none and either step is past the first. A
    // project still on step 1 can do without a copy and saves the request.
    if (!currentCopy && (progress > 1 || resume > 1)) {
        auto resolve = [state, projectId] { return businessAsAppError(state->currentCopyResolver(projectId)); };
        currentCopy = co_await runGuardedRepositoryCall(resolve, tag("fetchProjectSnapshot.currentCopy"));
    }

    std::optional<WorkbenchProjectInput> input;
    // Only a project that reopens on the first step needs its input. For the others the input
    // version, file and upload fields of the snapshot keep their defaults.
    if (resume == 1) {
        auto load = [state, projectId] {
            return businessAsAppError(loadInput(state, projectId, std::nullopt, platform::CancelToken()));
        };
        input = co_await runGuardedRepositoryCall(load, tag("fetchProjectSnapshot.input"));
        // The request named no script copy, so an answer that names one, or belongs to another
        // project, is refused instead of being shown under the wrong project.
        if (input->projectId != projectId || input->scriptCopyId)
            throw WorkbenchDataException(QStringLiteral("Workbench V2 first-step input identity is invalid"));
    }

    // When the input brings a context, both the context version and the settings come from it;
    // otherwise both come from the record. Taking them from one source keeps the pair consistent.
    const bool inputContext = input && input->context;
    WorkbenchProjectSnapshot snapshot;
    snapshot.projectId = record->projectId;
    snapshot.title = record->title;
    snapshot.currentStep = stepOf(resume);
    snapshot.progressStep = stepOf(progress);
    snapshot.version = record->projectVersion;
    snapshot.projectVersion = record->projectVersion;
    snapshot.contextVersion = inputContext ? input->context->contextVersion : record->context.contextVersion;
    if (input) {
        snapshot.inputVersion = input->inputVersion;
        snapshot.uploadedFile = input->file;
        snapshot.canUploadNewFile = input->canUploadNewFile;
    }
    snapshot.currentScriptCopyId = currentCopy;
    snapshot.progressStepNumber = progress;
    snapshot.resumeStepNumber = resume;
    snapshot.generationSettings = inputContext ? input->context->settings() : record->context.settings();
    co_return snapshot;
}

QCoro::Task<WorkbenchProjectRecord> postCreation(std::shared_ptr<State> state, QString createSource,
                                                 QString idempotencyKey,
                                                 std::optional<WorkbenchProjectGenerationSettings> settings) {
    // The settings form the base of the body, and an empty object stands in when there are none.
    // Source and key are assigned afterwards, so they win over equal names in the settings.
    nlohmann::json body = settings ? generationSettingsToJson(*settings) : nlohmann::json::object();
    body["createSource"] = createSource.toStdString();
    body["idempotencyKey"] = idempotencyKey.toStdString();
    const auto response = co_await guardApiRequest(QStringLiteral("Failed to create V2 workbench project"),
                                                   state->api->post(QLatin1String(kWorkbenchProjectsPath), body));
    co_return parseWorkbenchProjectRecord(
        parseApiEnvelope(response.body, QStringLiteral("workbench project creation")));
}

QCoro::Task<WorkbenchProjectRecord> createProject(std::shared_ptr<State> state, WorkbenchProjectCreateSource source,
                                                  std::optional<WorkbenchProjectGenerationSettings> settings) {
    // Drawn once per run of this function, so separate creations carry different idempotency keys.
    const QString key = state->uuid();
    const QString wire = wireText(source);
    // An empty wire text marks a source the API has no name for; it is refused before anything is
    // sent.
    if (wire.isEmpty()) throw ArgumentError(QStringLiteral("createSource"), QStringLiteral("is not supported"), int(source));
    const QString checkedKey = requireClientMutationId(key);
    // Only the request is wrapped in the error conversion. The argument checks above throw outside
    // it.
    co_return co_await businessAsAppError(postCreation(state, wire, checkedKey, std::move(settings)));
}

// Sends the new title together with the project version the caller has just read. All arguments
// are checked before the request is built.
QCoro::Task<WorkbenchProjectRecord> putTitle(std::shared_ptr<State> state, std::int64_t projectId,
                                             std::int64_t expectedVersion, QString title) {
    const QString clientMutationId = state->uuid();
    requirePositive(projectId, QStringLiteral("projectId"));
    requirePositive(expectedVersion, QStringLiteral("expectedVersion"));
    const QString trimmed = title.trimmed();
    // The check uses the trimmed text, while the exception carries the title as it was given.
    if (trimmed.isEmpty()) throw ArgumentError(QStringLiteral("title"), QStringLiteral("must not be blank"), title);
    const nlohmann::json body{{"title", trimmed.toStdString()},
                              {"expectedVersion", expectedVersion},
                              {"clientMutationId", requireClientMutationId(clientMutationId).toStdString()}};
    const QString path = workbenchProjectPath(projectId) + QStringLiteral("/title");
    const auto response = co_await guardApiRequest(QStringLiteral("Failed to rename V2 workbench project"),
                                                   state->api->put(path, body));
    co_return parseWorkbenchProjectRecord(parseApiEnvelope(response.body, QStringLiteral("workbench project title")));
}

CurrentStepResult parseCurrentStep(const nlohmann::json& body, std::int64_t projectId) {
    const QString label = QStringLiteral("workbench current step");
    const auto data = parseApiEnvelope(body, label);
    const auto answeredProject = requirePositiveIntField(data, "projectId", label);
    const auto resumeStep = requirePositiveIntField(data, "resumeStep", label);
    // Values below 1 are refused by the field check, so after this line the step lies between 1
    // and 4 and fits an int. An answer of 5, or one for a different project, is an error.
    if (answeredProject != projectId || resumeStep > 4)
        throw WorkbenchDataException(label + QStringLiteral(" returned invalid identity"));
    return {.projectId = answeredProject, .step = stepOf(int(resumeStep))};
}

QCoro::Task<CurrentStepResult> putCurrentStep(std::shared_ptr<State> state, std::int64_t projectId, int stepNumber,
                                              platform::CancelToken cancel) {
    const QString path = workbenchProjectPath(projectId) + QStringLiteral("/current-step");
    const nlohmann::json body{{"step", stepNumber}};
    auto request = state->api->put(path, body, {}, std::move(cancel));
    const auto response =
        co_await guardApiRequest(QStringLiteral("Failed to switch V2 workbench step"), std::move(request));
    // The requested project id goes along so that the answer can be compared with it.
    co_return parseCurrentStep(response.body, projectId);
}

}  // namespace

WorkbenchV2ProjectRepository::WorkbenchV2ProjectRepository(std::shared_ptr<ApiClient> api,
                                                           std::shared_ptr<ProjectVersionRegistry> versions,
                                                           Options options)
    : m_state(std::make_shared<State>()) {
    // Set before the default resolver is built, because that resolver copies the client from here.
    m_state->api = std::move(api);
    // Passing a registry in lets several owners share the known versions; without one the
    // repository keeps its own, so the pointer is not null later on.
    m_state->versions = versions ? std::move(versions) : std::make_shared<ProjectVersionRegistry>();
    m_state->uuid = options.uuidGenerator ? std::move(options.uuidGenerator) : UuidGenerator(&generateUuidV4);
    if (options.currentCopyResolver) {
        m_state->currentCopyResolver = std::move(options.currentCopyResolver);
    } else {
        // Captures the client and not the state: the state owns this function, and a captured
        // state pointer would form a cycle that is never freed.
        m_state->currentCopyResolver = [api = m_state->api](std::int64_t projectId) {
            return currentCopyFromList(api, projectId);
        };
    }
}

WorkbenchV2ProjectRepository::~WorkbenchV2ProjectRepository() = default;

QCoro::Task<WorkbenchProjectSnapshot> WorkbenchV2ProjectRepository::fetchProjectSnapshotShared(std::int64_t projectId) {
    if (projectId < 1) throw ValidationError(QStringLiteral("Project id is required"));
    auto state = m_state;
    auto start = [state, projectId] { return loadSnapshot(state, projectId); };
    // Calls for the same project share one load while it is under way. Two callers opening project
    // 7 together cause one set of reads and get the same result.
    co_return co_await state->inflightSnapshots.run(projectId, start);
}

QCoro::Task<WorkbenchProjectRecord> WorkbenchV2ProjectRepository::fetchProjectRecord(std::int64_t projectId) {
    // Passes errors on as the load throws them and does not record the version it reads.
    return loadRecord(m_state, projectId);
}

QCoro::Task<WorkbenchProjectInput> WorkbenchV2ProjectRepository::fetchProjectInput(
    std::int64_t projectId, std::optional<std::int64_t> scriptCopyId, platform::CancelToken cancel) {
    return loadInput(m_state, projectId, scriptCopyId, std::move(cancel));
}

QCoro::Task<CreatedWorkbenchProject> WorkbenchV2ProjectRepository::createBlankProject(
    WorkbenchProjectCreateSource createSource, std::optional<WorkbenchProjectGenerationSettings> settings) {
    auto state = m_state;
    // Checked outside the guard, so a missing client reaches the caller as the plain network
    // error.
    state->requireApi();
    auto create = [state, createSource, settings] { return createProject(state, createSource, settings); };
    // The predicate lets argument errors through the guard unchanged, so a caller can tell its own
    // bad input from a failed request.
    const WorkbenchProjectRecord record =
        co_await runGuardedRepositoryCall(create, tag("createBlankProject"), &isArgumentError);
    // Reached only after a successful creation; a failed one leaves the registry as it was.
    state->versions->record(record.projectId, record.projectVersion);
    co_return CreatedWorkbenchProject{.projectId = record.projectId, .projectVersion = record.projectVersion};
}

QCoro::Task<void> WorkbenchV2ProjectRepository::updateProjectTitle(std::int64_t projectId, QString title) {
    auto state = m_state;
    state->requireApi();
    // Refused before the read as well: a blank title would only cost a request.
    if (title.trimmed().isEmpty()) throw ArgumentError(QStringLiteral("title"), QStringLiteral("must not be blank"), title);
    // The rename needs the current project version, so the record is read first. The two steps
    // have separate tags, which tells a failed read from a failed rename.
    auto fetch = [state, projectId] { return businessAsAppError(loadRecord(state, projectId)); };
    const WorkbenchProjectRecord record =
        co_await runGuardedRepositoryCall(fetch, tag("updateProjectTitle.fetch"), &isArgumentError);
    // The title goes on untrimmed; putTitle trims it before sending.
    auto rename = [state, projectId, version = record.projectVersion, title] {
        return businessAsAppError(putTitle(state, projectId, version, title));
    };
    co_await runGuardedRepositoryCall(rename, tag("updateProjectTitle.rename"), &isArgumentError);
}

QCoro::Task<CurrentStepResult> WorkbenchV2ProjectRepository::switchCurrentStep(std::int64_t projectId,
                                                                               int stepNumber,
                                                                               platform::CancelToken cancel) {
    auto state = m_state;
    if (!state->api) throw NetworkError(QStringLiteral("Workbench V2 current-step API is unavailable"));
    // These checks run before the guarded call, so their argument errors need no predicate to get
    // through.
    requirePositive(projectId, QStringLiteral("projectId"));
    if (stepNumber < 1 || stepNumber > 4)
        throw ArgumentError(QStringLiteral("step"), QStringLiteral("must be between 1 and 4"), stepNumber);
    // The token is copied into the closure and again into the request, so the caller's token can
    // still cancel it.
    auto send = [state, projectId, stepNumber, cancel] {
        return businessAsAppError(putCurrentStep(state, projectId, stepNumber, cancel));
    };
    co_return co_await runGuardedRepositoryCall(send, tag("switchCurrentStep"));
}

void WorkbenchV2ProjectRepository::recordProjectVersion(std::int64_t projectId,
                                                        std::optional<std::int64_t> projectVersion) {
    if (projectId < 1) throw ValidationError(QStringLiteral("Project id is required"));
    // A missing version is handed to the registry as 0.
    m_state->versions->record(projectId, projectVersion.value_or(0));
}

// The reference stays valid as long as the registry has an owner; a caller must not keep it beyond
// the repository unless it shares the registry.
const ProjectVersionRegistry& WorkbenchV2ProjectRepository::versions() const { return *m_state->versions; }

// Null when the repository was built without a client, so test it before use.
const std::shared_ptr<ApiClient>& WorkbenchV2ProjectRepository::api() const { return m_state->api; }

}  // namespace corvane
