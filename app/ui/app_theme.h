#pragma once

#include <QColor>
#include <QEasingCurve>
#include <QFont>
#include <QMargins>
#include <QPalette>
#include <QString>
#include <QStringList>

#include <array>

namespace corvane {

// Every colour of the app comes from this palette.
struct AppPalette {
    static constexpr QRgb kBackground = 0xFF171512;
    static constexpr QRgb kSurface = 0xFF211F1B;         // cards, dialogs, skeletons
    static constexpr QRgb kInputFill = 0xFF28251F;       // input fill; second desktop surface
    static constexpr QRgb kInputHoverFill = 0xFF2B271F;
    static constexpr QRgb kSurfaceHigh = 0xFF302C25;     // surface container, hovered menu rows
    static constexpr QRgb kOutlineStrong = 0xFF565045;   // menu borders
    static constexpr QRgb kShadow = 0xFF121212;
    static constexpr QRgb kWhite = 0xFFFFFFFF;
    static constexpr QRgb kBorder = 0xFF3C372E;          // hairlines and outlines
    static constexpr QRgb kFaintText = 0xFF837C70;
    static constexpr QRgb kMutedText = 0xFFB9B1A3;       // labels, hints, field icons
    static constexpr QRgb kMainText = 0xFFF4F0E6;
    static constexpr QRgb kAccent = 0xFFC9A56A;          // gold
    static constexpr QRgb kLightAccent = 0xFFE0C38F;     // light gold
    static constexpr QRgb kError = 0xFFD75A4A;
};

// A palette colour, optionally at an opacity between 0 and 1.
QColor appColor(QRgb rgb, qreal opacity = 1.0);
QColor withOpacity(const QColor& color, qreal opacity);

// The eight status colours that toasts and the shared controls read by position.
enum class AppStatusRole { accent, onAccent, danger, lightText, softAccent, border, mutedText, subtleText };

struct AppStatusColors {
    std::array<QColor, 8> colors;

    const QColor& at(int position) const { return colors.at(static_cast<size_t>(position)); }
    const QColor& role(AppStatusRole r) const { return at(static_cast<int>(r)); }
    const QColor& accent() const { return role(AppStatusRole::accent); }
    const QColor& onAccent() const { return role(AppStatusRole::onAccent); }
    const QColor& danger() const { return role(AppStatusRole::danger); }
    const QColor& lightText() const { return role(AppStatusRole::lightText); }
    const QColor& softAccent() const { return role(AppStatusRole::softAccent); }
    const QColor& border() const { return role(AppStatusRole::border); }
    const QColor& mutedText() const { return role(AppStatusRole::mutedText); }
    const QColor& subtleText() const { return role(AppStatusRole::subtleText); }

    bool operator==(const AppStatusColors&) const = default;
};

// The dark colour scheme drawn from the palette.
struct AppColorScheme {
    QColor primary;           // accent
    QColor onPrimary;
    QColor secondary;         // light accent
    QColor error;
    QColor onError;
    QColor surface;
    QColor surfaceContainer;
    QColor background;
    QColor onSurface;         // main text
    QColor secondaryText;     // muted text
    QColor outline;
    QColor outlineVariant;
    QColor shadow;
    QColor disabled;          // foreground of disabled controls

    bool operator==(const AppColorScheme&) const = default;
};

// The first family is the product font; the others keep CJK text readable where it is missing.
inline const QString kAppFontFamily = QStringLiteral("NotoSansSC");
QStringList appFontFamilies(bool withTextFallbacks);

// A font size, weight (100..900) and line height (a multiple of the size) in a colour.
struct AppTextStyle {
    int size = 14;
    int weight = 400;
    qreal lineHeight = 1.5;
    QColor color;
    bool textFallbacks = true;  // the text theme names "Roboto" and "sans-serif" after the product font

    QFont font() const;
    qreal lineSpacing() const { return size * lineHeight; }
    AppTextStyle withColor(const QColor& c) const;
    AppTextStyle withSize(int s) const;
    AppTextStyle withWeight(int w) const;

    bool operator==(const AppTextStyle&) const = default;
};

struct AppTextTheme {
    AppTextStyle largeHeading;
    AppTextStyle heading;
    AppTextStyle body;
    AppTextStyle smallBody;
    AppTextStyle label;

    bool operator==(const AppTextTheme&) const = default;
};

struct AppBorderSide {
    qreal width = 1.0;
    QColor color;

    bool operator==(const AppBorderSide&) const = default;
};

struct AppButtonTheme {
    int textSize = 12;
    int textWeight = 700;
    int radius = 5;

    bool operator==(const AppButtonTheme&) const = default;
};

// Filled, outlined input fields.
struct AppInputTheme {
    QColor fill;
    QColor hoverFill;
    QColor labelColor;
    QColor hintColor;
    QColor iconColor;
    QColor errorColor;
    int paddingHorizontal = 12;
    int paddingVertical = 10;
    qreal radius = 6;
    int labelGap = 4;
    AppBorderSide enabledBorder;
    AppBorderSide focusedBorder;
    AppBorderSide errorBorder;
    AppBorderSide disabledBorder;
    QColor iconButtonColor;  // foreground of icon buttons inside the field (a clear button)

    bool operator==(const AppInputTheme&) const = default;
};

struct AppCardTheme {
    QColor color;
    int radius = 10;

    bool operator==(const AppCardTheme&) const = default;
};

struct AppDialogTheme {
    QColor background;
    int radius = 10;
    AppTextStyle title;
    AppTextStyle content;
    QMargins padding;  // left, top, right, bottom

    bool operator==(const AppDialogTheme&) const = default;
};

struct AppTheme {
    AppColorScheme scheme;
    AppStatusColors status;
    AppTextTheme text;
    AppButtonTheme button;
    AppInputTheme input;
    AppCardTheme card;
    AppDialogTheme dialog;

    bool operator==(const AppTheme&) const = default;
};

// The theme handed to the desktop-style control set used in the workbench's wide layout.
struct AppDesktopTheme {
    bool dark = true;
    QColor normal;   // accent swatch
    QColor lighter;
    QColor darker;
    QColor surface;
    QColor surfaceAlt;
    QColor error;
    QColor dangerFill;   // the desktop danger button
    QColor dangerText;

    bool operator==(const AppDesktopTheme&) const = default;
};

AppTheme buildAppTheme();
// The one immutable theme of the app.
const AppTheme& appTheme();
AppDesktopTheme appAccentSwatch();
AppTextStyle appBodyTextStyle();
AppTextStyle appTitleTextStyle();

// Qt's palette and default font for widgets that the app does not paint itself.
QPalette appQPalette(const AppTheme& theme = appTheme());
QFont appDefaultFont();

// Motion of the shared controls: 140 to 200 ms on one ease-out curve.
struct AppMotion {
    static constexpr int kThemeMs = 200;
    static constexpr int kButtonStateMs = 180;
    static constexpr int kHoverShiftMs = 180;
    static constexpr int kFocusHaloMs = 180;
    static constexpr int kPressableScaleMs = 160;
    static constexpr int kChevronTurnMs = 160;
    static constexpr int kInkMs = 200;
    static constexpr int kMenuItemFillMs = 140;
    static constexpr int kFlyoutMs = 167;

    static QEasingCurve curve();

    // With reduced motion every implicit animation jumps to its end at once.
    static void setReducedMotion(bool reduced);
    static bool reducedMotion();
    static int duration(int ms) { return reducedMotion() ? 0 : ms; }
};

// Width breakpoints of the window.
struct AppBreakpoints {
    static constexpr int kDesktop = 600;     // sidebar, desktop style of the workbench
    static constexpr int kWide = 900;        // sidebar labels, input focus halos
    static int cardGridColumns(int width);   // 2, 3, 4 or 5 columns from 0, 620, 900 and 1180
};

}  // namespace corvane
