#pragma once

#include <cstdint>
#include <vector>

namespace corvane {

// The preview timeline's geometry: clips laid end to end at a pixels-per-second scale with a
// 1 px gap between neighbours. Negative durations and scales count as 0.
class TimelineScale final {
public:
    static constexpr double kGap = 1.0;

    TimelineScale(std::vector<std::int64_t> durationsMs, double pixelsPerSecond);

    std::size_t count() const { return m_durations.size(); }
    double pixelsPerSecond() const { return m_pixelsPerSecond; }
    std::int64_t durationMs(std::size_t index) const { return m_durations[index]; }
    double clipWidth(std::size_t index) const;
    // The left edge of the clip (the widths and gaps before it).
    double clipStart(std::size_t index) const;
    double totalWidth() const { return m_totalWidth; }
    std::int64_t totalDurationMs() const { return m_totalMs; }

    // The x of an offset into a clip (index and offset clamped); 0 without clips.
    double xAtClip(std::int64_t index, std::int64_t offsetMs) const;
    // The x of an episode time (clamped to the episode); 0 without clips.
    double xAtTime(std::int64_t timeMs) const;
    // The episode time under x (clamped to the timeline); a gap reads as the next clip's start.
    std::int64_t timeAtX(double x) const;

private:
    std::vector<std::int64_t> m_durations;
    double m_pixelsPerSecond = 0;
    std::int64_t m_totalMs = 0;
    std::vector<double> m_starts;  // of each clip, and past the last one's gap
    double m_totalWidth = 0;
};

// The ruler's whole seconds: at least 1, the episode's length rounded up.
std::int64_t rulerSeconds(std::int64_t totalDurationMs);
// The first of 1, 2, 5, 10, 30, 60, 120, 300 s that is at least 32 px apart and gives at most
// 199 ticks; else 300 doubled until it gives at most 199.
std::int64_t chooseRulerStep(std::int64_t seconds, double pixelsPerSecond);
// 0, step, 2 × step … up to seconds, and seconds itself when the steps miss it.
std::vector<std::int64_t> rulerTicks(std::int64_t seconds, std::int64_t step);

}  // namespace corvane
