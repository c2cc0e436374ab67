#pragma once

#include "platform/provider_scope.h"

#include <QString>

#include <optional>

namespace corvane {

// The application's version as its package declares it, read once; none when it cannot be read.
extern const platform::Provider<const std::optional<QString>> appVersionProvider;

}  // namespace corvane
