/*
 * Declares a pill-shaped status label with its tones, sizes, metrics and colours. The free
 * functions turn a size into metrics and a tone into colours without needing a widget, and
 * AppBadge uses the same functions to measure and paint itself. To assistive technology the badge
 * is static text that reads its label.
 */
#pragma once

#include "app/ui/widgets/app_accessibility.h"

#include <QColor>
#include <QWidget>

namespace corvane {

enum class AppBadgeTone { neutral, info, success, warning, danger };
enum class AppBadgeSize { small, medium };

QString toString(AppBadgeTone tone);
QString toString(AppBadgeSize size);

// The defaults equal the small size's metrics.
struct AppBadgeMetrics {
    int height = 22;
    int paddingHorizontal = 8;
    int textSize = 10;

    bool operator==(const AppBadgeMetrics&) const = default;
};

AppBadgeMetrics appBadgeMetrics(AppBadgeSize size);

// Both colours of one tone, fetched together so that fill and text match.
struct AppBadgeLook {
    QColor fill;
    QColor text;

    bool operator==(const AppBadgeLook&) const = default;
};

AppBadgeLook appBadgeLook(AppBadgeTone tone);
// The colour of a tone itself (green for success, orange for warning): text that speaks in the tone.
QColor appBadgeToneColor(AppBadgeTone tone);

// A pill-shaped status label ("已完成", "制作中") whose width follows its label.
class AppBadge : public QWidget, public AppAccessibleNode {
    Q_OBJECT

public:
    explicit AppBadge(const QString& label = {}, AppBadgeTone tone = AppBadgeTone::neutral,
                      AppBadgeSize size = AppBadgeSize::small, QWidget* parent = nullptr);

    void setLabel(const QString& label);
    QString label() const { return m_label; }
    void setTone(AppBadgeTone tone);
    AppBadgeTone tone() const { return m_tone; }
    void setBadgeSize(AppBadgeSize size);
    AppBadgeSize badgeSize() const { return m_size; }
    // Computed afresh on each call and not stored, so it follows the current theme.
    AppBadgeLook look() const { return appBadgeLook(m_tone); }

    QSize sizeHint() const override;
    // Equal to the size hint: a badge isn't meant to shrink below its label.
    QSize minimumSizeHint() const override { return sizeHint(); }

    QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }
    QString accessibleLabel() const override { return m_label; }
    // A badge has no action, so it is reported as enabled whatever QWidget's own state says.
    bool accessibleEnabled() const override { return true; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont font() const;
    void refresh();

    QString m_label;
    AppBadgeTone m_tone;
    AppBadgeSize m_size;
};

}  // namespace corvane
