#pragma once

#include <functional>

class QApplication;

namespace corvane::runner {

class MainWindow;

// The program: names the application, opens the main window with the root view as its
// content, registers the native services and hands over to App. Returns the event loop's code.
// beforeApp runs after the window is set up and before App starts (the start-up benchmark
// watches for the first frame there).
int runApplication(QApplication& application, const std::function<void(MainWindow&)>& beforeApp = {});

// The program from main: starts what the first frame needs and can start before the application
// object exists (decodes on workers), then makes the application and runs it as above.
int runProgram(int argc, char** argv, const std::function<void(MainWindow&)>& beforeApp = {});

}  // namespace corvane::runner
