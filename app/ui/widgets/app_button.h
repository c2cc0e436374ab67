#pragma once

#include "app/ui/widgets/app_accessibility.h"
#include "app/ui/widgets/app_icon.h"
#include "app/ui/widgets/app_surface_effect.h"

#include <QAbstractButton>
#include <QPointer>

namespace corvane {

class AppSpinner;
class AppTween;

enum class AppButtonVariant { primary, secondary, outline, text, danger };
enum class AppButtonSize { small, medium, large };

QString toString(AppButtonVariant variant);
QString toString(AppButtonSize size);

struct AppButtonMetrics {
    int minHeight = 32;
    int paddingHorizontal = 12;
    int paddingVertical = 8;
    int labelSize = 12;
    int labelWeight = 700;
    int iconSize = 15;
    int radius = 5;

    bool operator==(const AppButtonMetrics&) const = default;
};

AppButtonMetrics appButtonMetrics(AppButtonSize size, bool desktopStyle);

// The colours an AppButton paints in its current state once its transition has finished.
struct AppButtonLook {
    QColor fill;
    QColor foreground;
    QColor outline;
    QColor overlay;

    bool operator==(const AppButtonLook&) const = default;
};

// The app's text button. It emits clicked() on a press; a disabled button (no action) or a
// loading one ignores presses and shows the disabled look. Inside DesktopStyleScope it renders
// with the desktop-style control set.
class AppButton : public QAbstractButton, public AppAccessibleNode {
    Q_OBJECT

public:
    explicit AppButton(const QString& label = {}, AppButtonVariant variant = AppButtonVariant::primary,
                       AppButtonSize size = AppButtonSize::medium, QWidget* parent = nullptr);
    ~AppButton() override;

    QString label() const { return text(); }
    void setLabel(const QString& label);
    void setIcon(const AppIcon& icon);
    const AppIcon& appIcon() const { return m_icon; }
    void setVariant(AppButtonVariant variant);
    AppButtonVariant variant() const { return m_variant; }
    void setButtonSize(AppButtonSize size);
    AppButtonSize buttonSize() const { return m_size; }
    void setLoading(bool loading);
    bool isLoading() const { return m_loading; }
    // objectName of the spinner shown while loading.
    void setLoadingKey(const QString& key);
    QString loadingKey() const { return m_loadingKey; }

    // Enabled and not loading.
    bool isInteractive() const { return isEnabled() && !m_loading; }
    bool isHovered() const { return m_hovered; }
    bool isDesktopStyle() const { return m_desktop; }
    AppButtonLook look() const;
    // The hover shift as it is painted now (x grows to 3.5 % of the width).
    QPointF hoverOffset() const;
    // The spinner while loading, else null.
    AppSpinner* spinner() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    QString accessibleLabel() const override { return text(); }
    bool accessibleEnabled() const override { return isInteractive(); }
    void accessiblePress() override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    struct ContentGeometry {
        QRectF lead;   // icon or spinner
        QRectF label;
        qreal scale = 1.0;
        bool showsLabel = true;
        bool showsLead = false;
    };

    AppButtonMetrics metrics() const;
    QFont labelFont() const;
    ContentGeometry contentGeometry() const;
    QSizeF naturalContentSize() const;
    void setHovered(bool hovered);
    void refreshStyle();
    void refreshLook();
    void placeSpinner();
    void placeShift();

    AppIcon m_icon;
    AppButtonVariant m_variant;
    AppButtonSize m_size;
    bool m_loading = false;
    QString m_loadingKey;
    bool m_hovered = false;
    bool m_desktop = false;
    QPointer<AppSpinner> m_spinner;
    AppTween* m_fill;
    AppTween* m_foreground;
    AppTween* m_outline;
    AppTween* m_overlay;
    AppTween* m_shift;
    AppSurfaceEffectHost m_effect;
};

}  // namespace corvane
