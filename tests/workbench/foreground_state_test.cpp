/*
 * Checks how application state changes turn into foreground bookkeeping and flushes.
 * ForegroundState is driven directly first; then an AppLifecycleWatcher on a page inside a route
 * scope receives states, updates a shared ForegroundState and calls a flush callback. The
 * fixture's flushes stay suspended until the test completes them, which lets state changes arrive
 * in the middle of one. For a page inside the scope, the scope's location decides whether the
 * watcher reacts.
 */
#include "app/core/foreground_state.h"

#include "app/workbench/core/app_lifecycle_watcher.h"
#include "app/workbench/core/workbench_route_scope.h"
#include "platform/completer.h"

#include <QGuiApplication>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace corvane {
namespace {

using State = AppLifecycleState;

TEST(ForegroundStateTest, OnlyAReturnFromTheBackgroundCountsAsAResume) {
    struct Case {
        const char* name;
        std::vector<bool> resumes;  // true: markResumed, false: markInactive
        bool inForeground;
        int resumeCount;
    };
    // Repeats must not count: for false, false, true, true the second true finds the state already
    // in the foreground, so resumeCount stays 1. A lone true leaves it at 0.
    const std::vector<Case> cases = {
        {"resumed while active", {true}, true, 0},
        {"paused then resumed", {false, true}, true, 1},
        {"inactive twice then resumed twice", {false, false, true, true}, true, 1},
        {"two round trips", {false, true, false, true}, true, 2},
        {"left in the background", {false}, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ForegroundState state;
        for (const bool resume : c.resumes) {
            if (resume) {
                state.markResumed();
            } else {
                state.markInactive();
            }
        }
        EXPECT_EQ(state, (ForegroundState{.inForeground = c.inForeground, .resumeCount = c.resumeCount}));
    }
}

TEST(ForegroundStateTest, QtApplicationStatesMapToLifecycleStates) {
    EXPECT_EQ(appLifecycleStateOf(Qt::ApplicationActive), State::resumed);
    EXPECT_EQ(appLifecycleStateOf(Qt::ApplicationInactive), State::inactive);
    EXPECT_EQ(appLifecycleStateOf(Qt::ApplicationHidden), State::hidden);
    EXPECT_EQ(appLifecycleStateOf(Qt::ApplicationSuspended), State::paused);
}

// A workbench page under the shell's route scope, with a flush the test finishes.
class LifecycleWatcherTest : public ::testing::Test {
protected:
    LifecycleWatcherTest() {
        auto* layout = new QVBoxLayout(&m_scope);
        m_page = new QWidget;
        layout->addWidget(m_page);
        m_scope.setLocation(QStringLiteral("/mv-maker?project-id=3"));
        // The callback holds the vector through a shared pointer, so the test and the watcher see
        // the same list, and its size counts the flushes started.
        auto flushes = m_flushes;
        m_watcher = new AppLifecycleWatcher(m_page, m_foreground, [flushes]() -> QCoro::Task<bool> {
            flushes->emplace_back();
            // Copied out because a later emplace_back may move the vector's elements while this
            // coroutine is still suspended; the copy and the element complete together.
            auto flush = flushes->back();
            co_return co_await flush.wait();
        });
    }

    WorkbenchRouteScope m_scope;
    QWidget* m_page = nullptr;
    std::shared_ptr<ForegroundState> m_foreground = std::make_shared<ForegroundState>();
    std::shared_ptr<std::vector<platform::Completer<bool>>> m_flushes =
        std::make_shared<std::vector<platform::Completer<bool>>>();
    AppLifecycleWatcher* m_watcher = nullptr;
};

TEST_F(LifecycleWatcherTest, GoingToTheBackgroundFlushesOnceAndHiddenDoesNot) {
    m_watcher->onLifecycleChanged(State::hidden);
    EXPECT_FALSE(m_foreground->inForeground);
    EXPECT_TRUE(m_flushes->empty()) << "hidden starts no flush";

    m_watcher->onLifecycleChanged(State::inactive);
    // Inactive started the flush; paused and detached arrive while it is still waiting, so they
    // add none.
    m_watcher->onLifecycleChanged(State::paused);
    m_watcher->onLifecycleChanged(State::detached);
    EXPECT_EQ(m_flushes->size(), 1u) << "one flush while it runs";
    // Four departures in a row still make one resume.
    m_watcher->onLifecycleChanged(State::resumed);
    EXPECT_EQ(*m_foreground, (ForegroundState{.inForeground = true, .resumeCount = 1}));

    m_flushes->back().complete(true);
    EXPECT_FALSE(m_watcher->isFlushing());
    m_watcher->onLifecycleChanged(State::paused);
    EXPECT_EQ(m_flushes->size(), 2u) << "a new flush once the first ended";
    // Ends the second flush so that no coroutine is left suspended at teardown.
    m_flushes->back().complete(false);
}

TEST_F(LifecycleWatcherTest, AnotherBranchOfTheShellLeavesTheStateAlone) {
    // The page stays in the same scope; moving the scope's location off the workbench route is
    // what silences the watcher.
    m_scope.setLocation(QStringLiteral("/my-dramas"));
    m_watcher->onLifecycleChanged(State::paused);
    EXPECT_EQ(*m_foreground, ForegroundState{});
    EXPECT_TRUE(m_flushes->empty());

    // A workbench page outside the shell counts as shown.
    QWidget standalone;
    AppLifecycleWatcher outside(&standalone, m_foreground, [] { return []() -> QCoro::Task<bool> { co_return false; }(); });
    outside.onLifecycleChanged(State::paused);
    EXPECT_FALSE(m_foreground->inForeground);
}

TEST_F(LifecycleWatcherTest, TheApplicationsStateChangesReachTheWatcher) {
    // Emitting the signal by hand drives the watcher's connection without the platform changing
    // state.
    emit qGuiApp->applicationStateChanged(Qt::ApplicationSuspended);
    EXPECT_FALSE(m_foreground->inForeground);
    EXPECT_EQ(m_flushes->size(), 1u);
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(m_foreground->resumeCount, 1);
    m_flushes->back().complete(false);
}

}  // namespace
}  // namespace corvane
