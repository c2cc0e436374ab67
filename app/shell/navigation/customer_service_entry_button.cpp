/*
 * Paints a support button whose colours fade between a resting and a lit state. Hover and focus
 * events end in refresh(), which sends the tween towards 1 or 0; each tween step repaints, and
 * paintEvent() mixes the colours from the current value. Mouse release, the activation keys and
 * the accessible press all emit the same clicked() signal.
 */
#include "app/shell/navigation/customer_service_entry_button.h"

#include "app/ui/app_theme.h"
#include "app/shell/navigation/shell_icons.h"
#include "app/ui/widgets/app_tween.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace corvane {

CustomerServiceEntryButton::CustomerServiceEntryButton(QWidget* parent)
    : QWidget(parent), m_highlight(new AppTween(0.0, kHoverMs, this)) {
    installAppAccessibility();
    setObjectName(QString::fromLatin1(kKey));
    setFixedSize(48, 48);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("客服"));
    setAccessibleName(QStringLiteral("客服"));
    // update() has several overloads, so the one without arguments is picked explicitly.
    connect(m_highlight, &AppTween::valueChanged, this, qOverload<>(&QWidget::update));
}

void CustomerServiceEntryButton::paintEvent(QPaintEvent*) {
    const qreal t = m_highlight->as<qreal>();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Centred in the 48 px target: (48 - 38) / 2 = 5. The glyph follows the same sum below, (48 -
    // 21) / 2 = 13.5.
    const QRectF square(5, 5, 38, 38);
    QColor fill = appColor(AppPalette::kInputFill);
    const QColor lit = appColor(AppPalette::kSurfaceHigh);
    // Each channel moves linearly from resting to lit: 0.2 towards 0.6 at t = 0.25 gives 0.3.
    fill = QColor::fromRgbF(fill.redF() + (lit.redF() - fill.redF()) * t, fill.greenF() + (lit.greenF() - fill.greenF()) * t,
                            fill.blueF() + (lit.blueF() - fill.blueF()) * t);
    p.setPen(QPen(appColor(AppPalette::kBorder), 1));
    p.setBrush(fill);
    // Inset by half the pen width, so the border stays within the 38 px square.
    p.drawRoundedRect(square.adjusted(0.5, 0.5, -0.5, -0.5), 11, 11);
    const QColor muted = appColor(AppPalette::kMutedText);
    const QColor light = appColor(AppPalette::kLightAccent);
    const QColor icon = QColor::fromRgbF(muted.redF() + (light.redF() - muted.redF()) * t,
                                         muted.greenF() + (light.greenF() - muted.greenF()) * t,
                                         muted.blueF() + (light.blueF() - muted.blueF()) * t);
    paintShellGlyph(p, ShellGlyph::supportAgent, QRectF(13.5, 13.5, 21, 21), icon);
}

void CustomerServiceEntryButton::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    m_hovered = true;
    refresh();
}

void CustomerServiceEntryButton::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    // The button stays lit after the pointer leaves if it still has keyboard focus.
    m_hovered = false;
    refresh();
}

void CustomerServiceEntryButton::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    refresh();
}

void CustomerServiceEntryButton::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    refresh();
}

void CustomerServiceEntryButton::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing outside the button cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}

void CustomerServiceEntryButton::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit clicked();
        return;
    }
    // Other keys go to the base class, which ignores them so that the parent can handle them.
    QWidget::keyPressEvent(event);
}

void CustomerServiceEntryButton::refresh() { m_highlight->animateTo(isHighlighted() ? 1.0 : 0.0); }

}  // namespace corvane
