#pragma once

#include "app/core/value_hash.h"

#include <QString>

#include <cstdint>

namespace corvane {

enum class WorkbenchDraftKind { projectTitle, scriptIdea, scriptText, regenerationPrompt };

QString toString(WorkbenchDraftKind kind);  // "WorkbenchDraftKind.scriptIdea"

// The key of a draft registry: a persisted project (number = project id), or a page without
// project (number = epoch + 1), so every new draft page gets its own registry.
struct WorkbenchDraftIdentity final {
    enum class Kind { draft, persisted };

    std::int64_t number = 0;
    std::int64_t epoch = 0;
    Kind kind = Kind::draft;

    // Formed from a page view state's session key and the controller's epoch.
    static WorkbenchDraftIdentity of(std::int64_t sessionKey, std::int64_t epoch);
    QString toString() const;  // "WorkbenchDraftIdentity(number: 1, epoch: 0, kind: draft)"

    bool operator==(const WorkbenchDraftIdentity&) const = default;
    // Provider families order their keys.
    auto operator<=>(const WorkbenchDraftIdentity&) const = default;
    std::size_t hash() const { return hashValues(number, epoch, kind); }
};

// The key of one draft inside a registry; resourceId is the identity's number, or the script
// copy id for a regeneration prompt.
struct WorkbenchDraftKey final {
    WorkbenchDraftIdentity scope;
    std::int64_t resourceId = 0;
    WorkbenchDraftKind kind = WorkbenchDraftKind::projectTitle;

    QString toString() const;  // "WorkbenchDraftKey(scope: ..., resourceId: 3, kind: WorkbenchDraftKind.scriptText)"

    bool operator==(const WorkbenchDraftKey&) const = default;
    std::size_t hash() const { return hashValues(scope, resourceId, kind); }
};

}  // namespace corvane

template <>
struct std::hash<corvane::WorkbenchDraftIdentity> {
    std::size_t operator()(const corvane::WorkbenchDraftIdentity& identity) const { return identity.hash(); }
};
template <>
struct std::hash<corvane::WorkbenchDraftKey> {
    std::size_t operator()(const corvane::WorkbenchDraftKey& key) const { return key.hash(); }
};
