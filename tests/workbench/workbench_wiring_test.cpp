/*
 * Checks the small pieces that connect the workbench: the format of a trace line, the session key,
 * the printed runtime scope and the draft actions before they are composed. The trace and key
 * tests feed in values and compare the results, while the last test reads the actions through a
 * provider scope and awaits their failures.
 */
#include "app/core/app_exceptions.h"
#include "app/workbench/core/workbench_controller_providers.h"
#include "app/workbench/core/workbench_draft_session_actions.h"
#include "app/workbench/core/workbench_runtime_scope.h"
#include "app/workbench/core/workbench_trace.h"

#include <QRegularExpression>

#include "tests/support/await_task.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(WorkbenchTraceTest, FormatsTheCounterTheElapsedTimeTheEventAndThePresentFields) {
    struct Case {
        const char* name;
        WorkbenchTraceFields fields;
        QString tail;
    };
    const std::vector<Case> cases = {
        {"two fields", {{"projectId", "12"}, {"title", "新标题"}}, QStringLiteral(" | projectId=12 title=新标题")},
        {"an absent field is left out", {{"projectId", std::nullopt}, {"step", "2"}}, QStringLiteral(" | step=2")},
        {"no present field, no separator", {{"projectId", std::nullopt}}, QString()},
        {"no fields", {}, QString()},
    };
    // The first counter value is not assumed, since earlier traces in the same process may have
    // raised it. Only the step is checked: if the first line shows #5, the next must show #6.
    qint64 previous = -1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString line = workbenchTrace(QStringLiteral("page.save_title_edit.failed"), c.fields);
        // The last group takes all that follows the event name, so a separator without fields
        // would be caught as a non-empty tail.
        const auto match = QRegularExpression(QStringLiteral("^#(\\d+) \\+(\\d+)ms page\\.save_title_edit\\.failed(.*)$"))
                               .match(line);
        ASSERT_TRUE(match.hasMatch()) << line.toStdString();
        EXPECT_EQ(match.captured(3), c.tail);
        const qint64 counter = match.captured(1).toLongLong();
        if (previous >= 0) {
            EXPECT_EQ(counter, previous + 1);
        }
        previous = counter;
    }
}

TEST(WorkbenchSessionKeyTest, APageWithoutAPositiveProjectIdSharesTheDraftKey) {
    // Zero doubles as the draft key, so a missing, zero or negative id must all end up there; a
    // positive id is its own key.
    EXPECT_EQ(workbenchSessionKeyOf(std::nullopt), 0);
    EXPECT_EQ(workbenchSessionKeyOf(0), 0);
    EXPECT_EQ(workbenchSessionKeyOf(-3), 0);
    EXPECT_EQ(workbenchSessionKeyOf(12), 12);
}

TEST(WorkbenchRuntimeScopeTest, PrintsItsFieldsWithTheKindsTypeName) {
    const WorkbenchRuntimeScope scope{.projectId = 12, .sessionGeneration = 2, .kind = WorkbenchRuntimeScopeKind::project};
    EXPECT_EQ(scope.toString(),
              QStringLiteral("WorkbenchRuntimeScope(projectId: 12, sessionGeneration: 2, kind: WorkbenchRuntimeScopeKind.project)"));
}

TEST(WorkbenchDraftSessionActionsTest, UntilComposedHandingOverAndClearingFailAndDiscardingDoesNothing) {
    platform::ProviderScope scope;
    const auto actions = scope.read(workbenchDraftSessionActionsProvider);
    // Both calls are made outside the try block, so the error has to come through the awaited task
    // and not from the call itself.
    std::vector<QCoro::Task<void>> tasks;
    tasks.push_back(actions->handOverLocalDraft(WorkbenchSessionResult{}));
    tasks.push_back(actions->clearWorkbench());
    for (auto& task : tasks) {
        try {
            testing::awaitTask(task);
            // Reports the missing error without leaving the loop, so the second action is still
            // tested.
            ADD_FAILURE() << "an uncomposed action ran";
        } catch (const StateError& error) {
            EXPECT_EQ(error.message(), QStringLiteral("Workbench draft session actions are not composed."));
        }
    }
    // Needs no expectation: an exception thrown here would fail the test.
    actions->discardPreviousDraft();
}

}  // namespace
}  // namespace corvane
