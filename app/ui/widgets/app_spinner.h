#pragma once

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

namespace corvane {

// The indeterminate circular spinner of buttons and loading states.
class AppSpinner : public QWidget {
    Q_OBJECT

public:
    explicit AppSpinner(QWidget* parent = nullptr);

    void setDiameter(int px);
    int diameter() const { return m_diameter; }
    void setStrokeWidth(qreal px);
    qreal strokeWidth() const { return m_stroke; }
    void setColor(const QColor& color);
    QColor color() const { return m_color; }
    // The desktop set's progress ring has a faint track under the arc.
    void setShowsTrack(bool on);

    QSize sizeHint() const override { return {m_diameter, m_diameter}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QVariantAnimation m_rotation;
    int m_diameter = 16;
    qreal m_stroke = 2.0;
    QColor m_color = Qt::white;
    bool m_track = false;
};

}  // namespace corvane
