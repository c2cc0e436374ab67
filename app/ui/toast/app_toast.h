#pragma once

#include "app/ui/toast/app_toast_message.h"
#include "app/ui/widgets/app_icon.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace corvane {

namespace platform {
class Clock;
}

class AppToastView;

// The app's transient messages. At most one toast is visible, at the top centre of the window of
// the screen that asked for it, and it hides by itself after the time of its tone (3, 3, 4 or
// 6 s). A success or info toast replaces the visible one at once; a differing warning or error
// waits in a queue of at most 2. Everything runs on the UI loop; showing never fails the caller.
class AppToast {
public:
    static constexpr int kQueueCapacity = 2;

    // Shows, queues or drops the toast. context is the screen that asks; a screen that is gone
    // by the toast's turn shows nothing.
    static void show(QWidget* context, AppToastMessage toast);

    // The showing operation of each tone: its icon and accent, then insertOverlay.
    static void showSuccess(QWidget* context, const QString& message, std::chrono::milliseconds duration,
                            std::function<void()> onHidden);
    static void showInfo(QWidget* context, const QString& message, std::chrono::milliseconds duration,
                         std::function<void()> onHidden);
    static void showWarning(QWidget* context, const QString& message, std::chrono::milliseconds duration,
                            std::function<void()> onHidden);
    static void showError(QWidget* context, const QString& message, std::chrono::milliseconds duration,
                          std::function<void()> onHidden);
    static void insertOverlay(QWidget* context, const QString& message, const QColor& accent,
                              std::chrono::milliseconds duration, const AppIcon& icon, std::function<void()> onHidden);

    // Hides the visible toast at once; its on-hidden callback runs when runCallback is set.
    static void dismiss(bool runCallback = true);
    // Drops the visible toast and every waiting one; screens call it when they are torn down.
    static void reset();

    // The clock of the hide timer; none: Qt's timers. Tests give a manual clock.
    static void setClock(platform::Clock* clock);

    // What is shown and what waits, for the screens' tests.
    static std::optional<AppToastMessage> current();
    static std::vector<AppToastMessage> waiting();
    static AppToastView* currentView();

    static QColor accentFor(AppFeedbackTone tone);
    static AppGlyph glyphFor(AppFeedbackTone tone);
};

// Short forms used by screens.
void showErrorToast(QWidget* screen, const QString& message);
void showWarningToast(QWidget* screen, const QString& message);
void showInfoToast(QWidget* screen, const QString& message);
void showSuccessToast(QWidget* screen, const QString& message);

}  // namespace corvane
