/*
 * Checks the wiring of the providers: a scope built from the root overrides, with the API handle
 * pointed at the fixture's client, must hand out a copy source that is backed by the repository.
 * The test then reads two seeded copies through that source and makes the service fail once, to
 * see the error arrive with its type and code intact.
 */
#include "app/workbench/script/script_copy_providers.h"

#include "app/core/app_error.h"
#include "app/workbench/core/workbench_providers.h"
#include "standin/fault.h"
#include "tests/script/script_test_support.h"
#include "tests/support/root_scope_harness.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using corvane::testing::awaitTask;
using corvane::testing::failureOf;
using corvane::testing::RootScopeHarness;
using corvane::testing::ScriptCopyFixture;

class ScriptCopyProvidersTest : public ScriptCopyFixture {};

TEST_F(ScriptCopyProvidersTest, TheRootScopeReadsTheCopyListThroughTheRepository) {
    // Declared before the scope, so that it is destroyed after it.
    RootScopeHarness harness;
    auto scope = std::make_unique<platform::ProviderScope>(
        harness.rootOverrides({workbenchV2ApiHandleProvider.overrideWithValue(
            std::make_shared<const WorkbenchV2ApiHandle>(WorkbenchV2ApiHandle{.client = m_api}))}));
    const auto source = scope->read(workbenchScriptCopySourceProvider);
    ASSERT_NE(dynamic_cast<ScriptCopyRepositorySource*>(source.get()), nullptr);
    // Compares identity, not content. With queues of its own the repository would not see edits
    // queued elsewhere, and replications and switches would not wait for them.
    EXPECT_EQ(scope->read(workbenchV2ScriptCopyRepositoryProvider)->queues(), scope->read(assetMutationQueuesProvider));

    const std::int64_t projectId = seedScriptProject(2);
    EXPECT_EQ(awaitTask(source->fetchCopies(projectId)).size(), 2u);
    // The repository's guard: a business failure keeps its code on the way to the core.
    standin().injectFault("GET", kCopiesPattern, standin::Fault::business("project_archived"));
    const auto failure = failureOf(source->fetchCopies(projectId));
    try {
        std::rethrow_exception(failure);
    } catch (const BusinessRuleError& business) {
        EXPECT_EQ(business.businessCode(), QStringLiteral("project_archived"));
    } catch (...) {
        ADD_FAILURE() << testing::messageOf(failure).toStdString();
    }
    // Ends the scope while the harness and the fixture's client are still alive.
    scope.reset();
}

}  // namespace
}  // namespace corvane
