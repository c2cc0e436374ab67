/*
 * Puts the login popup in front of an action that needs a signed-in user. ensureSignedInThen reads
 * the session state, asks through promptLogin when nobody is signed in, and starts the action only
 * once that state agrees.
 */
#include "app/shell/routes_login_gate.h"

#include "app/account/auth_state_notifier.h"
#include "app/account/login/login_popup_route.h"

#include <QCoroTimer>
#include <QPointer>

#include <chrono>

namespace corvane {

namespace {

bool isSignedIn(const platform::ProviderRef& ref) { return ref.read(authStateNotifierProvider)->state().isSignedIn(); }

// The end of the current frame: work already posted (layout, paint) runs first.
QCoro::Task<void> endOfFrame() { co_await QCoro::sleepFor(std::chrono::milliseconds(0)); }

}  // namespace

const platform::Provider<const LoginPrompt> loginPromptProvider{
    QStringLiteral("loginPrompt"), [](platform::ProviderRef& ref) {
        return std::make_shared<const LoginPrompt>(
            [ref](QWidget* context) { return LoginPopupRoute::show(context, ref); });
    }};

QCoro::Task<bool> promptLogin(QWidget* context, platform::ProviderRef ref) {
    const auto prompt = ref.read(loginPromptProvider);
    co_return co_await (*prompt)(context);
}

QCoro::Task<bool> ensureSignedInThen(QWidget* context, platform::ProviderRef ref,
                                     std::function<QCoro::Task<void>()> action) {
    // The widget can be destroyed while the coroutine is suspended; QPointer then turns null, so
    // it is tested after each wait on the login path.
    QPointer<QWidget> mounted(context);
    if (!isSignedIn(ref)) {
        const bool signedIn = co_await promptLogin(context, ref);
        if (!mounted || !signedIn) co_return false;
        co_await endOfFrame();
        if (!mounted) co_return false;
        // The popup's answer alone is not enough: the session state is read again, since it
        // decides and may have changed during the wait.
        if (!isSignedIn(ref)) co_return false;
    }
    co_await action();
    co_return true;
}

}  // namespace corvane
