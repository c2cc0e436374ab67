#include "app/workbench/core/active_session_providers.h"
#include "app/workbench/core/project_command_queue_providers.h"
#include "app/workbench/core/workbench_controller_providers.h"
#include "app/workbench/core/workbench_project_title_rules.h"
#include "app/workbench/core/workbench_project_title_save.h"
#include "tests/project/gated_preferences_backend.h"
#include "tests/project/workbench_scope_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using corvane::testing::awaitTask;
using Kind = WorkbenchSessionTakeoverResult::Kind;

const std::string kTitlePattern = "/api/mobile/v2/workbench/projects/{id}/title";

// A signed-in user's project page, taken over and hydrated, whose command queue a test may hold
// behind a running command.
class ProjectTitleSaveTest : public testing::WorkbenchScopeFixture {
protected:
    ProjectTitleSaveTest() { buildSignedInRootScope(m_backend, m_user); }

    std::int64_t openProject() {
        const auto projectId = seedProject([](auto& p) { p.title = "旧名"; });
        EXPECT_EQ(awaitTask(scope().read(activeWorkbenchSessionStoreProvider)->takeOverProject(m_user, projectId)).kind,
                  Kind::takenOver);
        hydrate(projectId);
        return projectId;
    }
    // Holds the project's queue until the returned gate opens.
    QCoro::Task<void> holdQueue(std::int64_t projectId, platform::Completer<void> gate) {
        // The coroutine reads gate from the closure, so the closure must outlive this function; it
        // is moved into the queue for that reason.
        std::function<QCoro::Task<void>(ProjectCommandHandle)> body = [gate](ProjectCommandHandle) -> QCoro::Task<void> {
            co_await gate.wait();
        };
        return scope().read(projectCommandQueueProvider)->enqueue<void>(std::move(body), QStringLiteral("hold"), projectId);
    }
    // A body without a title counts as an empty string, so such a request still shows up in a
    // comparison.
    std::vector<std::string> sentTitles() {
        std::vector<std::string> titles;
        for (const auto& request : standin().requestsMatching("PUT", kTitlePattern))
            titles.push_back(nlohmann::json::parse(request.body).value("title", std::string()));
        return titles;
    }

    std::shared_ptr<testing::GatedPreferencesBackend> m_backend = std::make_shared<testing::GatedPreferencesBackend>();
    QString m_user = QString::fromLatin1(kUserId);
};

TEST(WorkbenchProjectTitleRulesTest, TrimsAndFallsBackToTheDefaultTitle) {
    // A blank title takes the trimmed fallback, so two spaces with " Draft " give "Draft"; when
    // both are blank the default title is used. A title with text wins over the fallback.
    const struct {
        const char* title;
        std::optional<QString> fallback;
        const char* expected;
    } cases[] = {{"  ", std::nullopt, "未命名短剧"}, {"  ", QStringLiteral(" Draft "), "Draft"},
                 {" A ", QStringLiteral("B"), "A"}, {"", QStringLiteral("  "), "未命名短剧"}};
    for (const auto& c : cases) {
        EXPECT_EQ(WorkbenchProjectTitleRules::normaliseProjectTitle(QString::fromUtf8(c.title), c.fallback),
                  QString::fromUtf8(c.expected))
            << c.title;
    }
}

TEST_F(ProjectTitleSaveTest, ADraftPageKeepsTheTitleAndSendsNothing) {
    hydrate(0);
    EXPECT_TRUE(awaitTask(saveTitleEdit(controller(0), ref(), QStringLiteral(" 草稿 "))));
    EXPECT_EQ(controller(0)->currentState().projectTitle, QStringLiteral("草稿"));
    EXPECT_TRUE(sentTitles().empty());
}

TEST_F(ProjectTitleSaveTest, TwoQuickRenamesShowTheLastAndSendOnlyIt) {
    const auto projectId = openProject();
    platform::Completer<void> gate;
    auto held = holdQueue(projectId, gate);
    auto first = saveTitleEdit(controller(projectId), ref(), QStringLiteral("第一稿"));
    // The first rename is still waiting behind the held command here, so this one can replace it
    // before a request goes out.
    auto second = saveTitleEdit(controller(projectId), ref(), QStringLiteral(" 第二稿 "));
    EXPECT_EQ(controller(projectId)->currentState().projectTitle, QStringLiteral("第二稿"));
    gate.complete();
    awaitTask(held);
    EXPECT_TRUE(awaitTask(first)) << "the replaced rename ends quietly";
    EXPECT_TRUE(awaitTask(second));
    EXPECT_EQ(sentTitles(), std::vector<std::string>{"第二稿"});
    EXPECT_EQ(storedProject(projectId).title, "第二稿");
    const auto current = scope().read(activeWorkbenchSessionStoreProvider)->current();
    ASSERT_TRUE(current);
    EXPECT_EQ(current->projectTitle, QStringLiteral("第二稿"));
    // The take-over's own save is still waiting in the scheduler; it must not put the old title back.
    m_clock.advance(1s);
    // Loaded through the persistence, as the next start would read it, and not from the store's
    // current session.
    const auto session = awaitTask(scope().read(activeSessionPersistenceProvider)->load(m_user));
    ASSERT_TRUE(session);
    EXPECT_EQ(session->projectId, projectId);
    EXPECT_EQ(session->projectTitle, QStringLiteral("第二稿"));
}

TEST_F(ProjectTitleSaveTest, ARenameWhoseControllerWasRebuiltMeanwhileIsNotSentAndAnswersFalse) {
    const auto projectId = openProject();
    platform::Completer<void> gate;
    auto held = holdQueue(projectId, gate);
    auto rename = saveTitleEdit(controller(projectId), ref(), QStringLiteral("新名"));
    // The queue is still held, so the controller given to the rename is replaced before its turn
    // comes; the hydration then loads the new one for the same project.
    scope().invalidate(workbenchControllerProvider, projectId);
    hydrate(projectId);
    gate.complete();
    awaitTask(held);
    EXPECT_FALSE(awaitTask(rename)) << "the caller keeps its pending title for the next flush";
    EXPECT_TRUE(sentTitles().empty());
    EXPECT_EQ(storedProject(projectId).title, "旧名");
}

TEST_F(ProjectTitleSaveTest, ARefusedRenameAnswersFalse) {
    const auto projectId = openProject();
    standin().injectFault("PUT", kTitlePattern, standin::Fault::status(404));
    EXPECT_FALSE(awaitTask(saveTitleEdit(controller(projectId), ref(), QStringLiteral("新名"))));
}

}  // namespace
}  // namespace corvane
