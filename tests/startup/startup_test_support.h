/*
 * Stands in for the window manager and the crash-report client, so that tests can read back what
 * was asked of them. Neither class touches the real platform: results collect in public fields,
 * and a test sets the failure switches there beforehand. Failures are thrown inside coroutines, so
 * they reach the caller when it awaits the task.
 */
#pragma once

#include "app/core/app_exceptions.h"
#include "platform/crash_report_client.h"
#include "platform/window_manager.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <ostream>
#include <optional>
#include <vector>

// Readable failure messages for texts.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace corvane::testing {

// A window manager that notes each call; one call can be made to fail.
class RecordingWindowManager : public platform::WindowManager {
public:
    QStringList calls;
    bool minimized = false;
    // Must equal the text note() records: "show" does not match a call recorded as
    // "show(inactive)". While unset, no call fails.
    std::optional<QString> failOn;

    QCoro::Task<void> ensureInitialized() override { co_await note(QStringLiteral("ensureInitialized")); }
    QCoro::Task<void> waitUntilReadyToShow(std::optional<platform::WindowOptions>, std::function<void()> onReady) override {
        // A failure thrown here leaves onReady uncalled.
        co_await note(QStringLiteral("waitUntilReadyToShow"));
        if (onReady) onReady();
    }
    QCoro::Task<bool> isMinimized() override {
        co_await note(QStringLiteral("isMinimized"));
        co_return minimized;
    }
    QCoro::Task<void> restore() override {
        co_await note(QStringLiteral("restore"));
        minimized = false;
    }
    QCoro::Task<void> show(bool inactive) override {
        co_await note(inactive ? QStringLiteral("show(inactive)") : QStringLiteral("show"));
    }
    QCoro::Task<void> focus() override { co_await note(QStringLiteral("focus")); }

private:
    QCoro::Task<void> note(QString call) {
        // Recorded before the check, so a failing call still appears in calls.
        calls.append(call);
        if (failOn == call) throw StateError(call + QStringLiteral(" failed"));
        co_return;
    }
};

// A crash-report client that keeps what it is given.
class RecordingCrashReportClient : public platform::CrashReportClient {
public:
    int initCount = 0;
    platform::CrashReportClientOptions options;
    std::vector<std::exception_ptr> captured;
    bool failInit = false;

    QCoro::Task<void> init(Configure configure, AppRunner appRunner) override {
        ++initCount;
        // A failed start is counted, but configure and appRunner do not run and isInitialized()
        // stays false.
        if (failInit) throw StateError(QStringLiteral("crash reporting could not start"));
        if (configure) configure(options);
        // Set before appRunner, so code run by it already sees an initialized client.
        m_initialized = true;
        co_await appRunner();
    }
    bool isInitialized() const override { return m_initialized; }
    void captureException(std::exception_ptr error, QString) override { captured.push_back(std::move(error)); }
    void addBreadcrumb(QString, QString) override {}

private:
    bool m_initialized = false;
};

}  // namespace corvane::testing
