/*
 * Declares a window manager whose calls need ensureInitialized to have run first and fail with an
 * exception otherwise.
 */
#pragma once

#include "platform/window_manager.h"

#include <QPointer>
#include <QWidget>

namespace corvane::runner {

// The window-management service over the program's main window.
class MainWindowManager : public platform::WindowManager {
public:
    explicit MainWindowManager(QWidget* window);

    QCoro::Task<void> ensureInitialized() override;
    QCoro::Task<void> waitUntilReadyToShow(std::optional<platform::WindowOptions> options,
                                           std::function<void()> onReady) override;
    QCoro::Task<bool> isMinimized() override;
    QCoro::Task<void> restore() override;
    QCoro::Task<void> show(bool inactive) override;
    QCoro::Task<void> focus() override;

private:
    // The widget to act on; throws when it is destroyed or not yet initialized.
    QWidget& window();

    // Turns null by itself when the window is destroyed.
    QPointer<QWidget> m_window;
    bool m_initialized = false;
};

}  // namespace corvane::runner
