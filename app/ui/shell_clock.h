#pragma once

#include "platform/clock.h"
#include "platform/provider_scope.h"

namespace corvane {

// The clock of the shell's timers (the carousel's advance, the customer-service idle time, the
// wordmark's motion). Qt timers unless a test overrides it with a manual clock.
extern const platform::Provider<platform::Clock> shellClockProvider;

}  // namespace corvane
