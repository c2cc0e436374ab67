/*
 * Moves a manual clock by hand and checks which drafts the save scheduler writes, in what order,
 * and what it keeps when a write fails. A record goes from schedule() or flushNow() into the
 * fixture's write(), which notes the attempt, may stop at a gate, and then saves through the real
 * persistence. The tests therefore compare what was tried, in m_attempts, with what a load finds,
 * in storedIdea(). A target has to be set first, since records for another session are dropped.
 * The last two tests leave the scheduler out and call the persistence directly.
 */
#include "app/core/app_exceptions.h"
#include "app/core/app_preferences.h"
#include "app/workbench/core/active_session_save_scheduler.h"
#include "app/workbench/core/active_workbench_session_persistence.h"
#include "platform/completer.h"
#include "platform/manual_clock.h"
#include "platform/preferences_backend.h"
#include "tests/project/gated_preferences_backend.h"
#include "tests/support/await_task.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using corvane::testing::awaitTask;

const QString kUser = QStringLiteral("7001");

using corvane::testing::GatedPreferencesBackend;

// The fixed timestamp keeps the record independent of the real time. The local draft is set in
// every record built here, and write() and storedIdea() rely on that when they dereference it
// without a check.
WorkbenchActiveSession draftWith(const QString& sessionId, const QString& idea) {
    return {.sessionId = sessionId,
            .updatedAt = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC),
            .localDraft = WorkbenchLocalDraft{.ideaText = idea}};
}

// The scheduler over the real persistence of in-memory preferences; a write can be held open
// to see what happens while it runs.
class SaveSchedulerTest : public ::testing::Test {
protected:
    SaveSchedulerTest() {
        m_preferences = AppPreferences::create(m_backend);
        awaitTask(m_preferences->instance());
        m_persistence = std::make_shared<ActiveWorkbenchSessionPersistence>(m_preferences);
        auto save = [this](QString userId, WorkbenchActiveSession session) { return write(userId, session); };
        // The clock is a plain member, so the shared pointer gets a deleter that does nothing.
        // m_clock is declared first and thus destroyed last, after the scheduler that points to
        // it.
        m_scheduler = std::make_shared<ActiveSessionSaveScheduler>(
            save, std::shared_ptr<platform::Clock>(&m_clock, [](platform::Clock*) {}));
    }

    // Both arguments are taken by value, so the coroutine frame owns them while it is suspended at
    // the gate. References could dangle by the time the save runs.
    QCoro::Task<void> write(QString userId, WorkbenchActiveSession session) {
        // Noted before the gate and before the save, so held and failed writes count as attempts
        // too.
        m_attempts.push_back(session.localDraft->ideaText);
        // The hold works once: the flag is cleared before waiting, so the next write runs straight
        // through. The copy kept in m_gates is what a test completes to let this coroutine go on.
        if (m_holdNext) {
            m_holdNext = false;
            platform::Completer<void> gate;
            m_gates.push_back(gate);
            co_await gate.wait();
        }
        co_await m_persistence->save(userId, session);
    }

    std::optional<QString> storedIdea() {
        const auto stored = awaitTask(m_persistence->load(kUser));
        return stored ? std::optional(stored->localDraft->ideaText) : std::nullopt;
    }

    platform::ManualClock m_clock;
    std::shared_ptr<GatedPreferencesBackend> m_backend = std::make_shared<GatedPreferencesBackend>();
    std::shared_ptr<AppPreferences> m_preferences;
    std::shared_ptr<ActiveWorkbenchSessionPersistence> m_persistence;
    std::shared_ptr<ActiveSessionSaveScheduler> m_scheduler;
    std::vector<QString> m_attempts;
    bool m_holdNext = false;
    std::deque<platform::Completer<void>> m_gates;
};

TEST_F(SaveSchedulerTest, TwoSchedulesHalfASecondApartWriteOnceASecondAfterTheSecond) {
    m_scheduler->setTarget(QStringLiteral("d-1"), kUser);
    m_scheduler->schedule(draftWith(QStringLiteral("d-1"), QStringLiteral("first")), kUser);
    m_clock.advance(500ms);
    m_scheduler->schedule(draftWith(QStringLiteral("d-1"), QStringLiteral("second")), kUser);
    // The second change came at 500 ms, so the write is due at 1500 ms. This step stops at 1499
    // ms, well past the 1000 ms at which the first change alone would have been written.
    m_clock.advance(999ms);
    EXPECT_TRUE(m_attempts.empty()) << "the second change restarts the wait";
    m_clock.advance(1ms);
    EXPECT_EQ(m_attempts, std::vector<QString>{QStringLiteral("second")});
    EXPECT_EQ(storedIdea(), QStringLiteral("second"));
    m_clock.advance(5s);
    EXPECT_EQ(m_attempts.size(), 1u);
}

TEST_F(SaveSchedulerTest, FlushNowDuringARunningDrainJoinsItAndWritesTheNewerRecordAfter) {
    m_scheduler->setTarget(QStringLiteral("d-1"), kUser);
    m_holdNext = true;
    auto first = m_scheduler->flushNow(draftWith(QStringLiteral("d-1"), QStringLiteral("first")), kUser);
    // The flush has reached the gate without being awaited, so the drain is known to be running
    // before the second flush starts.
    ASSERT_EQ(m_gates.size(), 1u);
    auto second = m_scheduler->flushNow(draftWith(QStringLiteral("d-1"), QStringLiteral("second")), kUser);
    EXPECT_FALSE(second.isReady()) << "the flush waits for the drain in progress";
    // Only the first write was held. Once it is let go, "second" is written without another gate,
    // which gives the order checked below.
    m_gates.front().complete();
    awaitTask(first);
    awaitTask(second);
    EXPECT_EQ(m_attempts, (std::vector<QString>{QStringLiteral("first"), QStringLiteral("second")}));
    EXPECT_EQ(storedIdea(), QStringLiteral("second"));
}

TEST_F(SaveSchedulerTest, AFailedWriteStaysPendingAndDueUntilTheNextDrainWritesIt) {
    m_scheduler->setTarget(QStringLiteral("d-1"), kUser);
    m_backend->setWriteFailure(true);
    m_scheduler->schedule(draftWith(QStringLiteral("d-1"), QStringLiteral("kept")), kUser);
    // The timer starts this write and no caller awaits it, so its failure shows only in the
    // scheduler's state: the record stays pending and due.
    m_clock.advance(1s);
    ASSERT_EQ(m_attempts.size(), 1u);
    ASSERT_TRUE(m_scheduler->pending());
    EXPECT_TRUE(m_scheduler->isDue());
    EXPECT_EQ(m_scheduler->pending()->localDraft->ideaText, QStringLiteral("kept"));
    EXPECT_EQ(storedIdea(), std::nullopt);

    try {
        // A flush has a caller, so the same refusal now surfaces as an exception.
        awaitTask(m_scheduler->flushNow(draftWith(QStringLiteral("d-1"), QStringLiteral("kept")), kUser));
        ADD_FAILURE() << "a refused flush raises its failure";
    } catch (const StateError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Unable to persist workbench active session."));
    }
    m_backend->setWriteFailure(false);
    // Lifting the failure writes nothing by itself. It takes a drain, called here with the
    // scheduler's current generation, to store the pending record and clear it.
    awaitTask(m_scheduler->drain(m_scheduler->generation()));
    EXPECT_EQ(storedIdea(), QStringLiteral("kept"));
    EXPECT_FALSE(m_scheduler->pending());
}

TEST_F(SaveSchedulerTest, ARecordScheduledDuringAFailingWriteReplacesTheFailedOne) {
    m_scheduler->setTarget(QStringLiteral("d-1"), kUser);
    m_holdNext = true;
    m_backend->setWriteFailure(true);
    auto failing = m_scheduler->flushNow(draftWith(QStringLiteral("d-1"), QStringLiteral("old")), kUser);
    m_scheduler->schedule(draftWith(QStringLiteral("d-1"), QStringLiteral("new")), kUser);
    // The backend still refuses writes here, so "old" fails after "new" has been scheduled.
    // Lifting the failure before this step would let "old" be stored and leave nothing to replace.
    m_gates.front().complete();
    awaitTask(failing);  // superseded by the newer record: no failure to report
    m_backend->setWriteFailure(false);
    m_clock.advance(1s);
    EXPECT_EQ(m_attempts.back(), QStringLiteral("new"));
    EXPECT_EQ(storedIdea(), QStringLiteral("new"));
}

TEST_F(SaveSchedulerTest, ANewTargetOrAResetSilencesTheTimerOfTheOldOne) {
    for (const bool retarget : {true, false}) {
        SCOPED_TRACE(retarget ? "new target" : "reset");
        m_attempts.clear();
        m_scheduler->setTarget(QStringLiteral("d-1"), kUser);
        m_scheduler->schedule(draftWith(QStringLiteral("d-1"), QStringLiteral("old")), kUser);
        if (retarget) {
            m_scheduler->setTarget(QStringLiteral("d-2"), kUser);
        } else {
            m_scheduler->reset();
        }
        // This record names d-1, while the target is by now d-2 or none, so it must not start a
        // timer either. The two seconds that follow outlast the one-second wait.
        m_scheduler->schedule(draftWith(QStringLiteral("d-1"), QStringLiteral("late")), kUser);
        m_clock.advance(2s);
        EXPECT_TRUE(m_attempts.empty());
    }
    m_scheduler->dispose();
    m_scheduler->setTarget(QStringLiteral("d-3"), kUser);
    EXPECT_FALSE(m_scheduler->targetSessionId()) << "a disposed scheduler takes no target";
}

TEST_F(SaveSchedulerTest, UpdateUnderTwoConcurrentTransformsKeepsBothChanges) {
    const auto start = draftWith(QStringLiteral("d-1"), QStringLiteral("idea"));
    awaitTask(m_persistence->save(kUser, start));
    // Each transform copies the draft it is given and changes one field. If both started from the
    // same stored record, the later write would undo the earlier change.
    auto addTitle = [](const WorkbenchActiveSession& s) {
        auto draft = *s.localDraft;
        draft.projectTitle = QStringLiteral("雨夜");
        return s.copyWith({.localDraft = draft});
    };
    auto addIdea = [](const WorkbenchActiveSession& s) {
        auto draft = *s.localDraft;
        draft.ideaText += QStringLiteral("+more");
        return s.copyWith({.localDraft = draft});
    };
    m_backend->holdWrites();
    auto first = m_persistence->update(kUser, addTitle);
    auto second = m_persistence->update(kUser, addIdea);
    EXPECT_EQ(m_backend->heldWrites(), 1u) << "the first write holds the lock; the second waits to read";
    m_backend->releaseWrites();
    awaitTask(first);
    awaitTask(second);
    const auto stored = awaitTask(m_persistence->load(kUser));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->localDraft->projectTitle, QStringLiteral("雨夜"));
    EXPECT_EQ(stored->localDraft->ideaText, QStringLiteral("idea+more"));

    // Writes are held again, so a needless write would show up in the count below.
    m_backend->holdWrites();
    auto unchanged = m_persistence->update(kUser, [](const WorkbenchActiveSession& s) { return s; });
    EXPECT_EQ(awaitTask(unchanged), stored);
    EXPECT_EQ(m_backend->heldWrites(), 0u) << "an equal result writes nothing";
    m_backend->releaseWrites();
}

TEST_F(SaveSchedulerTest, AnUnreadableEntryIsRemovedOnLoad) {
    const QString key = activeSessionKey(kUser);
    // Covers text that is not JSON, an array in place of an object, and two objects with nothing
    // but a version number.
    for (const char* text : {"not json", "[1,2]", "{\"schemaVersion\":4}", "{\"schemaVersion\":3}"}) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(awaitTask(m_preferences->setString(key, QString::fromLatin1(text))));
        EXPECT_EQ(awaitTask(m_persistence->load(kUser)), std::nullopt);
        EXPECT_FALSE(m_preferences->entries().contains(key));
    }
}

}  // namespace
}  // namespace corvane
