/*
 * Slides a panel in from the right over a dimmed overlay that covers the parent widget. open() and
 * close() flip m_open first and then run one animation forward or backward; position and dimming
 * follow its value while it runs and m_open once it rests. The opened and closed signals go out at
 * the start of the movement, without waiting for its end. Hooks for the chat live beside the
 * widget and are called through tellCustomerServiceDrawerShown(), not by the drawer itself.
 */
#include "app/shell/navigation/customer_service_drawer.h"

#include "app/chat/customer_service_panel.h"
#include "app/core/app_exceptions.h"
#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_icon_button.h"
#include "platform/logger.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {

namespace {

QCoro::Task<void> nothing() { co_return; }

// Runs a hook that the drawer does not wait on; its failure is only traced.
QCoro::Task<void> runDetached(std::function<QCoro::Task<void>()> step, QString tag) {
    // Nobody awaits this task, so an exception has to end here. The step and tag are by-value
    // parameters and live in the coroutine frame, which outlasts the caller's hooks if the step
    // suspends.
    try {
        co_await step();
    } catch (const std::exception& error) {
        platform::logDebug(tag, exceptionText(error));
    }
}

// The drawer's surface: its two left corners rounded, with a hairline border.
class DrawerSurface : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half pixel puts the 1 px pen on pixel centres at the left and top, which keeps those
        // lines sharp.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, 0, 0);
        const qreal radius = CustomerServiceDrawer::kCornerRadius;
        QPainterPath path;
        // The outline starts and ends one pixel beyond the right edge and is never closed, so no
        // border shows on that side; the brush still fills the whole shape.
        path.moveTo(r.right() + 1, r.top());
        path.lineTo(r.left() + radius, r.top());
        path.quadTo(r.left(), r.top(), r.left(), r.top() + radius);
        path.lineTo(r.left(), r.bottom() - radius);
        path.quadTo(r.left(), r.bottom(), r.left() + radius, r.bottom());
        path.lineTo(r.right() + 1, r.bottom());
        painter.setPen(QPen(appColor(AppPalette::kBorder), 1));
        painter.setBrush(appColor(AppPalette::kSurface));
        painter.drawPath(path);
    }
};

QWidget* emptyPanel(QWidget* parent) {
    auto* body = new QWidget(parent);
    body->setObjectName(QStringLiteral("customer-service-empty-panel"));
    return body;
}

}  // namespace

CustomerServiceChatHooks inertCustomerServiceChatHooks() {
    // buildPanel stays an empty std::function, which throws if called, so it has to be tested
    // first.
    return {.resume = nothing, .pause = [] {}, .buildPanel = {}};
}

const platform::Provider<const CustomerServiceChatHooks> customerServiceChatHooksProvider{
    QStringLiteral("customerServiceChatHooks"), [](platform::ProviderRef&) {
        return std::make_shared<const CustomerServiceChatHooks>(inertCustomerServiceChatHooks());
    }};

void tellCustomerServiceDrawerShown(const CustomerServiceChatHooks& hooks, bool shown) {
    // Either hook may be unset, in which case the call does nothing.
    if (!shown) {
        if (hooks.pause) hooks.pause();
        return;
    }
    if (hooks.resume) runDetached(hooks.resume, QStringLiteral("app_shell.customer_service.resume.failed"));
}

CustomerServiceDrawer::CustomerServiceDrawer(QWidget* content, QWidget* parent) : QWidget(parent) {
    setObjectName(QString::fromLatin1(kKey));
    hide();
    // The drawer is not in a layout, so it watches its parent to learn of size changes.
    if (parent) parent->installEventFilter(this);

    m_panel = new DrawerSurface(this);
    m_panel->setObjectName(QString::fromLatin1(kPanelKey));

    auto* title = new QLabel(QStringLiteral("客服聊天"), m_panel);
    title->setFont(appTitleTextStyle().font());
    QPalette titlePalette = title->palette();
    titlePalette.setColor(QPalette::WindowText, appColor(AppPalette::kMainText));
    title->setPalette(titlePalette);
    auto* closeButton = new AppIconButton(AppGlyph::close, QStringLiteral("关闭客服"), m_panel);
    closeButton->setObjectName(QString::fromLatin1(kCloseKey));
    connect(closeButton, &AppIconButton::clicked, this, &CustomerServiceDrawer::close);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(20, 12, 12, 12);
    header->addWidget(title, 1);
    header->addWidget(closeButton);
    auto* column = new QVBoxLayout(m_panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(header);
    column->addWidget(content ? content : emptyPanel(m_panel), 1);
    if (content) content->setParent(m_panel);

    m_slide.setStartValue(0.0);
    m_slide.setEndValue(1.0);
    m_slide.setEasingCurve(AppMotion::curve());
    connect(&m_slide, &QVariantAnimation::valueChanged, this, [this] {
        placePanel();
        update();
    });
    // finished comes after both directions, so m_open tells whether the drawer has just closed.
    // stop() doesn't emit it, so reopening during a closing slide can't hide the drawer.
    connect(&m_slide, &QVariantAnimation::finished, this, [this] {
        if (!m_open) hide();
    });
}

void CustomerServiceDrawer::open() {
    // Repeated calls return here, so opened and closed are emitted in turn, once for each change.
    if (m_open) return;
    m_open = true;
    // Resizes of the parent are ignored while the drawer is hidden, so its size is taken afresh.
    if (parentWidget()) setGeometry(parentWidget()->rect());
    show();
    raise();
    m_slide.stop();
    m_slide.setDuration(AppMotion::duration(AppMotion::kThemeMs));
    m_slide.setDirection(QAbstractAnimation::Forward);
    // With a duration of zero no animation is started; placePanel() then takes the open position
    // from m_open.
    if (m_slide.duration() == 0) {
        m_slide.setCurrentTime(0);
        placePanel();
    } else {
        m_slide.start();
    }
    placePanel();
    emit opened();
}

void CustomerServiceDrawer::close() {
    if (!m_open) return;
    m_open = false;
    m_slide.stop();
    m_slide.setDuration(AppMotion::duration(AppMotion::kThemeMs));
    // Without an animation the finished handler never runs, so the drawer is hidden directly.
    if (m_slide.duration() == 0) {
        hide();
    } else {
        m_slide.setDirection(QAbstractAnimation::Backward);
        m_slide.start();
    }
    emit closed();
}

// Moves the panel at its full width instead of resizing it, so its contents aren't laid out again
// on each step. With an overlay of 1920 and a panel of 600, progress 0.5 puts the left edge at
// 1920 - 300 = 1620, and the rest lies beyond the right edge. The width is capped at that of the
// overlay.
void CustomerServiceDrawer::placePanel() {
    const int width = std::min(customerServiceDrawerWidth(this->width()), this->width());
    const qreal progress =
        m_slide.state() == QAbstractAnimation::Running ? m_slide.currentValue().toReal() : (m_open ? 1.0 : 0.0);
    m_panel->setGeometry(this->width() - int(width * progress), 0, width, height());
}

void CustomerServiceDrawer::paintEvent(QPaintEvent*) {
    const qreal progress =
        m_slide.state() == QAbstractAnimation::Running ? m_slide.currentValue().toReal() : (m_open ? 1.0 : 0.0);
    QPainter painter(this);
    // Dimming keeps pace with the slide: alpha is 69 halfway and 138 of 255 when fully open.
    painter.fillRect(rect(), QColor(0, 0, 0, int(138 * progress)));
}

void CustomerServiceDrawer::mousePressEvent(QMouseEvent* event) {
    // A press that the panel's children leave unhandled can travel up to the drawer, so the
    // position is checked before closing.
    if (!m_panel->geometry().contains(event->position().toPoint())) close();
}

void CustomerServiceDrawer::resizeEvent(QResizeEvent*) { placePanel(); }

bool CustomerServiceDrawer::eventFilter(QObject* watched, QEvent* event) {
    // Setting the geometry triggers resizeEvent(), which puts the panel back at the right edge.
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) {
        setGeometry(parentWidget()->rect());
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace corvane
