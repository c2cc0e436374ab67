/*
 * Guards that throw ArgumentError on a bad id or mutation id and otherwise hand the value back, so
 * a check can sit inside the expression that uses it. The id checks all end in requirePositive,
 * and the path builder runs one before joining its text.
 */
#include "app/workbench/core/workbench_v2_project_repository_checks.h"

#include "app/core/app_exceptions.h"

namespace corvane {

namespace {
constexpr qsizetype kMaxClientMutationIdLength = 64;
}

std::int64_t requirePositive(std::int64_t value, const QString& name) {
    if (value <= 0) throw ArgumentError(name, QStringLiteral("must be positive"), qint64(value));
    return value;
}

std::int64_t requirePositiveId(std::int64_t id) { return requirePositive(id, QStringLiteral("id")); }

std::optional<std::int64_t> requireOptionalScriptCopyId(std::optional<std::int64_t> scriptCopyId) {
    if (scriptCopyId) requirePositive(*scriptCopyId, QStringLiteral("scriptCopyId"));
    return scriptCopyId;
}

QString requireClientMutationId(const QString& value) {
    const QString trimmed = value.trimmed();
    // Length is measured after trimming, so 64 characters with spaces around them pass, while the
    // error carries the untrimmed input.
    if (trimmed.isEmpty() || trimmed.size() > kMaxClientMutationIdLength) {
        throw ArgumentError(QStringLiteral("clientMutationId"),
                            QStringLiteral("must contain between 1 and 64 characters"), value);
    }
    return trimmed;
}

QString workbenchProjectPath(std::int64_t projectId) {
    requirePositiveId(projectId);
    return QLatin1String(kWorkbenchProjectsPath) + u'/' + QString::number(projectId);
}

}  // namespace corvane
