/*
 * Builds a footer bar from a scrolling leading area and a primary button, and switches it between
 * a compact and a wide form by the bar's own width. The constructor and resizeEvent both pass that
 * width to applyLayout, which does work only when the form changes. The stored config is read
 * again at press time, so its callback can be replaced while the bar is shown.
 */
#include "app/workbench/page/responsive_action_button.h"

#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_button.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>

namespace corvane {

ResponsiveActionButton::ResponsiveActionButton(ResponsiveActionButtonConfig config, QWidget* parent)
    : QWidget(parent), m_config(std::move(config)), m_row(new QHBoxLayout(this)), m_scroll(new QScrollArea(this)),
      m_leading(m_config.leading ? m_config.leading : new QWidget),
      m_button(new AppButton(m_config.label, AppButtonVariant::primary, AppButtonSize::medium, this)) {
    setObjectName(QString::fromLatin1(kKey));
    // setWidget below gives the leading widget to the scroll area, so the config drops its raw
    // pointer and only the guarded m_leading is kept.
    m_config.leading = nullptr;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setAutoFillBackground(false);
    m_scroll->setWidget(m_leading);
    m_button->setObjectName(m_config.buttonKey);
    m_button->setIcon(m_config.icon);
    m_button->setLoading(m_config.busy);
    m_button->setEnabled(static_cast<bool>(m_config.onPressed));
    connect(m_button, &QAbstractButton::clicked, this, [this] {
        if (m_config.onPressed) m_config.onPressed();
    });
    m_row->setContentsMargins(16, 1, 16, 0);
    m_row->addWidget(m_scroll, 1);
    m_row->addWidget(m_button, 0, Qt::AlignVCenter);
    applyLayout(width() >= kWideFrom);
}

void ResponsiveActionButton::setBusy(bool busy) {
    m_config.busy = busy;
    m_button->setLoading(busy);
}

void ResponsiveActionButton::setOnPressed(std::function<void()> onPressed) {
    m_config.onPressed = std::move(onPressed);
    m_button->setEnabled(static_cast<bool>(m_config.onPressed));
}

void ResponsiveActionButton::applyLayout(bool wide) {
    // m_laidOut lets the first call through when the bar starts compact, as m_wide is already
    // false then. A width of 599 px gives compact, 600 px gives wide.
    if (m_laidOut && wide == m_wide) return;
    m_laidOut = true;
    m_wide = wide;
    // A new height can bring another resize event. The width has not changed, so the check above
    // ends that call.
    setFixedHeight(wide ? kWideHeight : kCompactHeight);
    // Compact: the leading row fills what is left and scrolls, then 10 px to the button; wide:
    // the row at its size, a flexible gap, the button.
    m_row->setSpacing(wide ? 16 : 10);
    m_scroll->setWidgetResizable(!wide);
    m_row->setStretchFactor(m_scroll, 1);
    m_scroll->setHorizontalScrollBarPolicy(wide ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    update();
}

void ResponsiveActionButton::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyLayout(width() >= kWideFrom);
}

void ResponsiveActionButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (m_wide) p.fillRect(rect(), appColor(AppPalette::kSurface));
    p.fillRect(QRect(0, 0, width(), 1), appColor(AppPalette::kBorder));
}

}  // namespace corvane
