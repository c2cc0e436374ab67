#pragma once

#include "app/workbench/core/workbench_operation_key.h"

#include <cstdint>
#include <optional>

// Operations that may run only once per target and kind at a time (a script file operation of a
// project, an image generation of an asset, the regeneration of one grid slot). They register in
// the controller's operation registry, so the controller's scope checks see them.

namespace corvane {

// Registers a new in-flight record under key (value as given, the registry's next sequence
// number) and yields it; none, with nothing changed, while the key is registered.
std::optional<WorkbenchOperationTicket> beginKeyedOperation(WorkbenchOperationRegistry& registry,
                                                            const WorkbenchOperationKey& key, std::int64_t value);

// Removes the record only while it is still the one registered under its key; answers whether
// it did. A record replaced or cleared meanwhile removes nothing.
bool endKeyedOperation(WorkbenchOperationRegistry& registry, const WorkbenchOperationTicket& record);

}  // namespace corvane
