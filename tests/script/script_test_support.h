#pragma once

#include "app/workbench/copy/asset_mutation_queue.h"
#include "app/workbench/copy/workbench_v2_script_copy_repository.h"
#include "app/workbench/core/workbench_v2_project_repository.h"
#include "standin/script_copy_endpoints.h"
#include "tests/support/project_test_support.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace corvane::testing {

// Script copies of kUserId's projects on the stand-in, and the repositories that reach them.
class ScriptCopyFixture : public ProjectFixture {
public:
    static constexpr const char* kCopiesPattern = "/api/mobile/v2/workbench/projects/{id}/script-copies";
    static constexpr const char* kCopyPattern = "/api/mobile/v2/workbench/projects/{id}/script-copies/{copyId}";

    ScriptCopyFixture();

    // A project with `copies` copies (the first current); edit changes the project first.
    std::int64_t seedScriptProject(int copies = 1,
                                   const std::function<void(standin::StandinWorkbenchProject&)>& edit = {});
    std::vector<std::int64_t> copyIdsOf(std::int64_t projectId);
    standin::StandinScriptCopy storedCopy(std::int64_t scriptCopyId);
    void editStoredCopy(std::int64_t scriptCopyId, const std::function<void(standin::StandinScriptCopy&)>& edit);
    // The list item and the detail of a copy as the stand-in answers them.
    nlohmann::json summaryJson(std::int64_t scriptCopyId);
    nlohmann::json detailJson(std::int64_t scriptCopyId);

    // Answers the method and pattern with data in a success envelope.
    void answerWith(const std::string& method, const std::string& pattern, const nlohmann::json& data);
    // The requests of the method under the pattern so far.
    std::size_t countRequests(const std::string& method, const std::string& pattern);

    std::shared_ptr<AssetMutationQueues> m_queues = std::make_shared<AssetMutationQueues>();
    std::shared_ptr<WorkbenchV2ScriptCopyRepository> m_copies;
    std::shared_ptr<WorkbenchV2ProjectRepository> m_projects;
};

}  // namespace corvane::testing
