#pragma once

#include "app/shell/home/home_feed_controller.h"
#include "app/ui/widgets/app_pressable.h"
#include "platform/clock.h"

#include <QList>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

namespace corvane {

class HomeCoverPicture;

// The card grid in a section of width W: 5, 4, 3 or 2 columns from 1180, 900, 620 and 0; side
// padding 12 and spacing 10 below 600, else 20 and 14; runs 22 apart.
struct HomeGridMetrics final {
    int columns = 2;
    qreal sidePadding = 20;
    qreal spacing = 14;
    qreal runSpacing = 22;
    qreal cardWidth = 0;
    bool compact = false;

    qreal coverHeight() const { return cardWidth * 0.55; }
    // Left edge of the card in column `column`.
    qreal cardLeft(int column) const { return sidePadding + column * (cardWidth + spacing); }

    bool operator==(const HomeGridMetrics&) const = default;
};

HomeGridMetrics homeGridMetrics(qreal width);

// A previewed work: its cover (zooming slightly under the pointer) and its title in at most two
// lines. A tap opens the work.
class HomeWorkCard : public AppPressable {
    Q_OBJECT

public:
    static constexpr char kCoverPlaceholderKey[] = "home-work-cover-placeholder";
    static constexpr qreal kHoverZoom = 1.02;
    static constexpr int kZoomMs = 160;

    explicit HomeWorkCard(HomeCardModel model, QWidget* parent = nullptr);

    const HomeCardModel& model() const { return m_model; }
    HomeCoverPicture* cover() const { return m_cover; }
    // The card's height at a width: the cover, 10 of space and the title's lines.
    int heightForCardWidth(qreal width) const;
    void setCardWidth(qreal width);

private:
    class Title;

    HomeCardModel m_model;
    HomeCoverPicture* m_cover;
    Title* m_title;
    QVariantAnimation m_zoom;
};

// The cards flowing left to right in runs, by the grid metrics of the grid's width.
class HomePreviewGrid : public QWidget {
    Q_OBJECT

public:
    explicit HomePreviewGrid(QWidget* parent = nullptr);

    void setCards(const QList<HomeCardModel>& cards);
    QList<HomeWorkCard*> cards() const { return m_cards; }
    HomeGridMetrics metrics() const { return homeGridMetrics(width()); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    void cardTapped(const corvane::HomeCardModel& card);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int arrange(int width, bool apply) const;

    QList<HomeCardModel> m_models;
    QList<HomeWorkCard*> m_cards;
};

// The loading skeleton of the card grid: 10 placeholder cards in the grid's geometry, under a
// shimmer that sweeps from left to right every 1.5 s (still with reduced motion).
class HomeGridSkeleton : public QWidget {
    Q_OBJECT

public:
    static constexpr int kPlaceholderCount = 10;
    static constexpr int kSweepMs = 1500;

    explicit HomeGridSkeleton(platform::Clock* clock = nullptr, QWidget* parent = nullptr);

    // The placeholder blocks (cover and title bar of each card) in the skeleton's coordinates.
    QList<QRectF> coverBlocks(qreal width) const;
    QList<QRectF> titleBars(qreal width) const;
    qreal sweepProgress() const;
    bool isSweeping() const { return m_ticker.isActive(); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    std::unique_ptr<platform::Clock> m_ownClock;
    platform::Clock* m_clock;
    platform::ClockTimer m_ticker;
    platform::Clock::Duration m_origin{0};
};

}  // namespace corvane
