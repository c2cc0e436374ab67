/*
 * Builds the workbench's long-lived services as a graph of providers, in which a builder pulls
 * what it needs from the scope through watch() or read(). Two values carry the signed-in user into
 * the graph: the current identity, behind the shared states and the supervisor state, and the
 * owner scope, behind the model options store and the scheduler. One handle passes the API client
 * on to the project repository, the script copies and the model options. The scheduler's deleter
 * holds the governor and the governor's deleter holds the clock, so each outlives what runs on it.
 */
#include "app/workbench/core/workbench_providers.h"

#include "app/account/auth_state_notifier.h"
#include "app/account/api_auth_interceptor.h"
#include "app/core/foreground_state.h"
#include "app/account/root_scope_providers.h"

namespace corvane {

const platform::Provider<platform::Clock> workbenchClockProvider{
    QStringLiteral("workbenchClock"), [](platform::ProviderRef&) { return std::make_shared<platform::QtClock>(); }};

const platform::Provider<const WorkbenchNow> workbenchNowProvider{
    QStringLiteral("workbenchNow"), [](platform::ProviderRef& ref) {
        // Held weakly, so a kept copy of the function does not keep the clock alive. Once the
        // clock is gone, the function answers with the system time instead of failing.
        std::weak_ptr<platform::Clock> clock = ref.watch(workbenchClockProvider);
        return std::make_shared<const WorkbenchNow>([clock] {
            const auto alive = clock.lock();
            // Converts whatever the clock answers: 14:00 in a zone two hours ahead of UTC comes
            // out as 12:00 UTC.
            return (alive ? alive->currentDateTime() : QDateTime::currentDateTimeUtc()).toUTC();
        });
    }};

const platform::Provider<const std::optional<AuthIdentity>> currentIdentityProvider{
    QStringLiteral("currentIdentity"), [](platform::ProviderRef& ref) {
        // Uses read(), not watch(), so a later sign-in or sign-out does not rebuild this value by
        // itself; the provider has to be invalidated.
        const AuthState& state = ref.read(authStateNotifierProvider)->state();
        return std::make_shared<const std::optional<AuthIdentity>>(state.isSignedIn() ? state.identity : std::nullopt);
    }};

const platform::Provider<const std::optional<OwnerScope>> ownerScopeProvider{
    QStringLiteral("ownerScope"), [](platform::ProviderRef& ref) {
        // The watched value is a function. It is called once here, so the scope stays fixed until
        // this provider is built again.
        const auto identity = (*ref.watch(sessionIdentityProvider))();
        // Signed out gives a pointer to an empty optional, not a null pointer; the store and
        // scheduler builders below dereference it without a check.
        if (!identity) return std::make_shared<const std::optional<OwnerScope>>();
        return std::make_shared<const std::optional<OwnerScope>>(
            ownerScopeOf(identity->subject, identity->sessionEpoch));
    }};

const platform::Provider<const WorkbenchSharedStates> workbenchSharedStatesProvider{
    QStringLiteral("workbenchSharedStates"), [](platform::ProviderRef& ref) {
        // Signed out still yields an object, with no userId, so watchers need no null check on the
        // pointer.
        const auto identity = *ref.watch(currentIdentityProvider);
        return std::make_shared<const WorkbenchSharedStates>(
            WorkbenchSharedStates{.userId = identity ? std::optional(identity->id) : std::nullopt});
    }};

const platform::Provider<const WorkbenchV2ApiHandle> workbenchV2ApiHandleProvider{
    QStringLiteral("workbenchV2ApiHandle"), [](platform::ProviderRef& ref) {
        return std::make_shared<const WorkbenchV2ApiHandle>(WorkbenchV2ApiHandle{.client = ref.watch(apiClientProvider)});
    }};

const platform::Provider<ProjectVersionRegistry> projectVersionRegistryProvider{
    QStringLiteral("projectVersionRegistry"),
    [](platform::ProviderRef&) { return std::make_shared<ProjectVersionRegistry>(); }};

// Takes the version registry from its own provider, so a rebuilt repository can go on with the
// versions the registry already holds.
const platform::Provider<WorkbenchV2ProjectRepository> workbenchV2ProjectRepositoryProvider{
    QStringLiteral("workbenchV2ProjectRepository"), [](platform::ProviderRef& ref) {
        return std::make_shared<WorkbenchV2ProjectRepository>(ref.watch(workbenchV2ApiHandleProvider)->client,
                                                              ref.watch(projectVersionRegistryProvider));
    }};

const platform::Provider<const ProjectContextSaveService> projectContextSaveServiceProvider{
    QStringLiteral("projectContextSaveService"), [](platform::ProviderRef& ref) {
        return std::make_shared<const ProjectContextSaveService>(
            ProjectContextSaveService::over(ref.watch(workbenchV2ProjectRepositoryProvider)));
    }};

const platform::Provider<WorkbenchScriptCopySource> workbenchScriptCopySourceProvider{
    QStringLiteral("workbenchScriptCopySource"), [](platform::ProviderRef& ref) {
        return std::make_shared<ScriptCopyListSource>(ref.watch(workbenchV2ApiHandleProvider)->client);
    }};

const platform::Provider<const UuidGenerator> uuidGeneratorProvider{
    QStringLiteral("uuidGenerator"), [](platform::ProviderRef&) { return std::make_shared<const UuidGenerator>(&generateUuidV4); }};

const platform::Provider<const ProjectInputLoader> projectInputLoaderProvider{
    QStringLiteral("projectInputLoader"), [](platform::ProviderRef& ref) {
        // Captures the ref and not the repository, so a loader kept for long reaches whichever
        // repository is current when it is called. Capturing the repository here would tie the
        // loader to the one that existed at build time.
        return std::make_shared<const ProjectInputLoader>([ref](std::int64_t projectId) {
            return ref.read(workbenchV2ProjectRepositoryProvider)->fetchProjectInput(projectId);
        });
    }};

const platform::Provider<const WorkbenchModelOptionsApi> workbenchModelOptionsApiProvider{
    QStringLiteral("workbenchModelOptionsApi"), [](platform::ProviderRef& ref) {
        return std::make_shared<const WorkbenchModelOptionsApi>(ref.watch(workbenchV2ApiHandleProvider)->client);
    }};

const platform::Provider<const WorkbenchModelOptionsStore::Loader> workbenchModelOptionsLoaderProvider{
    QStringLiteral("workbenchModelOptionsLoader"), [](platform::ProviderRef& ref) {
        // The loader shares ownership of the API object, so the object lives at least as long as a
        // copy of the loader does.
        std::shared_ptr<const WorkbenchModelOptionsApi> api = ref.watch(workbenchModelOptionsApiProvider);
        return std::make_shared<const WorkbenchModelOptionsStore::Loader>(
            [api](platform::CancelToken cancel) { return api->load(std::move(cancel)); });
    }};

const platform::Provider<WorkbenchModelOptionsStore> workbenchModelOptionsProvider{
    QStringLiteral("workbenchModelOptions"), [](platform::ProviderRef& ref) {
        auto store = std::make_shared<WorkbenchModelOptionsStore>(*ref.watch(workbenchModelOptionsLoaderProvider));
        // The owner is set before the store is handed out, so nobody gets it from this provider
        // without that step. Signed out passes an empty owner.
        store->setOwner(*ref.watch(ownerScopeProvider));
        return store;
    }};

const platform::Provider<WorkbenchTaskGovernor> workbenchTaskGovernorProvider{
    QStringLiteral("workbenchTaskGovernor"), [](platform::ProviderRef& ref) {
        // The governor takes the clock by reference, which keeps nothing alive. The deleter's
        // captured pointer does that: it deletes the governor first, and the clock can go only
        // afterwards.
        auto clock = ref.watch(workbenchClockProvider);
        // The governor runs on the clock, so it keeps it.
        return std::shared_ptr<WorkbenchTaskGovernor>(new WorkbenchTaskGovernor(*clock),
                                                      [clock](WorkbenchTaskGovernor* governor) { delete governor; });
    }};

const platform::Provider<const WorkbenchSchedulerDiagnostics> workbenchSchedulerDiagnosticsProvider{
    QStringLiteral("workbenchSchedulerDiagnostics"),
    [](platform::ProviderRef&) { return std::make_shared<const WorkbenchSchedulerDiagnostics>(); }};

// Watches the owner scope, so another user or session epoch gets a scheduler of its own, while the
// governor depends on the clock alone and carries over from one owner's scheduler to the next.
const platform::Provider<WorkbenchTaskScheduler> workbenchTaskSchedulerProvider{
    QStringLiteral("workbenchTaskScheduler"), [](platform::ProviderRef& ref) {
        const auto owner = *ref.watch(ownerScopeProvider);
        auto governor = ref.watch(workbenchTaskGovernorProvider);
        const auto diagnostics = ref.watch(workbenchSchedulerDiagnosticsProvider);
        // Held weakly, so the scheduler's probe does not keep the foreground state alive; when
        // that is gone, the probe reports a default-constructed state.
        std::weak_ptr<ForegroundState> foreground = ref.watch(foregroundStateProvider);
        WorkbenchForegroundProbe probe = [foreground]() -> WorkbenchForegroundState {
            const auto alive = foreground.lock();
            if (!alive) return {};
            return {.foreground = alive->inForeground, .resumeCount = alive->resumeCount};
        };
        // Without an owner the scheduler is named after its scope, which the governor stands for.
        const QString ownerId = WorkbenchTaskScheduler::ownerIdFor(owner, governor.get());
        // The deleter holds the governor for the same reason the governor's deleter holds the
        // clock. Together they form a chain: scheduler, governor, clock, released in that order.
        auto scheduler = std::shared_ptr<WorkbenchTaskScheduler>(
            new WorkbenchTaskScheduler(ownerId, owner, *governor, std::move(probe), *diagnostics),
            [governor](WorkbenchTaskScheduler* raw) { delete raw; });
        // Disposes the scheduler when the provider lets go of it, even if somebody still holds a
        // shared pointer. The raw pointer keeps this callback from becoming one more owner.
        ref.onDispose([raw = scheduler.get()] { raw->dispose(); });
        return scheduler;
    }};

const platform::Provider<platform::Notifier<std::int64_t>> workbenchTaskSupervisorRevisionProvider{
    QStringLiteral("workbenchTaskSupervisorRevision"),
    [](platform::ProviderRef&) { return std::make_shared<platform::Notifier<std::int64_t>>(0); }};

const platform::Provider<WorkbenchTaskSupervisorState> workbenchTaskSupervisorStateProvider{
    QStringLiteral("workbenchTaskSupervisorState"), [](platform::ProviderRef& ref) {
        // The value is not used; the call only makes this state depend on the identity, so that a
        // new identity starts with a new, empty state.
        ref.watch(currentIdentityProvider);
        auto state = std::make_shared<WorkbenchTaskSupervisorState>();
        // Uses read(), not watch(): the state raises this revision itself and must not depend on
        // its own signal. The revision provider does not watch the identity, so counting goes on
        // across rebuilt states.
        std::weak_ptr<platform::Notifier<std::int64_t>> revision = ref.read(workbenchTaskSupervisorRevisionProvider);
        // Adds one for each change reported, so two changes take a revision of 5 to 7.
        const int listener = state->addChangeListener([revision] {
            if (const auto alive = revision.lock()) alive->setState(alive->state() + 1);
        });
        // The listener goes first, so nothing that dispose() changes can raise the revision any
        // more.
        ref.onDispose([raw = state.get(), listener] {
            raw->removeChangeListener(listener);
            raw->dispose();
        });
        return state;
    }};

}  // namespace corvane
