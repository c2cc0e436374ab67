#pragma once

#include <QStringList>

namespace corvane::platform {
class ServiceRegistry;
}

namespace corvane::runner {

class MainWindow;

// Registers the fifteen native services under their channels, in this order: connectivity,
// file picker, file panels, keychain, libmpv libraries, libmpv video output, package
// information, screens, crash reports, preferences, SQLite library, links, system media,
// display wake, window management.
void RegisterGeneratedPlugins(platform::ServiceRegistry& registry, MainWindow& window);

// The channels in their registration order.
QStringList generatedPluginChannels();

}  // namespace corvane::runner
