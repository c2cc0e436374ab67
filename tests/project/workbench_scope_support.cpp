#include "tests/project/workbench_scope_support.h"

#include "app/account/api_auth_interceptor.h"
#include "app/account/root_scope_providers.h"
#include "app/workbench/core/workbench_controller_providers.h"
#include "app/workbench/core/workbench_providers.h"
#include "tests/support/wait_until.h"

namespace corvane::testing {

// The wait comes before the scope is dropped, and its result is ignored, so the teardown goes on
// even when a reply stays open.
WorkbenchScopeFixture::~WorkbenchScopeFixture() {
    // A request still on the wire keeps the client's clock, which goes with this fixture; its
    // late events would land in the next test of the same program.
    (void)waitUntil([this] { return m_api->httpClient().activeReplyCount() == 0; });
    m_scope.reset();
}

std::vector<platform::ProviderOverride> WorkbenchScopeFixture::workbenchOverrides(
    std::vector<platform::ProviderOverride> extra) {
    std::vector<platform::ProviderOverride> overrides;
    overrides.push_back(apiClientProvider.overrideWithValue(m_api));
    // The clock is a member of the fixture, so the shared pointer gets a deleter that does
    // nothing.
    overrides.push_back(
        workbenchClockProvider.overrideWithValue(std::shared_ptr<platform::Clock>(&m_clock, [](platform::Clock*) {})));
    // The reader looks at m_identity at each call, so a test can change the identity without
    // building a new scope.
    overrides.push_back(sessionIdentityProvider.overrideWith([this](platform::ProviderRef&) {
        return std::make_shared<const SessionIdentityReader>([this] { return m_identity; });
    }));
    for (auto& replacement : extra) overrides.push_back(std::move(replacement));
    return overrides;
}

void WorkbenchScopeFixture::buildSignedInRootScope(std::shared_ptr<platform::InMemoryPreferencesBackend> backend,
                                                   const QString& userId,
                                                   std::vector<platform::ProviderOverride> extra) {
    m_harness.preferencesBackend = backend;
    m_harness.preferences = AppPreferences::create(backend);
    // The preferences are awaited before the container is built from them.
    awaitTask(m_harness.preferences->instance());
    m_harness.context.container.emplace(m_harness.preferences, m_harness.context.flags,
                                        TokenStoreSources{.keychain = m_harness.keychain, .inMemory = m_harness.tokens});
    m_scope = std::make_unique<platform::ProviderScope>(m_harness.rootOverrides(workbenchOverrides(std::move(extra))));
    // Signing in needs the new scope, so it comes last.
    signInAs(scope(), userId);
}

void WorkbenchScopeFixture::buildScope(std::vector<platform::ProviderOverride> extra) {
    auto overrides = m_harness.baseOverrides();
    for (auto& replacement : workbenchOverrides(std::move(extra))) overrides.push_back(std::move(replacement));
    m_scope = std::make_unique<platform::ProviderScope>(std::move(overrides));
}

platform::ProviderScope& WorkbenchScopeFixture::scope() {
    // The first use builds a scope without extra overrides; a test that needs its own has to call
    // a build method before this.
    if (!m_scope) buildScope({});
    return *m_scope;
}

WorkbenchPageViewState WorkbenchScopeFixture::hydrate(std::int64_t sessionKey) {
    return awaitTask(awaitWorkbenchController(ref(), sessionKey));
}

std::exception_ptr WorkbenchScopeFixture::hydrationFailure(std::int64_t sessionKey) {
    return failureOf(awaitWorkbenchController(ref(), sessionKey));
}

std::shared_ptr<WorkbenchController> WorkbenchScopeFixture::controller(std::int64_t sessionKey) {
    return scope().read(workbenchControllerProvider, sessionKey);
}

void WorkbenchScopeFixture::seedCopies(std::int64_t projectId, int count, bool current) {
    const auto lock = standin().lockState();
    auto& copies = standin().state<standin::StandinScriptCopies>();
    // With a count of 3 the flags are false, false, true; a count of 0 adds nothing.
    for (int i = 0; i < count; ++i) copies.addCopy(projectId).current = current && i == count - 1;
}

std::vector<std::int64_t> WorkbenchScopeFixture::copyIdsOf(std::int64_t projectId) {
    const auto lock = standin().lockState();
    std::vector<std::int64_t> ids;
    for (const auto* copy : standin().state<standin::StandinScriptCopies>().copiesOf(projectId))
        ids.push_back(copy->scriptCopyId);
    return ids;
}

std::vector<std::string> WorkbenchScopeFixture::projectRequestTails(std::int64_t projectId) {
    const std::string prefix = "/api/mobile/v2/workbench/projects/" + std::to_string(projectId);
    std::vector<std::string> tails;
    for (const auto& request : standin().requests())
        if (request.path.rfind(prefix, 0) == 0) {
            std::string tail = request.path.substr(prefix.size());
            // The prefix for project 1 also matches the path of project 12, where the tail would
            // start with "2". Requiring an empty tail or a leading slash keeps such requests out.
            if (tail.empty() || tail.front() == '/') tails.push_back(std::move(tail));
        }
    return tails;
}

}  // namespace corvane::testing
