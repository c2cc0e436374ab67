/*
 * Lays out the animated lettering and derives its motion from a clock rather than from counted
 * frames. A repeating timer only requests repaints; while painting, the line and the dots ask
 * their owner for the current value, which is computed from the time since an origin. Stopping
 * stores the values reached and starting moves the origins back to match, so motion resumes where
 * it paused. Reduced motion replaces the eased values with constants.
 */
#include "app/ui/brand_wordmark.h"

#include "app/ui/app_theme.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

#include <chrono>
#include <cmath>

namespace corvane {

namespace {

// About 60 repaints a second. A late tick costs smoothness but not speed, as the values follow the
// clock.
constexpr auto kTick = std::chrono::milliseconds(16);

const QEasingCurve& easeInOutCurve() {
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
        return c;
    }();
    return curve;
}

// std::fmod keeps the sign of its argument, so negative results are moved up by one: -0.25 becomes
// 0.75.
qreal wrap01(qreal value) {
    const qreal wrapped = std::fmod(value, 1.0);
    return wrapped < 0 ? wrapped + 1.0 : wrapped;
}

QLabel* textLabel(const QString& text, const AppTextStyle& style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(style.font());
    label->setAlignment(Qt::AlignCenter);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, style.color);
    label->setPalette(pal);
    return label;
}

}  // namespace

qreal brandEaseInOut(qreal x) { return easeInOutCurve().valueForProgress(std::clamp(x, 0.0, 1.0)); }

// Each dot's delay is a fraction of the 1400 ms cycle. At t = 0, dot 1 has phase -200/1400,
// wrapped to about 0.857, so it is still resting at 0. Dot 0 at t = 0.2 is halfway up its rise and
// returns 0.5. The branches meet at 1 for phase 0.4 and at 0 for phase 0.8, so the pulse does not
// jump.
qreal brandDotPulse(qreal t, int dot) {
    const qreal phase = wrap01(t - 200.0 * dot / 1400.0);
    if (phase <= 0.4) return brandEaseInOut(phase / 0.4);
    if (phase > 0.8) return 0.0;
    return 1.0 - brandEaseInOut((phase - 0.4) / 0.4);
}

// The thin line under the name, with a highlight that sweeps along it at the shimmer value.
class BrandWordmark::ShimmerLine : public QWidget {
public:
    ShimmerLine(BrandWordmark* owner, QSize size) : QWidget(owner), m_owner(owner) {
        setObjectName(QString::fromLatin1(kShimmerLineKey));
        setFixedSize(size);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF bar = rect();
        const qreal radius = bar.height() / 2;
        p.setPen(Qt::NoPen);
        p.setBrush(appColor(AppPalette::kAccent, 0.35));
        p.drawRoundedRect(bar, radius, radius);
        // The highlight reaches 0.25 to either side of its centre, and the centre runs from -0.25
        // to 1.25. It is therefore off the bar at both ends of the sweep, which hides the restart.
        // At a shimmer value of 0.5 the stops lie at 0.25, 0.5 and 0.75.
        const qreal centre = -0.25 + 1.5 * m_owner->shimmerValue();
        QLinearGradient glow(bar.topLeft(), bar.topRight());
        const QColor light = appColor(AppPalette::kLightAccent);
        const QColor clear = appColor(AppPalette::kLightAccent, 0.0);
        glow.setColorAt(0.0, clear);
        glow.setColorAt(std::clamp(centre - 0.25, 0.0, 1.0), clear);
        glow.setColorAt(std::clamp(centre, 0.0, 1.0), light);
        glow.setColorAt(std::clamp(centre + 0.25, 0.0, 1.0), clear);
        glow.setColorAt(1.0, clear);
        p.setBrush(glow);
        p.drawRoundedRect(bar, radius, radius);
    }

private:
    BrandWordmark* m_owner;
};

// A gold dot drawn at its pulse's opacity and scale.
class BrandWordmark::Dot : public QWidget {
public:
    Dot(BrandWordmark* owner, int index, int diameter) : QWidget(owner), m_owner(owner), m_index(index) {
        setObjectName(QString::fromLatin1(kDotKeyPrefix) + QString::number(index));
        setFixedSize(diameter, diameter);
    }

    // A resting dot stays visible at 40 % opacity and 60 % size; a pulse of 0.5 gives 0.7 and 0.8.
    qreal opacity() const { return 0.4 + 0.6 * m_owner->dotPulse(m_index); }
    qreal scale() const { return 0.6 + 0.4 * m_owner->dotPulse(m_index); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(appColor(AppPalette::kAccent, opacity()));
        const qreal r = width() / 2.0 * scale();
        p.drawEllipse(QRectF(rect()).center(), r, r);
    }

private:
    BrandWordmark* m_owner;
    int m_index;
};

BrandWordmark::BrandWordmark(bool compact, const QString& subtitle, platform::Clock* clock, QWidget* parent)
    : QWidget(parent), m_compact(compact) {
    // A clock passed in is not owned and must outlive the wordmark, which reads it on each paint
    // while animating.
    if (!clock) {
        m_ownClock = std::make_unique<platform::QtClock>();
        clock = m_ownClock.get();
    }
    m_clock = clock;
    setObjectName(QStringLiteral("workbench-brand-wordmark"));

    const AppTextStyle nameStyle{.size = compact ? 22 : 36, .weight = 700, .lineHeight = 1.2,
                                 .color = appColor(AppPalette::kMainText)};
    const AppTextStyle subtitleStyle{.size = compact ? 11 : 13, .weight = 400, .lineHeight = 1.4,
                                     .color = appColor(AppPalette::kMutedText)};
    m_name = textLabel(QStringLiteral("澜鸢"), nameStyle, this);
    m_line = new ShimmerLine(this, compact ? QSize(44, 2) : QSize(60, 3));
    m_subtitle = textLabel(subtitle, subtitleStyle, this);
    m_subtitle->setWordWrap(true);

    auto* dots = new QHBoxLayout;
    dots->setContentsMargins(0, 0, 0, 0);
    dots->setSpacing(compact ? 6 : 8);
    for (int i = 0; i < 3; ++i) {
        m_dots[size_t(i)] = new Dot(this, i, compact ? 5 : 6);
        dots->addWidget(m_dots[size_t(i)]);
    }

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_name, 0, Qt::AlignHCenter);
    column->addSpacing(compact ? 10 : 16);
    column->addWidget(m_line, 0, Qt::AlignHCenter);
    column->addSpacing(compact ? 9 : 12);
    column->addWidget(m_subtitle, 0, Qt::AlignHCenter);
    column->addSpacing(compact ? 13 : 20);
    column->addLayout(dots);
    column->setAlignment(dots, Qt::AlignHCenter);

    // Comes last because it ends in tick(), which uses the line and all three dots.
    syncMotion();
}

// The timer's callback captures this, so it is cancelled before the members go.
BrandWordmark::~BrandWordmark() { m_ticker.cancel(); }

void BrandWordmark::setSubtitle(const QString& subtitle) { m_subtitle->setText(subtitle); }
QString BrandWordmark::subtitle() const { return m_subtitle->text(); }

// With the origin 2500 ms back, 2500/2000 = 1.25 wraps to 0.25. Without a running timer the held
// value counts, whatever the clock says.
qreal BrandWordmark::shimmerControllerValue() const {
    if (!isAnimating()) return m_shimmerHeld;
    return wrap01(qreal((m_clock->elapsed() - m_shimmerOrigin).count()) / kShimmerPeriodMs);
}

qreal BrandWordmark::dotsControllerValue() const {
    if (!isAnimating()) return m_dotsHeld;
    return wrap01(qreal((m_clock->elapsed() - m_dotsOrigin).count()) / kDotsPeriodMs);
}

qreal BrandWordmark::shimmerValue() const { return m_reduced ? 0.5 : brandEaseInOut(shimmerControllerValue()); }

qreal BrandWordmark::dotPulse(int dot) const { return m_reduced ? 1.0 : brandDotPulse(dotsControllerValue(), dot); }

// Can be called at any time: start() and stop() return at once when there is nothing to change.
// The first call always counts as a change.
void BrandWordmark::syncMotion() {
    const bool reduced = AppMotion::reducedMotion();
    const bool changed = !m_motionRead || reduced != m_reduced;
    m_motionRead = true;
    m_reduced = reduced;
    if (reduced) {
        stop();
        // Set after stop(), which writes the values reached into these same fields. If motion is
        // allowed again, it resumes from here.
        m_shimmerHeld = 0.5;
        m_dotsHeld = 0.25;
    } else if (changed || !isAnimating()) {
        start();
    }
    // Repaints even when no timer runs, so that the switch to the still picture shows.
    tick();
}

// Places each origin in the past by the held share of its period: a shimmer held at 0.25 starts
// 500 ms before now and so reads 0.25 again at once.
void BrandWordmark::start() {
    if (isAnimating()) return;
    const auto now = m_clock->elapsed();
    m_shimmerOrigin = now - platform::Clock::Duration(qint64(m_shimmerHeld * kShimmerPeriodMs));
    m_dotsOrigin = now - platform::Clock::Duration(qint64(m_dotsHeld * kDotsPeriodMs));
    m_ticker = m_clock->repeating(kTick, this, [this] { tick(); });
}

void BrandWordmark::stop() {
    if (!isAnimating()) return;
    // Both values must be read before the cancel; afterwards the getters would return the old held
    // values.
    m_shimmerHeld = shimmerControllerValue();
    m_dotsHeld = dotsControllerValue();
    m_ticker.cancel();
}

void BrandWordmark::tick() {
    m_line->update();
    for (auto* dot : m_dots) dot->update();
}

void BrandWordmark::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::StyleChange) syncMotion();
}

// Catches a change of the reduced-motion setting made while the wordmark was hidden.
void BrandWordmark::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    syncMotion();
}

}  // namespace corvane
