#pragma once

namespace corvane {

// The App library's version text, from the build.
const char* appVersion();

}  // namespace corvane
