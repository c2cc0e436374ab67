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

// The program from main: makes the application, starts the first frame's decodes on workers
// (prefetchFirstFrame), then runs it as above.
int runProgram(int argc, char** argv, const std::function<void(MainWindow&)>& beforeApp = {});

}  // namespace corvane::runner
