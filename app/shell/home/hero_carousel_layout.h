#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>

namespace corvane {

// How the carousel block lays out at its width: mobile below 600, wide from 760, narrow between.
enum class HeroCarouselLayout { mobile, narrow, wide };

HeroCarouselLayout heroCarouselLayoutFor(qreal width);
// 310 in the wide layout, 220 otherwise.
qreal heroStageHeight(HeroCarouselLayout layout);

// The sizes of the poster stage of width W.
struct HeroPosterSizes final {
    qreal activeWidth = 0;
    qreal sideWidth = 0;
    qreal sideTop = 0;
    qreal activeTop = 0;
    qreal sideInset = 0;

    bool operator==(const HeroPosterSizes&) const = default;
};

HeroPosterSizes heroPosterSizes(qreal stageWidth, bool wide);

// The circular offset of slide i from the current slide c among n: -1 is the left side, +1 the
// right side, 0 the active slide.
int heroSlideOffset(int index, int current, int count);

enum class HeroSlideRole { active, leftSide, rightSide, farLeft, farRight };

// Where one slide of the poster stage goes and how it is drawn.
struct HeroSlidePlacement final {
    HeroSlideRole role = HeroSlideRole::active;
    int offset = 0;
    qreal left = 0;
    qreal top = 0;
    qreal width = 0;
    qreal turn = 0;   // radians about the vertical axis
    qreal scale = 1;
    qreal dim = 0;    // opacity of the black layer
    bool shown = true;
    int layer = 2;    // painted in ascending order: far slides, sides, the active slide
    qreal aspect = 1.8;

    qreal height() const { return width / aspect; }
    QRectF rect() const { return {left, top, width, height()}; }
    // "hero-poster-active-3", "hero-poster-side-4"; empty for far slides.
    QString posterKey(int index) const;

    bool operator==(const HeroSlidePlacement&) const = default;
};

HeroSlidePlacement heroSlidePlacement(int index, int current, int count, qreal stageWidth, bool wide);

// The hover zones of the wide layout and where their arrow buttons sit inside them.
struct HeroHoverZones final {
    QRectF previous;
    QRectF next;
    QPointF previousButton;  // inside its zone
    QPointF nextButton;

    bool operator==(const HeroHoverZones&) const = default;
};

inline constexpr qreal kHeroArrowSize = 34;
HeroHoverZones heroHoverZones(qreal stageWidth);

// Page indicators: slots of 30 (current) and 18, their centres from 22 on, and the region that
// takes taps: all slots plus 44 wide.
qreal heroIndicatorSlotWidth(bool current);
qreal heroIndicatorCenter(int index, int current, int count);
qreal heroIndicatorRegionWidth(int current, int count);
// The indicator whose centre is nearest to x; the lower index on equal distances.
int heroIndicatorAt(qreal x, int current, int count);

}  // namespace corvane
