/*
 * Shows dialogs as child widgets that cover a whole window, and animates their entry. push()
 * builds a route that wraps the content in a style scope, the holder, places it, stacks it just
 * below the toasts and starts the transition; the value m_t then drives both the barrier's paint
 * and the effect on the holder. Window resizes and layout requests arrive through the event filter
 * and place the holder again. Escape, a tap on the barrier and popFrom() all end in pop(), which
 * completes m_result for whoever awaits result().
 */
#include "app/ui/widgets/app_dialog_route.h"

#include "app/ui/app_theme.h"
#include "app/ui/widgets/desktop_style_scope.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace corvane {

namespace {

// The toast layer stays above every dialog.
void raiseToasts(QWidget* window) {
    // Only direct children are searched, because raise() reorders a widget among its siblings.
    for (auto* toast : window->findChildren<QWidget*>(QStringLiteral("app-toast-motion"), Qt::FindDirectChildrenOnly)) {
        toast->raise();
    }
}

// A hint of 400x300 in an area of 360x640 becomes 360x300 and lands at (0, 170).
QRect centredAtHint(const QWidget& widget, const QRect& area) {
    QSize size = widget.sizeHint().expandedTo(widget.minimumSizeHint()).boundedTo(area.size());
    // A widget without a layout can hint (-1, -1), which is lifted to zero here.
    size = size.expandedTo(QSize(0, 0));
    // The width may just have been cut, so wrapping content gets its height from the final width.
    if (widget.hasHeightForWidth()) size.setHeight(std::min(widget.heightForWidth(size.width()), area.height()));
    return QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, area);
}

}  // namespace

// ---- transition effect ----

AppTransitionEffect::AppTransitionEffect(QObject* parent) : QGraphicsEffect(parent) {}

// Opacity leaves the bounds alone, so a repaint is enough; scale, offset and shadow must also
// announce new bounds.
void AppTransitionEffect::setOpacity(qreal opacity) {
    m_opacity = std::clamp(opacity, 0.0, 1.0);
    update();
}

void AppTransitionEffect::setScale(qreal scale) {
    m_scale = scale;
    updateBoundingRect();
    update();
}

void AppTransitionEffect::setOffset(QPointF offset) {
    m_offset = offset;
    updateBoundingRect();
    update();
}

void AppTransitionEffect::setShadow(const AppShadow& shadow, QPointF shadowOffset) {
    m_shadow = shadow;
    m_shadowOffset = shadowOffset;
    updateBoundingRect();
    update();
}

// The unscaled rectangle stays in the union. With scale 1, no offsets, blur 10 and spread 2, the
// reach is 14 and the bounds grow by 14 on each side.
QRectF AppTransitionEffect::boundingRectFor(const QRectF& rect) const {
    const QPointF centre = rect.center();
    const QRectF scaled(centre.x() - rect.width() * m_scale / 2, centre.y() - rect.height() * m_scale / 2,
                        rect.width() * m_scale, rect.height() * m_scale);
    QRectF bounds = rect.united(scaled.translated(m_offset));
    if (!m_shadow.isNone()) {
        const qreal reach = m_shadow.blur + m_shadow.spread + 2;
        bounds = bounds.united(scaled.translated(m_offset + m_shadowOffset).adjusted(-reach, -reach, reach, reach));
    }
    return bounds;
}

void AppTransitionEffect::draw(QPainter* painter) {
    // With nothing to change, the source is drawn directly and the detour through a pixmap is
    // saved.
    if (m_opacity >= 1.0 && m_scale == 1.0 && m_offset.isNull() && m_shadow.isNone()) {
        drawSource(painter);
        return;
    }
    if (m_opacity <= 0.0) return;
    QPoint origin;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &origin, QGraphicsEffect::NoPad);
    if (pixmap.isNull()) return;
    const QRectF source = sourceBoundingRect(Qt::LogicalCoordinates);
    painter->save();
    painter->setOpacity(painter->opacity() * m_opacity);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // These three steps scale about the centre: with the centre at (50, 50), scale 0.9 and no
    // offset, the corner (0, 0) lands at (5, 5).
    painter->translate(source.center() + m_offset);
    painter->scale(m_scale, m_scale);
    painter->translate(-source.center());
    // The shadow is painted before the pixmap, so it lies beneath it, and under the same painter
    // state, so it fades, scales and shifts along.
    if (!m_shadow.isNone()) {
        const QRectF box = m_shadow.rect.isEmpty() ? source : m_shadow.rect;
        const qreal s = m_shadow.spread;
        paintBoxShadow(*painter, box.translated(m_shadowOffset).adjusted(-s, -s, s, s), m_shadow);
    }
    painter->drawPixmap(origin, pixmap);
    painter->restore();
}

// ---- content ----

QRect AppDialogContent::layoutIn(const QRect& area) { return centredAtHint(*this, area); }

// ---- route ----

AppDialogRoute* AppDialogRoute::push(QWidget* context, QWidget* content, AppDialogRouteOptions options) {
    // window() answers the widget itself for a top-level one, so this is null only when context
    // is.
    QWidget* window = context ? context->window() : nullptr;
    if (!window) {
        delete content;
        return nullptr;
    }
    return new AppDialogRoute(window, context, content, std::move(options));
}

AppDialogRoute::AppDialogRoute(QWidget* window, QWidget* context, QWidget* content, AppDialogRouteOptions options)
    : QWidget(window), m_options(std::move(options)), m_context(context), m_content(content) {
    setObjectName(QString::fromLatin1(kKey));
    setAccessibleName(m_options.barrierLabel);
    setFocusPolicy(Qt::StrongFocus);

    // The content renders in the desktop style when the screen that opened it does.
    auto* scope = new DesktopStyleScope(nullptr, this);
    // The route is a child of the window, not of context, so the style is looked up from context
    // and set explicitly.
    scope->setActive(DesktopStyleScope::appliesTo(context));
    scope->setChild(content);
    m_holder = scope;
    m_holder->installEventFilter(this);
    window->installEventFilter(this);

    m_transition.setStartValue(0.0);
    m_transition.setEndValue(1.0);
    m_transition.setEasingCurve(AppMotion::curve());
    connect(&m_transition, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { applyTransition(value.toReal()); });
    connect(&m_transition, &QVariantAnimation::finished, this, [this] { applyTransition(1.0); });

    // The placement reads rect(), so the route must fill the window first.
    setGeometry(window->rect());
    updatePlacement();
    raise();
    // raise() has just put the route above the toasts too, so they are lifted again.
    raiseToasts(window);
    show();
    startTransition();
    if (content) {
        content->setFocus(Qt::OtherFocusReason);
        // When the content does not take the focus, the route does, so that Escape and other keys
        // arrive here and not at the screen below.
        if (!content->hasFocus()) setFocus(Qt::OtherFocusReason);
    }
}

AppDialogRoute::~AppDialogRoute() {
    // A route that goes with its window was dismissed.
    m_result.complete(std::nullopt);
}

AppDialogRoute* AppDialogRoute::of(const QWidget* widget) {
    // A popped route stays in the widget tree until its deferred deletion; it is skipped, and the
    // walk goes on to a route further out.
    for (auto* w = widget; w; w = w->parentWidget()) {
        if (auto* route = qobject_cast<AppDialogRoute*>(const_cast<QWidget*>(w)); route && !route->m_popped) {
            return route;
        }
    }
    return nullptr;
}

AppDialogRoute* AppDialogRoute::topOf(const QWidget* window) {
    if (!window) return nullptr;
    AppDialogRoute* top = nullptr;
    // Qt keeps child widgets in stacking order, lowest first, so the last match is the uppermost.
    for (auto* child : window->children()) {
        if (auto* route = qobject_cast<AppDialogRoute*>(child); route && !route->m_popped) top = route;
    }
    return top;
}

bool AppDialogRoute::popFrom(const QWidget* widget, std::optional<QVariant> result) {
    auto* route = of(widget);
    if (!route) return false;
    route->pop(std::move(result));
    return true;
}

QRect AppDialogRoute::contentGeometry() const { return m_holder ? m_holder->geometry() : QRect(); }

void AppDialogRoute::pop(std::optional<QVariant> result) {
    if (m_popped) return;
    // Set before anything else, so that a pop() made from hide() or from a slot of popped()
    // returns at once.
    m_popped = true;
    m_transition.stop();
    hide();
    // Deletion is deferred because the call may come from an event handler of a widget inside this
    // route.
    deleteLater();
    emit popped();
    m_result.complete(std::move(result));
}

QCoro::Task<std::optional<QVariant>> AppDialogRoute::result() const {
    // The coroutine waits on its own copy, since the route and its member may be deleted before it
    // resumes.
    const auto done = m_result;
    co_return co_await done.wait();
}

void AppDialogRoute::updatePlacement() {
    if (!m_holder) return;
    const QRect area = rect();
    // Stays empty once the content is destroyed; every press then counts as one on the barrier.
    QRect placed;
    if (auto* content = qobject_cast<AppDialogContent*>(m_content.data())) {
        placed = content->layoutIn(area);
    } else if (m_content) {
        placed = centredAtHint(*m_content, area);
    }
    m_holder->setGeometry(placed);
}

void AppDialogRoute::startTransition() {
    int ms = m_options.transitionMs;
    if (auto* content = qobject_cast<AppDialogContent*>(m_content.data())) {
        // The content's own duration, when it gives one, wins over the route's option.
        if (const auto own = content->transitionMs()) ms = *own;
    }
    ms = AppMotion::duration(ms);
    // Without a duration the end state applies at once and no effect is created.
    if (ms <= 0) {
        applyTransition(1.0);
        return;
    }
    m_effect = new AppTransitionEffect(m_holder);
    m_holder->setGraphicsEffect(m_effect);
    // Puts the content at its start state before the first frame is painted.
    applyTransition(0.0);
    m_transition.setDuration(ms);
    m_transition.start();
}

void AppDialogRoute::applyTransition(qreal t) {
    m_t = t;
    if (m_effect) {
        m_effect->setOpacity(t);
        // Linear from initialScale to 1: from 0.9, t = 0.5 gives 0.95.
        m_effect->setScale(m_options.initialScale + (1.0 - m_options.initialScale) * t);
        if (t >= 1.0) {
            // Idle content paints directly; nested effects of its controls stay possible.
            m_holder->setGraphicsEffect(nullptr);
            // Removing the effect deletes it, so the pointer is cleared; the later call from
            // finished() then skips this block.
            m_effect = nullptr;
        }
    }
    update();
}

void AppDialogRoute::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), withOpacity(m_options.barrierColor, m_t));
}

void AppDialogRoute::mousePressEvent(QMouseEvent* event) {
    // Presses the content ignores also bubble up to the route, so the position decides. A tap
    // needs both press and release outside the content; a drag from the content onto the barrier
    // closes nothing.
    m_barrierPressed = !contentGeometry().contains(event->position().toPoint());
    event->accept();
}

void AppDialogRoute::mouseReleaseEvent(QMouseEvent* event) {
    const bool tapped = m_barrierPressed && !contentGeometry().contains(event->position().toPoint());
    m_barrierPressed = false;
    event->accept();
    if (tapped && m_options.barrierDismissible) pop();
}

void AppDialogRoute::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && m_options.barrierDismissible) {
        pop();
        return;
    }
    event->accept();  // keys never reach the screen under the dialog
}

bool AppDialogRoute::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        updatePlacement();
    } else if (watched == m_holder && event->type() == QEvent::LayoutRequest) {
        updatePlacement();
    }
    // The event is only observed here and still reaches its target.
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<void> showAppDialogUntilClosed(QWidget* context, QWidget* content, AppDialogRouteOptions options) {
    AppDialogRoute* route = AppDialogRoute::push(context, content, std::move(options));
    if (!route) co_return;
    // route may be deleted by the time this resumes and is not touched afterwards.
    co_await route->result();
}

}  // namespace corvane
