#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace corvane {

struct ForegroundState;

// The application's lifecycle as the workbench reads it.
enum class AppLifecycleState { resumed, inactive, hidden, paused, detached };

QString toString(AppLifecycleState state);  // "AppLifecycleState.paused"
AppLifecycleState appLifecycleStateOf(Qt::ApplicationState state);

// The workbench page's lifecycle handler: while the workbench is the page shown, it keeps the
// foreground state and, when the app becomes inactive, paused or detached, starts the page's
// flush of unsaved work (one at a time; it does not wait for it). It follows the application's
// state changes and its end (detached) from its creation.
class AppLifecycleWatcher : public QObject {
    Q_OBJECT

public:
    // Saves the unsaved work; true when it saved.
    using Flush = std::function<QCoro::Task<bool>()>;

    AppLifecycleWatcher(QWidget* page, std::shared_ptr<ForegroundState> foreground, Flush flush);
    ~AppLifecycleWatcher() override;

    void onLifecycleChanged(AppLifecycleState state);

    bool isFlushing() const { return m_flushing; }
    int flushCount() const { return m_flushCount; }

signals:
    void flushFinished(bool saved);

private:
    QCoro::Task<void> runFlush();

    QPointer<QWidget> m_page;
    std::shared_ptr<ForegroundState> m_foreground;
    Flush m_flush;
    bool m_flushing = false;
    int m_flushCount = 0;
};

}  // namespace corvane
