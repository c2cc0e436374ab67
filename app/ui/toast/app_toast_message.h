#pragma once

#include "app/core/value_hash.h"
#include "app/ui/widgets/app_feedback_tone.h"

#include <QString>

namespace corvane {

// One toast: a tone and the message, shown unchanged.
struct AppToastMessage final {
    AppFeedbackTone tone = AppFeedbackTone::info;
    QString message;

    // "error:网络连接失败": two toasts with the same key are the same toast.
    QString key() const;

    bool operator==(const AppToastMessage&) const = default;
    std::size_t hash() const { return hashValues(tone, message); }
};

// The tone's member name, as it appears in toast keys: "success", "info", "warning", "error".
QString toastToneName(AppFeedbackTone tone);

}  // namespace corvane
