/*
 * Maps episode time to x and back for clips drawn end to end, and works out the ruler's length,
 * step and ticks. The constructor clamps the durations and scale and sums the clip starts and the
 * total width, and the conversions rely on those clamped values without changing them. The ruler
 * functions hold no state: the seconds from rulerSeconds feed chooseRulerStep, and both results
 * feed rulerTicks.
 */
#include "app/workbench/kit/timeline_scale.h"

#include <algorithm>
#include <cmath>

namespace corvane {

TimelineScale::TimelineScale(std::vector<std::int64_t> durationsMs, double pixelsPerSecond)
    : m_durations(std::move(durationsMs)), m_pixelsPerSecond(std::max(0.0, pixelsPerSecond)) {
    for (auto& duration : m_durations) {
        duration = std::max<std::int64_t>(0, duration);
        m_totalMs += duration;
    }
    // Summed once, as every seek of a drag reads them.
    m_starts.reserve(count() + 1);
    double x = 0;
    m_starts.push_back(x);
    // For 1000 ms and 2000 ms at 10 px/s the starts are 0, 11 and 32, while the total width is 31,
    // as no gap follows the last clip there.
    for (std::size_t i = 0; i < count(); ++i) m_starts.push_back(x += clipWidth(i) + kGap);
    if (!m_durations.empty()) {
        m_totalWidth = kGap * double(count() - 1);
        for (std::size_t i = 0; i < count(); ++i) m_totalWidth += clipWidth(i);
    }
}

double TimelineScale::clipWidth(std::size_t index) const {
    return double(m_durations[index]) / 1000.0 * m_pixelsPerSecond;
}

double TimelineScale::clipStart(std::size_t index) const { return m_starts[std::min(index, count())]; }

double TimelineScale::xAtClip(std::int64_t index, std::int64_t offsetMs) const {
    if (m_durations.empty()) return 0;
    // The upper bound is valid only because the empty case has already returned.
    const auto at = std::size_t(std::clamp<std::int64_t>(index, 0, std::int64_t(count()) - 1));
    const auto offset = std::clamp<std::int64_t>(offsetMs, 0, m_durations[at]);
    return clipStart(at) + double(offset) / 1000.0 * m_pixelsPerSecond;
}

double TimelineScale::xAtTime(std::int64_t timeMs) const {
    if (m_durations.empty()) return 0;
    std::int64_t remaining = std::clamp<std::int64_t>(timeMs, 0, m_totalMs);
    double x = 0;
    for (std::size_t i = 0; i < count(); ++i) {
        // A time on a boundary stays at the end of the earlier clip: in the example above 1000 ms
        // gives 10, not 11, and 1500 ms gives 11 + 5 = 16.
        if (m_durations[i] >= remaining) return x + double(remaining) / 1000.0 * m_pixelsPerSecond;
        remaining -= m_durations[i];
        x += clipWidth(i);
        if (i + 1 < count()) x += kGap;
    }
    return totalWidth();
}

std::int64_t TimelineScale::timeAtX(double x) const {
    const double total = totalWidth();
    if (m_durations.empty() || total <= 0) return 0;
    const double at = std::clamp(x, 0.0, total);
    double left = 0;
    std::int64_t time = 0;
    for (std::size_t i = 0; i < count(); ++i) {
        const double width = clipWidth(i);
        if (at <= left + width || i + 1 == count()) {
            // Guards the division below against a clip of no width.
            if (width <= 0) return time;
            return time + std::llround(double(m_durations[i]) * std::clamp((at - left) / width, 0.0, 1.0));
        }
        time += m_durations[i];
        if (at < left + width + kGap) return time;  // in the gap: the next clip's start
        left += width + kGap;
    }
    return time;
}

std::int64_t rulerSeconds(std::int64_t totalDurationMs) {
    return std::max<std::int64_t>(1, (std::max<std::int64_t>(0, totalDurationMs) + 999) / 1000);
}

namespace {

std::int64_t tickCount(std::int64_t seconds, std::int64_t step) { return (seconds + step - 1) / step + 1; }

}  // namespace

std::int64_t chooseRulerStep(std::int64_t seconds, double pixelsPerSecond) {
    for (const std::int64_t step : {1, 2, 5, 10, 30, 60, 120, 300}) {
        // At 20 px/s over 600 s, step 1 is too tight, 2 gives 301 ticks, and 5 passes with 121.
        if (double(step) * pixelsPerSecond >= 32.0 && tickCount(seconds, step) <= 199) return step;
    }
    std::int64_t step = 300;
    while (tickCount(seconds, step) > 199) step *= 2;
    return step;
}

// Needs a step above 0 for the loop to end, and seconds of at least 0 so that back() has an
// element.
std::vector<std::int64_t> rulerTicks(std::int64_t seconds, std::int64_t step) {
    std::vector<std::int64_t> ticks;
    for (std::int64_t second = 0; second <= seconds; second += step) ticks.push_back(second);
    if (ticks.back() != seconds) ticks.push_back(seconds);
    return ticks;
}

}  // namespace corvane
