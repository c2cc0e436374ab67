#include "tests/script/script_test_support.h"

namespace corvane::testing {

// m_queues has a default initialiser and is declared before m_copies, so it already exists when
// the copy repository takes it. Declaring it later would hand over a pointer not yet constructed.
ScriptCopyFixture::ScriptCopyFixture()
    : m_copies(std::make_shared<WorkbenchV2ScriptCopyRepository>(m_api, m_queues)),
      m_projects(std::make_shared<WorkbenchV2ProjectRepository>(m_api, m_versions)) {}

std::int64_t ScriptCopyFixture::seedScriptProject(int copies,
                                                  const std::function<void(standin::StandinWorkbenchProject&)>& edit) {
    // Held to the end of the method, so no handler sees the project with only some of its copies.
    const auto lock = standin().lockState();
    auto& project = standin().state<standin::StandinWorkbenchProjects>().addProject(kUserId);
    project.title = "雨夜来信";
    if (edit) edit(project);
    auto& store = standin().state<standin::StandinScriptCopies>();
    for (int i = 0; i < copies; ++i) {
        const std::int64_t id = store.addCopy(project.projectId).scriptCopyId;
        // With copies = 0 the loop never runs and no copy is marked current.
        if (i == 0) store.markCurrent(project, id);
    }
    return project.projectId;
}

std::vector<std::int64_t> ScriptCopyFixture::copyIdsOf(std::int64_t projectId) {
    const auto lock = standin().lockState();
    std::vector<std::int64_t> ids;
    for (const auto* copy : standin().state<standin::StandinScriptCopies>().copiesOf(projectId))
        ids.push_back(copy->scriptCopyId);
    return ids;
}

// Returns a snapshot: later changes on the server do not show in it, and changing it does not
// reach the server.
standin::StandinScriptCopy ScriptCopyFixture::storedCopy(std::int64_t scriptCopyId) {
    const auto lock = standin().lockState();
    return standin().state<standin::StandinScriptCopies>().copies.at(scriptCopyId);
}

void ScriptCopyFixture::editStoredCopy(std::int64_t scriptCopyId,
                                       const std::function<void(standin::StandinScriptCopy&)>& edit) {
    const auto lock = standin().lockState();
    edit(standin().state<standin::StandinScriptCopies>().copies.at(scriptCopyId));
}

nlohmann::json ScriptCopyFixture::summaryJson(std::int64_t scriptCopyId) {
    const auto lock = standin().lockState();
    return standin::StandinScriptCopies::summaryJson(
        standin().state<standin::StandinScriptCopies>().copies.at(scriptCopyId));
}

// A detail also draws on the copy's project, found through its projectId, and on the server's
// address.
nlohmann::json ScriptCopyFixture::detailJson(std::int64_t scriptCopyId) {
    const auto lock = standin().lockState();
    const auto& copy = standin().state<standin::StandinScriptCopies>().copies.at(scriptCopyId);
    const auto& project = standin().state<standin::StandinWorkbenchProjects>().projects.at(copy.projectId);
    return standin::StandinScriptCopies::detailJson(copy, project, standin().baseUrl());
}

void ScriptCopyFixture::answerWith(const std::string& method, const std::string& pattern, const nlohmann::json& data) {
    // The handler keeps its own copy of data, since it runs after this call has returned.
    // Registering a method and pattern again replaces the earlier route, so the override lasts
    // until the endpoints are installed anew.
    standin().route(method, pattern, [data](const standin::StandinRequest&) { return standin::ok(data); },
                    standin::StandinServer::Access::Bearer);
}

// Counts log entries, so requests answered by an injected fault are included.
std::size_t ScriptCopyFixture::countRequests(const std::string& method, const std::string& pattern) {
    return standin().requestsMatching(method, pattern).size();
}

}  // namespace corvane::testing
