#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace corvane {

// Named fields of a trace event, in order; a field without a value is left out.
using WorkbenchTraceFields = std::vector<std::pair<QString, std::optional<QString>>>;

// The workbench's debug trace: "#" counter " +" elapsed "ms " event, then " | " and the present
// fields as name=value joined by blanks. The counter and the stopwatch are the process's. The
// line is returned for tests and written nowhere.
QString workbenchTrace(const QString& event, const WorkbenchTraceFields& fields = {});

}  // namespace corvane
