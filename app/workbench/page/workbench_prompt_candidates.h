#pragma once

#include "platform/provider_scope.h"

// The prompt editors of every step read their candidates through the kit's loaders; this binds
// them to the copy's prompt assets and to the personal library of the assets step.

namespace corvane {

platform::ProviderOverride promptCandidateLoadersFromLibrary();

}  // namespace corvane
