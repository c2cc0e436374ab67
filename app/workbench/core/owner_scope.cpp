/*
 * Trims the subject into an owner's user id, so " 7 " and "7" with the same epoch give equal
 * scopes.
 */
#include "app/workbench/core/owner_scope.h"

namespace corvane {

std::optional<OwnerScope> ownerScopeOf(const std::optional<QString>& subject, std::int64_t sessionEpoch) {
    if (!subject) return std::nullopt;
    const QString userId = subject->trimmed();
    if (userId.isEmpty()) return std::nullopt;
    return OwnerScope{.userId = userId, .sessionEpoch = sessionEpoch};
}

}  // namespace corvane
