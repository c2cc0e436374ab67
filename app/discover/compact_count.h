#pragma once

#include <QString>

#include <cstdint>

namespace corvane {

// The number with one decimal place, without a trailing ".0": 2.345 -> "2.3", 1.0 -> "1".
QString formatCompactDecimal(double value);

// A count as the inspiration cards show it: below 1000 the plain number, above 999999 millions
// with "M", else thousands with "K" (999999 -> "1000K", the rounding never moves it up a unit).
QString formatCompactCount(std::int64_t count);

}  // namespace corvane
