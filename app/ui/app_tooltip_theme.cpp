/*
 * Tooltips get the theme's look from two sides: QToolTip's shared palette and font supply the
 * text's look, while a proxy style set on the whole application paints the panel and widens its
 * frame.
 */
#include "app/ui/app_tooltip_theme.h"

#include "app/ui/app_theme.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOption>
#include <QToolTip>

namespace corvane {

namespace {

constexpr int kTextInset = 6;  // between the border and the text

}  // namespace

void AppToolTipStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                    const QWidget* widget) const {
    // This style serves the whole application, so other elements must reach the base or they would
    // not be drawn.
    if (element != PE_PanelTipLabel) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const auto& scheme = appTheme().scheme;
    painter->save();
    painter->fillRect(option->rect, scheme.surface);
    painter->setPen(QPen(scheme.outlineVariant, 1));
    painter->setBrush(Qt::NoBrush);
    painter->setRenderHint(QPainter::Antialiasing, false);
    // A one-pixel pen reaches one pixel past the rectangle's size: for a 100 by 30 panel, drawing
    // 99 by 29 keeps the right and bottom edges inside.
    painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
    painter->restore();
}

int AppToolTipStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    if (metric == PM_ToolTipLabelFrameWidth) return kTextInset;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

void installAppToolTipTheme(QApplication& application) {
    const auto& scheme = appTheme().scheme;
    QPalette palette = QToolTip::palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::ToolTipBase, scheme.surface);
        palette.setColor(group, QPalette::ToolTipText, scheme.onSurface);
        palette.setColor(group, QPalette::Window, scheme.surface);
        palette.setColor(group, QPalette::WindowText, scheme.onSurface);
    }
    QToolTip::setPalette(palette);
    QToolTip::setFont(appTheme().text.smallBody.font());
    // A repeated call keeps the style already installed; QApplication takes ownership of a new
    // one.
    if (!qobject_cast<AppToolTipStyle*>(application.style())) application.setStyle(new AppToolTipStyle);
}

}  // namespace corvane
