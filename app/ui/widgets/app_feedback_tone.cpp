/*
 * Maps each toast tone to a printable name and to the time it stays up, with more serious tones
 * staying longer.
 */
#include "app/ui/widgets/app_feedback_tone.h"

namespace corvane {

QString toString(AppFeedbackTone tone) {
    switch (tone) {
    case AppFeedbackTone::success: return QStringLiteral("AppFeedbackTone.success");
    case AppFeedbackTone::info: return QStringLiteral("AppFeedbackTone.info");
    case AppFeedbackTone::warning: return QStringLiteral("AppFeedbackTone.warning");
    case AppFeedbackTone::error: return QStringLiteral("AppFeedbackTone.error");
    }
    // Only a value cast from outside the enum gets here; it yields a null string.
    return {};
}

std::chrono::milliseconds feedbackDuration(AppFeedbackTone tone) {
    using namespace std::chrono_literals;
    switch (tone) {
    case AppFeedbackTone::success:
    case AppFeedbackTone::info: return 3s;
    case AppFeedbackTone::warning: return 4s;
    case AppFeedbackTone::error: return 6s;
    }
    // Same fallback case, treated like success.
    return 3s;
}

}  // namespace corvane
