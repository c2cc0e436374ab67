#pragma once

#include "app/core/app_result.h"
#include "app/core/value_hash.h"
#include "app/workbench/copy/script_copy_detail.h"

#include <QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The five mutations of a script copy's shots. Each sends the copy's version it expects and a
// client mutation id, and answers the copy's new version; mutateShots runs them one after another
// per copy on the copy's mutation queue, each with the version the previous one produced.

namespace corvane {

class ApiClient;
class WorkbenchV2ScriptCopyRepository;

struct ShotMutationResult final {
    std::int64_t scriptVersion = 0;
    std::vector<std::int64_t> affectedEpisodeIds;
    std::optional<std::int64_t> shotId;  // with "shot"
    std::optional<std::int64_t> shotNo;
    std::optional<std::int64_t> deletedCount;  // when sent
    std::vector<std::int64_t> shotOrder;       // empty when not sent

    bool operator==(const ShotMutationResult&) const = default;
    std::size_t hash() const { return hashValues(scriptVersion, affectedEpisodeIds, shotId, shotNo, deletedCount, shotOrder); }
};

// Read under the operation's label; a missing or malformed field is a format failure naming it.
ShotMutationResult parseShotMutationResult(const nlohmann::json& data, const QString& label);

// The fields a shot update may change.
inline constexpr const char* kShotUpdateFields[] = {"composition", "visual",     "cameraId",       "voicePersonId",
                                                    "dialogue",    "soundEffect", "durationSeconds"};

// The request builders. Every argument is checked before anything is sent (ArgumentError: ids
// and versions "must be positive"; clientMutationId "must not be blank" / "must not exceed 64
// characters"; id lists "must contain unique positive identifiers"; changed fields "contains
// unsupported fields"); each answers the mutation's result, whose scriptVersion is the copy's new
// version. Labels: "shot update", "shot creation", "shot reorder", "shot batch deletion", "shot deletion".
QCoro::Task<ShotMutationResult> updateShot(std::shared_ptr<ApiClient> api, QString clientMutationId, std::int64_t shotId,
                                           std::int64_t expectedShotVersion, nlohmann::json changedFields,
                                           std::int64_t expectedVersion, std::int64_t projectId,
                                           std::int64_t scriptCopyId);
QCoro::Task<ShotMutationResult> createShot(std::shared_ptr<ApiClient> api, QString clientMutationId,
                                           std::int64_t episodeId, std::int64_t durationSeconds,
                                           std::int64_t expectedVersion, std::int64_t projectId,
                                           std::int64_t scriptCopyId);
QCoro::Task<ShotMutationResult> reorderShots(std::shared_ptr<ApiClient> api, QString clientMutationId,
                                             std::int64_t episodeId, std::vector<std::int64_t> orderedShotIds,
                                             std::int64_t expectedVersion, std::int64_t projectId,
                                             std::int64_t scriptCopyId);
QCoro::Task<ShotMutationResult> batchDeleteShots(std::shared_ptr<ApiClient> api, QString clientMutationId,
                                                 std::vector<std::int64_t> shotIds, std::int64_t expectedVersion,
                                                 std::int64_t projectId, std::int64_t scriptCopyId);
QCoro::Task<ShotMutationResult> deleteShot(std::shared_ptr<ApiClient> api, QString clientMutationId,
                                           std::int64_t shotId, std::int64_t expectedVersion, std::int64_t projectId,
                                           std::int64_t scriptCopyId);

// Sends one mutation with the expected version the queue hands it; answers the new version.
using ShotMutationBody = std::function<QCoro::Task<std::int64_t>(std::int64_t expectedVersion)>;

// Runs the body on the copy's queue (made with knownVersion when there is none; all three ids and
// the version must be positive). A queue that holds a failure first takes the copy's version
// from a fresh read. After a failed body the copy is read again for the queue's sake (that read's
// own failure is ignored) and the body's failure is the result; a body that refused its
// arguments sent nothing and leaves the queue as it was. After a success the copy is read again
// and is the result. Failures are app errors, logged under
// "WorkbenchV2ScriptCopyRepository.mutateShots".
QCoro::Task<AppResult<ScriptCopyDetail>> mutateShots(std::shared_ptr<WorkbenchV2ScriptCopyRepository> copies,
                                                     std::int64_t knownVersion, ShotMutationBody body,
                                                     std::int64_t projectId, std::int64_t scriptCopyId);

}  // namespace corvane
