/*
 * Draws a push button in two style sets, desktop and default, and animates between its states.
 * Variant, loading, press and hover state feed look(), which yields four target colours;
 * refreshLook() sends the colour tweens there and their steps repaint the button. Size and style
 * set feed metrics(), from which refreshStyle() sets margins and height. contentGeometry() places
 * the lead (icon or spinner) and the label for both painting and the spinner child. State has to
 * be stored before refreshLook() runs, because look() reads the members.
 */
#include "app/ui/widgets/app_button.h"

#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_spinner.h"
#include "app/ui/widgets/app_tween.h"
#include "app/ui/widgets/desktop_style_scope.h"

#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

constexpr int kGap = 6;
// Share of the button's own width that it slides right on hover: a 200 px button aims for 7 px, or
// less where placeShift() finds less room.
constexpr qreal kHoverShiftFraction = 0.035;

// Gives a part that isn't shown a colour its tween can still fade to and from; at alpha 0
// paintEvent() leaves out the border.
QColor clearOf(const QColor& c) { return withOpacity(c, 0.0); }

bool isOutlined(AppButtonVariant v) { return v == AppButtonVariant::secondary || v == AppButtonVariant::outline; }

}  // namespace

QString toString(AppButtonVariant variant) {
    switch (variant) {
    case AppButtonVariant::primary: return QStringLiteral("AppButtonVariant.primary");
    case AppButtonVariant::secondary: return QStringLiteral("AppButtonVariant.secondary");
    case AppButtonVariant::outline: return QStringLiteral("AppButtonVariant.outline");
    case AppButtonVariant::text: return QStringLiteral("AppButtonVariant.text");
    case AppButtonVariant::danger: return QStringLiteral("AppButtonVariant.danger");
    }
    return {};
}

QString toString(AppButtonSize size) {
    switch (size) {
    case AppButtonSize::small: return QStringLiteral("AppButtonSize.small");
    case AppButtonSize::medium: return QStringLiteral("AppButtonSize.medium");
    case AppButtonSize::large: return QStringLiteral("AppButtonSize.large");
    }
    return {};
}

// On desktop small and medium share the 30 px height and differ only in padding and icon size. In
// the other set padding doesn't grow with the size: small has 19 px, medium 12 and large 18.
// Fields not named there keep the struct's defaults.
AppButtonMetrics appButtonMetrics(AppButtonSize size, bool desktopStyle) {
    if (desktopStyle) {
        const bool large = size == AppButtonSize::large;
        return AppButtonMetrics{
            .minHeight = large ? 34 : 30,
            .paddingHorizontal = size == AppButtonSize::small ? 8 : 12,
            .paddingVertical = 4,
            .labelSize = large ? 16 : 13,
            .labelWeight = 600,
            .iconSize = large ? 16 : (size == AppButtonSize::medium ? 15 : 14),
            .radius = 4,
        };
    }
    switch (size) {
    case AppButtonSize::small: return {.minHeight = 28, .paddingHorizontal = 19, .labelSize = 12, .iconSize = 15};
    case AppButtonSize::medium: return {.minHeight = 32, .paddingHorizontal = 12, .labelSize = 12, .iconSize = 15};
    case AppButtonSize::large: return {.minHeight = 40, .paddingHorizontal = 18, .labelSize = 13, .iconSize = 16};
    }
    return {};
}

AppButton::AppButton(const QString& label, AppButtonVariant variant, AppButtonSize size, QWidget* parent)
    : QAbstractButton(parent),
      m_variant(variant),
      m_size(size),
      m_fill(new AppTween(QColor(Qt::transparent), AppMotion::kButtonStateMs, this)),
      m_foreground(new AppTween(QColor(Qt::transparent), AppMotion::kButtonStateMs, this)),
      m_outline(new AppTween(QColor(Qt::transparent), AppMotion::kButtonStateMs, this)),
      m_overlay(new AppTween(QColor(Qt::transparent), AppMotion::kButtonStateMs, this)),
      m_shift(new AppTween(0.0, AppMotion::kHoverShiftMs, this)),
      m_effect(this) {
    installAppAccessibility();
    setText(label);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    for (auto* tween : {m_fill, m_foreground, m_outline, m_overlay}) {
        // The spinner is a child that paints itself, so the foreground colour has to be passed on
        // at every step; update() alone would leave it in the old colour.
        connect(tween, &AppTween::valueChanged, this, [this] {
            if (m_spinner) m_spinner->setColor(m_foreground->as<QColor>());
            update();
        });
    }
    connect(m_shift, &AppTween::valueChanged, this, &AppButton::placeShift);
    // Both signals arrive after isDown() has changed, so look() sees the new state.
    connect(this, &QAbstractButton::pressed, this, &AppButton::refreshLook);
    connect(this, &QAbstractButton::released, this, &AppButton::refreshLook);
    // Has to be known before refreshStyle(), since metrics() and look() both depend on it.
    m_desktop = DesktopStyleScope::appliesTo(this);
    refreshStyle();
    const auto target = look();
    // refreshStyle() has only started the tweens from transparent. Jumping to the targets makes a
    // new button appear in its final colours instead of fading in.
    m_fill->jumpTo(target.fill);
    m_foreground->jumpTo(target.foreground);
    m_outline->jumpTo(target.outline);
    m_overlay->jumpTo(target.overlay);
}

AppButton::~AppButton() = default;

void AppButton::setLabel(const QString& label) {
    if (label == text()) return;
    setText(label);
    updateGeometry();
    // A label of another width moves the centred content, and the spinner with it while loading.
    placeSpinner();
    update();
}

void AppButton::setIcon(const AppIcon& icon) {
    m_icon = icon;
    updateGeometry();
    placeSpinner();
    update();
}

void AppButton::setVariant(AppButtonVariant variant) {
    if (variant == m_variant) return;
    m_variant = variant;
    // The variant changes colours only; a new size goes through refreshStyle() because it changes
    // margins and height as well.
    refreshLook();
}

void AppButton::setButtonSize(AppButtonSize size) {
    if (size == m_size) return;
    m_size = size;
    refreshStyle();
}

void AppButton::setLoading(bool loading) {
    if (loading == m_loading) return;
    // Set before setHovered(false), which asks isInteractive() whether the hover shift should
    // glide back or drop at once.
    m_loading = loading;
    if (loading) {
        setDown(false);
        setHovered(false);
        // Created on the first loading and afterwards only hidden and shown again, so it keeps its
        // name and stroke.
        if (!m_spinner) {
            m_spinner = new AppSpinner(this);
            m_spinner->setStrokeWidth(2);
            m_spinner->setObjectName(m_loadingKey);
        }
        m_spinner->setShowsTrack(m_desktop);
        m_spinner->show();
    } else if (m_spinner) {
        m_spinner->hide();
    }
    setCursor(loading ? Qt::ArrowCursor : Qt::PointingHandCursor);
    // The spinner may take the icon's place, add a lead or, on desktop, replace the label, so the
    // natural width can change.
    updateGeometry();
    placeSpinner();
    refreshLook();
}

void AppButton::setLoadingKey(const QString& key) {
    // Kept for a spinner that doesn't exist yet and applied to one that does.
    m_loadingKey = key;
    if (m_spinner) m_spinner->setObjectName(key);
}

// Starts from a clear fill, outline and overlay and lets the style set and variant override them.
// States rank as inactive, down, hovered, rest: a button both hovered and pressed shows the
// pressed colour.
AppButtonLook AppButton::look() const {
    const auto& theme = appTheme();
    const auto& c = theme.status;
    const bool active = isInteractive();
    // Press and hover count only while the button can act, so an inactive one gets no overlay
    // further down.
    const bool down = active && isDown();
    const bool hovered = active && m_hovered;
    AppButtonLook look{
        .fill = clearOf(c.accent()),
        .foreground = active ? c.lightText() : withOpacity(c.mutedText(), 0.62),
        .outline = clearOf(c.accent()),
        .overlay = clearOf(c.lightText()),
    };
    if (m_desktop) {
        const auto desk = appAccentSwatch();
        if (m_variant == AppButtonVariant::primary) {
            look.fill = !active ? desk.surfaceAlt : down ? desk.darker : hovered ? desk.lighter : desk.normal;
            if (active) look.foreground = c.onAccent();
        } else if (m_variant == AppButtonVariant::danger) {
            look.fill = active ? desk.dangerFill : desk.surfaceAlt;
            if (active) look.foreground = desk.dangerText;
            if (down) look.overlay = withOpacity(Qt::black, 0.12);
            else if (hovered) look.overlay = withOpacity(Qt::white, 0.08);
        } else if (isOutlined(m_variant)) {
            // Secondary and outline share this branch and so look the same on desktop; in the
            // other set their text and border colours differ.
            look.fill = !active ? withOpacity(desk.surfaceAlt, 0.5)
                        : down   ? desk.surface
                        : hovered ? theme.scheme.surfaceContainer
                                  : desk.surfaceAlt;
            look.outline = c.border();
        } else {  // the desktop set's text-link button
            if (active) look.foreground = down ? desk.darker : hovered ? desk.lighter : desk.normal;
            if (hovered || down) look.overlay = withOpacity(Qt::white, down ? 0.04 : 0.06);
        }
        // Returns before the shared overlay below, because the desktop branches have set their
        // own.
        return look;
    }
    switch (m_variant) {
    case AppButtonVariant::primary:
        look.fill = !active ? c.border() : down ? appAccentSwatch().darker : hovered ? appAccentSwatch().lighter : c.accent();
        if (active) look.foreground = c.onAccent();
        break;
    case AppButtonVariant::danger:
        look.fill = active ? c.danger() : c.border();
        if (active) look.foreground = c.lightText();
        break;
    case AppButtonVariant::secondary:
        if (active) look.foreground = c.mutedText();
        look.outline = active ? c.border() : theme.scheme.disabled;
        break;
    case AppButtonVariant::outline:
        if (active) look.foreground = c.accent();
        look.outline = active ? c.accent() : theme.scheme.disabled;
        break;
    case AppButtonVariant::text:
        if (active) look.foreground = c.accent();
        break;
    }
    // Laid over the variant's fill, so on primary it adds to the darker or lighter swatch already
    // chosen.
    if (down) look.overlay = withOpacity(c.onAccent(), 0.12);
    else if (hovered) look.overlay = withOpacity(c.lightText(), 0.06);
    return look;
}

QPointF AppButton::hoverOffset() const { return m_effect.offset(); }

// Null unless loading, even though a hidden spinner may still exist.
AppSpinner* AppButton::spinner() const { return m_loading ? m_spinner.data() : nullptr; }

AppButtonMetrics AppButton::metrics() const { return appButtonMetrics(m_size, m_desktop); }

QFont AppButton::labelFont() const {
    const auto m = metrics();
    AppTextStyle style{.size = m.labelSize, .weight = m.labelWeight, .lineHeight = 1.0, .textFallbacks = false};
    return style.font();
}

// Size of lead, gap and label before any shrinking. A 15 px icon and a 59 px label give 15 + 6 +
// 59 = 80. While loading, the spinner takes the icon's place; on desktop it also replaces the
// label, and the gap goes too.
QSizeF AppButton::naturalContentSize() const {
    const auto m = metrics();
    const bool lead = m_loading || !m_icon.isNull();
    const bool label = !(m_desktop && m_loading);
    const QFontMetricsF fm(labelFont());
    qreal w = label ? fm.horizontalAdvance(text()) : 0;
    if (lead) w += m.iconSize + (label ? kGap : 0);
    const qreal h = std::max<qreal>(label ? fm.height() : 0, lead ? m.iconSize : 0);
    return {w, h};
}

AppButton::ContentGeometry AppButton::contentGeometry() const {
    const auto m = metrics();
    ContentGeometry g;
    g.showsLead = m_loading || !m_icon.isNull();
    g.showsLabel = !(m_desktop && m_loading);
    const QSizeF natural = naturalContentSize();
    const QRectF area = contentsRect();
    // Content wider than the area shrinks to fit: 80 px in 60 gives a scale of 0.75, so a 15 px
    // lead becomes 11.25, the gap 4.5, and the label starts 15.75 px in. Content that fits is
    // never enlarged.
    if (natural.width() > area.width() && natural.width() > 0) g.scale = std::max<qreal>(0.0, area.width() / natural.width());
    const qreal w = natural.width() * g.scale;
    qreal x = area.center().x() - w / 2;
    const qreal cy = area.center().y();
    if (g.showsLead) {
        const qreal s = m.iconSize * g.scale;
        g.lead = QRectF(x, cy - s / 2, s, s);
        x += s + (g.showsLabel ? kGap * g.scale : 0);
    }
    if (g.showsLabel) {
        const qreal lh = QFontMetricsF(labelFont()).height();
        // Full line height even when scaled; the text is centred vertically in it, so a smaller
        // font stays on the button's middle line.
        g.label = QRectF(x, cy - lh / 2, area.right() + 1 - x, lh);
    }
    return g;
}

QSize AppButton::sizeHint() const {
    const auto m = metrics();
    const QSizeF content = naturalContentSize();
    const QMargins margins = contentsMargins();
    return {static_cast<int>(std::ceil(content.width())) + margins.left() + margins.right(), m.minHeight};
}

// Width 0 lets a layout squeeze the button below its natural width; contentGeometry() then scales
// the content down.
QSize AppButton::minimumSizeHint() const { return {0, metrics().minHeight}; }

void AppButton::accessiblePress() {
    // click() by itself knows only QWidget's enabled state, so loading has to be checked here.
    if (isInteractive()) click();
}

// Whether the desktop set applies can change when the button gets a new parent, is shown or is
// told of a style change. The style is rebuilt only on a real change, before the base class
// handles the event.
bool AppButton::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show ||
        event->type() == DesktopStyleScope::styleChangedEvent()) {
        const bool desktop = DesktopStyleScope::appliesTo(this);
        if (desktop != m_desktop) {
            m_desktop = desktop;
            refreshStyle();
        }
    }
    return QAbstractButton::event(event);
}

void AppButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto m = metrics();
    const QColor outline = m_outline->as<QColor>();
    // A 1 px pen centred on the widget's edge would lose its outer half; half a pixel inwards it
    // covers exactly the outermost pixel row.
    const qreal inset = outline.alpha() > 0 ? 0.5 : 0.0;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QPainterPath shape;
    shape.addRoundedRect(box, m.radius, m.radius);
    p.fillPath(shape, m_fill->as<QColor>());
    p.fillPath(shape, m_overlay->as<QColor>());
    if (outline.alpha() > 0) {
        p.setPen(QPen(outline, 1.0));
        p.drawPath(shape);
    }

    const auto g = contentGeometry();
    const QColor fg = m_foreground->as<QColor>();
    // While loading, the spinner child stands in this spot.
    if (g.showsLead && !m_loading) m_icon.paint(p, g.lead, fg);
    if (g.showsLabel) {
        QFont font = labelFont();
        // Rounded down so the text doesn't outgrow its scaled width (13 px at 0.75 gives 9), and
        // kept at 1 or more because a pixel size of 0 is not valid for QFont.
        if (g.scale < 1.0) font.setPixelSize(std::max(1, static_cast<int>(std::floor(font.pixelSize() * g.scale))));
        p.setFont(font);
        p.setPen(fg);
        p.drawText(g.label, Qt::AlignLeft | Qt::AlignVCenter, text());
    }
}

void AppButton::enterEvent(QEnterEvent* event) {
    // Only a button that can act follows the pointer; a disabled or loading one stays still.
    setHovered(isInteractive());
    QAbstractButton::enterEvent(event);
}

void AppButton::leaveEvent(QEvent* event) {
    setHovered(false);
    QAbstractButton::leaveEvent(event);
}

void AppButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        if (!isInteractive()) setHovered(false);
        setCursor(isInteractive() ? Qt::PointingHandCursor : Qt::ArrowCursor);
        // Needed besides setHovered(), which returns early when the button wasn't hovered and then
        // refreshes nothing.
        refreshLook();
    }
    QAbstractButton::changeEvent(event);
}

void AppButton::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    placeSpinner();
    // The shift is a fraction of the width, so it has to be worked out again at a new size.
    placeShift();
}

void AppButton::moveEvent(QMoveEvent* event) {
    QAbstractButton::moveEvent(event);
    // Moving changes the room left between the button and the column's right edge.
    placeShift();
}

// Turns the tween's fraction into pixels and hands them to the effect; the widget's geometry stays
// as the layout set it.
void AppButton::placeShift() {
    qreal shift = m_shift->as<qreal>() * width();
    // Never past the column the button stands in: a full-width button has no room to move into.
    if (auto* parent = parentWidget(); parent && shift > 0) {
        const QRect column = parent->layout() ? parent->layout()->contentsRect() : parent->rect();
        // Both edges are in the parent's coordinates. With a wish of 7 px and 4 px left the shift
        // is 4; a button already past the edge gets 0. The test for shift > 0 above also keeps the
        // clamp's bounds in order.
        shift = std::clamp<qreal>(column.right() - geometry().right(), 0.0, shift);
    }
    if (m_effect.offset() != QPointF(shift, 0)) m_effect.setOffset(QPointF(shift, 0));
}

void AppButton::keyPressEvent(QKeyEvent* event) {
    // Loading doesn't disable the widget for Qt, so keys still arrive; ignoring them keeps Space
    // from clicking and passes them on to the parent.
    if (m_loading) {
        event->ignore();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void AppButton::keyReleaseEvent(QKeyEvent* event) {
    if (m_loading) {
        event->ignore();
        return;
    }
    QAbstractButton::keyReleaseEvent(event);
}

// QAbstractButton asks this before it reacts to the mouse, so a loading button can't be pressed.
bool AppButton::hitButton(const QPoint& pos) const { return isInteractive() && rect().contains(pos); }

void AppButton::setHovered(bool hovered) {
    if (hovered == m_hovered) return;
    m_hovered = hovered;
    // The desktop set has no hover shift.
    if (m_desktop) m_shift->jumpTo(0.0);
    else if (hovered) m_shift->animateTo(kHoverShiftFraction);
    else if (isInteractive()) m_shift->animateTo(0.0);
    else m_shift->jumpTo(0.0);  // a button that just became disabled or loading drops its shift at once
    refreshLook();
}

void AppButton::refreshStyle() {
    const auto m = metrics();
    // Margins come before placeSpinner(), which measures the content area they leave.
    setContentsMargins(m.paddingHorizontal, m.paddingVertical, m.paddingHorizontal, m.paddingVertical);
    setFixedHeight(m.minHeight);
    // A style change moves the shift without animation: to zero on desktop, or to the full hover
    // shift if the pointer is already on the button.
    if (m_desktop) m_shift->jumpTo(0.0);
    else if (m_hovered) m_shift->jumpTo(kHoverShiftFraction);
    if (m_spinner) m_spinner->setShowsTrack(m_desktop);
    updateGeometry();
    placeSpinner();
    refreshLook();
}

// Safe to repeat: the targets are computed from the current state, so callers needn't know which
// of the colours changed.
void AppButton::refreshLook() {
    const auto target = look();
    m_fill->animateTo(target.fill);
    m_foreground->animateTo(target.foreground);
    m_outline->animateTo(target.outline);
    m_overlay->animateTo(target.overlay);
    update();
}

void AppButton::placeSpinner() {
    // Callers needn't check the state first: without a visible spinner there is nothing to place.
    if (!m_spinner || !m_loading) return;
    const auto g = contentGeometry();
    // Rounded to whole pixels, as child widgets sit on integer positions: a lead of 11.25 gives
    // 11. At least 1 even when the content is scaled to nothing.
    const int d = std::max(1, static_cast<int>(std::lround(g.lead.width())));
    m_spinner->setDiameter(d);
    m_spinner->move(static_cast<int>(std::lround(g.lead.left())), static_cast<int>(std::lround(g.lead.top())));
    m_spinner->setColor(m_foreground->as<QColor>());
}

}  // namespace corvane
