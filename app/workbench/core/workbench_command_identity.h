#pragma once

#include "app/account/session_identity.h"
#include "app/core/value_hash.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace corvane {

// The answer of a currency check or of a commit.
enum class WorkbenchCommitStatus { applied, stale, disposed };

QString toString(WorkbenchCommitStatus status);  // "WorkbenchCommitStatus.stale"

struct WorkbenchCommandIdentityChanges;

// Who issued a command and for which state of the page, captured when the command starts.
struct WorkbenchCommandIdentity final {
    std::optional<SessionIdentity> sessionIdentity;  // absent when nobody was signed in
    std::optional<std::int64_t> projectId;           // absent for a draft without project
    std::optional<std::int64_t> scriptCopyId;        // absent: the command works on no particular copy
    std::int64_t sessionGeneration = 0;
    std::int64_t epoch = 0;
    std::int64_t sequence = 0;
    std::optional<QString> scopeResource;  // what a scoped command works on (a task id)
    std::optional<QString> scopeKey;
    std::optional<std::int64_t> scopeVersion;

    // The session identity and the script copy always stay.
    WorkbenchCommandIdentity copyWith(const WorkbenchCommandIdentityChanges& changes) const;

    bool operator==(const WorkbenchCommandIdentity&) const = default;
    std::size_t hash() const {
        return hashValues(sessionIdentity, projectId, scriptCopyId, sessionGeneration, epoch, sequence, scopeResource,
                          scopeKey, scopeVersion);
    }
};

struct WorkbenchCommandIdentityChanges final {
    std::optional<std::int64_t> projectId;
    std::optional<std::int64_t> sessionGeneration;
    std::optional<std::int64_t> epoch;
    std::optional<std::int64_t> sequence;
    std::optional<QString> scopeResource;
    std::optional<QString> scopeKey;
    std::optional<std::int64_t> scopeVersion;
};

// Issued by nextCommandStamp: makes the command the newest, so general tickets issued before it
// turn stale.
struct WorkbenchCommandStamp final {
    std::int64_t revision = 0;
    std::int64_t epoch = 0;
    std::int64_t sequence = 0;

    bool operator==(const WorkbenchCommandStamp&) const = default;
    std::size_t hash() const { return hashValues(revision, epoch, sequence); }
};

}  // namespace corvane
