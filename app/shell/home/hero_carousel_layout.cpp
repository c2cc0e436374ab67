/*
 * Computes the carousel's geometry from plain numbers, with no state or widgets. The stage width
 * gives the poster sizes, and a slide's circular offset picks its role and placement, which the
 * poster stage animates between. Hover zones reuse the same sizes, and tap lookup uses the same
 * centres that place the indicators, so the two stay aligned.
 */
#include "app/shell/home/hero_carousel_layout.h"

#include "app/ui/app_theme.h"

#include <algorithm>
#include <cmath>

namespace corvane {

HeroCarouselLayout heroCarouselLayoutFor(qreal width) {
    if (width < AppBreakpoints::kDesktop) return HeroCarouselLayout::mobile;
    return width >= 760 ? HeroCarouselLayout::wide : HeroCarouselLayout::narrow;
}

qreal heroStageHeight(HeroCarouselLayout layout) { return layout == HeroCarouselLayout::wide ? 310 : 220; }

HeroPosterSizes heroPosterSizes(qreal stageWidth, bool wide) {
    if (wide) {
        // The active poster stays at 420 until the stage is about 1167 wide and stops growing at
        // 1500; on a 1200 stage it is 432 and a side poster 372.
        return {.activeWidth = std::clamp(0.36 * stageWidth, 420.0, 540.0),
                .sideWidth = std::clamp(0.31 * stageWidth, 340.0, 470.0),
                .sideTop = 46,
                .activeTop = 0,
                .sideInset = 18};
    }
    return {.activeWidth = 0.78 * stageWidth, .sideWidth = 0.54 * stageWidth, .sideTop = 30, .activeTop = 8, .sideInset = 26};
}

int heroSlideOffset(int index, int current, int count) {
    int offset = index - current;
    if (offset > count / 2.0) offset -= count;
    if (offset < -count / 2.0) offset += count;
    return offset;
}

QString HeroSlidePlacement::posterKey(int index) const {
    switch (role) {
    case HeroSlideRole::active:
        return QStringLiteral("hero-poster-active-") + QString::number(index);
    case HeroSlideRole::leftSide:
    case HeroSlideRole::rightSide:
        return QStringLiteral("hero-poster-side-") + QString::number(index);
    case HeroSlideRole::farLeft:
    case HeroSlideRole::farRight:
        return {};
    }
    return {};
}

HeroSlidePlacement heroSlidePlacement(int index, int current, int count, qreal stageWidth, bool wide) {
    const auto sizes = heroPosterSizes(stageWidth, wide);
    const int offset = heroSlideOffset(index, current, count);
    HeroSlidePlacement p;
    p.offset = offset;
    p.top = sizes.sideTop;
    p.width = sizes.sideWidth;
    p.scale = 0.94;
    p.aspect = 1.76;
    if (offset == 0) {
        p.role = HeroSlideRole::active;
        p.left = (stageWidth - sizes.activeWidth) / 2;
        p.top = sizes.activeTop;
        p.width = sizes.activeWidth;
        p.scale = 1;
        p.aspect = 1.8;
        p.layer = 2;
    } else if (offset == -1) {
        // This and the later branches replace the whole placement, so apart from the offset, the
        // values set above reach only the active slide.
        p = {.role = HeroSlideRole::leftSide, .offset = offset, .left = sizes.sideInset, .top = sizes.sideTop,
             .width = sizes.sideWidth, .turn = 0.12, .scale = 0.94, .dim = 0.44, .shown = true, .layer = 1, .aspect = 1.76};
    } else if (offset == 1) {
        p = {.role = HeroSlideRole::rightSide, .offset = offset,
             .left = stageWidth - sizes.sideWidth - sizes.sideInset, .top = sizes.sideTop, .width = sizes.sideWidth,
             .turn = -0.12, .scale = 0.94, .dim = 0.38, .shown = true, .layer = 1, .aspect = 1.76};
    } else if (offset <= -2) {
        // Far slides are not shown but still get a real position, 28% of their unscaled width
        // inside the stage, since a slide moves while it fades.
        p = {.role = HeroSlideRole::farLeft, .offset = offset, .left = -0.72 * sizes.sideWidth, .top = sizes.sideTop,
             .width = sizes.sideWidth, .turn = -0.16, .scale = 0.94, .dim = 0.62, .shown = false, .layer = 0, .aspect = 1.76};
    } else {
        p = {.role = HeroSlideRole::farRight, .offset = offset, .left = stageWidth - 0.28 * sizes.sideWidth,
             .top = sizes.sideTop, .width = sizes.sideWidth, .turn = 0.16, .scale = 0.94, .dim = 0.62, .shown = false,
             .layer = 0, .aspect = 1.76};
    }
    return p;
}

HeroHoverZones heroHoverZones(qreal stageWidth) {
    const auto sizes = heroPosterSizes(stageWidth, true);
    // The 0.94 and 1.76 must match the side slides' scale and aspect in heroSlidePlacement. On a
    // 1200 stage the drawn poster is 349.68 wide and inset by 11.16, so the previous zone, 16
    // larger on each side, starts at 13.16.
    const qreal g = 0.94 * sizes.sideWidth;
    const qreal l = g / 1.76;
    const qreal o = (sizes.sideWidth - g) / 2;
    const qreal top = sizes.sideTop + (sizes.sideWidth / 1.76 - l) / 2 - 16;
    HeroHoverZones zones;
    zones.previous = QRectF(sizes.sideInset + o - 16, top, g + 32, l + 32);
    zones.next = QRectF(stageWidth - sizes.sideWidth - sizes.sideInset + o - 16, top, g + 32, l + 32);
    const qreal buttonTop = (l + 32 - kHeroArrowSize) / 2;
    zones.previousButton = QPointF(16, buttonTop);
    zones.nextButton = QPointF(zones.next.width() - 16 - kHeroArrowSize, buttonTop);
    return zones;
}

qreal heroIndicatorSlotWidth(bool current) { return current ? 30 : 18; }

qreal heroIndicatorCenter(int index, int current, int count) {
    qreal left = 22;
    for (int k = 0; k < index && k < count; ++k) left += heroIndicatorSlotWidth(k == current);
    return left + heroIndicatorSlotWidth(index == current) / 2;
}

qreal heroIndicatorRegionWidth(int current, int count) {
    qreal width = 44;
    for (int k = 0; k < count; ++k) width += heroIndicatorSlotWidth(k == current);
    return width;
}

// Compares centres, not slot edges: with 3 slides and slide 1 current the centres are 31, 55 and
// 79, so x = 42 picks slide 0 although slot 1 starts at 40. Without slides the result is 0.
int heroIndicatorAt(qreal x, int current, int count) {
    int nearest = 0;
    qreal best = 0;
    for (int k = 0; k < count; ++k) {
        const qreal distance = std::abs(x - heroIndicatorCenter(k, current, count));
        if (k == 0 || distance < best) {
            best = distance;
            nearest = k;
        }
    }
    return nearest;
}

}  // namespace corvane
