#pragma once

#include "app/ui/widgets/app_accessibility.h"
#include "app/ui/widgets/app_surface_effect.h"

#include <QPointer>
#include <QWidget>

namespace corvane {

class AppTween;

// A tappable surface around one child: it grows slightly under the pointer (1.006), sinks while
// pressed (0.985) and shows an ink highlight clipped to its corner radius. Without a tap action
// (setTapEnabled(false)) it is inert: no hover, no press, no scale.
class AppPressable : public QWidget, public AppAccessibleNode {
    Q_OBJECT

public:
    explicit AppPressable(QWidget* child = nullptr, QWidget* parent = nullptr);
    ~AppPressable() override;

    // Takes ownership of child; a previous child is deleted.
    void setChild(QWidget* child);
    QWidget* child() const { return m_child; }
    void setSemanticLabel(const QString& label);
    QString semanticLabel() const { return m_semanticLabel; }
    void setTapEnabled(bool enabled);
    bool isTapEnabled() const { return m_tapEnabled; }
    void setBorderRadius(qreal radius);
    qreal borderRadius() const { return m_radius; }
    // Off for surfaces that only take taps (desktop menu rows): no scale, no ink.
    void setMotionEnabled(bool enabled);
    // A shadow drawn under the surface, outside its bounds (focus rings, glows).
    void setShadow(const AppShadow& shadow);

    bool isPressed() const { return m_pressed; }
    bool isHovered() const { return m_hovered; }
    // The scale that is painted now.
    qreal currentScale() const;

    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    QString accessibleLabel() const override { return m_semanticLabel; }
    bool accessibleEnabled() const override { return m_tapEnabled && isEnabled(); }
    void accessiblePress() override;
    bool accessibleHidesChildren() const override { return !m_semanticLabel.isEmpty(); }

signals:
    void tapped();
    void hoveredChanged(bool hovered);
    void pressedChanged(bool pressed);
    void focusChanged(bool focused);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool canTap() const { return m_tapEnabled && isEnabled(); }
    void setHovered(bool hovered);
    void setPressed(bool pressed);
    void refreshMotion();

    QPointer<QWidget> m_child;
    QString m_semanticLabel;
    bool m_tapEnabled = true;
    bool m_motion = true;
    qreal m_radius = 0;
    bool m_hovered = false;
    bool m_pressed = false;
    AppTween* m_scale;
    AppTween* m_ink;
    AppSurfaceEffectHost m_effect;
};

}  // namespace corvane
