/*
 * Sets the window up in two steps: the constructor fixes name, title and sizes, and awake later
 * installs the root view and registers the services against this window. Until awake has run,
 * rootView() is null.
 */
#include "runner/main_window.h"

#include "runner/generated_plugin_registrant.h"

#include "app/shell/app_window_size.h"

#include <QVBoxLayout>

namespace corvane::runner {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("main-window"));
    setWindowTitle(QStringLiteral("澜鸢"));
    resize(kInitialWidth, kInitialHeight);
    setMinimumSize(kAppMinimumWindowSize);
}

void MainWindow::awake(platform::ServiceRegistry& registry) {
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("root-view"));
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Installing the content may resize the window to the content's hint; the frame stays.
    const QRect frame = geometry();
    setCentralWidget(view);
    setGeometry(frame);
    update();
    // The window owns the view as its central widget; this guarded pointer only observes it.
    m_rootView = view;

    RegisterGeneratedPlugins(registry, *this);
}

}  // namespace corvane::runner
