#pragma once

#include <QSize>

namespace corvane {

// The smallest main window in which every page's narrow layout fits without clipping.
inline constexpr QSize kAppMinimumWindowSize(360, 480);

}  // namespace corvane
