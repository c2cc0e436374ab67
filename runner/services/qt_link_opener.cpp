/*
 * Checks scheme and host before handing a link to the desktop; false means refused or not opened.
 */
#include "runner/services/qt_link_opener.h"

#include "platform/logger.h"

#include <QDesktopServices>

namespace corvane::runner {

bool QtLinkOpener::openExternal(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    const bool web = (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
    if (!url.isValid() || (!web && scheme != u"mailto")) {
        platform::logWarning(QStringLiteral("link_opener.refused"), QStringLiteral("scheme ") + scheme);
        return false;
    }
    return QDesktopServices::openUrl(url);
}

}  // namespace corvane::runner
