#include "runner/runner_app.h"

#include <QApplication>

int main(int argc, char** argv) {
    // Video players draw into textures that the video widgets' own GL contexts show.
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    return corvane::runner::runApplication(application);
}
