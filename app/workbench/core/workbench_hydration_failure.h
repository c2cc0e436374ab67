#pragma once

#include <QString>

#include <exception>
#include <string>

namespace corvane {

// Which load of a project's opening failed: the project snapshot, or the copy list or step data.
enum class WorkbenchHydrationFailureSource { projectMetadata, stepResource };

QString toString(WorkbenchHydrationFailureSource source);  // "WorkbenchHydrationFailureSource.stepResource"

// A project's opening failed; the page shows it as its load error. The cause is the failure of
// the load (an app error for a failed request).
class WorkbenchHydrationException : public std::exception {
public:
    WorkbenchHydrationException(WorkbenchHydrationFailureSource source, std::exception_ptr cause);

    WorkbenchHydrationFailureSource source() const { return m_source; }
    const std::exception_ptr& cause() const { return m_cause; }
    QString message() const { return QString::fromStdString(m_what); }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    WorkbenchHydrationFailureSource m_source;
    std::exception_ptr m_cause;
    std::string m_what;
};

// A build that a newer build (or its own disposal) overtook: it publishes nothing, and whoever
// waited for it waits for the newer one.
class WorkbenchSupersededBuildException : public std::exception {
public:
    const char* what() const noexcept override { return "Workbench build was superseded"; }
};

}  // namespace corvane
