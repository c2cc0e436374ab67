#pragma once

#include "app/core/api_client.h"
#include "app/core/feature_flags.h"
#include "app/shell/navigation/app_shell_hooks.h"
#include "app/shell/navigation/customer_service_drawer.h"
#include "app/shell/navigation/workbench_entry.h"
#include "platform/file_dialogs.h"
#include "platform/manual_clock.h"
#include "platform/provider_scope.h"
#include "tests/support/root_scope_harness.h"
#include "tests/support/scripted_file_picker.h"
#include "standin/auth_endpoints.h"
#include "standin/chat_server.h"
#include "tests/support/standin_fixture.h"
#include "tests/support/wait_until.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <ostream>

// Readable QStrings in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace corvane {
class AppShell;
class HomePage;
namespace platform {
class Router;
}
}  // namespace corvane

namespace corvane::testing {

// What the shell and the home page asked of the workbench, the chat and the other features.
struct HookJournal {
    QStringList calls;  // "openEntry:u-1", "startNewEntry:u-1", "reloadMyDramas", ...
    QList<PickedScriptFile> importedFiles;
    WorkbenchSessionTakeoverResult entryAnswer = WorkbenchSessionTakeoverResult::takenOver(42);
    std::optional<qint64> importedProjectId = 77;
    std::optional<qint64> activeProjectId;
    int count(const QString& call) const { return int(calls.count(call)); }
    // The calls into the workbench entry (openEntry, startNewEntry, createProjectForImportedScript).
    QStringList entryCalls() const {
        QStringList entry;
        for (const auto& call : calls) {
            if (call.startsWith(QLatin1String("openEntry")) || call.startsWith(QLatin1String("startNewEntry")) ||
                call.startsWith(QLatin1String("createProject")))
                entry.append(call);
        }
        return entry;
    }
};

// A root scope as start-up builds it, over a stand-in, with the features around the shell
// replaced by recording hooks, the shell's timers on a manual clock and toasts noted.
class HomeHarness {
    std::shared_ptr<ScopedStandin> m_standin;  // first in, last out

public:
    struct Options {
        FeatureFlags flags;
        bool loginSucceeds = false;  // what the login prompt answers
        bool systemFilePicker = false;  // the app's own file dialog instead of the scripted picker
        // The root's own bindings of the shell's workbench session hooks instead of recording
        // ones, over this stand-in; the workbench's trace of a left workbench goes to the journal.
        bool rootWorkbenchSessionHooks = false;
        // A stand-in the cases of a table share, which draws the pictures once; none: its own.
        std::shared_ptr<ScopedStandin> standin;
        // The customer-service chat as the app binds it, over the stand-in's chat server on its
        // timers of the manual clock, with its cache file in this folder; none: recording hooks.
        std::optional<QString> chatCacheFolder;
    };

    HomeHarness() : HomeHarness(Options{}) {}
    explicit HomeHarness(Options options);
    ~HomeHarness();

    standin::StandinServer& standin() { return m_standin->server(); }
    // Only with a chat cache folder in the options.
    standin::StandinChatServer& chatServer() { return *m_chatServer; }
    // A login with the session's tokens, which the chat server accepts, and its signed-in state.
    standin::AuthTokens signInWithTokens(const std::string& mobile);
    platform::ProviderScope& scope() { return *m_scope; }
    platform::ProviderRef ref();
    void signIn(const QString& userId = QStringLiteral("u-1"));
    void signOut();

    // The app's router with its view in a shown window of the size; the shell frames its pages.
    platform::Router& router();
    QWidget* showApp(int width, int height);
    // Closes the window and with it every page the router built.
    void closeApp() { m_window.reset(); }
    QWidget* window() const { return m_window.get(); }
    AppShell* shell() const;
    HomePage* homePage() const;
    // Runs the event loop until the home feed has published and every picture has settled.
    bool waitForHomeContent();

    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    std::shared_ptr<ApiClient> api;
    // The access token the API client sends; signInWithTokens sets it.
    std::shared_ptr<QString> bearerToken = std::make_shared<QString>();
    std::shared_ptr<ScriptedFilePicker> picker = std::make_shared<ScriptedFilePicker>();
    std::shared_ptr<HookJournal> journal = std::make_shared<HookJournal>();
    std::shared_ptr<QList<AppToastMessage>> toasts = std::make_shared<QList<AppToastMessage>>();
    std::shared_ptr<QList<QUrl>> launchedLinks = std::make_shared<QList<QUrl>>();
    std::shared_ptr<bool> linksOpen = std::make_shared<bool>(true);  // what the link launcher answers
    std::shared_ptr<int> loginPrompts = std::make_shared<int>(0);
    std::shared_ptr<bool> loginSucceeds = std::make_shared<bool>(false);

private:
    std::unique_ptr<standin::StandinChatServer> m_chatServer;
    RootScopeHarness m_root;
    std::unique_ptr<platform::ProviderScope> m_scope;
    std::unique_ptr<QWidget> m_window;
};

}  // namespace corvane::testing
