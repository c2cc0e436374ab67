/*
 * Declares a support button that is operated by mouse, keyboard or accessibility tools, each
 * reported through one signal, and whose highlight is worked out from hover and focus together.
 */
#pragma once

#include "app/ui/widgets/app_accessibility.h"

#include <QWidget>

namespace corvane {

class AppTween;

// The sidebar's way to customer service: a 48 x 48 target holding a 38 x 38 rounded square with
// the support-agent glyph, brighter while hovered or focused.
class CustomerServiceEntryButton : public QWidget, public AppAccessibleNode {
    Q_OBJECT

public:
    static constexpr char kKey[] = "home-sidebar-customer-service";
    static constexpr int kHoverMs = 160;

    explicit CustomerServiceEntryButton(QWidget* parent = nullptr);

    // Focus is asked of Qt rather than stored, so only hover needs a flag of its own.
    bool isHighlighted() const { return m_hovered || hasFocus(); }

    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    QString accessibleLabel() const override { return QStringLiteral("客服"); }
    bool accessibleEnabled() const override { return isEnabled(); }
    // Takes the same route as a click, so receivers needn't handle assistive input separately.
    void accessiblePress() override { emit clicked(); }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Has to run after each change of hover or focus; otherwise the tween keeps its old target.
    void refresh();

    bool m_hovered = false;
    AppTween* m_highlight;
};

}  // namespace corvane
