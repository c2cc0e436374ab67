/*
 * Switches the process to the "C" numeric locale, leaving it alone when it is already set so.
 */
#include "platform/libmpv/libmpv_api.h"

#include "platform/libmpv/libmpv_backend.h"

#include <clocale>
#include <cstring>

namespace corvane::platform {

void useLibmpvNumericLocale() {
    const char* current = std::setlocale(LC_NUMERIC, nullptr);
    if (!current || std::strcmp(current, "C") != 0) std::setlocale(LC_NUMERIC, "C");
}

}  // namespace corvane::platform
