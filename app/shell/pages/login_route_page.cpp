/*
 * Shows a spinner while one coroutine settles the login and then navigates. Once the first frame
 * is out, signIn() notes the router and the `from` location, waits for ensureSignedInThen(), and
 * goes home if the action that leads to `from` did not run. It ends by emitting
 * signInStepFinished, provided the page still exists.
 */
#include "app/shell/pages/login_route_page.h"

#include "app/core/crash_report_zone.h"
#include "app/ui/app_theme.h"
#include "app/shell/routes.h"
#include "app/shell/routes_login_gate.h"
#include "app/ui/widgets/app_spinner.h"
#include "platform/frame_callbacks.h"
#include "platform/router.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace corvane {

namespace {

QCoro::Task<void> goTo(QPointer<platform::Router> router, std::optional<QString> from) {
    if (router && from && !from->isEmpty()) router->go(*from);
    co_return;
}

QCoro::Task<void> signIn(QPointer<LoginRoutePage> page, platform::ProviderRef ref) {
    QPointer<platform::Router> router = platform::Router::of(page);
    const std::optional<QString> from = router ? router->state().queryParameter(kLoginFromParameter) : std::nullopt;
    // Captures copies, so the action does not depend on the page; the QPointer turns null if the
    // router is destroyed first.
    auto action = [router, from] { return goTo(router, from); };
    const bool ran = co_await ensureSignedInThen(page, ref, action);
    if (!page) co_return;
    if (router && !ran) router->go(kHomeRoutePath);
    // Tested again because go() just above may have destroyed this page.
    if (page) emit page->signInStepFinished(ran);
}

}  // namespace

LoginRoutePage::LoginRoutePage(platform::ProviderRef ref, QWidget* parent) : QWidget(parent), m_ref(std::move(ref)) {
    setObjectName(QString::fromLatin1(kKey));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, appColor(AppPalette::kBackground));
    setPalette(pal);

    auto* spinner = new AppSpinner(this);
    auto* text = new QLabel(QStringLiteral("正在验证登录状态"), this);
    text->setObjectName(QString::fromLatin1(kLoadingTextKey));
    const AppTextStyle style = appTheme().text.body.withColor(appColor(AppPalette::kMutedText));
    text->setFont(style.font());
    QPalette textPalette = text->palette();
    textPalette.setColor(QPalette::WindowText, style.color);
    text->setPalette(textPalette);

    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addWidget(spinner, 0, Qt::AlignHCenter);
    layout->addSpacing(12);
    layout->addWidget(text, 0, Qt::AlignHCenter);
    layout->addStretch(1);

    // Waiting for the frame lets the loading view appear first and gives the page time to be
    // placed under a router, which signIn() looks up from it.
    platform::afterFirstFrame(this, [this] { runSignInStepOnce(); });
}

void LoginRoutePage::runSignInStepOnce() {
    if (m_started) return;
    // Set before the coroutine starts, so a repeated call during the wait cannot start a second
    // login.
    m_started = true;
    runInZone(signIn(QPointer<LoginRoutePage>(this), m_ref));
}

}  // namespace corvane
