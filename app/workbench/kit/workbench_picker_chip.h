#pragma once

#include "app/ui/widgets/app_surface_effect.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>

class QHBoxLayout;

namespace corvane {

class AppElidedLabel;

// The pill every workbench picker's chips are drawn on.
struct PickerSurfaceStyle final {
    QColor fill;
    QColor border;
    qreal borderWidth = 1;
    qreal radius = 999;
    AppShadow glow;  // none unless selected or hovered

    bool operator==(const PickerSurfaceStyle&) const = default;
};

// Hovered wins over pressed; a selected chip keeps its light gold border and glow.
PickerSurfaceStyle pickerSurfaceDecoration(bool selected, bool hovered, bool pressed);

struct WorkbenchPickerChipConfig {
    QString label;
    std::function<void()> onTap;  // none: the chip reacts to nothing
    QString iconText;             // an optional leading glyph, 15 px
    QWidget* trailing = nullptr;  // the chip takes ownership
    bool selected = false;
};

// A chip 34 high: icon, label (13 px, at most two lines) and trailing element, on the picker
// surface that follows the pointer.
class WorkbenchPickerChip : public QWidget {
    Q_OBJECT

public:
    explicit WorkbenchPickerChip(WorkbenchPickerChipConfig config, QWidget* parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return m_config.selected; }
    bool isHovered() const { return m_hovered; }
    bool isPressed() const { return m_pressed; }
    QString label() const { return m_config.label; }
    PickerSurfaceStyle surface() const { return pickerSurfaceDecoration(m_config.selected, m_hovered, m_pressed); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setHovered(bool hovered);
    void setPressed(bool pressed);

    WorkbenchPickerChipConfig m_config;
    AppElidedLabel* m_label;
    bool m_hovered = false;
    bool m_pressed = false;
};

}  // namespace corvane
