/*
 * Turns mouse, keyboard and accessibility input on a wrapped child into one tapped() signal, with
 * hover and press feedback. The input handlers go through setHovered() and setPressed(), which
 * drop repeats, store the state, update the animations in refreshMotion() and then emit their
 * signal. The scale runs from its tween into the surface effect, the ink from its tween into
 * paintEvent(). Taps, hover and press begin only while canTap() holds.
 */
#include "app/ui/widgets/app_pressable.h"

#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_tween.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {

namespace {

constexpr qreal kPressedScale = 0.985;
constexpr qreal kHoveredScale = 1.006;

}  // namespace

AppPressable::AppPressable(QWidget* child, QWidget* parent)
    : QWidget(parent),
      m_scale(new AppTween(1.0, AppMotion::kPressableScaleMs, this)),
      m_ink(new AppTween(withOpacity(appTheme().scheme.onSurface, 0.0), AppMotion::kInkMs, this)),
      m_effect(this) {
    installAppAccessibility();
    setAttribute(Qt::WA_Hover);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    connect(m_scale, &AppTween::valueChanged, this, [this] { m_effect.setScale(m_scale->as<qreal>()); });
    connect(m_ink, &AppTween::valueChanged, this, qOverload<>(&QWidget::update));
    if (child) setChild(child);
}

AppPressable::~AppPressable() = default;

void AppPressable::setChild(QWidget* child) {
    // Without this return, setting the same child again would delete the widget that is meant to
    // stay.
    if (child == m_child) return;
    // Deletion is deferred, so a child can be replaced from within one of its own event handlers.
    if (m_child) m_child->deleteLater();
    m_child = child;
    if (child) layout()->addWidget(child);
}

void AppPressable::setSemanticLabel(const QString& label) { m_semanticLabel = label; }

void AppPressable::setTapEnabled(bool enabled) {
    if (enabled == m_tapEnabled) return;
    m_tapEnabled = enabled;
    setFocusPolicy(enabled ? Qt::TabFocus : Qt::NoFocus);
    setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Ends a hover or press under way. The flag is already off at this point, so refreshMotion()
    // jumps the scale back instead of animating it.
    if (!enabled) {
        setPressed(false);
        setHovered(false);
    }
}

void AppPressable::setBorderRadius(qreal radius) {
    m_radius = radius;
    update();
}

void AppPressable::setMotionEnabled(bool enabled) {
    m_motion = enabled;
    // Applies the switch to a state that already holds, such as a surface that is hovered now.
    refreshMotion();
}

void AppPressable::setShadow(const AppShadow& shadow) { m_effect.setShadow(shadow); }

qreal AppPressable::currentScale() const { return m_effect.scale(); }

void AppPressable::accessiblePress() {
    if (canTap()) emit tapped();
}

void AppPressable::paintEvent(QPaintEvent*) {
    const QColor ink = m_ink->as<QColor>();
    if (ink.alpha() == 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Caps the radius at half the shorter side: 30 on a surface 40 high becomes 20, which gives
    // fully round ends.
    const qreal r = std::min({m_radius, width() / 2.0, height() / 2.0});
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), r, r);
    p.fillPath(shape, ink);
}

void AppPressable::enterEvent(QEnterEvent* event) {
    setHovered(canTap());
    QWidget::enterEvent(event);
}

void AppPressable::leaveEvent(QEvent* event) {
    setHovered(false);
    QWidget::leaveEvent(event);
}

void AppPressable::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !canTap()) {
        // An ignored press goes on to the parent widget, so an inert surface does not swallow
        // clicks.
        event->ignore();
        return;
    }
    setPressed(true);
    event->accept();
}

// Coming back with the button still held does not restore the press, so that release taps nothing.
void AppPressable::mouseMoveEvent(QMouseEvent* event) {
    // Dragging off the surface cancels the tap.
    if (m_pressed && !rect().contains(event->position().toPoint())) setPressed(false);
    QWidget::mouseMoveEvent(event);
}

void AppPressable::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Worked out before setPressed(false) clears the flag it depends on. The signal goes out last,
    // so a slot that closes or changes the surface finds the press already finished.
    const bool tap = m_pressed && canTap() && rect().contains(event->position().toPoint());
    setPressed(false);
    event->accept();
    if (tap) emit tapped();
}

void AppPressable::keyPressEvent(QKeyEvent* event) {
    const bool activate = event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Auto-repeat is left out so that holding a key down taps once.
    if (activate && canTap() && !event->isAutoRepeat()) {
        emit tapped();
        return;
    }
    QWidget::keyPressEvent(event);
}

void AppPressable::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    emit focusChanged(true);
}

void AppPressable::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    emit focusChanged(false);
}

void AppPressable::changeEvent(QEvent* event) {
    // Disabling the widget or one of its ancestors does not pass through setTapEnabled(), so hover
    // and press are reset here as well.
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        setPressed(false);
        setHovered(false);
    }
    QWidget::changeEvent(event);
}

void AppPressable::setHovered(bool hovered) {
    if (hovered == m_hovered) return;
    // Stored before the signal goes out, so a listener that asks isHovered() gets the new value.
    m_hovered = hovered;
    refreshMotion();
    emit hoveredChanged(hovered);
}

void AppPressable::setPressed(bool pressed) {
    if (pressed == m_pressed) return;
    m_pressed = pressed;
    refreshMotion();
    emit pressedChanged(pressed);
}

void AppPressable::refreshMotion() {
    // Press wins over hover, and with motion off the target is the plain size in every state.
    const qreal scale = !m_motion ? 1.0 : m_pressed ? kPressedScale : m_hovered ? kHoveredScale : 1.0;
    // A surface that can't be tapped takes its scale at once, while the ink below still goes
    // through its tween.
    if (canTap()) m_scale->animateTo(scale);
    else m_scale->jumpTo(scale);
    const qreal ink = !m_motion ? 0.0 : m_pressed ? 0.08 : m_hovered ? 0.04 : 0.0;
    m_ink->animateTo(withOpacity(appTheme().scheme.onSurface, ink));
}

}  // namespace corvane
