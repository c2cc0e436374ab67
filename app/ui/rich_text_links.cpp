/*
 * Checks links from agreement text and hands the accepted ones to the system. openAgreementLink
 * refuses a link that fails isOpenableHttpsLink, otherwise awaits safeLaunch, which turns
 * exceptions into false, and reports a failure as a toast. The two providers at the end supply the
 * opener and the launcher built over it.
 */
#include "app/ui/rich_text_links.h"

#include "app/ui/toast/app_toast.h"
#include "platform/desktop_link_opener.h"
#include "platform/logger.h"

#include <QPointer>
#include <QWidget>

namespace corvane {

namespace {

const QString kTag = QStringLiteral("openAgreementLink");

// The launcher shares ownership of the opener, so the opener lives at least as long as the
// launcher.
LinkLauncher launcherOver(std::shared_ptr<platform::LinkOpener> opener) {
    return [opener = std::move(opener)](QUrl url) { return openExternalUrl(opener, std::move(url)); };
}

}  // namespace

QCoro::Task<bool> openExternalUrl(std::shared_ptr<platform::LinkOpener> opener, QUrl url) {
    if (!opener) co_return false;
    co_return opener->openExternal(url);
}

bool isOpenableHttpsLink(const std::optional<QString>& link) {
    if (!link) return false;
    const QUrl url(*link, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty()) return false;
    return url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

QCoro::Task<bool> safeLaunch(LinkLauncher launcher, QUrl url) {
    if (!launcher) co_return false;
    try {
        co_return co_await launcher(std::move(url));
    } catch (const std::exception& error) {
        platform::logDebug(kTag, QStringLiteral("launch failed: %1").arg(QString::fromUtf8(error.what())));
    } catch (...) {
        platform::logDebug(kTag, QStringLiteral("launch failed"));
    }
    co_return false;
}

QCoro::Task<void> openAgreementLink(QWidget* context, LinkLauncher launcher, std::optional<QString> link) {
    // The widget may be deleted while the launch is awaited; the guarded pointer then turns null
    // instead of dangling.
    QPointer<QWidget> screen(context);
    if (!isOpenableHttpsLink(link)) {
        showErrorToast(context, kHttpsOnlyLinkMessage);
        co_return;
    }
    const bool launched = co_await safeLaunch(std::move(launcher), QUrl(*link, QUrl::StrictMode));
    // A dialog that closed meanwhile says nothing.
    if (!launched && screen && screen->isVisible()) showErrorToast(screen, kLinkOpenFailedMessage);
}

const platform::Provider<platform::LinkOpener> linkOpenerProvider{
    QStringLiteral("linkOpener"),
    [](platform::ProviderRef&) -> std::shared_ptr<platform::LinkOpener> {
        return std::make_shared<platform::DesktopLinkOpener>();
    }};

const platform::Provider<const LinkLauncher> agreementLinkLauncherProvider{
    QStringLiteral("agreementLinkLauncher"), [](platform::ProviderRef& ref) {
        return std::make_shared<const LinkLauncher>(launcherOver(ref.read(linkOpenerProvider)));
    }};

}  // namespace corvane
