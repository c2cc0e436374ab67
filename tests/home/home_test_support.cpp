#include "tests/home/home_test_support.h"

#include "platform/http_interceptor.h"

#include "app/account/api_auth_interceptor.h"
#include "app/account/auth_session_store.h"
#include "app/account/profile_notifier.h"
#include "app/account/root_scope_providers.h"
#include "app/chat/chat_providers.h"
#include "app/core/api_http_client.h"
#include "app/discover/inspiration_remote_data_source.h"
#include "app/discover/inspiration_repository.h"
#include "app/shell/app_shell.h"
#include "app/shell/home/home_banner_carousel.h"
#include "app/shell/home/home_banner_repository.h"
#include "app/shell/home/home_cover_picture.h"
#include "app/shell/home/home_page.h"
#include "app/shell/home/script_import.h"
#include "app/shell/routes.h"
#include "app/shell/routes_login_gate.h"
#include "app/ui/shell_clock.h"
#include "app/workbench/core/active_session_providers.h"
#include "app/workbench/core/workbench_providers.h"
#include "platform/router.h"

#include "tests/support/await_task.h"

#include <QCoreApplication>
#include <QVBoxLayout>

namespace corvane::testing {

namespace {

// The arguments come by value so the coroutine frame holds its own copies. A call for user u-1 is
// noted as "openEntry:u-1". The answer is read from the journal at the time of the call, so a test
// can replace entryAnswer before it triggers the entry.
QCoro::Task<WorkbenchSessionTakeoverResult> answerEntry(std::shared_ptr<HookJournal> journal, QString name, QString userId) {
    journal->calls.append(name + u':' + userId);
    co_return journal->entryAnswer;
}

QCoro::Task<void> note(std::shared_ptr<HookJournal> journal, QString name) {
    journal->calls.append(name);
    // Without this co_return the function would be no coroutine and would have no task to hand
    // back.
    co_return;
}

// Keeps the picked file as well as the call, so a test can check what was handed over. An
// importedProjectId set to nullopt makes the hook answer without a project.
QCoro::Task<std::optional<qint64>> importFile(std::shared_ptr<HookJournal> journal, PickedScriptFile file) {
    journal->calls.append(QStringLiteral("createProjectForImportedScript"));
    journal->importedFiles.append(file);
    co_return journal->importedProjectId;
}

// Sends the token the harness signed in with, once there is one, as the session's slot would.
class HarnessBearerInterceptor : public platform::HttpInterceptor {
public:
    // The token is shared with the harness instead of copied, because the client is built before
    // anyone signs in. A later sign-in writes through the same pointer and the next request
    // carries it.
    explicit HarnessBearerInterceptor(std::shared_ptr<QString> token) : m_token(std::move(token)) {}

    Hooks hooks() const override { return {.request = true, .response = false, .error = false}; }

    QCoro::Task<platform::HttpHookResult> onRequest(platform::HttpRequestHandle request) override {
        // An empty token adds no header at all, so requests before the sign-in go out unsigned.
        if (!m_token->isEmpty()) request->headers.set(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + *m_token);
        co_return platform::HttpHookResult::next();
    }

private:
    std::shared_ptr<QString> m_token;
};

}  // namespace

HomeHarness::HomeHarness(Options options)
    : m_standin(options.standin ? options.standin : std::make_shared<ScopedStandin>()) {
    *loginSucceeds = options.loginSucceeds;
    ApiHttpClientDependencies parts;
    parts.authInterceptor = std::make_unique<HarnessBearerInterceptor>(bearerToken);
    // The client has to exist before the overrides below, since the data sources each take this
    // shared pointer when they are made.
    api = std::make_shared<ApiClient>(createApiHttpClient(m_standin->baseUrl(), std::move(parts), m_standin->apiOptions()));

    // A local copy lets the lambdas capture the shared pointer by value, so the hooks hold the
    // journal themselves and do not reach it through the harness.
    const auto journal = this->journal;
    WorkbenchEntryHooks entry{
        .openEntry = [journal](QString userId) { return answerEntry(journal, QStringLiteral("openEntry"), userId); },
        .startNewEntry = [journal](QString userId) { return answerEntry(journal, QStringLiteral("startNewEntry"), userId); },
        .activeProjectId = [journal] { return journal->activeProjectId; },
        .onWorkbenchLeft =
            [journal](std::optional<qint64> id) {
                // Id 42 is noted as "onWorkbenchLeft:42" and a missing id as
                // "onWorkbenchLeft:none", so a test can tell the two apart by the text.
                journal->calls.append(QStringLiteral("onWorkbenchLeft:") + (id ? QString::number(*id) : QStringLiteral("none")));
            },
        .resetForIdentityChange =
            [journal](std::optional<qint64> id) {
                journal->calls.append(QStringLiteral("resetForIdentityChange:") +
                                      (id ? QString::number(*id) : QStringLiteral("none")));
            },
        .createProjectForImportedScript = [journal](PickedScriptFile file) { return importFile(journal, file); },
    };
    // The first two hooks return tasks and go through note; reloadProfileOverview returns nothing
    // and writes to the journal directly.
    AppShellHooks shell{
        .reloadMyDramas = [journal] { return note(journal, QStringLiteral("reloadMyDramas")); },
        .preloadRealNameStatus = [journal] { return note(journal, QStringLiteral("preloadRealNameStatus")); },
        .reloadProfileOverview = [journal] { journal->calls.append(QStringLiteral("reloadProfileOverview")); },
    };
    CustomerServiceChatHooks chat{
        .resume = [journal] { return note(journal, QStringLiteral("chat.resume")); },
        .pause = [journal] { journal->calls.append(QStringLiteral("chat.pause")); },
        .buildPanel = {},
    };
    const auto toasts = this->toasts;
    const auto prompts = loginPrompts;
    const auto succeeds = loginSucceeds;
    // The login prompt needs the harness itself to sign in, so it holds a plain pointer. The
    // harness must stay where it is in memory as long as its scope is in use.
    auto* self = this;
    const auto launched = launchedLinks;
    const auto linksOpen = this->linksOpen;

    std::vector<platform::ProviderOverride> extra;
    extra.push_back(featureFlagsProvider.overrideWithValue(std::make_shared<const FeatureFlags>(options.flags)));
    extra.push_back(shellClockProvider.overrideWithValue(clock));
    extra.push_back(inspirationRemoteDataSourceProvider.overrideWithValue(
        std::make_shared<InspirationRemoteDataSource>(api)));
    extra.push_back(homeBannerRemoteDataSourceProvider.overrideWithValue(std::make_shared<HomeBannerRemoteDataSource>(api)));
    // The frame's avatar follows the profile, which asks this stand-in (and, unsigned, is refused).
    extra.push_back(profileRemoteDataSourceProvider.overrideWithValue(std::make_shared<ProfileRemoteDataSource>(api)));
    // The workbench page a test opens talks to this stand-in on the manual clock.
    extra.push_back(apiClientProvider.overrideWithValue(api));
    extra.push_back(workbenchClockProvider.overrideWithValue(clock));
    if (options.rootWorkbenchSessionHooks) {
        // Here workbenchEntryHooksProvider is left without an override, and only the trace is
        // redirected: each line lands in the journal with "trace:" before it.
        extra.push_back(draftSessionActionsAdapterProvider.overrideWith([journal](platform::ProviderRef& ref) {
            return std::make_shared<const DraftSessionActionsAdapter>(
                *ref.watch(workbenchDraftSessionActionsProvider),
                [journal](const QString& line) { journal->calls.append(QStringLiteral("trace:") + line); });
        }));
    } else {
        extra.push_back(workbenchEntryHooksProvider.overrideWithValue(std::make_shared<const WorkbenchEntryHooks>(entry)));
    }
    extra.push_back(appShellHooksProvider.overrideWithValue(std::make_shared<const AppShellHooks>(shell)));
    if (options.chatCacheFolder) {
        m_chatServer = std::make_unique<standin::StandinChatServer>((*m_standin)->auth());
        // The server is started before its port is read for the endpoint below.
        m_chatServer->start();
        const ChatEndpoint endpoint{.apiBaseUrl = m_standin->baseUrl().toString(),
                                    .webSocketHost = QStringLiteral("127.0.0.1"),
                                    .port = m_chatServer->port()};
        extra.push_back(chatEndpointProvider.overrideWithValue(std::make_shared<const ChatEndpoint>(endpoint)));
        extra.push_back(chatClockProvider.overrideWithValue(clock));
        extra.push_back(chatCacheDirectoriesProvider.overrideWithValue(std::make_shared<const ChatCacheDirectories>(
            ChatCacheDirectories{.documents = *options.chatCacheFolder, .temporary = *options.chatCacheFolder})));
    } else {
        extra.push_back(
            customerServiceChatHooksProvider.overrideWithValue(std::make_shared<const CustomerServiceChatHooks>(chat)));
    }
    // With systemFilePicker set there is no override, and the scripted picker is not consulted.
    if (!options.systemFilePicker) extra.push_back(scriptFilePickerProvider.overrideWithValue(picker));
    extra.push_back(shellToastPresenterProvider.overrideWithValue(std::make_shared<const ToastPresenter>(
        [toasts](QWidget*, AppToastMessage toast) { toasts->append(std::move(toast)); })));
    extra.push_back(loginPromptProvider.overrideWithValue(std::make_shared<const LoginPrompt>(
        [prompts, succeeds, self](QWidget*) -> QCoro::Task<bool> {
            ++*prompts;
            // Signing in comes before the answer, so whoever awaits a true result already finds
            // the signed-in state. The flag is read at each prompt, which lets one test refuse
            // first and accept later.
            if (*succeeds) self->signIn();
            co_return *succeeds;
        })));
    extra.push_back(bannerLinkLauncherProvider.overrideWithValue(
        std::make_shared<const LinkLauncher>([launched, linksOpen](QUrl url) -> QCoro::Task<bool> {
            launched->append(url);
            co_return *linksOpen;
        })));
    m_scope = std::make_unique<platform::ProviderScope>(m_root.rootOverrides(std::move(extra)));
}

HomeHarness::~HomeHarness() {
    // The window goes first, so its pages are destroyed while the scope they were built from still
    // exists.
    m_window.reset();
    // Work a page started (the workbench gate's takeover and what follows it) ends before the
    // scope goes, so no request is left waiting on a client that is gone.
    for (int round = 0; api && round < 20; ++round) {
        const auto before = standin().requests().size();
        clock->advance(std::chrono::minutes(1));  // a retry waits on the manual clock
        (void)waitUntil([this] { return api->httpClient().activeReplyCount() == 0; });
        // A finished reply can resume a coroutine that sends the next request. These passes give
        // such follow-ups the chance to start before the check below.
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
        // The loop ends early only after a round with no new request and no open reply. If
        // requests keep coming, the limit of 20 rounds ends it.
        if (standin().requests().size() == before && api->httpClient().activeReplyCount() == 0) break;
    }
    m_scope.reset();
    // Objects that were released with deleteLater are deleted here, while the harness still holds
    // the client.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    api.reset();
    if (m_chatServer) m_chatServer->stop();
}

standin::AuthTokens HomeHarness::signInWithTokens(const std::string& mobile) {
    const auto tokens = standin::signInStandinAccount(standin(), mobile);
    *bearerToken = QString::fromStdString(tokens.accessToken);
    const auto store = m_scope->read(authSessionStoreProvider);
    // beginSession takes the session as it was read just before, so the read has to be finished
    // first.
    const auto before = awaitTask(store->read());
    awaitTask(store->beginSession(before, QString::fromStdString(tokens.accessToken),
                                  QString::fromStdString(tokens.refreshToken), QString::fromStdString(tokens.userId)));
    signIn(QString::fromStdString(tokens.userId));
    return tokens;
}

platform::ProviderRef HomeHarness::ref() { return refOf(*m_scope); }

void HomeHarness::signIn(const QString& userId) { signInAs(*m_scope, userId); }

// The namespace is needed: a plain signOut would find this member and not the helper that takes a
// scope.
void HomeHarness::signOut() { testing::signOut(*m_scope); }

platform::Router& HomeHarness::router() { return *m_scope->read(appRouterProvider); }

QWidget* HomeHarness::showApp(int width, int height) {
    m_window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout makes the router's view a child of the window, so closing the window destroys the
    // view with it.
    layout->addWidget(router().view());
    m_window->resize(width, height);
    m_window->show();
    return m_window.get();
}

AppShell* HomeHarness::shell() const { return m_window ? m_window->findChild<AppShell*>() : nullptr; }

HomePage* HomeHarness::homePage() const { return m_window ? m_window->findChild<HomePage*>() : nullptr; }

// Returns false at once when no window is open or it holds no home page. The page is looked up
// once, so it must stay alive during the wait.
bool HomeHarness::waitForHomeContent() {
    auto* page = homePage();
    if (!page) return false;
    return waitUntil([page] {
        // Any kind other than loading counts as settled, so a feed that failed ends the wait too.
        if (!page->feed() || page->feed()->state().kind == HomeFeedState::Kind::loading) return false;
        // Hidden covers are left out; one that is still loading would otherwise hold up the wait.
        for (auto* cover : page->findChildren<HomeCoverPicture*>()) {
            if (cover->isVisible() && cover->state() == HomeCoverPicture::State::loading) return false;
        }
        const auto& banners = page->carousel()->banners();
        for (int i = 0; i < banners.size(); ++i) {
            if (page->carousel()->images().stateOf(i) == HeroBannerImages::State::loading) return false;
        }
        return true;
    });
}

}  // namespace corvane::testing
