/*
 * Forms the identities that select a draft registry, and gives draft kinds, identities and keys
 * their text form.
 */
#include "app/workbench/core/workbench_draft_key.h"

namespace corvane {

QString toString(WorkbenchDraftKind kind) {
    switch (kind) {
        case WorkbenchDraftKind::projectTitle: return QStringLiteral("WorkbenchDraftKind.projectTitle");
        case WorkbenchDraftKind::scriptIdea: return QStringLiteral("WorkbenchDraftKind.scriptIdea");
        case WorkbenchDraftKind::scriptText: return QStringLiteral("WorkbenchDraftKind.scriptText");
        case WorkbenchDraftKind::regenerationPrompt: return QStringLiteral("WorkbenchDraftKind.regenerationPrompt");
    }
    // Reached only by a value outside the enumerators.
    return {};
}

WorkbenchDraftIdentity WorkbenchDraftIdentity::of(std::int64_t sessionKey, std::int64_t epoch) {
    // of(12, 3) gives number 12, persisted, and of(0, 3) gives number 4, draft. Project 4 at epoch
    // 3 still differs from that draft by kind. The epoch counts in equality too, so project 12 has
    // another identity at epoch 4.
    if (sessionKey >= 1) return {.number = sessionKey, .epoch = epoch, .kind = Kind::persisted};
    return {.number = epoch + 1, .epoch = epoch, .kind = Kind::draft};
}

QString WorkbenchDraftIdentity::toString() const {
    return QStringLiteral("WorkbenchDraftIdentity(number: %1, epoch: %2, kind: %3)")
        .arg(number)
        .arg(epoch)
        .arg(kind == Kind::persisted ? QStringLiteral("persisted") : QStringLiteral("draft"));
}

QString WorkbenchDraftKey::toString() const {
    return QStringLiteral("WorkbenchDraftKey(scope: %1, resourceId: %2, kind: %3)")
        .arg(scope.toString())
        .arg(resourceId)
        .arg(corvane::toString(kind));
}

}  // namespace corvane
