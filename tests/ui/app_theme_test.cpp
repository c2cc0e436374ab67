/*
 * Pins the theme's values without creating a widget or window: colours, text styles, borders, grid
 * columns, the motion curve, enum names and message durations. Most expectations are written out
 * as literals, so changing a theme value fails here until the literal is changed too. The motion
 * curve is instead compared with a reference worked out in the test. The tests share no fixture
 * and can run in any order.
 */
#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_badge.h"
#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_feedback_tone.h"
#include "app/ui/widgets/app_icon_button.h"
#include "app/ui/widgets/app_inline_notice.h"
#include "app/ui/widgets/app_search_field.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace corvane;

TEST(AppTheme, StatusColoursKeepTheirPositions) {
    // Toasts and the shared states read the set by position, so its order is part of the contract.
    const QRgb expected[] = {0xFFC9A56A, 0xFF171512, 0xFFD75A4A, 0xFFF4F0E6, 0xFFE0C38F, 0xFF3C372E, 0xFFB9B1A3, 0xFF837C70};
    const auto& status = appTheme().status;
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(status.at(i).rgba(), expected[i]);
    }
    // Ties the named accessors to the first and last positions, so names and order can't drift
    // apart.
    EXPECT_EQ(status.accent(), status.at(0));
    EXPECT_EQ(status.subtleText(), status.at(7));
}

TEST(AppTheme, TextStylesFollowTheTypeScale) {
    struct Case {
        const char* name;
        AppTextStyle style;
        int size;
        int weight;
        qreal lineHeight;
    };
    const auto& text = appTheme().text;
    const Case cases[] = {
        {"large heading", text.largeHeading, 24, 600, 1.3}, {"heading", text.heading, 18, 600, 1.3},
        {"body", text.body, 14, 400, 1.5},                  {"small body", text.smallBody, 12, 400, 1.5},
        {"label", text.label, 14, 600, 1.3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.style.size, c.size);
        EXPECT_EQ(c.style.weight, c.weight);
        EXPECT_DOUBLE_EQ(c.style.lineHeight, c.lineHeight);
        // The five styles share one text colour, the same value as status position 3.
        EXPECT_EQ(c.style.color.rgba(), 0xFFF4F0E6u);
        const QFont font = c.style.font();
        EXPECT_EQ(font.pixelSize(), c.size);
        EXPECT_EQ(font.weight(), static_cast<QFont::Weight>(c.weight));
        // value(0) gives an empty string for an empty list, so a missing family fails the test
        // instead of crashing it.
        EXPECT_EQ(font.families().value(0), QStringLiteral("NotoSansSC"));
        EXPECT_TRUE(font.families().contains(QStringLiteral("Roboto")));
        EXPECT_TRUE(font.families().contains(QStringLiteral("sans-serif")));
    }
    EXPECT_EQ(appBodyTextStyle(), text.body);
    EXPECT_EQ(appTitleTextStyle(), text.heading);
}

TEST(AppTheme, DesktopSwatchAndInputBorders) {
    const auto swatch = appAccentSwatch();
    EXPECT_TRUE(swatch.dark);
    // QColor::rgb() reports full alpha whatever the colour holds, so these checks cover red, green
    // and blue only.
    EXPECT_EQ(swatch.normal.rgb(), 0xFFC9A56Au);
    EXPECT_EQ(swatch.lighter.rgb(), 0xFFD8BA82u);
    EXPECT_EQ(swatch.darker.rgb(), 0xFFAF8D57u);
    EXPECT_EQ(swatch.surface.rgb(), 0xFF211F1Bu);
    EXPECT_EQ(swatch.surfaceAlt.rgb(), 0xFF28251Fu);

    const auto& input = appTheme().input;
    // The border colours repeat status colours: enabled is position 5, focused 4 and error 2.
    EXPECT_EQ(input.enabledBorder, (AppBorderSide{1.0, QColor(0x3C, 0x37, 0x2E)}));
    EXPECT_EQ(input.focusedBorder, (AppBorderSide{1.5, QColor(0xE0, 0xC3, 0x8F)}));
    EXPECT_EQ(input.errorBorder, (AppBorderSide{1.5, QColor(0xD7, 0x5A, 0x4A)}));
    // QColor stores alpha as a rounded integer, so 0.55 doesn't come back exactly.
    EXPECT_NEAR(input.disabledBorder.color.alphaF(), 0.55, 0.01);
}

TEST(AppTheme, CardGridColumnsByWidth) {
    struct Case {
        int width;
        int columns;
    };
    // Each step is tested on both sides: 619 still gives 2 columns and 620 gives 3. A width of 0
    // also gives 2, so the count never drops to zero in these cases.
    const Case cases[] = {{0, 2}, {619, 2}, {620, 3}, {899, 3}, {900, 4}, {1179, 4}, {1180, 5}, {2400, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(AppBreakpoints::cardGridColumns(c.width), c.columns);
    }
}

TEST(AppTheme, MotionCurveIsTheSharedEaseOut) {
    // Solve the cubic (0.215, 0.61), (0.355, 1.0) independently by bisection on x.
    auto bezier = [](qreal t, qreal p1, qreal p2) {
        // One coordinate of a cubic Bezier from 0 to 1 with control values p1 and p2; the start
        // point's term is zero and drops out.
        const qreal u = 1 - t;
        return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
    };
    // Finds the t whose x matches, then returns y at that t. Both control x values lie within 0 to
    // 1, so x grows with t and bisection works. For x = 0.5 the first mid, t = 0.5, gives about
    // 0.339, which is too small, so lo moves up to 0.5.
    auto expected = [&](qreal x) {
        qreal lo = 0, hi = 1;
        // Sixty halvings narrow the interval to about the precision of a double.
        for (int i = 0; i < 60; ++i) {
            const qreal mid = (lo + hi) / 2;
            (bezier(mid, 0.215, 0.355) < x ? lo : hi) = mid;
        }
        return bezier((lo + hi) / 2, 0.61, 1.0);
    };
    const QEasingCurve curve = AppMotion::curve();
    for (qreal x : {0.1, 0.25, 0.5, 0.75, 0.9}) {
        SCOPED_TRACE(x);
        EXPECT_NEAR(curve.valueForProgress(x), expected(x), 0.01);
    }
    EXPECT_DOUBLE_EQ(curve.valueForProgress(1.0), 1.0);
}

TEST(AppTheme, EnumerationsPrintAsNameDotMember) {
    struct Case {
        QString text;
        const char* expected;
    };
    // Takes one member from each enum, which checks both the type prefix and the member's
    // spelling.
    const Case cases[] = {
        {toString(AppButtonVariant::danger), "AppButtonVariant.danger"},
        {toString(AppButtonSize::small), "AppButtonSize.small"},
        {toString(AppIconButtonVariant::compact), "AppIconButtonVariant.compact"},
        {toString(AppBadgeTone::warning), "AppBadgeTone.warning"},
        {toString(AppBadgeSize::medium), "AppBadgeSize.medium"},
        {toString(AppInlineNoticeTone::info), "AppInlineNoticeTone.info"},
        {toString(AppInlineNoticeSize::regular), "AppInlineNoticeSize.regular"},
        {toString(AppFeedbackTone::error), "AppFeedbackTone.error"},
        {toString(AppInputSize::large), "AppInputSize.large"},
        {toString(AppInputVariant::embedded), "AppInputVariant.embedded"},
        {toString(AppSearchFieldAppearance::hero), "AppSearchFieldAppearance.hero"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.text, QString::fromLatin1(c.expected));
}

TEST(AppTheme, FeedbackTonesStayForTheirDurations) {
    using namespace std::chrono_literals;
    // chrono compares across units, so the function may return milliseconds and still equal 3s.
    EXPECT_EQ(feedbackDuration(AppFeedbackTone::success), 3s);
    EXPECT_EQ(feedbackDuration(AppFeedbackTone::info), 3s);
    EXPECT_EQ(feedbackDuration(AppFeedbackTone::warning), 4s);
    EXPECT_EQ(feedbackDuration(AppFeedbackTone::error), 6s);
}
