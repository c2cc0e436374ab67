/*
 * Carries out window requests on a widget it does not own. Operations reach the widget through
 * window(), which checks that it still exists and that ensureInitialized has run. A failed check
 * throws inside the coroutine, so the error comes out where the task is awaited.
 */
#include "runner/services/main_window_manager.h"

#include <QGuiApplication>
#include <QScreen>

#include <stdexcept>

namespace corvane::runner {

namespace {

class WindowManagerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace

MainWindowManager::MainWindowManager(QWidget* window) : m_window(window) {}

QWidget& MainWindowManager::window() {
    if (!m_window) throw WindowManagerError("The main window is gone.");
    if (!m_initialized) throw WindowManagerError("The window manager is used before ensureInitialized.");
    return *m_window;
}

QCoro::Task<void> MainWindowManager::ensureInitialized() {
    if (!m_window) throw WindowManagerError("The main window is gone.");
    m_initialized = true;
    co_return;
}

QCoro::Task<void> MainWindowManager::waitUntilReadyToShow(std::optional<platform::WindowOptions> options,
                                                          std::function<void()> onReady) {
    QWidget& target = window();
    if (options) {
        // Minimum size and size come before centring, which needs the final size.
        if (options->minimumSize) target.setMinimumSize(*options->minimumSize);
        if (options->size) target.resize(*options->size);
        if (options->title) target.setWindowTitle(*options->title);
        if (options->center) {
            if (const QScreen* screen = target.screen() ? target.screen() : QGuiApplication::primaryScreen()) {
                // The frame includes the title bar, and move() also places the frame's corner. A
                // 1280x800 frame in an available area of 1920x1040 at the origin lands at (320,
                // 120).
                QRect frame = target.frameGeometry();
                frame.moveCenter(screen->availableGeometry().center());
                target.move(frame.topLeft());
            }
        }
    }
    // The window and its content exist once the runner has set it up: it can be shown now.
    if (onReady) onReady();
    co_return;
}

QCoro::Task<bool> MainWindowManager::isMinimized() { co_return window().isMinimized(); }

QCoro::Task<void> MainWindowManager::restore() {
    QWidget& target = window();
    // Clears the minimized bit alone, so a maximized window comes back maximized.
    target.setWindowState(target.windowState() & ~Qt::WindowMinimized);
    co_return;
}

QCoro::Task<void> MainWindowManager::show(bool inactive) {
    QWidget& target = window();
    // Written on each call, so an earlier inactive show does not carry over to an active one.
    target.setAttribute(Qt::WA_ShowWithoutActivating, inactive);
    target.show();
    target.raise();
    co_return;
}

QCoro::Task<void> MainWindowManager::focus() {
    QWidget& target = window();
    target.activateWindow();
    target.raise();
    co_return;
}

}  // namespace corvane::runner
