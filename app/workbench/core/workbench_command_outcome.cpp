/*
 * Turns command statuses and reasons into text, both as enum names and as messages for the user.
 * commandOutcomeMessage() first decides by status whether there is a message at all, then prefers
 * the command's own text, and falls back to one of two tables, one for blocked and one for failed
 * commands.
 */
#include "app/workbench/core/workbench_command_outcome.h"

namespace corvane {

QString toString(WorkbenchCommandStatus status) {
    switch (status) {
        case WorkbenchCommandStatus::applied: return QStringLiteral("WorkbenchCommandStatus.applied");
        case WorkbenchCommandStatus::blocked: return QStringLiteral("WorkbenchCommandStatus.blocked");
        case WorkbenchCommandStatus::stale: return QStringLiteral("WorkbenchCommandStatus.stale");
        case WorkbenchCommandStatus::cancelled: return QStringLiteral("WorkbenchCommandStatus.cancelled");
        case WorkbenchCommandStatus::failed: return QStringLiteral("WorkbenchCommandStatus.failed");
    }
    // The switch has no default, so compilers can warn when a new status lacks a case; a value
    // outside the enum gives an empty string.
    return {};
}

QString toString(WorkbenchCommandReason reason) {
    switch (reason) {
        case WorkbenchCommandReason::cancelled: return QStringLiteral("WorkbenchCommandReason.cancelled");
        case WorkbenchCommandReason::conflict: return QStringLiteral("WorkbenchCommandReason.conflict");
        case WorkbenchCommandReason::duplicate: return QStringLiteral("WorkbenchCommandReason.duplicate");
        case WorkbenchCommandReason::malformedResponse:
            return QStringLiteral("WorkbenchCommandReason.malformedResponse");
        case WorkbenchCommandReason::network: return QStringLiteral("WorkbenchCommandReason.network");
        case WorkbenchCommandReason::overloaded: return QStringLiteral("WorkbenchCommandReason.overloaded");
        case WorkbenchCommandReason::saturated: return QStringLiteral("WorkbenchCommandReason.saturated");
        case WorkbenchCommandReason::unknown: return QStringLiteral("WorkbenchCommandReason.unknown");
        case WorkbenchCommandReason::validation: return QStringLiteral("WorkbenchCommandReason.validation");
    }
    return {};
}

namespace {

// The table for commands that were blocked. An absent reason counts as unknown and gets the
// default text, as do cancelled, network and malformedResponse, which have no case here.
QString blockedText(const std::optional<WorkbenchCommandReason>& reason) {
    switch (reason.value_or(WorkbenchCommandReason::unknown)) {
        case WorkbenchCommandReason::duplicate: return QStringLiteral("相同的 AI 任务正在处理中，请稍候");
        case WorkbenchCommandReason::saturated: return QStringLiteral("AI 任务队列已满，请稍后重试");
        case WorkbenchCommandReason::validation: return QStringLiteral("当前操作暂不可用，请检查后重试");
        case WorkbenchCommandReason::conflict: return QStringLiteral("项目状态已变化，请刷新后重试");
        case WorkbenchCommandReason::overloaded: return QStringLiteral("AI 服务繁忙，请稍后重试");
        default: return QStringLiteral("AI 任务暂时无法开始，请稍后重试");
    }
}

// The table for commands that failed. It words validation differently from blockedText(), and
// duplicate and saturated have no case here, so they end in the default text.
QString failedText(const std::optional<WorkbenchCommandReason>& reason) {
    switch (reason.value_or(WorkbenchCommandReason::unknown)) {
        case WorkbenchCommandReason::network: return QStringLiteral("网络连接失败，请检查网络后重试");
        case WorkbenchCommandReason::validation: return QStringLiteral("请求参数无效，请检查后重试");
        case WorkbenchCommandReason::conflict: return QStringLiteral("项目状态已变化，请刷新后重试");
        case WorkbenchCommandReason::overloaded: return QStringLiteral("AI 服务繁忙，请稍后重试");
        case WorkbenchCommandReason::malformedResponse: return QStringLiteral("AI 服务返回异常，请稍后重试");
        default: return QStringLiteral("AI 任务执行失败，请稍后重试");
    }
}

}  // namespace

std::optional<QString> commandOutcomeMessage(WorkbenchCommandStatus status,
                                             const std::optional<WorkbenchCommandReason>& reason,
                                             const std::optional<QString>& message) {
    // Applied, stale and cancelled outcomes stay silent even when they carry a message.
    if (status != WorkbenchCommandStatus::blocked && status != WorkbenchCommandStatus::failed) return std::nullopt;
    if (message) {
        const QString trimmed = message->trimmed();
        // A message of blanks counts as none: "  " with blocked and duplicate gives the duplicate
        // text, while " abc " gives "abc".
        if (!trimmed.isEmpty()) return trimmed;
    }
    return status == WorkbenchCommandStatus::blocked ? blockedText(reason) : failedText(reason);
}

}  // namespace corvane
