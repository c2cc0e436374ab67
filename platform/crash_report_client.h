#pragma once

#include <QCoroTask>
#include <QString>

#include <exception>
#include <functional>

namespace corvane::platform {

inline constexpr auto kCrashReportChannel = "corvane/crash_report";

struct CrashReportClientOptions {
    QString endpoint;
    double tracesSampleRate = 0.0;

    bool operator==(const CrashReportClientOptions&) const = default;
};

// Receives the app's uncaught errors. Errors captured before init() are dropped.
class CrashReportClient {
public:
    using Configure = std::function<void(CrashReportClientOptions&)>;
    using AppRunner = std::function<QCoro::Task<void>()>;

    virtual ~CrashReportClient() = default;

    // Lets configure fill the options, starts reporting, then runs (and awaits) the app.
    virtual QCoro::Task<void> init(Configure configure, AppRunner appRunner) = 0;
    virtual bool isInitialized() const = 0;
    // Never throws.
    virtual void captureException(std::exception_ptr error, QString stackTrace) = 0;
    virtual void addBreadcrumb(QString category, QString message) = 0;
};

}  // namespace corvane::platform
