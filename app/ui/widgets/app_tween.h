#pragma once

#include <QEasingCurve>
#include <QObject>
#include <QVariant>
#include <QVariantAnimation>

namespace corvane {

// One implicitly animated value (a colour, an offset, a scale): animateTo() moves from wherever
// the value is now to the target on the shared curve; with reduced motion it jumps.
class AppTween : public QObject {
    Q_OBJECT

public:
    AppTween(QVariant initial, int durationMs, QObject* parent);

    QVariant value() const { return m_value; }
    QVariant target() const { return m_target; }
    template <typename T>
    T as() const { return m_value.value<T>(); }

    void animateTo(const QVariant& target);
    void jumpTo(const QVariant& value);
    // A motion of its own instead of the shared curve.
    void setEasingCurve(const QEasingCurve& curve) { m_animation.setEasingCurve(curve); }
    bool isRunning() const { return m_animation.state() == QAbstractAnimation::Running; }

signals:
    void valueChanged();

private:
    QVariantAnimation m_animation;
    QVariant m_value;
    QVariant m_target;
    int m_durationMs;
};

}  // namespace corvane
