/*
 * Keeps one toast visible for the whole process and lines up further warnings and errors behind
 * it. AppToast::show presents, queues or drops a toast; present records it as current and goes
 * through the tone's show method to insertOverlay, which creates the view and arms the hide timer.
 * The timer and the close button both run dismiss(true), whose stored callback clears current and
 * presents the next entry that can still be shown. All of this shares the one ToastState behind
 * state(), without locking.
 */
#include "app/ui/toast/app_toast.h"

#include "app/ui/app_theme.h"
#include "app/ui/toast/app_toast_view.h"
#include "app/ui/widgets/app_inline_notice.h"
#include "platform/clock.h"
#include "platform/logger.h"

#include <QCoreApplication>

#include <deque>
#include <memory>

namespace corvane {

namespace {

// The asking screen is held weakly: a waiting toast neither keeps it alive nor reaches it after
// deletion.
struct Entry {
    QPointer<QWidget> context;
    AppToastMessage toast;
};

// current is the entry being shown and overlay its widget. The two can part: the overlay is
// deleted with its window, while current stays set until show() notices.
struct ToastState {
    std::optional<Entry> current;
    std::deque<Entry> queue;
    bool suspended = false;
    QPointer<AppToastView> overlay;
    platform::ClockTimer hideTimer;
    std::function<void()> onHidden;
    platform::Clock* clock = nullptr;
    std::unique_ptr<platform::QtClock> ownClock;
};

ToastState& state() {
    static ToastState s;
    static bool cleanupRegistered = false;
    // A call made before the application object exists leaves the registration to a later one; it
    // happens once.
    if (!cleanupRegistered && QCoreApplication::instance()) {
        cleanupRegistered = true;
        // Timers and views must not outlive the application object.
        qAddPostRoutine([] { AppToast::reset(); });
    }
    return s;
}

platform::Clock& clock() {
    auto& s = state();
    if (s.clock) return *s.clock;
    if (!s.ownClock) s.ownClock = std::make_unique<platform::QtClock>();
    return *s.ownClock;
}

// The window whose overlay shows toasts for context; null when there is none to show in.
QWidget* overlayHost(const QWidget* context) {
    if (!context) return nullptr;
    QWidget* window = context->window();
    return window && window->isVisible() ? window : nullptr;
}

bool canShow(const Entry& entry) { return entry.context && overlayHost(entry.context); }

void showNextQueued();

void onHidden() {
    auto& s = state();
    // Cleared first, because showNextQueued does nothing while current is set.
    s.current.reset();
    if (!s.suspended) showNextQueued();
}

void present(Entry entry) {
    if (!canShow(entry)) {
        showNextQueued();
        return;
    }
    auto& s = state();
    // Set before the view is inserted. insertOverlay removes the old toast with dismiss(false),
    // which skips onHidden, so this new value survives.
    s.current = entry;
    const auto duration = feedbackDuration(entry.toast.tone);
    QWidget* context = entry.context;
    const QString& message = entry.toast.message;
    switch (entry.toast.tone) {
    case AppFeedbackTone::success: AppToast::showSuccess(context, message, duration, onHidden); break;
    case AppFeedbackTone::info: AppToast::showInfo(context, message, duration, onHidden); break;
    case AppFeedbackTone::warning: AppToast::showWarning(context, message, duration, onHidden); break;
    case AppFeedbackTone::error: AppToast::showError(context, message, duration, onHidden); break;
    }
}

void showNextQueued() {
    auto& s = state();
    if (s.current) return;
    while (!s.queue.empty()) {
        Entry next = s.queue.front();
        s.queue.pop_front();
        if (!canShow(next)) continue;  // its screen went away before its turn
        present(std::move(next));
        return;
    }
}

void showTone(QWidget* context, AppFeedbackTone tone, const QString& message, std::chrono::milliseconds duration,
              std::function<void()> onHiddenCallback) {
    AppToast::insertOverlay(context, message, AppToast::accentFor(tone), duration, AppToast::glyphFor(tone),
                            std::move(onHiddenCallback));
}

}  // namespace

QColor AppToast::accentFor(AppFeedbackTone tone) {
    switch (tone) {
    case AppFeedbackTone::success: return appInlineNoticeColor(AppInlineNoticeTone::success);
    case AppFeedbackTone::info: return appInlineNoticeColor(AppInlineNoticeTone::info);
    case AppFeedbackTone::warning: return appInlineNoticeColor(AppInlineNoticeTone::warning);
    case AppFeedbackTone::error: return appTheme().status.danger();
    }
    // Reached only by a value not named in the switch.
    return appTheme().status.accent();
}

AppGlyph AppToast::glyphFor(AppFeedbackTone tone) {
    switch (tone) {
    case AppFeedbackTone::success: return AppGlyph::checkCircleOutline;
    case AppFeedbackTone::info: return AppGlyph::infoOutline;
    case AppFeedbackTone::warning: return AppGlyph::warningRounded;
    case AppFeedbackTone::error: return AppGlyph::errorOutline;
    }
    return AppGlyph::infoOutline;
}

void AppToast::show(QWidget* context, AppToastMessage toast) {
    if (toast.message.trimmed().isEmpty()) return;
    auto& s = state();
    // A toast whose screen is gone or whose window is hidden must not hold up the others.
    // Dismissing it runs onHidden, which may already present a waiting toast, so current is tested
    // again below.
    if (s.current && !canShow(*s.current)) {
        s.current.reset();
        dismiss(true);
    }
    Entry entry{context, std::move(toast)};
    if (!s.current) {
        present(std::move(entry));
        return;
    }
    const QString key = entry.toast.key();
    // A repeat of the visible toast is shown anew with its full time instead of waiting behind
    // itself.
    if (s.current->toast.key() == key) {
        present(std::move(entry));
        return;
    }
    // The queue is left as it is. With error A visible and B and C waiting, an info toast replaces
    // A at once, and B follows when the info toast hides.
    if (entry.toast.tone == AppFeedbackTone::success || entry.toast.tone == AppFeedbackTone::info) {
        present(std::move(entry));
        return;
    }
    for (const auto& waiting : s.queue) {
        if (waiting.toast.key() == key) return;
    }
    // With B and C waiting the size is 2, so a further, different error is dropped; the oldest
    // entries keep their places.
    if (static_cast<int>(s.queue.size()) >= kQueueCapacity) return;
    s.queue.push_back(std::move(entry));
}

void AppToast::showSuccess(QWidget* context, const QString& message, std::chrono::milliseconds duration,
                           std::function<void()> onHidden) {
    showTone(context, AppFeedbackTone::success, message, duration, std::move(onHidden));
}

void AppToast::showInfo(QWidget* context, const QString& message, std::chrono::milliseconds duration,
                        std::function<void()> onHidden) {
    showTone(context, AppFeedbackTone::info, message, duration, std::move(onHidden));
}

void AppToast::showWarning(QWidget* context, const QString& message, std::chrono::milliseconds duration,
                           std::function<void()> onHidden) {
    showTone(context, AppFeedbackTone::warning, message, duration, std::move(onHidden));
}

void AppToast::showError(QWidget* context, const QString& message, std::chrono::milliseconds duration,
                         std::function<void()> onHidden) {
    showTone(context, AppFeedbackTone::error, message, duration, std::move(onHidden));
}

void AppToast::insertOverlay(QWidget* context, const QString& message, const QColor& accent,
                             std::chrono::milliseconds duration, const AppIcon& icon, std::function<void()> onHidden) {
    QWidget* host = overlayHost(context);
    // Without a visible window the toast already shown stays, and onHidden is not called.
    if (!host) return;
    // Replacing a toast does not advance the queue.
    dismiss(false);
    auto& s = state();
    auto* view = new AppToastView(host, message, icon, accent, [] { AppToast::dismiss(true); });
    s.overlay = view;
    s.hideTimer = clock().singleShot(duration, view, [] { AppToast::dismiss(true); });
    // Stored only after dismiss(false), which empties this field and would otherwise discard the
    // new callback.
    s.onHidden = std::move(onHidden);
}

void AppToast::dismiss(bool runCallback) {
    auto& s = state();
    // A timer left armed would hide the toast that comes next before its time.
    s.hideTimer.cancel();
    if (AppToastView* view = s.overlay.data()) {
        s.overlay.clear();
        view->hide();
        // The call may come from the view's own close button, so the view is hidden now and
        // deleted once control is back in the event loop.
        view->deleteLater();
    }
    // Taken out before it runs, since it may present the next toast, which stores a callback of
    // its own here.
    auto callback = std::exchange(s.onHidden, {});
    if (runCallback && callback) callback();
}

void AppToast::reset() {
    auto& s = state();
    // While this is set, onHidden clears current but presents nothing, so dismissing cannot start
    // another toast halfway through the reset.
    s.suspended = true;
    s.queue.clear();
    s.current.reset();
    dismiss(true);
    s.suspended = false;
}

// The clock is not owned and must live for as long as it is set here; null goes back to the
// toast's own QtClock.
void AppToast::setClock(platform::Clock* clockToUse) {
    auto& s = state();
    // A timer armed on the previous clock would never fire.
    s.hideTimer.cancel();
    s.clock = clockToUse;
}

std::optional<AppToastMessage> AppToast::current() {
    const auto& s = state();
    if (!s.current) return std::nullopt;
    return s.current->toast;
}

// Copies in the order of showing, the next one first.
std::vector<AppToastMessage> AppToast::waiting() {
    std::vector<AppToastMessage> list;
    for (const auto& entry : state().queue) list.push_back(entry.toast);
    return list;
}

AppToastView* AppToast::currentView() { return state().overlay.data(); }

void showErrorToast(QWidget* screen, const QString& message) {
    AppToast::show(screen, {.tone = AppFeedbackTone::error, .message = message});
}

void showWarningToast(QWidget* screen, const QString& message) {
    AppToast::show(screen, {.tone = AppFeedbackTone::warning, .message = message});
}

void showInfoToast(QWidget* screen, const QString& message) {
    AppToast::show(screen, {.tone = AppFeedbackTone::info, .message = message});
}

void showSuccessToast(QWidget* screen, const QString& message) {
    AppToast::show(screen, {.tone = AppFeedbackTone::success, .message = message});
}

}  // namespace corvane
