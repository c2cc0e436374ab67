#pragma once

#include "app/account/session_identity.h"
#include "app/workbench/core/workbench_controller.h"
#include "app/workbench/core/workbench_page_view_state.h"
#include "platform/preferences_backend.h"
#include "platform/provider_scope.h"
#include "standin/script_copy_endpoints.h"
#include "tests/support/project_test_support.h"
#include "tests/support/root_scope_harness.h"

#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace corvane::testing {

// The workbench of a provider scope on the stand-in: the fixture's signed-in API client and
// manual clock, the app container of a start-up, and a session identity tests may change.
class WorkbenchScopeFixture : public ProjectFixture {
public:
    ~WorkbenchScopeFixture() override;

    // The workbench's own overrides (API client, clock, session identity) and extra.
    std::vector<platform::ProviderOverride> workbenchOverrides(std::vector<platform::ProviderOverride> extra = {});
    // A scope with baseOverrides, the workbench overrides and extra; built once.
    platform::ProviderScope& scope();
    void buildScope(std::vector<platform::ProviderOverride> extra);
    platform::ProviderRef ref() { return refOf(scope()); }
    // The root scope as start-up composes it over these preferences, with userId signed in.
    void buildSignedInRootScope(std::shared_ptr<platform::InMemoryPreferencesBackend> backend, const QString& userId,
                                std::vector<platform::ProviderOverride> extra = {});

    // Awaits the controller of the key; rethrows the failure of its build.
    WorkbenchPageViewState hydrate(std::int64_t sessionKey);
    // The failure the controller's build ends with; null when it succeeds.
    std::exception_ptr hydrationFailure(std::int64_t sessionKey);
    std::shared_ptr<WorkbenchController> controller(std::int64_t sessionKey);

    // Copies of a project of kUserId, the last flagged current when current is set.
    void seedCopies(std::int64_t projectId, int count, bool current = true);
    std::vector<std::int64_t> copyIdsOf(std::int64_t projectId);

    // Paths below the project's path asked so far ("" for the project itself, "/input", ...).
    std::vector<std::string> projectRequestTails(std::int64_t projectId);

    RootScopeHarness m_harness;
    std::optional<SessionIdentity> m_identity = SessionIdentity{.subject = QString::fromLatin1(kUserId), .sessionEpoch = 1};
    std::unique_ptr<platform::ProviderScope> m_scope;
};

}  // namespace corvane::testing
