#pragma once

#include "app/shell/home/hero_carousel_controller.h"
#include "app/shell/home/hero_carousel_layout.h"
#include "app/shell/home/home_banner.h"
#include "platform/cancel_token.h"
#include "platform/clock.h"

#include <QImage>
#include <QList>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace corvane {

class HeroIndicators;
class HeroMobileStage;
class HeroPosterStage;

enum class HoveredCarouselSide { previous, next };

// Paints what lies behind a widget into painter, in that widget's coordinates.
using HeroBackdropPainter = std::function<void(QPainter& painter, const QWidget* onto)>;

// The banner pictures of one carousel, loaded once each through the shared image loader.
class HeroBannerImages : public QObject {
    Q_OBJECT

public:
    enum class State { loading, loaded, failed };

    explicit HeroBannerImages(QObject* parent = nullptr);
    ~HeroBannerImages() override;
    void setBanners(const QList<HomeBanner>& banners);
    State stateOf(int index) const;
    QImage imageOf(int index) const;

signals:
    void changed();

private:
    QCoro::Task<void> load(QString url, int generation);

    QList<HomeBanner> m_banners;
    std::map<QString, std::optional<QImage>> m_images;  // by address; none while loading
    int m_generation = 0;
    platform::CancelSource m_loads;
};

// The home page's top block: the banners on a poster stage (a single slide below 600), the page
// indicators, and under them the start actions. It advances one slide 4 s after the last change.
class HomeBannerCarousel : public QWidget {
    Q_OBJECT

public:
    static constexpr char kKey[] = "home-banner-carousel";
    static constexpr char kPlaceholderKey[] = "hero-placeholder-panel";
    static constexpr char kMobileStageKey[] = "hero-mobile-stage";

    // startActions may be null (no start buttons); it is laid out under the stage.
    HomeBannerCarousel(platform::Clock& clock, QWidget* startActions, std::function<void(const HomeBanner&)> onOpen,
                       QWidget* parent = nullptr);
    ~HomeBannerCarousel() override;

    // What lies behind the poster stage, painting every pixel of it; with it the stage paints as
    // one opaque surface.
    void setBackdrop(HeroBackdropPainter backdrop);
    // A list equal to the previous one, element by element, changes nothing.
    void setBanners(const QList<HomeBanner>& banners);
    const QList<HomeBanner>& banners() const { return m_banners; }
    HeroCarouselController& controller() { return *m_controller; }
    HeroCarouselLayout layoutKind() const { return heroCarouselLayoutFor(width()); }
    std::optional<HoveredCarouselSide> hoveredSide() const { return m_hovered; }
    void setHoveredSide(std::optional<HoveredCarouselSide> side);
    QWidget* startActions() const { return m_startActions; }
    HeroBannerImages& images() { return m_images; }

    // Taps of the slides and arrows end here.
    void openCurrentIfOpenable(int index);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Off screen the carousel does not advance: no timer, no animation frames.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void relayout();
    void syncCurrent();
    qreal contentWidth(int width) const;

    std::unique_ptr<HeroCarouselController> m_controller;
    HeroBannerImages m_images;
    QList<HomeBanner> m_banners;
    std::function<void(const HomeBanner&)> m_onOpen;
    std::optional<HoveredCarouselSide> m_hovered;
    QPointer<QWidget> m_startActions;
    HeroPosterStage* m_posterStage = nullptr;
    HeroMobileStage* m_mobileStage = nullptr;
    QWidget* m_placeholder = nullptr;
    HeroIndicators* m_indicators = nullptr;
};

}  // namespace corvane
