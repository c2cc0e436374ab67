#pragma once

#include "app/core/app_error.h"
#include "app/core/value_hash.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <vector>

// A script generation task as the client asks for it and as the service accepts it.

namespace corvane {

// Wire texts "create" and "regenerate".
enum class WorkbenchV2ScriptTaskMode { create, regenerate };

// Empty for a value outside the members, which no request sends.
QString wireText(WorkbenchV2ScriptTaskMode mode);

struct ScriptTaskRequest final {
    std::int64_t projectId = 0;
    WorkbenchV2ScriptTaskMode taskMode = WorkbenchV2ScriptTaskMode::create;
    QString ideaText;
    std::vector<nlohmann::json> referencedAssets;  // the workbench input's, as normalised there
    std::optional<std::int64_t> uploadFileId;
    std::optional<std::int64_t> scriptCopyId;         // regenerate only: the source copy
    std::optional<std::int64_t> sourceScriptVersion;  // regenerate only: its version
    std::int64_t projectContextVersion = 0;
    QString operationId;  // sent as clientMutationId

    // The request with its operation id trimmed. Raises ArgumentError "Invalid V2 script task
    // request" unless the ids and versions fit the mode (project and context version above 0,
    // a given file id above 0, create without a source copy, regenerate with a positive source
    // copy and version), and ArgumentError("operationId", "must contain between 1 and 64
    // characters") for the operation id.
    static ScriptTaskRequest checked(ScriptTaskRequest request);

    // The generation body, keys in the order the service documents: taskMode, ideaText,
    // referencedAssets, uploadFileId, scriptCopyId, sourceScriptVersion (each only when given),
    // projectContextVersion, clientMutationId.
    nlohmann::ordered_json toJson() const;

    bool operator==(const ScriptTaskRequest&) const = default;
    std::size_t hash() const {
        return hashValues(projectId, taskMode, ideaText, referencedAssets, uploadFileId, scriptCopyId,
                          sourceScriptVersion, projectContextVersion, operationId);
    }
};

// What the service answers a generation request with, checked but not yet interpreted.
struct ScriptGenerationAnswer final {
    std::int64_t projectId = 0;
    std::int64_t taskId = 0;
    QString taskStatus;  // "queued" or "running"
    std::int64_t pendingCopyId = 0;

    bool operator==(const ScriptGenerationAnswer&) const = default;
    std::size_t hash() const { return hashValues(projectId, taskId, taskStatus, pendingCopyId); }
};

// A script task's status; a submitted task starts queued or running.
enum class ScriptGenerationTaskStatus { queued, running, success, failed, cancelled };

struct ScriptTaskStart final {
    std::int64_t taskId = 0;
    std::int64_t projectId = 0;
    ScriptGenerationTaskStatus status = ScriptGenerationTaskStatus::queued;
    std::int64_t pendingCopyId = 0;  // the copy the task will fill

    bool operator==(const ScriptTaskStart&) const = default;
    std::size_t hash() const { return hashValues(taskId, projectId, status, pendingCopyId); }
};

// Any status but "queued" and "running" raises StateError "Unsupported initial V2 task status " + it.
ScriptTaskStart scriptTaskStartFrom(const ScriptGenerationAnswer& answer);

// A business failure of a generation request, with the service's data object ("task_running"
// carries the running task's taskId and pendingCopyId) for the generation command to map.
class ScriptTaskBusinessError : public AppErrorOf<ScriptTaskBusinessError, BusinessRuleError> {
public:
    static constexpr const char kTypeName[] = "ScriptTaskBusinessError";
    ScriptTaskBusinessError(QString businessCode, QString message, nlohmann::json data)
        : AppErrorOf(std::move(businessCode), std::move(message)), m_data(std::move(data)) {}

    const nlohmann::json& data() const { return m_data; }

protected:
    bool sameExtraFields(const AppError& other) const override {
        return BusinessRuleError::sameExtraFields(other) &&
               static_cast<const ScriptTaskBusinessError&>(other).m_data == m_data;
    }
    std::size_t extraFieldsHash() const override { return hashValues(BusinessRuleError::extraFieldsHash(), m_data); }

private:
    nlohmann::json m_data;
};

}  // namespace corvane
