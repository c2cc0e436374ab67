#include "platform/libmpv/libmpv_api.h"

#include "platform/libmpv/libmpv_backend.h"

#include <clocale>
#include <cstring>

namespace corvane::platform {

const LibmpvApi& linkedLibmpvApi() {
    static const LibmpvApi api{
        .create = &::mpv_create,
        .initialize = &::mpv_initialize,
        .terminateDestroy = &::mpv_terminate_destroy,
        .setOptionString = &::mpv_set_option_string,
        .setProperty = &::mpv_set_property,
        .setPropertyAsync = &::mpv_set_property_async,
        .getPropertyAsync = &::mpv_get_property_async,
        .commandAsync = &::mpv_command_async,
        .observeProperty = &::mpv_observe_property,
        .requestLogMessages = &::mpv_request_log_messages,
        .waitEvent = &::mpv_wait_event,
        .setWakeupCallback = &::mpv_set_wakeup_callback,
        .errorString = &::mpv_error_string,
        .renderContextCreate = &::mpv_render_context_create,
        .renderContextSetUpdateCallback = &::mpv_render_context_set_update_callback,
        .renderContextUpdate = &::mpv_render_context_update,
        .renderContextRender = &::mpv_render_context_render,
        .renderContextReportSwap = &::mpv_render_context_report_swap,
        .renderContextFree = &::mpv_render_context_free,
    };
    return api;
}

void useLibmpvNumericLocale() {
    const char* current = std::setlocale(LC_NUMERIC, nullptr);
    if (!current || std::strcmp(current, "C") != 0) std::setlocale(LC_NUMERIC, "C");
}

bool probeLibmpv() {
    const LibmpvApi& api = linkedLibmpvApi();
    useLibmpvNumericLocale();
    mpv_handle* handle = api.create();
    if (!handle) return false;
    api.terminateDestroy(handle);
    return true;
}

}  // namespace corvane::platform
