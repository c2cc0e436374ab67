/*
 * Collects the application's names and version at each call.
 */
#include "runner/services/qt_package_info.h"

#include "app/app_main.h"

#include <QGuiApplication>

namespace corvane::runner {

platform::PackageInfo QtPackageInfo::packageInfo() const {
    const QString version = QString::fromLatin1(appVersion());
    // The build number is what follows the last dot: "1.4.27" gives "27".
    return {.appName = QGuiApplication::applicationDisplayName(),
            .packageName = QCoreApplication::applicationName(),
            .version = version,
            .buildNumber = version.section(u'.', -1)};
}

}  // namespace corvane::runner
