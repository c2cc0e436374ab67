/*
 * Names commit statuses as text and derives a changed command identity from an existing one,
 * leaving the original untouched.
 */
#include "app/workbench/core/workbench_command_identity.h"

namespace corvane {

QString toString(WorkbenchCommitStatus status) {
    switch (status) {
        case WorkbenchCommitStatus::applied: return QStringLiteral("WorkbenchCommitStatus.applied");
        case WorkbenchCommitStatus::stale: return QStringLiteral("WorkbenchCommitStatus.stale");
        case WorkbenchCommitStatus::disposed: return QStringLiteral("WorkbenchCommitStatus.disposed");
    }
    return {};
}

WorkbenchCommandIdentity WorkbenchCommandIdentity::copyWith(const WorkbenchCommandIdentityChanges& changes) const {
    WorkbenchCommandIdentity next = *this;
    // An absent change means "keep", so copyWith() can replace an optional field but never empty
    // it: with projectId 7 here and none in the changes, the copy still has 7.
    if (changes.projectId) next.projectId = changes.projectId;
    if (changes.sessionGeneration) next.sessionGeneration = *changes.sessionGeneration;
    if (changes.epoch) next.epoch = *changes.epoch;
    if (changes.sequence) next.sequence = *changes.sequence;
    if (changes.scopeResource) next.scopeResource = changes.scopeResource;
    if (changes.scopeKey) next.scopeKey = changes.scopeKey;
    if (changes.scopeVersion) next.scopeVersion = changes.scopeVersion;
    return next;
}

}  // namespace corvane
