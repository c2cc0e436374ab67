#pragma once

#include "app/ui/widgets/app_accessibility.h"
#include "app/ui/widgets/app_icon.h"

#include <QAbstractButton>

#include <optional>

namespace corvane {

class AppTween;

enum class AppIconButtonVariant { standard, compact };
// The two icon buttons of the desktop-style control set.
enum class AppDesktopIconButtonSize { small, large };

QString toString(AppIconButtonVariant variant);

// A square icon-only button: 40 px (standard), 28 px (compact) or an explicit size. The tooltip
// is also its accessible label; an empty one counts as none.
class AppIconButton : public QAbstractButton, public AppAccessibleNode {
    Q_OBJECT

public:
    explicit AppIconButton(const AppIcon& icon = {}, const QString& tooltip = {}, QWidget* parent = nullptr);
    ~AppIconButton() override;

    void setIcon(const AppIcon& icon);
    const AppIcon& appIcon() const { return m_icon; }
    void setTooltip(const QString& tooltip);
    QString tooltip() const { return m_tooltip; }
    void setVariant(std::optional<AppIconButtonVariant> variant);
    std::optional<AppIconButtonVariant> variant() const { return m_variant; }
    // Explicit square size in px; it wins over the variant.
    void setSquareSize(std::optional<int> px);
    void setGlyphSize(std::optional<int> px);
    void setColor(std::optional<QColor> color);

    int squareSize() const;
    int glyphSize() const;
    QColor iconColor() const;
    bool isHovered() const { return m_hovered; }
    bool isDesktopStyle() const { return m_desktop; }
    AppDesktopIconButtonSize desktopSize() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    QString accessibleLabel() const override { return m_tooltip; }
    bool accessibleEnabled() const override { return isEnabled(); }
    void accessiblePress() override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refreshSize();
    void refreshOverlay();

    AppIcon m_icon;
    QString m_tooltip;
    std::optional<AppIconButtonVariant> m_variant;
    std::optional<int> m_squareSize;
    std::optional<int> m_glyphSize;
    std::optional<QColor> m_color;
    bool m_hovered = false;
    bool m_desktop = false;
    AppTween* m_overlay;
};

}  // namespace corvane
