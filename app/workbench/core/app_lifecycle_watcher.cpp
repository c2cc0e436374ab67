/*
 * Turns Qt's application state changes and the quit signal into lifecycle states, which drive the
 * foreground state and the page's flush. Both signals end in onLifecycleChanged, which ignores
 * them unless the page still exists within a workbench scope. Leaving the foreground may start
 * runFlush. The two share m_flushing: the handler reads it, and runFlush holds it from before its
 * first suspension until the flush has ended.
 */
#include "app/workbench/core/app_lifecycle_watcher.h"

#include "app/core/app_exceptions.h"
#include "app/core/foreground_state.h"
#include "app/workbench/core/workbench_route_scope.h"
#include "platform/logger.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace corvane {

QString toString(AppLifecycleState state) {
    switch (state) {
    case AppLifecycleState::resumed:
        return QStringLiteral("AppLifecycleState.resumed");
    case AppLifecycleState::inactive:
        return QStringLiteral("AppLifecycleState.inactive");
    case AppLifecycleState::hidden:
        return QStringLiteral("AppLifecycleState.hidden");
    case AppLifecycleState::paused:
        return QStringLiteral("AppLifecycleState.paused");
    case AppLifecycleState::detached:
        return QStringLiteral("AppLifecycleState.detached");
    }
    return QStringLiteral("AppLifecycleState.resumed");
}

AppLifecycleState appLifecycleStateOf(Qt::ApplicationState state) {
    switch (state) {
    case Qt::ApplicationActive:
        return AppLifecycleState::resumed;
    case Qt::ApplicationInactive:
        return AppLifecycleState::inactive;
    case Qt::ApplicationHidden:
        return AppLifecycleState::hidden;
    case Qt::ApplicationSuspended:
        return AppLifecycleState::paused;
    }
    // A value outside the four cases counts as inactive, so it can still start a flush.
    return AppLifecycleState::inactive;
}

// The page is the QObject parent and so deletes the watcher; as context object of both
// connections, the watcher ends them when it goes.
AppLifecycleWatcher::AppLifecycleWatcher(QWidget* page, std::shared_ptr<ForegroundState> foreground, Flush flush)
    : QObject(page), m_page(page), m_foreground(std::move(foreground)), m_flush(std::move(flush)) {
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) { onLifecycleChanged(appLifecycleStateOf(state)); });
    }
    if (auto* app = QCoreApplication::instance()) {
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { onLifecycleChanged(AppLifecycleState::detached); });
    }
}

AppLifecycleWatcher::~AppLifecycleWatcher() = default;

void AppLifecycleWatcher::onLifecycleChanged(AppLifecycleState state) {
    // Another branch of the shell is shown: its events are not the workbench's.
    if (!m_page || !lookupScopeFromContext(m_page) || !m_foreground) return;
    if (state == AppLifecycleState::resumed) {
        m_foreground->markResumed();
        return;
    }
    m_foreground->markInactive();
    // Hidden only marks the foreground inactive: Qt::ApplicationSuspended maps to paused and gets
    // past this line, Qt::ApplicationHidden does not.
    if (state == AppLifecycleState::hidden || m_flushing || !m_flush) return;
    runFlush();  // runs on by itself; the handler does not wait for it
}

QCoro::Task<void> AppLifecycleWatcher::runFlush() {
    // The watcher can be destroyed while the flush is suspended, so this guard must be checked
    // before members are touched again.
    QPointer self(this);
    m_flushing = true;
    ++m_flushCount;
    bool saved = false;
    try {
        saved = co_await m_flush();
    } catch (const std::exception& error) {
        platform::logDebug(QStringLiteral("app_lifecycle.flush.failed"), exceptionText(error));
    }
    if (!self) co_return;
    // Cleared before the signal, so a slot can already trigger the next flush. A flush that threw
    // a std::exception reports false.
    m_flushing = false;
    emit flushFinished(saved);
}

}  // namespace corvane
