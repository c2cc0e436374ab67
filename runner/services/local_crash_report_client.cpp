/*
 * Keeps breadcrumbs in memory and writes each captured error, with its stack trace and those
 * breadcrumbs, to the log as one text.
 */
#include "runner/services/local_crash_report_client.h"

#include "platform/logger.h"

namespace corvane::runner {

namespace {

QString describe(const std::exception_ptr& error) {
    if (!error) return QStringLiteral("no error");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

}  // namespace

QCoro::Task<void> LocalCrashReportClient::init(Configure configure, AppRunner appRunner) {
    if (configure) configure(m_options);
    // Set before appRunner starts, so errors captured while it runs are already logged.
    m_initialized = true;
    if (appRunner) co_await appRunner();
}

void LocalCrashReportClient::captureException(std::exception_ptr error, QString stackTrace) {
    if (!m_initialized) return;
    QString report = describe(error);
    if (!stackTrace.isEmpty()) report += u'\n' + stackTrace;
    if (!m_breadcrumbs.empty()) {
        report += QStringLiteral("\nbreadcrumbs:");
        for (const QString& crumb : m_breadcrumbs) report += QStringLiteral("\n  ") + crumb;
    }
    platform::logError(QStringLiteral("crash_report.capture"), report);
}

// Breadcrumbs are kept even before init, unlike errors. The 101st pushes out the oldest, so a
// report lists at most 100, oldest first; capturing an error does not clear them.
void LocalCrashReportClient::addBreadcrumb(QString category, QString message) {
    m_breadcrumbs.push_back(category + QStringLiteral(": ") + message);
    while (m_breadcrumbs.size() > kBreadcrumbLimit) m_breadcrumbs.pop_front();
}

}  // namespace corvane::runner
