/*
 * Builds the app's look from the AppPalette colours: one theme value, the Qt palette and font
 * derived from it, and the motion and grid helpers. appColor and textStyle feed buildAppTheme,
 * whose result appTheme keeps for the whole process. The text style and default font functions
 * read that shared theme, whereas appQPalette works on the theme it is given.
 */
#include "app/ui/app_theme.h"


#include <algorithm>
#include <atomic>

namespace corvane {

namespace {

// Atomic, so the setting can be written and read from different threads without a lock.
std::atomic<bool> s_reducedMotion{false};

AppTextStyle textStyle(int size, int weight, qreal lineHeight) {
    return AppTextStyle{.size = size, .weight = weight, .lineHeight = lineHeight, .color = appColor(AppPalette::kMainText)};
}

}  // namespace

// QColor::fromRgb ignores any alpha bits in rgb, so opacity alone sets the transparency. It is
// clamped: 0.38 gives an alpha of about 97 out of 255, and 1.7 counts as 1.
QColor appColor(QRgb rgb, qreal opacity) {
    QColor c = QColor::fromRgb(rgb);
    c.setAlphaF(static_cast<float>(std::clamp(opacity, 0.0, 1.0)));
    return c;
}

// Scales the alpha the colour already has instead of replacing it: a colour at 0.5 with opacity
// 0.45 ends at 0.225. An opacity above 1 can make a translucent colour denser, up to fully opaque.
QColor withOpacity(const QColor& color, qreal opacity) {
    QColor c = color;
    c.setAlphaF(static_cast<float>(std::clamp(color.alphaF() * opacity, 0.0, 1.0)));
    return c;
}

// Qt tries the families in list order, so the position is the priority. Without the text fallbacks
// the list has three names, with them five.
QStringList appFontFamilies(bool withTextFallbacks) {
    // "NotoSansSC" is the bundled family's name; the system names of the same design follow so
    // that a machine without the bundle still draws Chinese in Noto.
    QStringList families{kAppFontFamily, QStringLiteral("Noto Sans SC"), QStringLiteral("Noto Sans CJK SC")};
    if (withTextFallbacks) families << QStringLiteral("Roboto") << QStringLiteral("sans-serif");
    return families;
}

// A QFont has no place for this style's lineHeight and color, so whoever draws the text must apply
// those two separately.
QFont AppTextStyle::font() const {
    QFont f;
    f.setFamilies(appFontFamilies(textFallbacks));
    f.setPixelSize(size);
    // Keeps the cast within the range of the named QFont weights: 950 becomes 900 and 0 becomes
    // 100.
    f.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 100, 900)));
    return f;
}

// Like the other with functions, changes a copy and leaves this style alone, so calls can be
// chained on a style taken from the shared theme.
AppTextStyle AppTextStyle::withColor(const QColor& c) const {
    auto next = *this;
    next.color = c;
    return next;
}

AppTextStyle AppTextStyle::withSize(int s) const {
    auto next = *this;
    next.size = s;
    return next;
}

AppTextStyle AppTextStyle::withWeight(int w) const {
    auto next = *this;
    next.weight = w;
    return next;
}

AppTheme buildAppTheme() {
    AppTheme t;
    t.scheme = AppColorScheme{
        .primary = appColor(AppPalette::kAccent),
        .onPrimary = appColor(AppPalette::kBackground),
        .secondary = appColor(AppPalette::kLightAccent),
        .error = appColor(AppPalette::kError),
        .onError = appColor(AppPalette::kWhite),
        .surface = appColor(AppPalette::kSurface),
        .surfaceContainer = appColor(AppPalette::kSurfaceHigh),
        .background = appColor(AppPalette::kBackground),
        .onSurface = appColor(AppPalette::kMainText),
        .secondaryText = appColor(AppPalette::kMutedText),
        .outline = appColor(AppPalette::kBorder),
        .outlineVariant = appColor(AppPalette::kOutlineStrong),
        .shadow = appColor(AppPalette::kShadow),
        .disabled = appColor(AppPalette::kWhite, 0.38),
    };
    // These entries have no names and go by position. Swapping two still compiles but exchanges
    // the colours the status accessors return.
    t.status = AppStatusColors{{
        appColor(AppPalette::kAccent),
        appColor(AppPalette::kBackground),
        appColor(AppPalette::kError),
        appColor(AppPalette::kMainText),
        appColor(AppPalette::kLightAccent),
        appColor(AppPalette::kBorder),
        appColor(AppPalette::kMutedText),
        appColor(AppPalette::kFaintText),
    }};
    t.text = AppTextTheme{
        .largeHeading = textStyle(24, 600, 1.3),
        .heading = textStyle(18, 600, 1.3),
        .body = textStyle(14, 400, 1.5),
        .smallBody = textStyle(12, 400, 1.5),
        .label = textStyle(14, 600, 1.3),
    };
    t.button = AppButtonTheme{.textSize = 12, .textWeight = 700, .radius = 5};
    t.input = AppInputTheme{
        .fill = appColor(AppPalette::kInputFill),
        .hoverFill = appColor(AppPalette::kInputHoverFill),
        .labelColor = appColor(AppPalette::kMutedText),
        .hintColor = appColor(AppPalette::kMutedText),
        .iconColor = appColor(AppPalette::kMutedText),
        .errorColor = appColor(AppPalette::kError),
        .paddingHorizontal = 12,
        .paddingVertical = 10,
        .radius = 6,
        .labelGap = 4,
        .enabledBorder = {1.0, appColor(AppPalette::kBorder)},
        .focusedBorder = {1.5, appColor(AppPalette::kLightAccent)},
        .errorBorder = {1.5, appColor(AppPalette::kError)},
        .disabledBorder = {1.0, appColor(AppPalette::kBorder, 0.55)},
        .iconButtonColor = appColor(AppPalette::kMutedText),
    };
    t.card = AppCardTheme{.color = appColor(AppPalette::kSurface), .radius = 10};
    // The dialog styles are separate values so that their fallbacks can be switched off without
    // touching t.text. The content has the same size, weight and line height as body, yet its font
    // lists only the three Noto names.
    AppTextStyle dialogTitle = textStyle(20, 700, 1.3);
    dialogTitle.textFallbacks = false;
    AppTextStyle dialogContent = textStyle(14, 400, 1.5);
    dialogContent.textFallbacks = false;
    t.dialog = AppDialogTheme{
        .background = appColor(AppPalette::kSurface),
        .radius = 10,
        .title = dialogTitle,
        .content = dialogContent,
        .padding = QMargins(24, 20, 24, 20),
    };
    return t;
}

const AppTheme& appTheme() {
    // Built on the first call, which C++ makes thread-safe, and never rebuilt; the returned
    // reference stays valid until the program's statics are destroyed.
    static const AppTheme theme = buildAppTheme();
    return theme;
}

// The lighter, darker and danger fill shades are literals, so a change to the accent or error
// colour in AppPalette does not carry over to them.
AppDesktopTheme appAccentSwatch() {
    return AppDesktopTheme{
        .dark = true,
        .normal = appColor(AppPalette::kAccent),
        .lighter = QColor(0xD8, 0xBA, 0x82),
        .darker = QColor(0xAF, 0x8D, 0x57),
        .surface = appColor(AppPalette::kSurface),
        .surfaceAlt = appColor(AppPalette::kInputFill),
        .error = appColor(AppPalette::kError),
        .dangerFill = QColor(0xE5, 0x39, 0x35),
        .dangerText = appColor(AppPalette::kWhite),
    };
}

AppTextStyle appBodyTextStyle() { return appTheme().text.body; }

AppTextStyle appTitleTextStyle() { return appTheme().text.heading; }

// setColor without a group writes the active, inactive and disabled groups alike. The disabled
// text colours therefore have to be set last, or the general calls would overwrite them.
QPalette appQPalette(const AppTheme& theme) {
    const auto& s = theme.scheme;
    QPalette p;
    p.setColor(QPalette::Window, s.background);
    p.setColor(QPalette::WindowText, s.onSurface);
    p.setColor(QPalette::Base, appColor(AppPalette::kInputFill));
    p.setColor(QPalette::AlternateBase, s.surface);
    p.setColor(QPalette::Text, s.onSurface);
    p.setColor(QPalette::PlaceholderText, theme.input.hintColor);
    p.setColor(QPalette::Button, s.surface);
    p.setColor(QPalette::ButtonText, s.onSurface);
    p.setColor(QPalette::BrightText, s.onError);
    // Translucent, so the colour underneath shows through and selected text can keep the normal
    // text colour.
    p.setColor(QPalette::Highlight, withOpacity(s.primary, 0.45));
    p.setColor(QPalette::HighlightedText, s.onSurface);
    p.setColor(QPalette::ToolTipBase, s.surfaceContainer);
    p.setColor(QPalette::ToolTipText, s.onSurface);
    p.setColor(QPalette::Link, s.primary);
    p.setColor(QPalette::LinkVisited, s.secondary);
    p.setColor(QPalette::Light, s.outlineVariant);
    p.setColor(QPalette::Midlight, s.outline);
    p.setColor(QPalette::Mid, s.outline);
    p.setColor(QPalette::Dark, s.shadow);
    p.setColor(QPalette::Shadow, s.shadow);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, theme.status.mutedText());
    }
    return p;
}

QFont appDefaultFont() { return appTheme().text.body.font(); }

// The curve starts at (0, 0) implicitly; the three points are two control points and the end,
// which must be (1, 1) for the animation to reach its target. It starts steeply, at a slope of
// about 0.61 / 0.215 = 2.8, and flattens out to 0 at the end.
QEasingCurve AppMotion::curve() {
    QEasingCurve c(QEasingCurve::BezierSpline);
    c.addCubicBezierSegment(QPointF(0.215, 0.61), QPointF(0.355, 1.0), QPointF(1.0, 1.0));
    return c;
}

// Only stores the flag and signals nothing, so code that animates has to ask reducedMotion()
// itself.
void AppMotion::setReducedMotion(bool reduced) { s_reducedMotion.store(reduced); }

bool AppMotion::reducedMotion() { return s_reducedMotion.load(); }

// Tests the widest limit first, and each limit belongs to the larger count: 1180 gives 5 columns,
// 1179 gives 4, 620 gives 3 and 619 gives 2. Zero or negative widths also give 2, so a caller can
// divide by the result.
int AppBreakpoints::cardGridColumns(int width) {
    if (width >= 1180) return 5;
    if (width >= 900) return 4;
    if (width >= 620) return 3;
    return 2;
}

}  // namespace corvane
