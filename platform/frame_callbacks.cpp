/*
 * Runs a callback once, after the first paint event seen for a widget or one of its descendants. A
 * watcher owned by the widget filters the application's events, takes itself out on the first
 * match and posts the callback to the event loop.
 */
#include "platform/frame_callbacks.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace corvane::platform {

namespace {

// Watches the application's events until the first paint inside the widget: a parent covered
// by opaque children may never be painted itself.
class FirstFrameWatcher : public QObject {
public:
    FirstFrameWatcher(QWidget* widget, std::function<void()> callback)
        : QObject(widget), m_widget(widget), m_callback(std::move(callback)) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~FirstFrameWatcher() override {
        if (auto* app = QCoreApplication::instance()) app->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || m_fired || !m_widget || !watched->isWidgetType()) return false;
        auto* painted = static_cast<QWidget*>(watched);
        if (painted != m_widget && !m_widget->isAncestorOf(painted)) return false;
        m_fired = true;
        QCoreApplication::instance()->removeEventFilter(this);
        QPointer<QWidget> widget = m_widget;
        auto callback = std::move(m_callback);
        // The filter sees the event before the painting happens, so the zero timer puts the
        // callback off until control is back in the event loop.
        QTimer::singleShot(0, m_widget, [widget, callback] {
            if (widget) callback();
        });
        // Deferred, because this object's own eventFilter is still running.
        deleteLater();
        return false;
    }

private:
    QPointer<QWidget> m_widget;
    std::function<void()> m_callback;
    bool m_fired = false;
};

}  // namespace

void afterFirstFrame(QWidget* widget, std::function<void()> callback) {
    if (!widget || !callback) return;
    new FirstFrameWatcher(widget, std::move(callback));  // owned by the widget
}

}  // namespace corvane::platform
