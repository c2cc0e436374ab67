/*
 * Supplies the default voice loader, whose every load fails with StateError.
 */
#include "app/workbench/core/workbench_voice_option.h"

#include "app/core/app_exceptions.h"

namespace corvane {
namespace {

QCoro::Task<std::vector<VoiceOption>> unboundVoices() {
    throw StateError(QStringLiteral("The voice catalogue is not bound."));
    // Never reached, but it makes the function a coroutine, so the error surfaces when the task is
    // awaited.
    co_return {};
}

}  // namespace

const platform::Provider<const VoiceOptionsLoader> workbenchVoiceOptionsLoaderProvider{
    QStringLiteral("workbenchVoiceOptionsLoader"),
    [](platform::ProviderRef&) { return std::make_shared<const VoiceOptionsLoader>(&unboundVoices); }};

}  // namespace corvane
