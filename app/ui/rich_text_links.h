#pragma once

#include "platform/link_opener.h"
#include "platform/provider_scope.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace corvane {

inline const QString kHttpsOnlyLinkMessage = QStringLiteral("仅支持打开 HTTPS 链接");
inline const QString kLinkOpenFailedMessage = QStringLiteral("链接打开失败，请重试");

// Opens a link outside the app; true when it was handed to the system.
using LinkLauncher = std::function<QCoro::Task<bool>(QUrl)>;

// Asks the link opener to open url in an external application; its answer.
QCoro::Task<bool> openExternalUrl(std::shared_ptr<platform::LinkOpener> opener, QUrl url);

// True only for text that parses as a URI with a scheme, the scheme "https" and a host.
bool isOpenableHttpsLink(const std::optional<QString>& link);

// The launcher's answer; false too when it throws.
QCoro::Task<bool> safeLaunch(LinkLauncher launcher, QUrl url);

// A link tapped in an agreement's body: only HTTPS links are opened, outside the app. A refused
// link shows "仅支持打开 HTTPS 链接"; a failed launch "链接打开失败，请重试" while context is still
// shown. Never throws.
QCoro::Task<void> openAgreementLink(QWidget* context, LinkLauncher launcher, std::optional<QString> link);

// The system's link opener; start-up overrides it with the registered native service.
extern const platform::Provider<platform::LinkOpener> linkOpenerProvider;
// The launcher agreement bodies open links with: openExternalUrl over the link opener.
extern const platform::Provider<const LinkLauncher> agreementLinkLauncherProvider;

}  // namespace corvane
