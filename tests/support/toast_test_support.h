#pragma once

#include "app/ui/toast/app_toast.h"
#include "app/ui/toast/app_toast_view.h"
#include "platform/clock.h"

#include <QWidget>

namespace corvane::testing {

// Points the toasts' hide timer at a clock while it lives; starts and ends with no toast.
class ScopedToastClock {
public:
    explicit ScopedToastClock(platform::Clock* clock) {
        AppToast::reset();
        AppToast::setClock(clock);
    }
    ~ScopedToastClock() {
        AppToast::reset();
        AppToast::setClock(nullptr);
    }
    ScopedToastClock(const ScopedToastClock&) = delete;
    ScopedToastClock& operator=(const ScopedToastClock&) = delete;
};

// The message of the toast on screen, or empty.
inline QString shownToastMessage() {
    const auto* view = AppToast::currentView();
    return view && view->isVisible() ? view->message() : QString();
}

}  // namespace corvane::testing
