#pragma once

#include "platform/clock.h"

#include <QString>
#include <QWidget>

#include <array>
#include <memory>

class QLabel;

namespace corvane {

// The ease-in-out cubic (0.42, 0, 0.58, 1) of the wordmark's motion.
qreal brandEaseInOut(qreal x);
// The pulse of dot j (0, 1, 2) at the dots' controller value t: each dot rises for 40 % of the
// 1.4 s cycle, falls for 40 % and rests for 20 %, 200 ms behind the one before.
qreal brandDotPulse(qreal t, int dot);

// The animated lettering of the busy overlays: "澜鸢", a shimmering line, the subtitle (the task
// text) and three pulsing dots. With reduced motion it stands still with all dots fully shown.
class BrandWordmark : public QWidget {
    Q_OBJECT

public:
    static constexpr char kShimmerLineKey[] = "workbench-brand-shimmer-line";
    static constexpr char kDotKeyPrefix[] = "workbench-brand-dot-";
    static constexpr int kShimmerPeriodMs = 2000;
    static constexpr int kDotsPeriodMs = 1400;

    // Without a clock the wordmark keeps Qt timers of its own.
    BrandWordmark(bool compact, const QString& subtitle, platform::Clock* clock = nullptr, QWidget* parent = nullptr);
    ~BrandWordmark() override;

    bool isCompact() const { return m_compact; }
    void setSubtitle(const QString& subtitle);
    QString subtitle() const;

    // The controllers' values (0..1) and what the drawing uses.
    qreal shimmerControllerValue() const;
    qreal dotsControllerValue() const;
    qreal shimmerValue() const;  // eased; 0.5 with reduced motion
    qreal dotPulse(int dot) const;  // 1 with reduced motion
    bool isAnimating() const { return m_ticker.isActive(); }

    // Re-reads the request for reduced motion (as on every change of the wordmark's surroundings).
    void syncMotion();

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    class ShimmerLine;
    class Dot;

    void start();
    void stop();
    void tick();

    bool m_compact;
    std::unique_ptr<platform::Clock> m_ownClock;
    platform::Clock* m_clock;
    platform::ClockTimer m_ticker;
    bool m_reduced = false;
    bool m_motionRead = false;
    // Each controller's value is (elapsed - origin) / period while it runs, held when stopped.
    platform::Clock::Duration m_shimmerOrigin{0};
    platform::Clock::Duration m_dotsOrigin{0};
    qreal m_shimmerHeld = 0.0;
    qreal m_dotsHeld = 0.0;
    QLabel* m_name = nullptr;
    QLabel* m_subtitle = nullptr;
    ShimmerLine* m_line = nullptr;
    std::array<Dot*, 3> m_dots{};
};

}  // namespace corvane
