#pragma once

#include "app/workbench/core/workbench_state.h"

#include <QString>

#include <optional>

namespace corvane {

// The one rule for a project's title: trimmed, else the trimmed fallback, else "未命名短剧".
struct WorkbenchProjectTitleRules final {
    static QString normaliseProjectTitle(const QString& title, const std::optional<QString>& fallback = std::nullopt);
    // The state with the normalised title (no fallback).
    static WorkbenchState applyTitle(const WorkbenchState& state, const QString& title);
};

}  // namespace corvane
