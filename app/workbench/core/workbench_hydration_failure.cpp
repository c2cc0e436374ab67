/*
 * Turns a failed load into an exception whose text names the load that failed and then the failure
 * beneath it.
 */
#include "app/workbench/core/workbench_hydration_failure.h"

#include "app/core/app_exceptions.h"

namespace corvane {

QString toString(WorkbenchHydrationFailureSource source) {
    switch (source) {
        case WorkbenchHydrationFailureSource::projectMetadata:
            return QStringLiteral("WorkbenchHydrationFailureSource.projectMetadata");
        case WorkbenchHydrationFailureSource::stepResource:
            return QStringLiteral("WorkbenchHydrationFailureSource.stepResource");
    }
    return {};
}

WorkbenchHydrationException::WorkbenchHydrationException(WorkbenchHydrationFailureSource source,
                                                         std::exception_ptr cause)
    : m_source(source), m_cause(std::move(cause)) {
    // Reads m_cause because cause has already been moved from. The text is built once here and
    // stored, so what() can return a pointer into it without allocating.
    m_what = (QStringLiteral("Workbench hydration failed (") + toString(source) + QStringLiteral("): ") +
              exceptionText(m_cause))
                 .toStdString();
}

}  // namespace corvane
