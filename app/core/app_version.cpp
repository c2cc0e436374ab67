/*
 * Provides the application's version through a provider whose builder trims what Qt reports and
 * turns an empty result into no value, so blank text never reaches readers.
 */
#include "app/core/app_version.h"

#include <QCoreApplication>

namespace corvane {

const platform::Provider<const std::optional<QString>> appVersionProvider{
    QStringLiteral("appVersion"), [](platform::ProviderRef&) {
        const QString version = QCoreApplication::applicationVersion().trimmed();
        return std::make_shared<const std::optional<QString>>(version.isEmpty() ? std::nullopt
                                                                                : std::optional<QString>(version));
    }};

}  // namespace corvane
