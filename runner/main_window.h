#pragma once

#include <QMainWindow>
#include <QPointer>

namespace corvane::platform {
class ServiceRegistry;
}

namespace corvane::runner {

// The program's one window. Its content is the root view, into which App puts the root widget.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    static constexpr int kInitialWidth = 1280;
    static constexpr int kInitialHeight = 800;

    explicit MainWindow(QWidget* parent = nullptr);

    // The set-up once the window exists: the root view becomes the content with the window's
    // frame kept, then the native services are registered.
    void awake(platform::ServiceRegistry& registry);

    QWidget* rootView() const { return m_rootView; }

private:
    QPointer<QWidget> m_rootView;
};

}  // namespace corvane::runner
