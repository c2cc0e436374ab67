#include "runner/runner_app.h"

#include "app/app_main.h"
#include "platform/service_registry.h"
#include "runner/app_delegate.h"
#include "runner/generated_plugin_registrant.h"
#include "runner/main_window.h"

#include <QApplication>
#include <QFontDatabase>

#include <future>
#include <memory>

namespace corvane::runner {

int runApplication(QApplication& application, const std::function<void(MainWindow&)>& beforeApp) {
    QApplication::setOrganizationName(QStringLiteral("corvane"));
    QApplication::setApplicationName(QStringLiteral("corvane"));
    QApplication::setApplicationDisplayName(QStringLiteral("澜鸢"));
    QApplication::setApplicationVersion(QString::fromLatin1(appVersion()));
    // Closing the main window quits.
    QApplication::setQuitOnLastWindowClosed(true);
    installAppDelegateBehaviour();

    // The registry outlives the window, whose content is where App keeps its services.
    platform::ServiceRegistry registry;
    auto window = std::make_unique<MainWindow>();
    window->awake(registry);
    if (beforeApp) beforeApp(*window);
    appMain(AppHost{.services = &registry, .rootView = window->rootView()});
    const int code = application.exec();
    window.reset();
    return code;
}

int runProgram(int argc, char** argv, const std::function<void(MainWindow&)>& beforeApp) {
    // No Qt::AA_ShareOpenGLContexts: its share context loads the GL driver inside QApplication's
    // constructor. The first video player makes the share context the video widgets need.
    QApplication application(argc, argv);
    // fontconfig reads its configuration and lists every font (5 ms) when the font database is
    // first asked; asked here on a worker, that runs beside the start-up until its first text.
    // The wait at the end of this scope keeps it inside the application's life.
    const auto fontDatabase = std::async(std::launch::async, [] { QFontDatabase::families(); });
    prefetchFirstFrame();
    return runApplication(application, beforeApp);
}

}  // namespace corvane::runner
