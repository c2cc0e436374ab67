/*
 * Paints a status pill and works out its size and colours. The size picks the metrics, which
 * together with the label fix the widget's dimensions in refresh(); the tone picks the colours,
 * which are looked up at paint time. That split is why label and size changes go through refresh()
 * while a tone change only repaints.
 */
#include "app/ui/widgets/app_badge.h"

#include "app/ui/app_theme.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace corvane {

namespace {

// A colour at an opacity laid over an opaque base.
QColor over(const QColor& top, qreal opacity, const QColor& base) {
    // The top colour's own alpha counts too, and the result is opaque. A channel of 100 at 0.20
    // over 50 gives 100 * 0.2 + 50 * 0.8 = 60.
    const qreal a = top.alphaF() * opacity;
    return QColor::fromRgbF(static_cast<float>(top.redF() * a + base.redF() * (1 - a)),
                            static_cast<float>(top.greenF() * a + base.greenF() * (1 - a)),
                            static_cast<float>(top.blueF() * a + base.blueF() * (1 - a)));
}

}  // namespace

QString toString(AppBadgeTone tone) {
    switch (tone) {
    case AppBadgeTone::neutral: return QStringLiteral("AppBadgeTone.neutral");
    case AppBadgeTone::info: return QStringLiteral("AppBadgeTone.info");
    case AppBadgeTone::success: return QStringLiteral("AppBadgeTone.success");
    case AppBadgeTone::warning: return QStringLiteral("AppBadgeTone.warning");
    case AppBadgeTone::danger: return QStringLiteral("AppBadgeTone.danger");
    }
    return {};
}

QString toString(AppBadgeSize size) {
    switch (size) {
    case AppBadgeSize::small: return QStringLiteral("AppBadgeSize.small");
    case AppBadgeSize::medium: return QStringLiteral("AppBadgeSize.medium");
    }
    return {};
}

AppBadgeMetrics appBadgeMetrics(AppBadgeSize size) {
    if (size == AppBadgeSize::medium) return {.height = 28, .paddingHorizontal = 10, .textSize = 12};
    return {.height = 22, .paddingHorizontal = 8, .textSize = 10};
}

QColor appBadgeToneColor(AppBadgeTone tone) {
    const auto& scheme = appTheme().scheme;
    switch (tone) {
    case AppBadgeTone::neutral: return scheme.secondaryText;
    case AppBadgeTone::info: return scheme.primary;
    case AppBadgeTone::success: return QColor(0x67, 0xC2, 0x3A);
    case AppBadgeTone::warning: return QColor(0xFF, 0x98, 0x00);
    case AppBadgeTone::danger: return scheme.error;
    }
    return scheme.secondaryText;
}

AppBadgeLook appBadgeLook(AppBadgeTone tone) {
    const auto& scheme = appTheme().scheme;
    const QColor toneColor = appBadgeToneColor(tone);
    // Neutral is the exception: a plain container fill with the tone as text colour. The other
    // tones tint the surface by 20 % and keep the main text colour.
    if (tone == AppBadgeTone::neutral) return {.fill = scheme.surfaceContainer, .text = toneColor};
    return {.fill = over(toneColor, 0.20, scheme.surface), .text = appColor(AppPalette::kMainText)};
}

AppBadge::AppBadge(const QString& label, AppBadgeTone tone, AppBadgeSize size, QWidget* parent)
    : QWidget(parent), m_label(label), m_tone(tone), m_size(size) {
    // Called by every badge; only the first call in the process registers the factory.
    installAppAccessibility();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    refresh();
}

void AppBadge::setLabel(const QString& label) {
    if (label == m_label) return;
    m_label = label;
    refresh();
}

void AppBadge::setTone(AppBadgeTone tone) {
    // The tone has no effect on the size, so no new layout is needed.
    m_tone = tone;
    update();
}

void AppBadge::setBadgeSize(AppBadgeSize size) {
    if (size == m_size) return;
    m_size = size;
    refresh();
}

QFont AppBadge::font() const {
    // The badge forces a line height of 1.0 whatever its size's text style says.
    return AppTextStyle{.size = appBadgeMetrics(m_size).textSize, .weight = 700, .lineHeight = 1.0, .textFallbacks = false}.font();
}

QSize AppBadge::sizeHint() const {
    const auto m = appBadgeMetrics(m_size);
    // Rounded up so that a fraction of a pixel is not cut from the label: an advance of 30.2
    // becomes 31, and a small badge is then 31 + 2 * 8 = 47 px wide.
    const int text = static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(m_label)));
    return {text + 2 * m.paddingHorizontal, m.height};
}

void AppBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto colours = look();
    // Half the height makes the ends full semicircles, 11 px for a small badge.
    const qreal radius = height() / 2.0;
    QPainterPath pill;
    pill.addRoundedRect(QRectF(rect()), radius, radius);
    p.fillPath(pill, colours.fill);
    const auto m = appBadgeMetrics(m_size);
    p.setFont(font());
    p.setPen(colours.text);
    p.drawText(QRectF(rect()).adjusted(m.paddingHorizontal, 0, -m.paddingHorizontal, 0), Qt::AlignCenter, m_label);
}

void AppBadge::refresh() {
    setContentsMargins(appBadgeMetrics(m_size).paddingHorizontal, 0, appBadgeMetrics(m_size).paddingHorizontal, 0);
    // The fixed size doesn't follow sizeHint() by itself, so it has to be set again after each
    // change of label or size, or the new text would be drawn in the old width.
    setFixedSize(sizeHint());
    update();
}

}  // namespace corvane
