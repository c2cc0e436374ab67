#pragma once

#include "platform/crash_report_client.h"

#include <QStringList>

#include <deque>

namespace corvane::runner {

// The crash-report client of this program. There is no report transport on the machine, so an
// initialised client writes each captured error to the error log with the latest breadcrumbs;
// before initialisation captured errors are dropped.
class LocalCrashReportClient : public platform::CrashReportClient {
public:
    static constexpr std::size_t kBreadcrumbLimit = 100;

    QCoro::Task<void> init(Configure configure, AppRunner appRunner) override;
    bool isInitialized() const override { return m_initialized; }
    void captureException(std::exception_ptr error, QString stackTrace) override;
    void addBreadcrumb(QString category, QString message) override;

    const platform::CrashReportClientOptions& options() const { return m_options; }

private:
    platform::CrashReportClientOptions m_options;
    bool m_initialized = false;
    std::deque<QString> m_breadcrumbs;
};

}  // namespace corvane::runner
