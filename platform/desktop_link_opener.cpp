/*
 * Hands the URL to Qt's desktop services and returns their verdict.
 */
#include "platform/desktop_link_opener.h"

#include <QDesktopServices>

namespace corvane::platform {

bool DesktopLinkOpener::openExternal(const QUrl& url) { return QDesktopServices::openUrl(url); }

}  // namespace corvane::platform
