#include "runner/runner_app.h"

#include "app/app_main.h"
#include "platform/service_registry.h"
#include "runner/app_delegate.h"
#include "runner/generated_plugin_registrant.h"
#include "runner/main_window.h"

#include <QApplication>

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
    // Video players draw into textures that the video widgets' own GL contexts show.
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    prefetchFirstFrame();
    return runApplication(application, beforeApp);
}

}  // namespace corvane::runner
