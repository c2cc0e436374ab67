/*
 * Defines the provider that creates a platform::QtClock for the shell's timers.
 */
#include "app/ui/shell_clock.h"

namespace corvane {

const platform::Provider<platform::Clock> shellClockProvider{
    QStringLiteral("shellClock"), [](platform::ProviderRef&) { return std::make_shared<platform::QtClock>(); }};

}  // namespace corvane
