#pragma once

#include "app/account/auth_session_store.h"
#include "app/account/profile_notifier.h"
#include "app/ui/widgets/app_dialog_route.h"
#include "standin/auth_endpoints.h"
#include "tests/login/login_test_support.h"
#include "tests/support/wait_until.h"

#include <QWindow>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace corvane::testing {

inline bool eventually(const std::function<bool()>& condition) { return waitUntil(condition); }

// One project of the list as the service sends it: "作品" + id, active, without a cover.
inline nlohmann::json projectListItem(qint64 id, qint64 updatedAt = 0, int step = 1) {
    return {{"projectId", id},
            {"name", "作品" + std::to_string(id)},
            {"status", "active"},
            {"updatedAt", updatedAt},
            {"progressStep", step},
            {"resumeStep", step},
            {"cover", {{"coverSource", "default"}, {"coverUrl", nullptr}, {"coverVersion", "v1"}, {"fallback", true}}},
            {"publication", nlohmann::json::object()},
            {"unfinishedTasks", nlohmann::json::array()}};
}

// A click where the user sees the control, once what is pending has been laid out.
inline void clickOn(QWidget* control) {
    for (int i = 0; i < 2; ++i) QCoreApplication::processEvents();
    clickInWindow(control);
}

// Clicks into a text field, selects what it holds and types text (any characters) over it.
inline void typeInto(QWidget* field, const QString& text) {
    clickOn(field);
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    QTest::keyClick(focused, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(focused, Qt::Key_Backspace);
    typeText(focused, text);
}

// The signed-out app of the login tests, with the profile cache on the same manual clock too:
// accounts sign in with tokens the stand-in issued, as a login would leave them.
class ProfileFixture : public LoginFixture {
protected:
    std::vector<platform::ProviderOverride> overrides() override {
        auto all = LoginFixture::overrides();
        std::shared_ptr<platform::Clock> clock(&m_clock, [](platform::Clock*) {});
        all.push_back(profileCacheClockProvider.overrideWithValue(clock));
        return all;
    }

    // Signs the stand-in's account of the number in with fresh tokens: a new session epoch.
    QString signIn(const std::string& mobile = "13800000001") {
        const auto tokens = standin::signInStandinAccount(standin(), mobile);
        const auto store = scope().read(authSessionStoreProvider);
        const auto before = awaitTask(store->read());
        const auto next = awaitTask(store->beginSession(before, QString::fromStdString(tokens.accessToken),
                                                        QString::fromStdString(tokens.refreshToken),
                                                        QString::fromStdString(tokens.userId)));
        if (!next) throw std::runtime_error("the session did not begin");
        const QString userId = QString::fromStdString(tokens.userId);
        // A login always publishes a new state; the epoch in the name makes this one new too.
        signInAs(scope(), userId, QStringLiteral("用户") + QString::number(store->epoch()));
        return userId;
    }
    void signOutNow() { signOut(scope()); }

    std::optional<QString> preference(const QString& key) const {
        const auto& entries = m_harness.preferencesBackend->entries();
        const auto found = entries.find(key);
        if (found == entries.end()) return std::nullopt;
        if (const auto* text = std::get_if<QString>(&found->second)) return *text;
        return QStringLiteral("<not text>");
    }
    void setPreference(const QString& key, const QString& value) {
        if (!awaitTask(m_harness.preferences->setString(key, value))) throw std::runtime_error("not stored");
    }

    // The content of the uppermost open dialog when it is a T; closed dialogs may linger a while.
    template <typename T>
    T* topDialog() {
        auto* route = AppDialogRoute::topOf(&m_window);
        return route ? qobject_cast<T*>(route->content()) : nullptr;
    }
    // Waits until the stand-in has answered every request and the app has read the answers, so
    // that nothing is left in flight when the fixture goes.
    void settle() {
        (void)waitUntil([this] {
            for (const auto& request : standin().requests()) {
                if (!request.status && !request.dropped) return false;
            }
            return true;
        });
        for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    }

    int openDialogCount() {
        int open = 0;
        for (auto* route : m_window.findChildren<AppDialogRoute*>(Qt::FindDirectChildrenOnly)) open += !route->isPopped();
        return open;
    }
};

}  // namespace corvane::testing
