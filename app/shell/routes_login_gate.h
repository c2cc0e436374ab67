#pragma once

#include "platform/provider_scope.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>

namespace corvane {

// Shows the login popup over context's window; true when the user signed in through it.
using LoginPrompt = std::function<QCoro::Task<bool>(QWidget* context)>;

// The login popup (LoginPopupRoute); tests replace it with a scripted answer.
extern const platform::Provider<const LoginPrompt> loginPromptProvider;

QCoro::Task<bool> promptLogin(QWidget* context, platform::ProviderRef ref);

// Runs action only for a signed-in user, asking for the login first when nobody is signed in.
// True when the action ran; false when the user did not sign in or context went away meanwhile.
// A failure of the action reaches the caller.
QCoro::Task<bool> ensureSignedInThen(QWidget* context, platform::ProviderRef ref,
                                     std::function<QCoro::Task<void>()> action);

}  // namespace corvane
