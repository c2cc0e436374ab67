/*
 * Starts the application and wires its parts together at the root. appMain() runs startApp() in
 * the guarded zone; the start-up steps build a context, and the last stretch, runRootApp(), puts
 * the root widget into the host's view with the overrides from rootScopeOverrides(). Those
 * overrides connect modules through providers: callbacks and readers that look up the live store
 * or notifier when called. Readers hold weak pointers and answer with an empty value once their
 * source is gone.
 */
#include "app/app_main.h"

#include "app/account/api_auth_interceptor.h"
#include "app/account/auth_session_store.h"
#include "app/account/auth_session_view.h"
#include "app/account/auth_state_notifier.h"
#include "app/account/profile_notifier.h"
#include "app/account/root_scope_providers.h"
#include "app/chat/chat_providers.h"
#include "app/core/app_exceptions.h"
#include "app/core/crash_report_zone.h"
#include "app/discover/inspiration_feed_notifier.h"
#include "app/discover/my_dramas_notifier.h"
#include "app/shell/app_root.h"
#include "app/shell/home/script_import.h"
#include "app/shell/inspiration/inspiration_detail_opener.h"
#include "app/shell/navigation/customer_service_chat_binding.h"
#include "app/shell/navigation/workbench_entry.h"
#include "app/ui/backdrop_picture.h"
#include "app/workbench/core/active_session_providers.h"
#include "app/workbench/core/workbench_draft_session_actions.h"
#include "app/workbench/core/workbench_session_hooks.h"
#include "app/workbench/media/dubbing/creation_catalog.h"
#include "app/workbench/page/workbench_prompt_candidates.h"
#include "app/workbench/page/workbench_recovered_task_appliers.h"
#include "app/workbench/page/workbench_storyboard_detail_dialog.h"
#include "app/workbench/page/workbench_storyboard_video_hooks.h"
#include "app/workbench/page/workbench_step_entry_loads.h"
#include "app/workbench/media/preview/preview_step_providers.h"
#include "app/workbench/script/script_copy_providers.h"
#include "app/workbench/script/script_state_folds.h"
#include "app/workbench/storyboard/controller/storyboard_controller_providers.h"
#include "app/workbench/storyboard/storyboard_providers.h"
#include "corvane/build_defines.h"
#include "platform/crash_report_client.h"
#include "platform/logger.h"
#include "platform/service_registry.h"

#include <QLayout>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

namespace corvane {

namespace {

// The ref is taken by value so that it lives in the coroutine frame across the awaits.
QCoro::Task<void> refreshProjectLists(platform::ProviderRef ref, bool includeInspirations) {
    if (!ref.mounted()) co_return;
    const auto projects = ref.read(myDramasNotifierProvider);
    // Loads with the keyword and status already set, so a refresh does not drop the user's filter.
    co_await projects->load(projects->keyword(), projects->status());
    // Tested again because the scope may have been disposed during the load; ref must not be read
    // after that.
    if (!includeInspirations || !ref.mounted()) co_return;
    const auto inspirations = ref.read(inspirationListNotifierProvider);
    co_await inspirations->reload();
}

// A new start of the workbench shows the feed from its first page again.
QCoro::Task<void> refreshInspirationFeedFromStart(platform::ProviderRef ref) {
    // Invalidated before the read, so that the refresh goes to the notifier handed out afterwards
    // and not to one fetched earlier.
    ref.invalidate(inspirationFeedNotifierProvider);
    const auto feed = ref.read(inspirationFeedNotifierProvider);
    co_await feed->refresh();  // a failure is the feed's own state
}

// Runs as the handler for uncaught errors, so a failed lookup must not raise a new one: without a
// registry or a client the report is dropped quietly.
void captureUncaught(platform::ServiceRegistry* services, std::exception_ptr error, QString stackTrace) {
    if (!services) return;
    std::shared_ptr<platform::CrashReportClient> client;
    try {
        client = services->get<platform::CrashReportClient>(QString::fromLatin1(platform::kCrashReportChannel));
    } catch (const std::exception&) {
        return;  // something else is registered there; the error was logged by the zone
    }
    if (client) client->captureException(std::move(error), std::move(stackTrace));
}

// The shell's entries and session hooks reach the active session store.
WorkbenchEntryHooks workbenchEntryHooksFor(platform::ProviderRef ref) {
    // Starts from the inert set, so a hook not assigned below keeps its inert version. Each lambda
    // reads its provider when called and not here, so building the hooks does not create the
    // session store, and a store replaced later is still found.
    auto hooks = inertWorkbenchEntryHooks();
    hooks.openEntry = [ref](QString userId) {
        return ref.read(activeWorkbenchSessionStoreProvider)->resumeActiveSession(std::move(userId));
    };
    hooks.startNewEntry = [ref](QString userId) {
        return ref.read(activeWorkbenchSessionStoreProvider)->startNewDraft(std::move(userId));
    };
    hooks.createProjectForImportedScript = [ref](PickedScriptFile file) {
        return createProjectForImportedScript(ref, std::move(file));
    };
    hooks.activeProjectId = [ref]() -> std::optional<qint64> {
        // Empty both when there is no current session and when the session has no project yet;
        // callers cannot tell the two apart.
        const auto& current = ref.read(activeWorkbenchSessionStoreProvider)->current();
        return current ? current->projectId : std::nullopt;
    };
    hooks.onWorkbenchLeft = [ref](std::optional<qint64> projectId) {
        ref.read(draftSessionActionsAdapterProvider)->onWorkbenchLeft(projectId);
    };
    hooks.resetForIdentityChange = [ref](std::optional<qint64> previousProjectId) {
        resetWorkbenchForIdentityChange(ref, previousProjectId);
    };
    return hooks;
}

}  // namespace

const char* appVersion() { return build::kAppVersion; }

void prefetchFirstFrame() {
    // Decoded on a worker while start-up runs; the home page's first paint takes it.
    prefetchBackdropPicture();
}

void appMain(AppHost host) {
    prefetchFirstFrame();
    // Set before the start-up runs, so that its log lines already follow the setting. Only a build
    // whose environment is exactly "dev" turns debug output on.
    platform::Logger::setDebugOutputEnabled(QString::fromLatin1(build::kAppEnv) == u"dev");
    // Captures the host by value, as start-up goes on after appMain() has returned. The lambda is
    // no coroutine itself: startApp() takes its own copy of the host, so nothing depends on the
    // lambda living on.
    auto body = [host] { return startApp(host); };
    auto handler = [services = host.services](std::exception_ptr error, QString stackTrace) {
        captureUncaught(services, std::move(error), std::move(stackTrace));
    };
    runGuardedZone(body, handler);
}

QCoro::Task<void> startApp(AppHost host) {
    // Start-up suspends before the root is built, and the view can be destroyed meanwhile. A plain
    // pointer could not show that; this one turns null and runRoot raises.
    QPointer<QWidget> rootView(host.rootView);
    StartupEnvironment environment;
    environment.services = host.services;
    auto runRoot = [rootView, services = host.services](StartupContext context) {
        if (!rootView) throw StateError(QStringLiteral("The root view is gone."));
        // The registry must be in the context before runRootApp(), because rootScopeOverrides()
        // hands it to the chat overrides.
        context.services = services;
        runRootApp(context, rootView);
    };
    co_await runStartupSequence(defaultStartupSteps(std::move(environment), runRoot));
}

// Only collects the overrides; the lambdas given to overrideWith() run when their provider is
// built. A context without a container is refused before anything else is made.
std::vector<platform::ProviderOverride> rootScopeOverrides(const StartupContext& context) {
    if (!context.container) throw StateError(QStringLiteral("The app container is built before the app runs."));
    std::vector<platform::ProviderOverride> overrides;
    overrides.push_back(appStartFlagsProvider.overrideWithValue(std::make_shared<const AppStartFlags>(context.flags)));
    overrides.push_back(appCapabilitiesProvider.overrideWith([](platform::ProviderRef& ref) {
        // Both flag sets are copied out of their providers, so a capabilities object does not
        // change once it is built.
        return std::make_shared<const AppCapabilities>(AppCapabilities{.registry = AppCapabilityRegistry::standard(),
                                                                       .featureFlags = *ref.watch(featureFlagsProvider),
                                                                       .startFlags = *ref.watch(appStartFlagsProvider)});
    }));
    // The scope gets its own copy of the container, and so does not depend on how long the context
    // lives.
    overrides.push_back(appContainerProvider.overrideWithValue(std::make_shared<AppContainer>(*context.container)));
    overrides.push_back(sessionEpochReaderProvider.overrideWith([](platform::ProviderRef& ref) {
        // A weak pointer, so that whoever keeps the reader does not keep the store alive. Once the
        // store is gone the epoch reads as 0.
        std::weak_ptr<AuthSessionStore> store = ref.watch(authSessionStoreProvider);
        return std::make_shared<SessionEpochReader>([store]() -> std::int64_t {
            const auto alive = store.lock();
            return alive ? alive->epoch() : 0;
        });
    }));
    // The frame and the chat show the avatar of the loaded profile.
    overrides.push_back(currentUserAvatarUrlProvider.overrideWith(followProfileAvatar));
    overrides.push_back(chatUserAvatarProvider.overrideWith(followProfileAvatar));
    overrides.push_back(workbenchUserIdProvider.overrideWith([](platform::ProviderRef& ref) {
        // The state is looked up at each call, so a reader obtained before sign-in gives the id
        // afterwards. No notifier and no identity both give an empty result.
        std::weak_ptr<AuthStateNotifier> authState = ref.read(authStateNotifierProvider);
        return std::make_shared<const WorkbenchUserIdReader>([authState]() -> std::optional<QString> {
            const auto alive = authState.lock();
            if (!alive || !alive->state().identity) return std::nullopt;
            return alive->state().identity->id;
        });
    }));
    overrides.push_back(sessionIdentityProvider.overrideWith([](platform::ProviderRef& ref) {
        // Same scheme as the user id reader, but taken from the session view: the identity follows
        // the view's current state and is empty when the notifier has gone.
        std::weak_ptr<AuthSessionViewNotifier> view = ref.read(authSessionViewProvider);
        return std::make_shared<const SessionIdentityReader>([view]() -> std::optional<SessionIdentity> {
            const auto alive = view.lock();
            return alive ? sessionIdentityOf(alive->state()) : std::nullopt;
        });
    }));
    overrides.push_back(workbenchSessionHooksProvider.overrideWith([](platform::ProviderRef& ref) {
        // The callback outlives this builder, so it captures a copy of the handle and not the
        // reference parameter.
        platform::ProviderRef kept = ref;
        return std::make_shared<const WorkbenchSessionHooks>(
            workbenchSessionHooksFor(ref, [kept] { return refreshInspirationFeedFromStart(kept); }));
    }));
    overrides.push_back(workbenchDraftSessionActionsProvider.overrideWith([](platform::ProviderRef& ref) {
        return std::make_shared<const WorkbenchDraftSessionActions>(
            draftSessionActionsOver(ref.watch(workbenchSessionHooksProvider)));
    }));
    overrides.push_back(workbenchEntryHooksProvider.overrideWith([](platform::ProviderRef& ref) {
        return std::make_shared<const WorkbenchEntryHooks>(workbenchEntryHooksFor(ref));
    }));
    overrides.push_back(refreshProjectListsProvider.overrideWith([](platform::ProviderRef& ref) {
        // Copied for the same reason as in the session hooks; each call then passes a further copy
        // into the coroutine.
        platform::ProviderRef kept = ref;
        return std::make_shared<const ProjectListsRefresher>(
            [kept](bool includeInspirations) { return refreshProjectLists(kept, includeInspirations); });
    }));
    // A plain function of state and detail that needs no provider, hence a fixed value. The order
    // matters: the selection is applied first, and the content is then folded into that result,
    // not into the original state.
    overrides.push_back(scriptCopyDetailFoldProvider.overrideWithValue(std::make_shared<const ScriptCopyDetailFold>(
        [](const WorkbenchState& state, const ScriptCopyDetail& detail) {
            return applyScriptCopyContent(applyScriptCopySelection(state, detail), scriptCopyContentFromDetail(detail));
        })));
    overrides.push_back(apiClientWithSessionExpiryOverride());
    // Takes the registry that startApp() placed in the context.
    for (auto& chat : chatRootOverrides(context.services)) overrides.push_back(std::move(chat));
    overrides.push_back(customerServiceChatHooksOverride());
    overrides.push_back(scriptCopySourceFromRepository());
    overrides.push_back(stepResourceLoaderFromScript());
    for (auto& preview : previewStepOverrides()) overrides.push_back(std::move(preview));
    overrides.push_back(stepEntryLoaderFromSteps());
    overrides.push_back(storyboardListReaderFromRepository());
    overrides.push_back(voiceOptionsFromCreationCatalog());
    overrides.push_back(recoveredTaskAppliersFromSteps());
    overrides.push_back(storyboardVideoHooksFromSteps());
    overrides.push_back(storyboardDetailDialogFromSteps());
    overrides.push_back(promptCandidateLoadersFromLibrary());
    for (auto& inspiration : inspirationRootOverrides()) overrides.push_back(std::move(inspiration));
    return overrides;
}

void runRootApp(const StartupContext& context, QWidget* rootView) {
    if (!rootView) throw StateError(QStringLiteral("No root view to attach the app to."));
    // The overrides are built first, so a missing container raises before the view has been
    // changed.
    auto* host = new AppRootHost(rootScopeOverrides(context), rootView);
    // A layout already on the view is kept and the host is added to it, since a widget can have
    // only one. A new one gets zero margins so that the app reaches the edges.
    if (!rootView->layout()) {
        auto* layout = new QVBoxLayout(rootView);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    // Adding it to the layout makes the host a child of rootView, which then owns it; that is why
    // it is never deleted here.
    rootView->layout()->addWidget(host);
    host->show();
}

}  // namespace corvane
