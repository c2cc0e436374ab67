#pragma once

#include "platform/provider_scope.h"

#include <QWidget>

namespace corvane {

// The page of "/login": a full-page loading view while it asks for the login, once per page,
// after its first frame. Signed in, it goes to the `from` location; otherwise home.
class LoginRoutePage : public QWidget {
    Q_OBJECT

public:
    static constexpr char kKey[] = "login-route-page";
    static constexpr char kLoadingTextKey[] = "login-route-loading-text";

    explicit LoginRoutePage(platform::ProviderRef ref, QWidget* parent = nullptr);

    bool signInStepStarted() const { return m_started; }

signals:
    // The sign-in step ended; ranAction is what ensureSignedInThen answered.
    void signInStepFinished(bool ranAction);

private:
    void runSignInStepOnce();

    platform::ProviderRef m_ref;
    bool m_started = false;
};

}  // namespace corvane
