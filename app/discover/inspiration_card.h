#pragma once

#include "app/discover/inspiration_records.h"
#include "app/ui/widgets/app_pressable.h"

#include <QVariantAnimation>

#include <functional>

class QLabel;
class QHBoxLayout;

namespace corvane {

struct AppIcon;
class AppIconView;
class AppImage;

// An icon with a count, in the muted text colour; smaller on a compact card.
class InspirationCountChip : public QWidget {
    Q_OBJECT

public:
    InspirationCountChip(const AppIcon& icon, QWidget* parent = nullptr);
    void show(const QString& text, bool compact);
    QString text() const;
    int iconSize() const;
    int textSize() const { return m_textSize; }

private:
    AppIconView* m_icon;
    QLabel* m_text;
    QHBoxLayout* m_row;
    int m_textSize = 12;
};

// A work of the square's grid: cover (zooming while hovered, with the "查看详情" badge), title
// with view and fork counts, and the author. Compact below 190 wide.
class InspirationCard : public AppPressable {
    Q_OBJECT

public:
    static constexpr int kCompactBelow = 190;
    static constexpr qreal kHoverZoom = 1.02;
    static constexpr int kZoomMs = 180;
    static inline const QString kHoverBadgeText = QStringLiteral("查看详情");

    InspirationCard(InspirationWork work, std::function<void()> onTap, QWidget* parent = nullptr);

    const InspirationWork& work() const { return m_work; }
    bool isCompact() const { return width() < kCompactBelow; }
    InspirationCountChip* viewChip() const { return m_views; }
    InspirationCountChip* forkChip() const { return m_forks; }
    int chipGap() const;
    qreal coverZoom() const { return m_zoomValue; }
    QColor borderColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeCover();
    void applyWidth();

    InspirationWork m_work;
    QWidget* m_coverBlock;
    AppImage* m_cover;
    QWidget* m_badge;
    InspirationCountChip* m_views;
    InspirationCountChip* m_forks;
    QHBoxLayout* m_titleRow;
    QVariantAnimation m_zoom;
    qreal m_zoomValue = 1.0;
};

}  // namespace corvane
