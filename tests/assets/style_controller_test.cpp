#include "app/workbench/assets/style_controller.h"

#include "app/core/app_error.h"
#include "standin/fault.h"
#include "standin/style_endpoints.h"
#include "tests/support/project_test_support.h"
#include "tests/support/task_observer_harness.h"
#include "tests/support/wait_until.h"
#include "tests/workbench/workbench_page_fixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace corvane {
namespace {

using testing::awaitTask;
using testing::waitUntil;

class StyleControllerTest : public testing::ProjectFixture {
protected:
    StyleControllerTest()
        : m_service(std::make_shared<WorkbenchStyleService>(m_api)),
          m_taskClock(std::make_unique<platform::ManualClock>()),
          m_page(testing::TestWorkbenchPage::projectState()) {}

    // The service and the observer are captured by value, but the refresh callback holds the
    // fixture itself, so a controller must not outlive its test. The fixed mutation id lets a test
    // compare a whole request body as text.
    StyleController::Services services() {
        auto service = m_service;
        auto observer = m_tasks.observer;
        return {.target = m_page.target,
                .create = [service](WorkbenchStyleCreateRequest request) { return service->createStyle(request); },
                .remove = [service](std::int64_t id) { return service->deleteStyle(id); },
                .observer = supervisedStyleReferenceObserver([observer] { return observer; }),
                .refreshWorkbenchData = [this] { ++m_refreshes; },
                .newClientMutationId = [] { return QStringLiteral("mutation-1"); }};
    }

    // The search is pinned to position 0, which makes it a prefix test: a DELETE on
    // "/api/mobile/v2/workbench/styles/5" counts as well as the POST that creates a style.
    int styleRequests() {
        int count = 0;
        for (const auto& request : standin().requests())
            if (request.path.rfind("/api/mobile/v2/workbench/styles", 0) == 0) ++count;
        return count;
    }
    int taskReads() {
        int count = 0;
        for (const auto& request : standin().requests())
            if (request.path.rfind("/api/mobile/v2/workbench/ai-tasks/", 0) == 0) ++count;
        return count;
    }
    std::vector<standin::StandinCustomStyle> storedStyles() {
        const auto lock = standin().lockState();
        return standin().state<standin::StandinStyles>().customStyles;
    }
    // Runs the save while stepping the task clock each time the poll waits.
    bool saveGenerating(StyleController& controller) {
        auto task = controller.saveStyle(QStringLiteral("暖色"), QStringLiteral("暖色调，胶片感"), true, 31, {});
        while (!task.isReady()) {
            // Advancing before the poll has begun to wait would not count towards that wait, so
            // each step first needs a pending waiter. A timeout here gives false, the same result
            // as a refused save.
            if (!waitUntil([&] { return task.isReady() || m_taskClock->pendingCount() > 0; })) return false;
            if (m_taskClock->pendingCount() > 0) m_taskClock->advance(WorkbenchTaskSupervisor::kPollInterval);
        }
        return awaitTask(task);
    }

    std::shared_ptr<WorkbenchStyleService> m_service;
    // Must stay above m_tasks: members are built in this order, and m_tasks takes the raw pointer.
    // That pointer travels in a shared_ptr without an owner, which does not keep the clock alive;
    // the reverse order of destruction does.
    std::unique_ptr<platform::ManualClock> m_taskClock;
    // Reference tasks are followed by a task supervisor waiting on the task clock.
    testing::TaskObserverHarness m_tasks{m_api, std::shared_ptr<platform::Clock>(std::shared_ptr<void>(), m_taskClock.get())};
    testing::TestWorkbenchPage m_page;
    int m_refreshes = 0;
};

TEST_F(StyleControllerTest, NameAndPromptLengthsDecideWhetherAnythingIsSent) {
    struct Case {
        const char* name;
        QString styleName;
        QString prompt;
        bool saved;
    };
    // The name is measured after trimming: " 一二三四五六 " has 8 characters as typed and 6 once
    // trimmed, so it passes, while 7 are refused. For the prompt, 1000 pass and 1001 do not.
    const Case cases[] = {
        {"7 characters of name", QStringLiteral("一二三四五六七"), QStringLiteral("p"), false},
        {"1001 characters of prompt", QStringLiteral("名"), QString(1001, u'字'), false},
        {"a blank name", QStringLiteral("   "), QStringLiteral("p"), false},
        {"a blank prompt", QStringLiteral("名"), QStringLiteral("  "), false},
        {"6 and 1000 characters, trimmed", QStringLiteral(" 一二三四五六 "), QString(1000, u'字'), true},
    };
    StyleController controller(services());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One controller and one page serve all cases, so the notice is cleared and requests are
        // counted as a difference.
        m_page.state = m_page.state.copyWith({.notice = QString()});
        const int before = styleRequests();
        EXPECT_EQ(awaitTask(controller.saveStyle(c.styleName, c.prompt, false, std::nullopt, {})), c.saved);
        EXPECT_EQ(styleRequests() - before, c.saved ? 1 : 0);
        EXPECT_EQ(m_page.state.notice, c.saved ? QString() : QStringLiteral("请填写风格名称和提示词"));
    }
    ASSERT_EQ(m_page.state.styles.size(), 1u);
    EXPECT_EQ(m_page.state.styles[0].name, QStringLiteral("一二三四五六"));
    EXPECT_TRUE(m_page.state.styles[0].isCustom);
    EXPECT_EQ(m_refreshes, 1);
    ASSERT_EQ(storedStyles().size(), 1u);
    EXPECT_EQ(storedStyles()[0].taskStatus, "none");
}

TEST_F(StyleControllerTest, WithoutTheServiceNothingIsSaved) {
    auto missing = services();
    missing.create = {};
    missing.remove = {};
    StyleController controller(missing);
    EXPECT_FALSE(awaitTask(controller.saveStyle(QStringLiteral("名"), QStringLiteral("p"), false, std::nullopt, {})));
    EXPECT_EQ(m_page.state.notice, QStringLiteral("风格服务暂不可用"));
    m_page.state = m_page.state.copyWith({.notice = QString()});
    // 5 is a possible id, unlike 0, so the refusal comes from the empty callback and not from a
    // check of the id.
    EXPECT_FALSE(awaitTask(controller.deleteStyle(5)));
    EXPECT_EQ(m_page.state.notice, QStringLiteral("风格服务暂不可用"));
    EXPECT_EQ(styleRequests(), 0);
}

TEST_F(StyleControllerTest, DeleteRemovesTheStyleOrTellsWhyNot) {
    StyleController controller(services());
    ASSERT_TRUE(awaitTask(controller.saveStyle(QStringLiteral("冷色"), QStringLiteral("冷色调"), false, std::nullopt, {})));
    const std::int64_t id = m_page.state.styles.at(0).styleId;

    // Comparing the state alone would miss a write that puts back equal values, so the number of
    // writes is kept too.
    const int writes = m_page.writes;
    const WorkbenchState before = m_page.state;
    EXPECT_FALSE(awaitTask(controller.deleteStyle(0)));
    EXPECT_EQ(m_page.writes, writes);
    EXPECT_EQ(m_page.state, before);

    EXPECT_TRUE(awaitTask(controller.deleteStyle(id)));
    EXPECT_TRUE(m_page.state.styles.empty());
    EXPECT_EQ(m_page.state.notice, QStringLiteral("风格已删除"));
    EXPECT_TRUE(storedStyles().empty());
    // One refresh for the save and one for the deletion; the refused id 0 added none.
    EXPECT_EQ(m_refreshes, 2);

    // Gone already: the service's own message.
    EXPECT_FALSE(awaitTask(controller.deleteStyle(id)));
    EXPECT_EQ(m_page.state.notice, QStringLiteral("风格不存在或已删除"));
    EXPECT_EQ(m_refreshes, 2);

    // An unconfirmed deletion is a format failure: its user-facing text.
    standin().injectFault("DELETE", "/api/mobile/v2/workbench/styles/{id}",
                          standin::Fault::answerWith(standin::ok({{"deleted", false}, {"styleId", id}})));
    EXPECT_FALSE(awaitTask(controller.deleteStyle(id)));
    EXPECT_EQ(m_page.state.notice, AppUserFacingError::forKind(AppErrorKind::format).message);
}

TEST_F(StyleControllerTest, AGeneratedReferenceImageIsWaitedForOnTheTaskClock) {
    StyleController controller(services());
    EXPECT_TRUE(saveGenerating(controller));
    EXPECT_EQ(taskReads(), 3);  // queued, running, success: two polls 30 s apart
    ASSERT_EQ(m_page.state.styles.size(), 1u);
    EXPECT_EQ(m_page.state.notice, QString());
    const auto stored = storedStyles();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].taskStatus, "succeeded");
    EXPECT_FALSE(stored[0].generatedImageUrl.empty());
    // The create carried the generation's fields in the service's order.
    for (const auto& request : standin().requests()) {
        if (request.method == "POST" && request.path == "/api/mobile/v2/workbench/styles") {
            // Compared as raw text, so field order and spacing matter. The empty reference URL
            // passed to saveStyle() leaves no field behind.
            EXPECT_EQ(request.body, R"({"name":"暖色","prompt":"暖色调，胶片感","generateReferenceImage":true,)"
                                    R"("imageModelId":31,"clientMutationId":"mutation-1"})");
        }
    }
}

TEST_F(StyleControllerTest, AFailedReferenceTaskStillCountsTheStyleAsSaved) {
    {
        // The inner block gives the lock back before the save starts; storedStyles() takes the
        // same lock at the end.
        const auto lock = standin().lockState();
        standin().state<standin::StandinStyles>().nextTaskOutcome = "failed";
    }
    StyleController controller(services());
    EXPECT_TRUE(saveGenerating(controller));
    EXPECT_EQ(m_page.state.notice,
              QStringLiteral("风格已保存，生成失败：Mobile workbench style reference generation did not finish successfully: failed"));
    EXPECT_EQ(m_refreshes, 1);
    ASSERT_EQ(storedStyles().size(), 1u);
}

TEST_F(StyleControllerTest, AStoppedObservationNamesItsReason) {
    StyleController controller(services());
    auto task = controller.saveStyle(QStringLiteral("暖色"), QStringLiteral("暖色调"), true, std::nullopt, {});
    // A pending waiter means the first read is done and the poll is between two reads, so
    // disposing now cuts off the second one and taskReads() stays at 1.
    ASSERT_TRUE(waitUntil([&] { return m_taskClock->pendingCount() > 0; }));
    m_tasks.supervisor->dispose();  // the supervisor goes away (a sign-out) under the waiting poll
    EXPECT_TRUE(awaitTask(task));
    EXPECT_EQ(m_page.state.notice,
              QStringLiteral("风格已保存，生成失败：Mobile workbench style reference observation stopped: detached"));
    EXPECT_EQ(taskReads(), 1);
}

// Every business failure carries a data object; only one that names the stored style means saved.
TEST_F(StyleControllerTest, OnlyABusinessFailureNamingTheStyleCountsAsSaved) {
    struct Case {
        const char* name;
        standin::Fault fault;
        bool saved;
        QString notice;
    };
    const Case cases[] = {
        {"refused with a data object", standin::Fault::business("style_limit_reached", "自定义风格数量已达上限", {{"max", 10}, {"used", 10}}),
         false, QStringLiteral("自定义风格数量已达上限")},
        {"refused with a style id of 0", standin::Fault::business("style_invalid", "风格无效", {{"styleId", 0}}), false,
         QStringLiteral("风格无效")},
        {"saved, its image failed", standin::Fault::business("image_failed", "参考图生成失败", {{"styleId", 9100}}), true,
         QStringLiteral("风格已保存，生成失败：参考图生成失败")},
        {"an unreadable answer", standin::Fault::malformedBody(R"({"unexpected":true})"), false,
         AppUserFacingError::forKind(AppErrorKind::format).message},
    };
    StyleController controller(services());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        standin().injectFault("POST", "/api/mobile/v2/workbench/styles", c.fault);
        m_refreshes = 0;
        EXPECT_EQ(awaitTask(controller.saveStyle(QStringLiteral("名"), QStringLiteral("p"), false, std::nullopt, {})),
                  c.saved);
        EXPECT_EQ(m_page.state.notice, c.notice);
        EXPECT_EQ(m_refreshes, c.saved ? 1 : 0);
        // Even the saved case adds nothing to the list: the failure carries just the id 9100, and
        // the controller asks for a refresh instead.
        EXPECT_TRUE(m_page.state.styles.empty());
    }
}

TEST_F(StyleControllerTest, AResultOfASupersededTicketChangesNothing) {
    StyleController controller(services());
    standin().injectFault("POST", "/api/mobile/v2/workbench/styles", standin::Fault::hold());
    auto task = controller.saveStyle(QStringLiteral("名"), QStringLiteral("p"), false, std::nullopt, {});
    ASSERT_TRUE(testing::waitUntilHeld(standin(), 1));
    m_page.target->beginEpoch();  // the page was built again meanwhile
    standin().releaseHeldRequests();
    // The result is false although the released request is answered: its ticket belongs to the old
    // epoch, so it is dropped without adding a style or asking for a refresh.
    EXPECT_FALSE(awaitTask(task));
    EXPECT_TRUE(m_page.state.styles.empty());
    EXPECT_EQ(m_refreshes, 0);
}

}  // namespace
}  // namespace corvane
