#include "app/workbench/script/script_workspace_loader.h"

#include "app/core/app_exceptions.h"
#include "app/workbench/copy/workbench_v2_script_copy_repository.h"
#include "app/workbench/core/workbench_v2_project_repository.h"
#include "standin/fault.h"
#include "tests/script/script_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

namespace corvane {
namespace {

using corvane::testing::argumentErrorOf;
using corvane::testing::awaitTask;
using corvane::testing::failureOf;
using corvane::testing::messageOf;
using corvane::testing::ScriptCopyFixture;
using corvane::testing::waitUntilHeld;
using nlohmann::json;

// One path serves both the project's own input and that of a copy; the scriptCopyId query value
// tells them apart.
const std::string kInputPattern = "/api/mobile/v2/workbench/projects/{id}/input";

class ScriptWorkspaceTest : public ScriptCopyFixture {
public:
    // m_copyIds is read with m_projectId, so m_projectId must stay declared first: members are
    // initialised in order of declaration.
    ScriptWorkspaceTest() : m_projectId(seedScriptProject(2)), m_copyIds(copyIdsOf(m_projectId)) {}

    // The lambda holds its own shared pointers to the repositories, so they live as long as the
    // loader's fetch function.
    ScriptWorkspaceLoader makeLoader() {
        return ScriptWorkspaceLoader([copies = m_copies, projects = m_projects](std::int64_t p, std::int64_t c) {
            return loadScriptWorkspace(copies, projects, p, c);
        });
    }
    // Goes round the loader, so nothing is shared between calls or kept after them.
    QCoro::Task<ScriptWorkspace> load(std::int64_t copyId) {
        return loadScriptWorkspace(m_copies, m_projects, m_projectId, copyId);
    }

    std::int64_t m_projectId;
    std::vector<std::int64_t> m_copyIds;
};

TEST_F(ScriptWorkspaceTest, TheDetailInputAndListOfOneCopyArriveTogether) {
    const ScriptWorkspace workspace = awaitTask(load(m_copyIds[1]));
    EXPECT_EQ(workspace.detail.copy.scriptCopyId, m_copyIds[1]);
    EXPECT_EQ(workspace.input.projectId, m_projectId);
    EXPECT_EQ(workspace.input.scriptCopyId, m_copyIds[1]);
    EXPECT_EQ(workspace.copies.size(), 2u);
    const auto input = standin().requestsMatching("GET", kInputPattern);
    ASSERT_EQ(input.size(), 1u);
    // The copy id must travel in the query, or the service could not know which copy's input is
    // wanted.
    EXPECT_EQ(input[0].queryValue("scriptCopyId"), std::to_string(m_copyIds[1]));

    EXPECT_EQ(argumentErrorOf(load(0)).name(), QStringLiteral("scriptCopyId"));
    // Both ids are zero here and the project is the one named, so it is checked before the copy.
    EXPECT_EQ(argumentErrorOf(loadScriptWorkspace(m_copies, m_projects, 0, 0)).name(), QStringLiteral("projectId"));
}

TEST_F(ScriptWorkspaceTest, TheCurrentCopysDetailNeedsACurrentCopy) {
    editStoredProject(m_projectId, [&](standin::StandinWorkbenchProject& p) { p.currentScriptCopyId = m_copyIds[1]; });
    EXPECT_EQ(awaitTask(loadCurrentCopyDetail(m_projects, m_projectId)).copy.scriptCopyId, m_copyIds[1]);

    // Clears only the project's pointer to its current copy; the two copies themselves stay
    // stored.
    editStoredProject(m_projectId, [](standin::StandinWorkbenchProject& p) { p.currentScriptCopyId.reset(); });
    const auto none = failureOf(loadCurrentCopyDetail(m_projects, m_projectId));
    try {
        // Rethrown so that the catch clauses can tell the type: a StateError is checked by its
        // message, and anything else fails the test and prints what it was.
        std::rethrow_exception(none);
    } catch (const StateError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Current V2 script copy is unavailable."));
    } catch (...) {
        ADD_FAILURE() << messageOf(none).toStdString();
    }
}

TEST_F(ScriptWorkspaceTest, AWorkspaceOfAnotherIdentityIsRefused) {
    const std::int64_t copy = m_copyIds[0];
    struct Case {
        const char* name;
        std::function<void()> answer;
    };
    // Each case replaces one of the three answers and leaves the other two correct, so the refusal
    // must come from that single mismatch. A copy listed twice counts as a mismatch just as a
    // missing one does.
    const Case cases[] = {
        {"the copy listed twice",
         [&] { answerWith("GET", kCopiesPattern, {{"list", json::array({summaryJson(copy), summaryJson(copy)})}}); }},
        {"the copy not listed", [&] { answerWith("GET", kCopiesPattern, {{"list", json::array({summaryJson(m_copyIds[1])})}}); }},
        {"the input of another copy",
         [&] {
             json input = storedProject(m_projectId).inputJson(m_copyIds[1]);
             answerWith("GET", kInputPattern, input);
         }},
        {"the project's own input", [&] { answerWith("GET", kInputPattern, storedProject(m_projectId).inputJson()); }},
        {"a detail of another copy", [&] { answerWith("GET", kCopyPattern, detailJson(m_copyIds[1])); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.answer();
        EXPECT_EQ(messageOf(failureOf(load(copy))), QStringLiteral("script workspace identity mismatch"));
        // Back to the stand-in's own answers for the next case.
        standin::installScriptCopyEndpoints(standin());
        // Both sets are installed again because the cases replace the list and detail routes as
        // well as the input route. Without this, one case's wrong answer would still be there in
        // the next.
        standin::installWorkbenchProjectEndpoints(standin());
    }
    // With the normal answers back, the same load succeeds, so the refusals were due to the
    // replaced answers.
    EXPECT_EQ(awaitTask(load(copy)).detail.copy.scriptCopyId, copy);
}

TEST_F(ScriptWorkspaceTest, CallersShareOneLoadAndAFailedLoadIsNotKept) {
    ScriptWorkspaceLoader loader = makeLoader();
    auto first = loader.load(m_projectId, m_copyIds[0]);
    // Asked for before the first load is awaited, so it joins that load: two callers, one detail
    // request.
    auto second = loader.load(m_projectId, m_copyIds[0]);
    EXPECT_EQ(awaitTask(first), awaitTask(second));
    EXPECT_EQ(countRequests("GET", kCopyPattern), 1u);
    EXPECT_TRUE(loader.holdsResult(m_projectId, m_copyIds[0]));
    awaitTask(loader.load(m_projectId, m_copyIds[0]));
    EXPECT_EQ(countRequests("GET", kCopyPattern), 1u);  // the kept workspace

    // The fault is spent by one request. The failed load must leave neither a running entry nor a
    // result behind, so that the last load here asks again and succeeds.
    standin().injectFault("GET", kCopyPattern, standin::Fault::status(404));
    EXPECT_TRUE(failureOf(loader.load(m_projectId, m_copyIds[1])));
    EXPECT_FALSE(loader.isLoading(m_projectId, m_copyIds[1]));
    EXPECT_FALSE(loader.holdsResult(m_projectId, m_copyIds[1]));
    EXPECT_EQ(awaitTask(loader.load(m_projectId, m_copyIds[1])).detail.copy.scriptCopyId, m_copyIds[1]);
}

TEST_F(ScriptWorkspaceTest, ALoadOvertakenByAnInvalidationIsRepeatedForAllItsCallers) {
    ScriptWorkspaceLoader loader = makeLoader();
    // Each detail answer carries a new version, so the callers show which load they were given.
    const json detail = detailJson(m_copyIds[0]);
    // Both the handler and the test use the counter, so it is atomic; shared ownership keeps it
    // valid for as long as the route holds it.
    auto answered = std::make_shared<std::atomic<int>>(0);
    standin().route("GET", kCopyPattern, [detail, answered](const standin::StandinRequest&) {
        json next = detail;
        // The first answer carries version 101 and the second 102.
        next["scriptCopy"]["scriptVersion"] = 100 + ++*answered;
        return standin::ok(next);
    }, standin::StandinServer::Access::Bearer);
    standin().injectFault("GET", kCopyPattern, standin::Fault::hold());
    auto first = loader.load(m_projectId, m_copyIds[0]);
    auto second = loader.load(m_projectId, m_copyIds[0]);
    // The request must have reached the server before the invalidation, or there would be no load
    // under way to overtake.
    ASSERT_TRUE(waitUntilHeld(standin(), 1));

    // Raises the generation from 0 to 1 and forgets the running load while its request is still
    // held, so the answer that follows belongs to an older generation.
    loader.invalidateScriptWorkspace(m_projectId, m_copyIds[0]);
    EXPECT_EQ(loader.generationOf(m_projectId, m_copyIds[0]), 1);
    EXPECT_FALSE(loader.isLoading(m_projectId, m_copyIds[0]));
    standin().releaseHeldRequests();

    const ScriptWorkspace a = awaitTask(first);
    const ScriptWorkspace b = awaitTask(second);
    // The overtaken answer, 101, is thrown away. Both callers get 102 from a single repeat, which
    // is why the handler ran twice and not three times.
    EXPECT_EQ(a.detail.copy.scriptVersion, 102);
    EXPECT_EQ(b, a);
    EXPECT_EQ(answered->load(), 2);
    EXPECT_TRUE(loader.holdsResult(m_projectId, m_copyIds[0]));
    // Served from the kept result; another request would have brought 103.
    EXPECT_EQ(awaitTask(loader.load(m_projectId, m_copyIds[0])).detail.copy.scriptVersion, 102);

    loader.dispose();
    // Disposing forgets the generations as well as the results, so the count reads 0 again.
    EXPECT_FALSE(loader.holdsResult(m_projectId, m_copyIds[0]));
    EXPECT_EQ(loader.generationOf(m_projectId, m_copyIds[0]), 0);
}

}  // namespace
}  // namespace corvane
