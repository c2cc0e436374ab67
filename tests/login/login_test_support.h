#pragma once

#include "app/account/auth_repo.h"
#include "app/account/auth_state_notifier.h"
#include "app/core/api_http_client.h"
#include "app/core/app_environment.h"
#include "app/ui/shell_clock.h"
#include "app/ui/rich_text_links.h"
#include "app/ui/widgets/app_dialog_route.h"
#include "platform/http_client.h"
#include "platform/manual_clock.h"
#include "platform/provider_scope.h"
#include "tests/ui/shell_test_support.h"
#include "tests/support/await_task.h"
#include "tests/support/recording_link_opener.h"
#include "tests/support/root_scope_harness.h"
#include "tests/support/standin_fixture.h"
#include "tests/support/toast_test_support.h"
#include "tests/support/wait_until.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace corvane::testing {

// The root scope of a signed-out app against the stand-in: the session, the agreements and the
// login, with a manual clock for the code interval, the countdown, the toasts and the API
// clients' time-outs, and a link opener that only records. A shown window holds the screen that
// opens dialogs.
class LoginFixture : public ::testing::Test {
protected:
    LoginFixture() : m_window(1000, 760) {
        AppEnvironmentDefines defines;
        defines.appEnv = QStringLiteral("dev");
        defines.apiBaseUrl = m_standin.baseUrl().toString();
        awaitTask(ensureAppEnvironmentLoaded(defines));
        auto* layout = new QVBoxLayout(&m_window);
        layout->setContentsMargins(0, 0, 0, 0);
        m_screen = new QWidget;
        layout->addWidget(m_screen);
    }

    ~LoginFixture() override {
        // Work already due (a zero timer that ends a frame, posted deletions) finishes first, so
        // that no coroutine is left waiting on a timer that will never run.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        // Windows and pages first, then the services they read.
        delete m_routerView.data();
        while (auto* route = AppDialogRoute::topOf(&m_window)) delete route;
        AppToast::reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_scope.reset();
        // A request that outlives the scope (its coroutine holds the client) reads this test's
        // clock when its answer comes; it is let end while the stand-in still answers. A held
        // request never would.
        (void)waitUntil([this] {
            return platform::HttpClient::activeReplyCountInProcess() == 0 || standin().heldRequestCount() > 0;
        });
        resetAppEnvironmentForTesting();
    }

    platform::ProviderScope& scope() {
        if (!m_scope) m_scope = std::make_unique<platform::ProviderScope>(m_harness.rootOverrides(overrides()));
        return *m_scope;
    }
    platform::ProviderRef ref() { return refOf(scope()); }
    standin::StandinServer& standin() { return m_standin.server(); }
    void showWindow() {
        m_window.show();
        ASSERT_TRUE(waitUntilExposed(&m_window));
    }

    // What the scope is built with; a fixture that stands on this one may add its own.
    virtual std::vector<platform::ProviderOverride> overrides() {
        std::shared_ptr<platform::Clock> clock(&m_clock, [](platform::Clock*) {});
        return {shellClockProvider.overrideWithValue(clock), apiClockProvider.overrideWithValue(clock),
                authStateNotifierProvider.overrideWith([this](platform::ProviderRef& ref) {
                    auto notifier = std::make_shared<AuthStateNotifier>(ref.watch(authRepoProvider), &m_clock);
                    ref.onDispose([raw = notifier.get()] { raw->supersedePending(); });
                    return notifier;
                }),
                linkOpenerProvider.overrideWithValue(m_opener)};
    }

    std::size_t requestCount(const char* method, const char* path) {
        return standin().requestsMatching(method, path).size();
    }

    platform::ManualClock m_clock;  // outlives the requests that the stand-in's stop ends
    ScopedStandin m_standin;        // first in, last out of the rest
    ScopedReducedMotion m_reducedMotion;
    ScopedToastClock m_toastClock{&m_clock};
    RootScopeHarness m_harness;
    std::shared_ptr<RecordingLinkOpener> m_opener = std::make_shared<RecordingLinkOpener>();
    std::unique_ptr<platform::ProviderScope> m_scope;
    TestWindow m_window;
    QWidget* m_screen;
    QPointer<QWidget> m_routerView;
};

}  // namespace corvane::testing
