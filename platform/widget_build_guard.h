#pragma once

#include <QString>

#include <exception>
#include <functional>

class QWidget;

namespace corvane::platform {

// What went wrong while a widget was being built.
struct WidgetBuildFailure {
    std::exception_ptr error;
    QString message;  // the error's text, for logs
};

// Makes the widget shown in place of one whose construction threw.
using WidgetErrorBuilder = std::function<QWidget*(const WidgetBuildFailure&)>;

// The process-wide builder; start-up installs the app's restart prompt. Until then a plain
// text names the failure. An empty builder restores that default.
void setWidgetErrorBuilder(WidgetErrorBuilder builder);
bool hasCustomWidgetErrorBuilder();

// Runs build and returns its widget; when it throws, logs the failure and returns the error
// builder's widget instead, so one broken screen never takes the window down.
QWidget* buildWidgetGuarded(const std::function<QWidget*()>& build);

}  // namespace corvane::platform
