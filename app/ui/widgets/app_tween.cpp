/*
 * Animates one value from where it stands to a new target and signals each step, while a jump, or
 * a duration of zero or less, sets it at once.
 */
#include "app/ui/widgets/app_tween.h"

#include "app/ui/app_theme.h"

namespace corvane {

AppTween::AppTween(QVariant initial, int durationMs, QObject* parent)
    : QObject(parent), m_value(initial), m_target(initial), m_durationMs(durationMs) {
    m_animation.setEasingCurve(AppMotion::curve());
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        // QVariantAnimation can also report a value while its start and end are being set;
        // dropping those keeps m_value from flickering before the run starts.
        if (m_animation.state() != QAbstractAnimation::Running) return;
        m_value = v;
        emit valueChanged();
    });
    connect(&m_animation, &QVariantAnimation::finished, this, [this] {
        m_value = m_target;
        emit valueChanged();
    });
}

void AppTween::animateTo(const QVariant& target) {
    // Asking again for the current target must not restart a motion already heading there.
    if (target == m_target && (isRunning() || m_value == target)) return;
    m_target = target;
    m_animation.stop();
    const int duration = AppMotion::duration(m_durationMs);
    if (duration <= 0 || m_value == target) {
        jumpTo(target);
        return;
    }
    m_animation.setDuration(duration);
    m_animation.setStartValue(m_value);
    m_animation.setEndValue(target);
    m_animation.start();
}

void AppTween::jumpTo(const QVariant& value) {
    m_animation.stop();
    m_target = value;
    if (m_value == value) return;
    m_value = value;
    emit valueChanged();
}

}  // namespace corvane
