/*
 * Paints a three-quarter arc whose start angle comes from an endlessly looping animation. Each
 * animation step asks for a repaint, and paintEvent() reads the current angle. The animation runs
 * only between the show and hide events.
 */
#include "app/ui/widgets/app_spinner.h"

#include "app/ui/app_theme.h"

#include <QPainter>

namespace corvane {

AppSpinner::AppSpinner(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(m_diameter, m_diameter);
    m_rotation.setStartValue(0.0);
    m_rotation.setEndValue(360.0);
    m_rotation.setDuration(1000);
    // A loop count of -1 repeats until stopped, at one turn per 1000 ms.
    m_rotation.setLoopCount(-1);
    connect(&m_rotation, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void AppSpinner::setDiameter(int px) {
    if (px == m_diameter) return;
    m_diameter = px;
    setFixedSize(px, px);
    update();
}

void AppSpinner::setStrokeWidth(qreal px) {
    m_stroke = px;
    update();
}

void AppSpinner::setColor(const QColor& color) {
    if (color == m_color) return;
    m_color = color;
    update();
}

void AppSpinner::setShowsTrack(bool on) {
    m_track = on;
    update();
}

void AppSpinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half the stroke lies outside the ellipse it follows, so the ellipse is inset by that much to
    // avoid clipping.
    const qreal inset = m_stroke / 2;
    const QRectF r = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    if (m_track) {
        p.setPen(QPen(withOpacity(m_color, 0.2), m_stroke));
        p.drawEllipse(r);
    }
    QPen pen(m_color, m_stroke);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    const qreal angle = m_rotation.currentValue().toReal();
    // Qt measures arcs in 1/16 degree, counter-clockwise from three o'clock.
    p.drawArc(r, static_cast<int>((90 - angle) * 16), -270 * 16);
}

void AppSpinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // With reduced motion the animation never starts, and the arc is painted standing still.
    if (!AppMotion::reducedMotion()) m_rotation.start();
}

void AppSpinner::hideEvent(QHideEvent* event) {
    // A hidden spinner would otherwise keep its animation ticking for nothing.
    m_rotation.stop();
    QWidget::hideEvent(event);
}

}  // namespace corvane
