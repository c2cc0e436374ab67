#include "app/app_main.h"

#include "corvane/build_defines.h"

namespace corvane {

const char* appVersion() { return build::kAppVersion; }

}  // namespace corvane
