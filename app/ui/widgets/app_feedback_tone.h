#pragma once

#include <QString>

#include <chrono>

namespace corvane {

// Tone of a toast: success and info stay 3 s, warning 4 s, error 6 s.
enum class AppFeedbackTone { success, info, warning, error };

QString toString(AppFeedbackTone tone);
std::chrono::milliseconds feedbackDuration(AppFeedbackTone tone);

}  // namespace corvane
