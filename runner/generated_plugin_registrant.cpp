/*
 * Fills a service registry from one static table whose rows pair a channel with a function that
 * registers a service under it. RegisterGeneratedPlugins runs the rows against a registry and the
 * main window, and generatedPluginChannels reads the names from the same table, so the two cannot
 * drift apart. Since add refuses a taken channel, running the pass again on the same registry
 * throws unless its channels were removed first.
 */
#include "runner/generated_plugin_registrant.h"

#include "platform/connectivity.h"
#include "platform/crash_report_client.h"
#include "platform/display_wake_lock.h"
#include "platform/file_dialogs.h"
#include "platform/keychain_secure_storage.h"
#include "platform/link_opener.h"
#include "platform/native_library_registration.h"
#include "platform/package_info.h"
#include "platform/preferences_backend.h"
#include "platform/qsettings_preferences_backend.h"
#include "platform/screen_info.h"
#include "platform/secure_storage.h"
#include "platform/qt_file_dialogs.h"
#include "platform/service_registry.h"
#include "platform/system_media_player.h"
#include "platform/window_manager.h"
#include "runner/main_window.h"
#include "runner/services/local_crash_report_client.h"
#include "runner/services/local_display_wake_lock.h"
#include "runner/services/main_window_manager.h"
#include "runner/services/qt_connectivity.h"
#include "runner/services/qt_link_opener.h"
#include "runner/services/qt_package_info.h"
#include "runner/services/qt_screen_info.h"
#include "runner/services/deferred_system_media_playback.h"

#include <functional>
#include <vector>

namespace corvane::runner {

namespace {

using platform::ServiceRegistry;

struct Registration {
    // The pointer is stored without copying the text, so the text must live as long as the table.
    const char* channel;
    // std::function gives the captureless lambdas and the capturing one from marker a common type.
    std::function<void(ServiceRegistry&, const QString&, MainWindow&)> registerService;
};

// Makes the function for a row that registers a record holding just a library name, such as
// "sqlite3". The lambda keeps the bare pointer, so pass a string literal.
template <typename T>
auto marker(const char* library) {
    return [library](ServiceRegistry& registry, const QString& channel, MainWindow&) {
        // T is both interface and implementation here, so a lookup must ask for T itself.
        registry.add<T>(channel, std::make_shared<T>(T{.library = QString::fromLatin1(library)}));
    };
}

const std::vector<Registration>& registrations() {
    // Built on the first call and then shared. It holds functions, not services: a make_shared row
    // constructs a new object each time it runs, so two registries do not share it.
    static const std::vector<Registration> all{
        {platform::kConnectivityChannel,
         [](ServiceRegistry& r, const QString& c, MainWindow&) {
             // The explicit template argument is the type that get must name. Asking for
             // QtConnectivity instead of Connectivity would throw, although the object is one.
             r.add<platform::Connectivity>(c, std::make_shared<QtConnectivity>());
         }},
        {platform::kFilePickerChannel,
         [](ServiceRegistry& r, const QString& c, MainWindow&) {
             r.add<platform::FilePicker>(c, std::make_shared<platform::QtFilePicker>());
         }},
        {platform::kFilePanelsChannel,
         [](ServiceRegistry& r, const QString& c, MainWindow&) {
             r.add<platform::FilePanels>(c, std::make_shared<platform::QtFilePanels>());
         }},
        {platform::kSecureStorageChannel,
         [](ServiceRegistry& r, const QString& c, MainWindow&) {
             // To put InMemorySecureStorage under this channel in the same registry, remove this
             // entry first; a second add throws.
             r.add<platform::SecureStorage>(c, std::make_shared<platform::KeychainSecureStorage>());
         }},
        {platform::kLibmpvNativeChannel, marker<platform::NativeLibraryRegistration>("libmpv")},
        {platform::kLibmpvVideoChannel, marker<platform::NativeLibraryRegistration>("libmpv-video")},
        {platform::kPackageInfoChannel,
         [](ServiceRegistry& r, const QString& c, MainWindow&) {
             r.add<platform::PackageInfoSource>(c, std::make_shared<QtPackageInfo>());
         }},
        {platform::kScreenInfoChannel,
         [](ServiceRegistry& r, const QString& c, MainWindow&) {
             r.add<platform::ScreenInfo>(c, std::make_shared<QtScreenInfo>());
         }},
        {platform::kCrashReportChannel,
         [](ServiceRegistry& r, const QString& c, MainWindow&) {
             r.add<platform::CrashReportClient>(c, std::make_shared<LocalCrashReportClient>());
         }},
        {platform::kPreferencesChannel,
         [](ServiceRegistry& r, const QString& c, MainWindow&) {
             r.add<platform::PreferencesBackend>(c, platform::QSettingsPreferencesBackend::forCurrentUser());
         }},
        {platform::kSqliteNativeChannel, marker<platform::NativeLibraryRegistration>("sqlite3")},
        {platform::kLinkOpenerChannel,
         [](ServiceRegistry& r, const QString& c, MainWindow&) {
             r.add<platform::LinkOpener>(c, std::make_shared<QtLinkOpener>());
         }},
        {platform::kSystemMediaChannel,
         [](ServiceRegistry& r, const QString& c, MainWindow&) {
             r.add<platform::SystemMediaPlayback>(c, std::make_shared<DeferredSystemMediaPlayback>());
         }},
        {platform::kDisplayWakeLockChannel,
         [](ServiceRegistry& r, const QString& c, MainWindow&) {
             // The implementation is picked by the factory function. If it returned null, add
             // would throw and end the pass.
             r.add<platform::DisplayWakeLock>(c, createDisplayWakeLock());
         }},
        {platform::kWindowManagerChannel,
         [](ServiceRegistry& r, const QString& c, MainWindow& window) {
             // The only row that uses the window, which is why every function in the table takes
             // that parameter.
             r.add<platform::WindowManager>(c, std::make_shared<MainWindowManager>(&window));
         }},
    };
    return all;
}

}  // namespace

void RegisterGeneratedPlugins(ServiceRegistry& registry, MainWindow& window) {
    // Rows run in table order. If one throws, the earlier ones stay registered and the later ones
    // are not reached.
    for (const auto& registration : registrations()) {
        registration.registerService(registry, QString::fromLatin1(registration.channel), window);
    }
}

// Creates no service and needs no registry. Names come in table order, whereas
// ServiceRegistry::channels() returns them sorted, so compare the two lists without regard to
// order.
QStringList generatedPluginChannels() {
    QStringList channels;
    for (const auto& registration : registrations()) channels.append(QString::fromLatin1(registration.channel));
    return channels;
}

}  // namespace corvane::runner
