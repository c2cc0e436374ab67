#pragma once

#include "app/ui/widgets/app_surface_effect.h"
#include "platform/completer.h"

#include <QColor>
#include <QGraphicsEffect>
#include <QPointer>
#include <QVariant>
#include <QVariantAnimation>
#include <QWidget>

#include <QCoroTask>

#include <optional>

namespace corvane {

// Draws a widget faded, scaled about its centre and shifted, over an optional shadow: the entry
// motion of dialog routes and toasts.
class AppTransitionEffect : public QGraphicsEffect {
    Q_OBJECT

public:
    explicit AppTransitionEffect(QObject* parent = nullptr);

    void setOpacity(qreal opacity);
    qreal opacity() const { return m_opacity; }
    void setScale(qreal scale);
    qreal scale() const { return m_scale; }
    void setOffset(QPointF offset);
    QPointF offset() const { return m_offset; }
    // A shadow of the whole widget, shifted by shadowOffset, that moves and fades with it.
    void setShadow(const AppShadow& shadow, QPointF shadowOffset);

    QRectF boundingRectFor(const QRectF& rect) const override;

protected:
    void draw(QPainter* painter) override;

private:
    qreal m_opacity = 1.0;
    qreal m_scale = 1.0;
    QPointF m_offset;
    AppShadow m_shadow;
    QPointF m_shadowOffset;
};

// How a dialog route covers the window.
struct AppDialogRouteOptions {
    bool barrierDismissible = true;
    QString barrierLabel;                        // what assistive technology calls the barrier
    QColor barrierColor = QColor(0, 0, 0, 138);  // black at 54 %
    int transitionMs = 150;                      // fade of barrier and content
    qreal initialScale = 1.0;                    // the content grows from this scale while it fades in
};

// Content that places itself inside the window: the dialog frames, whose form follows the
// window's width. A plain widget is centred at its size hint instead.
class AppDialogContent : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;

    // Prepares the content for the window's area and answers its rectangle inside it.
    virtual QRect layoutIn(const QRect& area);
    // The entry transition the content asks for; none: the route's own.
    virtual std::optional<int> transitionMs() const { return std::nullopt; }
};

// A modal route over one window: a barrier that covers everything below and the content on top.
// It lives until popped; popping answers its result once, later pops are ignored. A route whose
// window goes away answers no result.
class AppDialogRoute : public QWidget {
    Q_OBJECT

public:
    static constexpr char kKey[] = "app-dialog-route";

    // Opens content (the route takes it) over context's window, in the desktop style when
    // context is shown in it. Null without a context or window; content is then deleted.
    static AppDialogRoute* push(QWidget* context, QWidget* content, AppDialogRouteOptions options = {});
    // The open route that shows widget, or null.
    static AppDialogRoute* of(const QWidget* widget);
    // The uppermost open route over window, or null.
    static AppDialogRoute* topOf(const QWidget* window);
    // Pops the route that shows widget; false when there is none.
    static bool popFrom(const QWidget* widget, std::optional<QVariant> result = std::nullopt);

    ~AppDialogRoute() override;

    QWidget* content() const { return m_content; }
    QWidget* context() const { return m_context; }
    const AppDialogRouteOptions& options() const { return m_options; }
    // Whether a tap on the barrier or Escape closes the route; a form that is sending turns it off.
    void setDismissible(bool dismissible) { m_options.barrierDismissible = dismissible; }
    bool isPopped() const { return m_popped; }
    // Where the content sits, in the route's coordinates.
    QRect contentGeometry() const;
    // The entry motion as it is now: 0 at the start, 1 once in place.
    qreal transitionValue() const { return m_t; }

    void pop(std::optional<QVariant> result = std::nullopt);
    // Places the content again; its size or form may have changed.
    void updatePlacement();
    // What the route popped; none when dismissed. Resolves at once for a popped route.
    QCoro::Task<std::optional<QVariant>> result() const;

signals:
    void popped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AppDialogRoute(QWidget* window, QWidget* context, QWidget* content, AppDialogRouteOptions options);
    void startTransition();
    void applyTransition(qreal t);

    AppDialogRouteOptions m_options;
    QPointer<QWidget> m_context;
    QPointer<QWidget> m_content;
    QWidget* m_holder = nullptr;
    AppTransitionEffect* m_effect = nullptr;
    QVariantAnimation m_transition;
    qreal m_t = 1.0;
    bool m_popped = false;
    bool m_barrierPressed = false;
    platform::Completer<std::optional<QVariant>> m_result;
};

// Opens content as a dialog and answers what it popped, when that is a T; none otherwise.
template <typename T>
QCoro::Task<std::optional<T>> showAppDialog(QWidget* context, QWidget* content, AppDialogRouteOptions options = {}) {
    AppDialogRoute* route = AppDialogRoute::push(context, content, std::move(options));
    if (!route) co_return std::nullopt;
    const std::optional<QVariant> answer = co_await route->result();
    if (!answer || !answer->canConvert<T>()) co_return std::nullopt;
    co_return answer->value<T>();
}

// Opens content as a dialog and returns once it is closed.
QCoro::Task<void> showAppDialogUntilClosed(QWidget* context, QWidget* content, AppDialogRouteOptions options = {});

}  // namespace corvane
