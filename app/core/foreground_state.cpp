/*
 * Builds the shared foreground record with its default field values.
 */
#include "app/core/foreground_state.h"

namespace corvane {

const platform::Provider<ForegroundState> foregroundStateProvider{
    QStringLiteral("foregroundState"), [](platform::ProviderRef&) { return std::make_shared<ForegroundState>(); }};

}  // namespace corvane
