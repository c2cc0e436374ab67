/*
 * Shows the workbench session gate in a real window on top of the signed-in root scope and gives
 * tests the means to operate and read it. A test usually prepares the session, calls open, waits
 * for a view and then clicks, types or reads texts through the helpers. The helpers reach the
 * widgets through the raw gate pointer, so open must come first. On teardown the window goes
 * before the scope, and settle then waits until the remaining network traffic has ended.
 */
#pragma once

#include "app/ui/toast/app_toast.h"
#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_text_field.h"
#include "app/workbench/core/active_session_providers.h"
#include "app/workbench/core/project_command_queue_providers.h"
#include "app/workbench/page/workbench_headers.h"
#include "app/workbench/page/workbench_page_scaffold.h"
#include "app/workbench/page/workbench_session_gate.h"
#include "app/workbench/page/workbench_task_overlay.h"
#include "platform/completer.h"
#include "tests/project/workbench_scope_support.h"
#include "tests/ui/shell_test_support.h"
#include "tests/support/wait_until.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace corvane::testing {

// The gate of a signed-in user's workbench page on the stand-in, in a shown window; what it asked
// of its page (toasts, going home) is noted.
class WorkbenchGateFixture : public WorkbenchScopeFixture {
public:
    static constexpr const char* kTitlePattern = "/api/mobile/v2/workbench/projects/{id}/title";

    explicit WorkbenchGateFixture(std::vector<platform::ProviderOverride> extra = {}) {
        buildSignedInRootScope(m_backend, m_user, std::move(extra));
    }
    ~WorkbenchGateFixture() override {
        m_window.reset();
        settle();
    }

    // Lets the work the page started end (a new draft reloads the shared workbench state), so
    // that no reply of this test lands in the next one.
    void settle() {
        const auto answered = [this] {
            if (m_api->httpClient().activeReplyCount() != 0) return false;
            const auto requests = standin().requests();
            return std::all_of(requests.begin(), requests.end(),
                               [](const auto& request) { return request.status || request.dropped; });
        };
        // A reply can set off further requests, so one quiet moment is not enough. If the count
        // goes from 5 to 6 while events are processed, another round follows; a round that adds
        // none ends the wait. The limit of 20 rounds keeps a page that goes on requesting from
        // looping forever.
        for (int round = 0; round < 20; ++round) {
            const auto before = standin().requests().size();
            EXPECT_TRUE(waitUntil(answered));
            for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
            if (standin().requests().size() == before && answered()) return;
        }
    }

    ActiveWorkbenchSessionStore& store() { return *scope().read(activeWorkbenchSessionStoreProvider); }
    // The active session already names the project, so the takeover answers at once.
    void makeActive(std::int64_t projectId) {
        store().setCurrent(m_user, {.sessionId = QStringLiteral("s-%1").arg(projectId),
                                    .projectId = projectId,
                                    .updatedAt = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC)});
    }

    WorkbenchSessionGate* open(std::optional<std::int64_t> projectId, int width = 1440, int height = 900) {
        m_window = std::make_unique<TestWindow>(width, height);
        auto* layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // The host callbacks only take notes: a toast is appended, and going home is counted and
        // reported as done without leaving the page.
        WorkbenchGateHost host{.showToast = [this](QWidget*, AppToastMessage toast) { toasts.push_back(toast); },
                               .navigateHome =
                                   [this](QWidget*) {
                                       ++homes;
                                       return true;
                                   },
                               .buildStepBody = {}};
        gate = new WorkbenchSessionGate(ref(), projectId, std::move(host));
        // The layout hands the gate to the window as its parent, so the window owns it. The gate
        // pointer is valid only until the window is reset or open is called again.
        layout->addWidget(gate);
        m_window->show();
        EXPECT_TRUE(waitUntilExposed(m_window.get()));
        return gate;
    }
    bool waitForView(WorkbenchSessionGate::View view) {
        return waitUntil([&] { return gate->view() == view; });
    }
    bool waitForFrame() { return waitForView(WorkbenchSessionGate::View::frame); }

    // Every text the user can read on the gate, labels and buttons.
    QStringList shownTexts() const {
        // Labels come first and buttons after them, so the list does not follow the order on
        // screen. Visibility is asked relative to the window, which leaves out whatever sits in a
        // hidden part of the gate.
        QStringList texts;
        for (auto* label : gate->findChildren<QLabel*>())
            if (label->isVisibleTo(m_window.get()) && !label->text().isEmpty()) texts.append(label->text());
        for (auto* button : gate->findChildren<AppButton*>())
            if (button->isVisibleTo(m_window.get())) texts.append(button->label());
        return texts;
    }
    // Needs the exact label and returns the first visible match, or null if there is none.
    AppButton* shownButton(const QString& label) const {
        for (auto* button : gate->findChildren<AppButton*>())
            if (button->isVisibleTo(m_window.get()) && button->label() == label) return button;
        return nullptr;
    }
    WorkbenchPageScaffold* scaffold() const { return gate->scaffold(); }
    QStringList toastTexts() const {
        QStringList texts;
        for (const auto& toast : toasts) texts.append(toast.message);
        return texts;
    }
    std::vector<std::string> sentTitles() {
        std::vector<std::string> titles;
        for (const auto& request : standin().requestsMatching("PUT", kTitlePattern))
            titles.push_back(nlohmann::json::parse(request.body).value("title", std::string()));
        return titles;
    }
    // Starts editing the wide title and types text, key by key.
    QLineEdit* typeTitle(const QString& text) {
        auto* header = scaffold()->wideHeader();
        // The title is clicked only if it is not being edited yet, so a second call goes on typing
        // in the open field.
        if (!header->isEditing()) clickInWindow(header->titleButton());
        auto* line = header->titleInput()->lineEdit();
        typeText(line, text);
        return line;
    }
    void fillCommandQueue(std::int64_t projectId) {
        const auto queue = scope().read(projectCommandQueueProvider);
        // Each call starts with a fresh gate that its 21 commands wait on. Nothing in the fixture
        // completes it, so the commands stay unfinished until a test does.
        m_queueGate = platform::Completer<void>();
        for (int i = 0; i < 21; ++i) {
            std::function<QCoro::Task<void>(ProjectCommandHandle)> body =
                [gate = m_queueGate](ProjectCommandHandle) -> QCoro::Task<void> { co_await gate.wait(); };
            // The tasks are kept so that their results remain owned while the commands wait. The
            // labels run from hold-0 to hold-20, which keeps the commands distinct.
            m_held.push_back(queue->enqueue<void>(std::move(body), QStringLiteral("hold-%1").arg(i), projectId));
        }
    }
    void pressBackHome() {
        auto* back = scaffold()->findChild<AppButton*>(QString::fromLatin1(kWorkbenchBackHomeKey));
        // A missing button ends this helper without a click, but the calling test runs on with the
        // failure recorded.
        ASSERT_NE(back, nullptr);
        clickInWindow(back);
    }

    std::shared_ptr<platform::InMemoryPreferencesBackend> m_backend = std::make_shared<platform::InMemoryPreferencesBackend>();
    QString m_user = QString::fromLatin1(kUserId);
    std::unique_ptr<TestWindow> m_window;
    WorkbenchSessionGate* gate = nullptr;
    std::vector<AppToastMessage> toasts;
    int homes = 0;
    platform::Completer<void> m_queueGate;
    std::vector<QCoro::Task<void>> m_held;
};

}  // namespace corvane::testing
