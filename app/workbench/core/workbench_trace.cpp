/*
 * Formats a numbered trace line with the time passed since the first call.
 */
#include "app/workbench/core/workbench_trace.h"

#include <QElapsedTimer>
#include <QStringList>

namespace corvane {

QString workbenchTrace(const QString& event, const WorkbenchTraceFields& fields) {
    static qint64 counter = 0;
    static QElapsedTimer stopwatch;
    // Started by the first call, so elapsed times count from there and not from the start of the
    // process.
    if (!stopwatch.isValid()) stopwatch.start();

    QStringList present;
    for (const auto& [name, value] : fields)
        if (value) present << name + u'=' + *value;
    const QString suffix = present.isEmpty() ? QString() : QStringLiteral(" | ") + present.join(u' ');
    return QStringLiteral("#%1 +%2ms ").arg(++counter).arg(stopwatch.elapsed()) + event + suffix;
}

}  // namespace corvane
