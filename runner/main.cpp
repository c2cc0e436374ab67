#include "runner/runner_app.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    return corvane::runner::runApplication(application);
}
