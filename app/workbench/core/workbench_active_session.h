#pragma once

#include "app/core/app_error.h"
#include "app/core/value_hash.h"
#include "app/workbench/core/workbench_records.h"
#include "app/workbench/core/workbench_step.h"
#include "app/workbench/core/workbench_task_kinds.h"

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace corvane {

// A limit of value episodes; ArgumentError (value, "must be positive") below 1.
EpisodeLimit checkedEpisodeLimit(std::int64_t value);
// The first integer in the text when it is above 0, else automatic ("auto", "0", "-5", "").
EpisodeLimit parseEpisodeLimit(const QString& text);
QString episodeLimitText(const EpisodeLimit& limit);  // "auto" or the count

// The unsaved input of a draft session.
struct WorkbenchLocalDraft final {
    QString projectTitle;
    QString ideaText;
    QString pastedScriptText;
    EpisodeLimit episodeLimit;
    QString aspectRatio = QStringLiteral("9:16");
    QString styleId;  // "" for none

    nlohmann::json toJson() const;

    bool operator==(const WorkbenchLocalDraft&) const = default;
    std::size_t hash() const {
        return hashValues(projectTitle, ideaText, pastedScriptText, episodeLimit, aspectRatio, styleId);
    }
};

// An AI task of the service that the session follows.
struct WorkbenchTaskRef final {
    std::int64_t taskId = 0;
    WorkbenchTaskScopeKind scopeKind = WorkbenchTaskScopeKind::project;
    std::optional<std::int64_t> projectId;
    std::optional<std::int64_t> scriptCopyId;
    WorkbenchRecoverableTaskType type = WorkbenchRecoverableTaskType::scriptGeneration;
    QDateTime startedAt;  // UTC

    // ArgumentError on the first rule the reference breaks.
    void check() const;
    nlohmann::json toJson() const;

    bool operator==(const WorkbenchTaskRef&) const = default;
    std::size_t hash() const { return hashValues(taskId, scopeKind, projectId, scriptCopyId, type, startedAt); }
};

// The signed-in user's active workbench session: a project with its step, title, content
// version and followed tasks, or a draft without a project that keeps its unsaved input.
struct WorkbenchActiveSession final {
    QString sessionId;
    std::optional<std::int64_t> projectId;  // none for a draft session
    QString projectTitle;
    WorkbenchStep currentStep = WorkbenchStep::script;
    std::optional<std::int64_t> contentVersion;
    QDateTime updatedAt = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    std::optional<WorkbenchLocalDraft> localDraft;
    std::vector<WorkbenchTaskRef> taskRefs;

    bool isDraft() const { return !projectId.has_value(); }

    // ArgumentError on the first rule the session (or one of its references) breaks.
    void check() const;

    struct Changes {
        std::optional<std::int64_t> contentVersion;
        std::optional<std::int64_t> projectId;
        std::optional<WorkbenchStep> currentStep;
        std::optional<QString> projectTitle;
        std::optional<QDateTime> updatedAt;
        std::optional<WorkbenchLocalDraft> localDraft;
        std::optional<std::vector<WorkbenchTaskRef>> taskRefs;
        bool clearLocalDraft = false;
        bool clearContentVersion = false;
    };
    // The session with the given fields replaced, checked again; the session id stays.
    WorkbenchActiveSession copyWith(const Changes& changes) const;

    // The persisted form, schema version 3.
    nlohmann::json toJson() const;

    bool operator==(const WorkbenchActiveSession&) const = default;
    std::size_t hash() const {
        return hashValues(sessionId, projectId, projectTitle, currentStep, contentVersion, updatedAt, localDraft,
                          taskRefs);
    }
};

// "Invalid active-session record.": a record whose fields read but break a session rule; cause
// is the message of the rule it broke.
class ActiveSessionRecordError : public AppErrorOf<ActiveSessionRecordError, WorkbenchDataException> {
public:
    static constexpr const char kTypeName[] = "ActiveSessionRecordError";
    explicit ActiveSessionRecordError(QString cause)
        : AppErrorOf(QStringLiteral("Invalid active-session record.")), m_cause(std::move(cause)) {}
    const QString& cause() const { return m_cause; }

private:
    QString m_cause;
};

// The session of a decoded record (schema versions 1 to 3); WorkbenchDataException naming the
// field, or ActiveSessionRecordError for a record that breaks a session rule.
WorkbenchActiveSession parseActiveSessionRecord(const nlohmann::json& record);
WorkbenchLocalDraft parseLocalDraft(const nlohmann::json& draft);
// legacy (schema below 3): every reference reads as a project reference.
WorkbenchTaskRef parseTaskRef(const nlohmann::json& ref, bool legacy);

inline constexpr int kActiveSessionSchemaVersion = 3;
// "workbench.active-session.v1." and the trimmed user id; ArgumentError (userId) when empty.
QString activeSessionKey(const QString& userId);

}  // namespace corvane
