/*
 * Chooses the title a project carries, so that a blank one never enters the state through
 * applyTitle.
 */
#include "app/workbench/core/workbench_project_title_rules.h"

#include "app/workbench/core/workbench_project_opening.h"

namespace corvane {

// For example, " A " gives "A", and a blank title with the fallback " B " gives "B".
QString WorkbenchProjectTitleRules::normaliseProjectTitle(const QString& title, const std::optional<QString>& fallback) {
    const QString trimmed = title.trimmed();
    if (!trimmed.isEmpty()) return trimmed;
    const QString fallbackTrimmed = fallback.value_or(QString()).trimmed();
    if (!fallbackTrimmed.isEmpty()) return fallbackTrimmed;
    return QString::fromUtf8(kUntitledProjectTitle);
}

WorkbenchState WorkbenchProjectTitleRules::applyTitle(const WorkbenchState& state, const QString& title) {
    // A blank title therefore shows the default title, not the previous one.
    return state.copyWith({.projectTitle = normaliseProjectTitle(title)});
}

}  // namespace corvane
