/*
 * Guards the registry's issue with a check that the key is free, so a second begin gets no ticket
 * while the key is held; ending passes straight to release.
 */
#include "app/workbench/copy/keyed_operations.h"

namespace corvane {

std::optional<WorkbenchOperationTicket> beginKeyedOperation(WorkbenchOperationRegistry& registry,
                                                            const WorkbenchOperationKey& key, std::int64_t value) {
    if (registry.holds(key)) return std::nullopt;
    return registry.issue(key, value);
}

bool endKeyedOperation(WorkbenchOperationRegistry& registry, const WorkbenchOperationTicket& record) {
    return registry.release(record);
}

}  // namespace corvane
