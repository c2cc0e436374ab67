#pragma once

#include "app/core/value_hash.h"

#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// The storyboard requests of the workbench REST API that start service tasks or remove
// storyboards. Ids and versions are checked before anything is sent (ArgumentError naming the
// field with "must be positive"); answers are read strictly.

namespace corvane {

class ApiClient;

enum class StoryboardGenerationIntent { create, nextEpisode, regenerate };

// What a submission answered: the service's task id (0 when it gave none), the kind value (0 a
// storyboard generation, 1 a storyboard video) and extra ids, which are always empty.
struct StoryboardTaskSubmission final {
    std::int64_t taskId = 0;
    int kind = 0;
    std::vector<std::int64_t> extraIds;

    bool operator==(const StoryboardTaskSubmission&) const = default;
    std::size_t hash() const { return hashValues(taskId, kind, extraIds); }
};

class StoryboardTaskGateway {
public:
    explicit StoryboardTaskGateway(std::shared_ptr<ApiClient> api) : m_api(std::move(api)) {}

    QCoro::Task<void> deleteStoryboard(std::int64_t projectId, std::int64_t scriptCopyId,
                                       std::int64_t storyboardId) const;

    // taskMode "retry" for regenerate, else "create". An answer for another project (or none)
    // fails with "V2 storyboard generation project mismatch".
    QCoro::Task<StoryboardTaskSubmission> submitStoryboardGeneration(StoryboardGenerationIntent intent,
                                                                     std::int64_t projectId,
                                                                     std::int64_t scriptCopyId,
                                                                     std::int64_t scriptVersion,
                                                                     std::int64_t projectContextVersion,
                                                                     QString clientMutationId) const;

    const std::shared_ptr<ApiClient>& api() const { return m_api; }

private:
    std::shared_ptr<ApiClient> m_api;
};

}  // namespace corvane
