#include "app/core/app_exceptions.h"
#include "app/workbench/core/project_command_queue.h"
#include "platform/completer.h"
#include "tests/support/project_test_support.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using corvane::testing::awaitTask;
using corvane::testing::failureOf;
using corvane::testing::messageOf;

const std::string kTitlePattern = "/api/mobile/v2/workbench/projects/{id}/title";
const std::string kProjectPattern = "/api/mobile/v2/workbench/projects/{id}";

using Body = std::function<QCoro::Task<int>(ProjectCommandHandle)>;

// The value tells commands apart: a test that awaits 4 knows which body ran.
Body answering(int value) {
    return [value](ProjectCommandHandle) -> QCoro::Task<int> { co_return value; };
}

// A body that runs until its gate opens.
Body gated(platform::Completer<void> gate) {
    // The gate is captured by value, and completing the test's own copy still wakes the body, so
    // copies share one state. Captures live in the closure and not in the coroutine frame, so the
    // Body has to outlive the task it started.
    return [gate](ProjectCommandHandle) -> QCoro::Task<int> {
        co_await gate.wait();
        co_return 0;
    };
}

// A null error gives "value", so a command that wrongly succeeds shows up as a text mismatch. The
// queue's own exceptions are caught by type first; the rest go to messageOf.
QString failureText(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const ProjectCommandQueueClosed& closed) {
        return closed.message();
    } catch (const ProjectCommandQueuePaused& paused) {
        return paused.message();
    } catch (const ProjectCommandSuperseded&) {
        return QStringLiteral("superseded");
    } catch (...) {
        return messageOf(error);
    }
    return QStringLiteral("value");
}

// The queue of one identity over the stand-in: commands rename projects, and a conflict reads
// the project again through the repository.
class ProjectCommandQueueTest : public testing::ProjectFixture {
protected:
    ProjectCommandQueueTest() {
        m_repository = makeRepository();
        auto* repository = m_repository.get();
        // The callback holds a plain pointer to the repository. Members are destroyed in reverse
        // order, so m_queue, declared after m_repository, lets go of its reference first.
        m_queue = std::make_shared<ProjectCommandQueue>([repository](std::int64_t projectId, AppErrorPtr) -> QCoro::Task<void> {
            co_await repository->fetchProjectSnapshotShared(projectId);
        });
    }

    Body rename(std::int64_t projectId, QString title) {
        auto* repository = m_repository.get();
        return [repository, projectId, title](ProjectCommandHandle) -> QCoro::Task<int> {
            co_await repository->updateProjectTitle(projectId, title);
            co_return 1;
        };
    }

    QCoro::Task<int> enqueue(Body body, std::int64_t projectId, const char* label,
                             std::optional<QString> entryId = std::nullopt) {
        // Without an entryId a command replaces nothing, even under an equal label: two renames
        // labelled "save-project-title" both run in the conflict test.
        return m_queue->enqueue<int>(std::move(body), QString::fromLatin1(label), projectId, std::move(entryId));
    }

    std::unique_ptr<WorkbenchV2ProjectRepository> m_repository;
    std::shared_ptr<ProjectCommandQueue> m_queue;
};

TEST_F(ProjectCommandQueueTest, TwentyWaitAndANewerEntryReplacesAWaitingOneOfItsId) {
    platform::Completer<void> gate;
    auto running = enqueue(gated(gate), 1, "running");
    std::vector<QCoro::Task<int>> waiting;
    // The running command does not count towards the limit: one runs, e0 to e19 wait, and the next
    // command without an id is refused.
    for (int i = 0; i < 20; ++i) waiting.push_back(enqueue(answering(i), 1, "waiting", QStringLiteral("e%1").arg(i)));
    EXPECT_EQ(failureText(failureOf(enqueue(answering(99), 1, "one too many"))),
              QString::fromUtf8(kProjectCommandQueueFullMessage));
    // The queue is still full here, but e3 takes over a place already held and so is accepted. The
    // older e3 fails at once, while the gate is still shut.
    auto replacing = enqueue(answering(50), 1, "replacing", QStringLiteral("e3"));
    EXPECT_EQ(failureText(failureOf(std::move(waiting[3]))), QStringLiteral("superseded"));
    gate.complete();
    EXPECT_EQ(awaitTask(running), 0);
    EXPECT_EQ(awaitTask(waiting[4]), 4);
    EXPECT_EQ(awaitTask(replacing), 50);
    EXPECT_FALSE(m_queue->hasProject(1)) << "an emptied project leaves the map";
}

TEST_F(ProjectCommandQueueTest, AConflictPausesTheProjectWhileItIsReadAgainThenTheNextCommandRuns) {
    const auto projectId = seedProject();
    // The fault serves a single PUT, so the second rename gets through.
    standin().injectFault("PUT", kTitlePattern, standin::Fault::status(409));
    // The rename reads the project's version first; the read after the conflict is held.
    standin().injectFault("GET", kProjectPattern, standin::Fault::delayed(std::chrono::milliseconds(0)));
    standin().injectFault("GET", kProjectPattern, standin::Fault::hold());
    auto conflicting = enqueue(rename(projectId, QStringLiteral("甲")), projectId, "save-project-title");
    auto next = enqueue(rename(projectId, QStringLiteral("乙")), projectId, "save-project-title");
    // A held request shows that the conflict has reached its re-read, the only stretch in which
    // the pause can be observed.
    ASSERT_TRUE(testing::waitUntilHeld(standin(), 1));
    EXPECT_TRUE(m_queue->isPaused(projectId));
    // A pause turns away new commands, while the one queued before it keeps its place and runs
    // once the read is done.
    EXPECT_EQ(failureText(failureOf(enqueue(answering(1), projectId, "save-draft-step-1"))),
              QStringLiteral("项目 %1 的命令队列已暂停，无法执行 save-draft-step-1").arg(projectId));
    standin().releaseHeldRequests();
    EXPECT_EQ(failureOf(std::move(conflicting)) != nullptr, true) << "the failed command is not sent again";
    EXPECT_EQ(awaitTask(next), 1);
    EXPECT_EQ(storedProject(projectId).title, "乙");
    // One PUT was refused with 409 and one came from the second rename; a resend of the first
    // would make three.
    EXPECT_EQ(standin().requestsMatching("PUT", kTitlePattern).size(), 2u);
}

TEST_F(ProjectCommandQueueTest, AProjectThatCannotGoOnFailsItsWaitingCommandsAndNoOtherProjects) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, standin::Fault>> faults;  // PUT title, then GET project
    };
    const std::vector<Case> cases = {
        // A re-read that fails at once: a 5xx would wait for its retries on the manual clock.
        {"conflict and a failed re-read", {{"PUT", standin::Fault::status(409)}, {"GET", standin::Fault::status(404)}}},
        {"not found", {{"PUT", standin::Fault::status(404)}}},
        {"signed out", {{"PUT", standin::Fault::status(401)}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Faults are injected for ten uses and would otherwise reach into the next case. Each case
        // also seeds new projects, as the queue is shared by all of them.
        standin().clearFaults();
        const auto projectId = seedProject();
        const auto other = seedProject();
        // Faults for one pattern are served in order. This one lets the rename's first read
        // through, so that in the first case the 404 meets the re-read after the conflict and not
        // the read before the PUT.
        standin().injectFault("GET", kProjectPattern, standin::Fault::delayed(std::chrono::milliseconds(0)));
        for (const auto& [method, fault] : c.faults)
            standin().injectFault(method, method == "PUT" ? kTitlePattern : kProjectPattern, fault, 10);
        auto failing = enqueue(rename(projectId, QStringLiteral("甲")), projectId, "save-project-title");
        auto waitingOne = enqueue(answering(2), projectId, "save-draft-step-1");
        auto elsewhere = enqueue(answering(3), other, "save-draft-step-1");
        EXPECT_NE(failureOf(std::move(failing)), nullptr);
        EXPECT_EQ(failureText(failureOf(std::move(waitingOne))),
                  QStringLiteral("项目 %1 的命令队列已暂停，无法执行 save-draft-step-1").arg(projectId));
        EXPECT_EQ(awaitTask(elsewhere), 3);
        // The failed project is dropped from the map together with its pause, which is why the
        // next command is accepted.
        EXPECT_FALSE(m_queue->hasProject(projectId));
        EXPECT_EQ(awaitTask(enqueue(answering(4), projectId, "later")), 4) << "a later command starts afresh";
    }
}

TEST_F(ProjectCommandQueueTest, ClosingFailsTheWaitingCommandsAndEveryLaterOne) {
    for (const char* reason : {"workbench-user-identity-retired", "workbench-identity-retired"}) {
        SCOPED_TRACE(reason);
        // A closed queue stays closed, so each reason needs a queue of its own. No re-read
        // callback is given, as these bodies cause no conflict.
        m_queue = std::make_shared<ProjectCommandQueue>();
        platform::Completer<void> gate;
        auto running = enqueue(gated(gate), 1, "running");
        auto waiting = enqueue(answering(1), 1, "save-project-title");
        m_queue->close(QString::fromLatin1(reason));
        const QString closed = QStringLiteral("项目命令队列已关闭，无法执行 save-project-title：") + QString::fromLatin1(reason);
        EXPECT_EQ(failureText(failureOf(std::move(waiting))), closed);
        // Project 2 was never used before, which shows that closing covers the whole queue and not
        // just projects with commands in it.
        EXPECT_EQ(failureText(failureOf(enqueue(answering(2), 2, "save-project-title"))), closed);
        gate.complete();
        EXPECT_EQ(awaitTask(running), 0) << "a running body is not interrupted";
    }
}

}  // namespace
}  // namespace corvane
