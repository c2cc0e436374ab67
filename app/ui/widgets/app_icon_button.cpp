/*
 * Implements a square icon button whose look follows its own settings and the desktop style scope
 * around it. Explicit sizes, the variant and m_desktop feed the size getters, which layout and
 * painting both read, so the two agree. Hover, press and enabled changes go through
 * refreshOverlay, which picks a target tint for the tween; every step of the tween repaints the
 * button. Moving to another parent, being shown or a style change event makes it look up the scope
 * again.
 */
#include "app/ui/widgets/app_icon_button.h"

#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_tween.h"
#include "app/ui/widgets/desktop_style_scope.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

constexpr int kStandardSquare = 40;
constexpr int kCompactSquare = 28;
constexpr int kDesktopSmallBox = 24;
constexpr int kDesktopLargeBox = 32;

}  // namespace

QString toString(AppIconButtonVariant variant) {
    switch (variant) {
    case AppIconButtonVariant::standard: return QStringLiteral("AppIconButtonVariant.standard");
    case AppIconButtonVariant::compact: return QStringLiteral("AppIconButtonVariant.compact");
    }
    return {};
}

AppIconButton::AppIconButton(const AppIcon& icon, const QString& tooltip, QWidget* parent)
    : QAbstractButton(parent),
      m_icon(icon),
      m_overlay(new AppTween(withOpacity(appTheme().scheme.onSurface, 0.0), AppMotion::kButtonStateMs, this)) {
    installAppAccessibility();
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Without this connection the tween would run but its intermediate colours would not be
    // painted.
    connect(m_overlay, &AppTween::valueChanged, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::pressed, this, &AppIconButton::refreshOverlay);
    connect(this, &QAbstractButton::released, this, &AppIconButton::refreshOverlay);
    setTooltip(tooltip);
    // The scope depends on the parent chain, so this is only a first answer; event() checks it
    // again later.
    m_desktop = DesktopStyleScope::appliesTo(this);
    refreshSize();
}

AppIconButton::~AppIconButton() = default;

void AppIconButton::setIcon(const AppIcon& icon) {
    m_icon = icon;
    update();
}

void AppIconButton::setTooltip(const QString& tooltip) {
    m_tooltip = tooltip;
    setToolTip(tooltip);  // an empty tooltip shows none
}

void AppIconButton::setVariant(std::optional<AppIconButtonVariant> variant) {
    m_variant = variant;
    refreshSize();
}

void AppIconButton::setSquareSize(std::optional<int> px) {
    m_squareSize = px;
    refreshSize();
}

void AppIconButton::setGlyphSize(std::optional<int> px) {
    m_glyphSize = px;
    update();
}

void AppIconButton::setColor(std::optional<QColor> color) {
    m_color = color;
    update();
}

// An explicit size wins and is held at 0 or more. With no variant set the button counts as
// standard.
int AppIconButton::squareSize() const {
    if (m_squareSize) return std::max(0, *m_squareSize);
    return m_variant == AppIconButtonVariant::compact ? kCompactSquare : kStandardSquare;
}

AppDesktopIconButtonSize AppIconButton::desktopSize() const {
    // The compact square is the limit: 28 px still gives small, 29 px gives large.
    return squareSize() > kCompactSquare ? AppDesktopIconButtonSize::large : AppDesktopIconButtonSize::small;
}

// The first rule that applies wins: explicit glyph size, desktop style, explicit square, variant.
// Outside the desktop style a 36 px square gives 19.8, rounded to 20; a 20 px square gives 11,
// raised to 12; a 50 px square gives 27.5, held at 24.
int AppIconButton::glyphSize() const {
    if (m_glyphSize) return *m_glyphSize;
    if (m_desktop) return desktopSize() == AppDesktopIconButtonSize::large ? 16 : 12;
    if (m_squareSize) return std::clamp(static_cast<int>(std::lround(*m_squareSize * 0.55)), 12, 24);
    return m_variant == AppIconButtonVariant::compact ? 18 : 22;
}

QColor AppIconButton::iconColor() const {
    // The disabled colour overrides even a colour set by the caller.
    if (!isEnabled()) return appTheme().scheme.disabled;
    return m_color.value_or(appTheme().scheme.onSurface);
}

QSize AppIconButton::sizeHint() const { return {squareSize(), squareSize()}; }

void AppIconButton::accessiblePress() {
    // Going through click() emits the same signals as a mouse click, so handlers need no separate
    // path.
    if (isEnabled()) click();
}

bool AppIconButton::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show ||
        event->type() == DesktopStyleScope::styleChangedEvent()) {
        const bool desktop = DesktopStyleScope::appliesTo(this);
        // Only a real change resizes the button, so repeated Show events cost no new layout.
        if (desktop != m_desktop) {
            m_desktop = desktop;
            refreshSize();
        }
    }
    return QAbstractButton::event(event);
}

void AppIconButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF square(0, 0, squareSize(), squareSize());
    const QColor overlay = m_overlay->as<QColor>();
    if (overlay.alpha() > 0) {
        QPainterPath shape;
        if (m_desktop) {
            // The desktop tint is a rounded box centred in the square and never wider than it: a
            // 40 px square gets a 32 px box, a 30 px square a 30 px one.
            const qreal box = std::min<qreal>(square.width(),
                                              desktopSize() == AppDesktopIconButtonSize::large ? kDesktopLargeBox : kDesktopSmallBox);
            shape.addRoundedRect(QRectF(square.center() - QPointF(box / 2, box / 2), QSizeF(box, box)), 4, 4);
        } else {
            shape.addEllipse(square);
        }
        p.fillPath(shape, overlay);
    }
    const qreal g = glyphSize();
    m_icon.paint(p, QRectF(square.center() - QPointF(g / 2, g / 2), QSizeF(g, g)), iconColor());
}

void AppIconButton::enterEvent(QEnterEvent* event) {
    // Entering a disabled button does not count as hovering.
    m_hovered = isEnabled();
    refreshOverlay();
    QAbstractButton::enterEvent(event);
}

void AppIconButton::leaveEvent(QEvent* event) {
    m_hovered = false;
    refreshOverlay();
    QAbstractButton::leaveEvent(event);
}

void AppIconButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        // Hover is dropped on disabling, so the tint does not come back by itself when the button
        // is enabled again.
        if (!isEnabled()) m_hovered = false;
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
        refreshOverlay();
    }
    QAbstractButton::changeEvent(event);
}

void AppIconButton::refreshSize() {
    setFixedSize(squareSize(), squareSize());
    updateGeometry();
    // The explicit repaint matters when the size stays the same: switching a 40 px button to the
    // desktop style changes its glyph from 22 to 16 but not its square.
    update();
}

void AppIconButton::refreshOverlay() {
    const QColor base = m_desktop ? QColor(Qt::white) : appTheme().scheme.onSurface;
    const bool active = isEnabled() && (m_hovered || isDown());
    // In the desktop style a press lightens the tint from 0.06 to 0.04; otherwise hover and press
    // share 0.08. An inactive button fades to 0.
    const qreal opacity = !active ? 0.0 : m_desktop ? (isDown() ? 0.04 : 0.06) : 0.08;
    m_overlay->animateTo(withOpacity(base, opacity));
    update();
}

}  // namespace corvane
