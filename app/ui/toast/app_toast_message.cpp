/*
 * Builds the key that tells toasts apart from the tone's name and the trimmed message.
 */
#include "app/ui/toast/app_toast_message.h"

namespace corvane {

QString toastToneName(AppFeedbackTone tone) {
    switch (tone) {
    case AppFeedbackTone::success: return QStringLiteral("success");
    case AppFeedbackTone::info: return QStringLiteral("info");
    case AppFeedbackTone::warning: return QStringLiteral("warning");
    case AppFeedbackTone::error: return QStringLiteral("error");
    }
    return {};
}

// Under the info tone, " Saved " and "Saved" both give "info:Saved".
QString AppToastMessage::key() const { return toastToneName(tone) + QLatin1Char(':') + message.trimmed(); }

}  // namespace corvane
