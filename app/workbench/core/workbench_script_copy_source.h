#pragma once

#include "app/workbench/core/workbench_records.h"

#include <QCoroTask>

#include <cstdint>
#include <memory>
#include <vector>

namespace corvane {

class ApiClient;

// The script copies of a project as the workbench core reads them (opening a project at a later
// step picks its current copy from them).
class WorkbenchScriptCopySource {
public:
    virtual ~WorkbenchScriptCopySource() = default;

    // The project's copy list in the order the service sends it; failures as the request's.
    virtual QCoro::Task<std::vector<ScriptCopySummary>> fetchCopies(std::int64_t projectId) = 0;
};

// GET the project's "/script-copies" on the client.
class ScriptCopyListSource final : public WorkbenchScriptCopySource {
public:
    explicit ScriptCopyListSource(std::shared_ptr<ApiClient> api) : m_api(std::move(api)) {}

    QCoro::Task<std::vector<ScriptCopySummary>> fetchCopies(std::int64_t projectId) override;

private:
    std::shared_ptr<ApiClient> m_api;
};

}  // namespace corvane
