#pragma once

#include <QColor>
#include <QGraphicsEffect>
#include <QPointF>
#include <QPointer>

class QWidget;

namespace corvane {

// A box shadow: colour, blur radius, spread and the corner radius of the box that casts it.
struct AppShadow {
    QColor color = Qt::transparent;
    qreal blur = 0;
    qreal spread = 0;
    qreal radius = 0;
    QRectF rect;  // the box in the widget's coordinates; empty means the whole widget

    bool isNone() const { return color.alpha() == 0; }
    bool operator==(const AppShadow&) const = default;
};

// Draws a widget shifted, scaled about its centre and over a shadow, all of which may reach
// outside the widget's own rectangle (a hover shift, a press scale, a focus halo).
class AppSurfaceEffect : public QGraphicsEffect {
    Q_OBJECT

public:
    explicit AppSurfaceEffect(QObject* parent = nullptr);

    void setOffset(QPointF offset);
    QPointF offset() const { return m_offset; }
    void setScale(qreal scale);
    qreal scale() const { return m_scale; }
    void setShadow(const AppShadow& shadow);
    const AppShadow& shadow() const { return m_shadow; }

    bool isIdentity() const;
    QRectF boundingRectFor(const QRectF& rect) const override;

protected:
    void draw(QPainter* painter) override;

private:
    QPointF m_offset;
    qreal m_scale = 1.0;
    AppShadow m_shadow;
};

// Keeps an AppSurfaceEffect on a widget only while it changes the picture, so that idle
// controls paint directly and nested effects stay rare. Changes may come from any event (hover,
// press, focus, enable): an effect that became idle is taken off after the event, never inside it.
class AppSurfaceEffectHost {
public:
    explicit AppSurfaceEffectHost(QWidget* widget) : m_widget(widget) {}

    void setOffset(QPointF offset);
    void setScale(qreal scale);
    void setShadow(const AppShadow& shadow);

    QPointF offset() const { return m_offset; }
    qreal scale() const { return m_scale; }
    const AppShadow& shadow() const { return m_shadow; }
    bool isActive() const { return m_effect != nullptr; }

private:
    void sync();
    void removeIdleEffect();

    QWidget* m_widget;
    QPointer<AppSurfaceEffect> m_effect;
    QPointF m_offset;
    qreal m_scale = 1.0;
    AppShadow m_shadow;
};

// Paints a blurred rounded-rectangle shadow of `box` (already expanded by the spread).
void paintBoxShadow(QPainter& painter, const QRectF& box, const AppShadow& shadow);

}  // namespace corvane
