/*
 * Holds the rules of the saved workbench session and converts it to and from JSON. Reading goes
 * from parseActiveSessionRecord through the typed readers, parseLocalDraft and parseTaskRef, then
 * through check(); copyWith ends in the same check(), so both ways yield a session that keeps the
 * rules. A session is either a project session, which may have task references but no local draft,
 * or a draft session without references. The key and enum names that toJson writes must match what
 * the readers look for.
 */
#include "app/workbench/core/workbench_active_session.h"

#include "app/core/app_exceptions.h"
#include "app/core/json_validators.h"

#include <QRegularExpression>

#include <utility>

namespace corvane {

namespace {

const QString kPositiveInteger = QStringLiteral("must be a positive integer");

// An absent value passes, so a caller that needs one has to test for presence first, as
// WorkbenchTaskRef::check does.
void requirePositive(const char* name, const std::optional<std::int64_t>& value) {
    if (value && *value <= 0) throw ArgumentError(QString::fromLatin1(name), kPositiveInteger, QVariant::fromValue(*value));
}

void requireUtc(const char* name, const QDateTime& time) {
    if (!time.isValid() || time.timeSpec() != Qt::UTC) {
        throw ArgumentError(QString::fromLatin1(name), QStringLiteral("must be UTC"), time.toString(Qt::ISODateWithMs));
    }
}

nlohmann::json optionalNumber(const std::optional<std::int64_t>& value) {
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

std::string isoUtc(const QDateTime& time) { return time.toUTC().toString(Qt::ISODateWithMs).toStdString(); }

// Readers of the persisted form: each failure names the key with its suffix.
[[noreturn]] void failField(std::string_view key, const char* suffix) {
    throw WorkbenchDataException(QString::fromUtf8(key.data(), qsizetype(key.size())) + QLatin1String(suffix));
}

QString readString(const nlohmann::json& object, std::string_view key) {
    const auto& value = jsonFieldOrNull(object, key);
    if (!value.is_string()) failField(key, " must be a string.");
    return QString::fromStdString(value.get_ref<const std::string&>());
}

std::int64_t readPositive(const nlohmann::json& object, std::string_view key) {
    const auto number = jsonExactInt(jsonFieldOrNull(object, key));
    if (!number || *number <= 0) failField(key, " must be a positive integer.");
    return *number;
}

std::optional<std::int64_t> readPositiveOrNull(const nlohmann::json& object, std::string_view key) {
    const auto& value = jsonFieldOrNull(object, key);
    if (value.is_null()) return std::nullopt;
    const auto number = jsonExactInt(value);
    if (!number || *number <= 0) failField(key, " must be a positive integer or null.");
    return number;
}

QDateTime readUtcTimestamp(const nlohmann::json& object, std::string_view key) {
    const auto& value = jsonFieldOrNull(object, key);
    if (!value.is_string()) failField(key, " must be a UTC timestamp.");
    const QDateTime parsed = QDateTime::fromString(QString::fromStdString(value.get<std::string>()), Qt::ISODateWithMs);
    // A text without a zone designator reads as local time, which says nothing of the instant.
    if (!parsed.isValid() || parsed.timeSpec() == Qt::LocalTime) failField(key, " must be a UTC timestamp.");
    // A text with an offset is accepted and converted: 10:00 at +02:00 becomes 08:00 UTC. The
    // conversion is also what lets the value pass requireUtc in check().
    return parsed.toUTC();
}

// The lookup is passed in so that one reader serves several enums; a name it does not know raises
// instead of falling back to a default member.
template <typename Enum>
Enum readMember(const nlohmann::json& object, std::string_view key, std::optional<Enum> (*fromName)(const QString&)) {
    const auto member = fromName(readString(object, key));
    if (!member) failField(key, " is invalid.");
    return *member;
}

// Compares against memberName, the same function toJson writes with, so the stored names follow
// the current ones: renaming a step makes records with its old name unreadable.
std::optional<WorkbenchStep> workbenchStepFromName(const QString& name) {
    for (const WorkbenchStep step : kWorkbenchSteps) {
        if (memberName(step) == name) return step;
    }
    return std::nullopt;
}

}  // namespace

EpisodeLimit checkedEpisodeLimit(std::int64_t value) {
    if (value <= 0) throw ArgumentError(QStringLiteral("value"), QStringLiteral("must be positive"), QVariant::fromValue(value));
    return EpisodeLimit::of(value);
}

// Takes the first run of digits anywhere in the text, with a minus sign directly before it. "about
// 12" gives 12 and "3-5" gives 3; "-3" is matched whole and so becomes automatic, not 3. Text
// without digits, 0 and numbers beyond 64 bits also become automatic.
EpisodeLimit parseEpisodeLimit(const QString& text) {
    static const QRegularExpression kNumber(QStringLiteral("-?\\d+"));
    const auto match = kNumber.match(text);
    if (!match.hasMatch()) return EpisodeLimit::automatic();
    bool ok = false;
    const qint64 value = match.captured(0).toLongLong(&ok);
    return ok && value > 0 ? EpisodeLimit::of(value) : EpisodeLimit::automatic();
}

// "auto" contains no digits, so parseEpisodeLimit reads it back as automatic and a saved limit
// survives the round trip.
QString episodeLimitText(const EpisodeLimit& limit) {
    return limit.count ? QString::number(*limit.count) : QStringLiteral("auto");
}

// The limit is stored as text like its neighbours, since parseLocalDraft reads each of these keys
// with readString, which raises when the value is no string.
nlohmann::json WorkbenchLocalDraft::toJson() const {
    nlohmann::json json = nlohmann::json::object();
    json["projectTitle"] = projectTitle.toStdString();
    json["ideaText"] = ideaText.toStdString();
    json["pastedScriptText"] = pastedScriptText.toStdString();
    json["episodeLimit"] = episodeLimitText(episodeLimit).toStdString();
    json["aspectRatio"] = aspectRatio.toStdString();
    json["styleId"] = styleId.toStdString();
    return json;
}

// Each scope fixes which ids must be present and which absent: copy needs both, project needs
// projectId alone, user has neither. The start time must be UTC in all three.
void WorkbenchTaskRef::check() const {
    if (taskId <= 0) throw ArgumentError(QStringLiteral("taskId"), kPositiveInteger, QVariant::fromValue(taskId));
    switch (scopeKind) {
        case WorkbenchTaskScopeKind::copy:
            if (!projectId || !scriptCopyId) {
                throw ArgumentError(QStringLiteral("A copy task reference needs projectId and scriptCopyId."));
            }
            requirePositive("projectId", projectId);
            requirePositive("scriptCopyId", scriptCopyId);
            break;
        case WorkbenchTaskScopeKind::project:
            if (!projectId) throw ArgumentError(QStringLiteral("A project task reference needs projectId."));
            requirePositive("projectId", projectId);
            if (scriptCopyId) throw ArgumentError(QStringLiteral("A project task reference cannot contain scriptCopyId."));
            break;
        case WorkbenchTaskScopeKind::user:
            if (projectId || scriptCopyId) {
                throw ArgumentError(QStringLiteral("A user task reference cannot contain project or copy identity."));
            }
            break;
    }
    requireUtc("startedAt", startedAt);
}

nlohmann::json WorkbenchTaskRef::toJson() const {
    nlohmann::json json = nlohmann::json::object();
    json["taskId"] = taskId;
    json["scopeKind"] = memberName(scopeKind).toStdString();
    json["projectId"] = optionalNumber(projectId);
    json["scriptCopyId"] = optionalNumber(scriptCopyId);
    json["type"] = memberName(type).toStdString();
    json["startedAt"] = isoUtc(startedAt);
    return json;
}

void WorkbenchActiveSession::check() const {
    if (sessionId.trimmed().isEmpty()) {
        throw ArgumentError(QStringLiteral("sessionId"), QStringLiteral("must not be empty"), sessionId);
    }
    requirePositive("projectId", projectId);
    requirePositive("contentVersion", contentVersion);
    requireUtc("updatedAt", updatedAt);
    if (projectId && localDraft) throw ArgumentError(QStringLiteral("A project session cannot contain a local draft."));
    if (!projectId && !taskRefs.empty()) {
        throw ArgumentError(QStringLiteral("A draft session cannot contain task references."));
    }
    for (const auto& ref : taskRefs) {
        ref.check();
        // Copy references pass when their project is the session's. User references fit no
        // session: a project session refuses them here, and a draft session may hold no references
        // at all.
        if (projectId && (ref.scopeKind == WorkbenchTaskScopeKind::user || ref.projectId != projectId)) {
            throw ArgumentError(QStringLiteral("Task references must belong to the session project."));
        }
    }
}

// Works on a copy and checks only the finished result, so a throw leaves this session as it was,
// and changes that would be invalid one by one can be made together. Binding a session with a
// local draft to project 7 needs projectId and clearLocalDraft in one call; projectId alone raises
// because the draft is still there.
WorkbenchActiveSession WorkbenchActiveSession::copyWith(const Changes& changes) const {
    if (changes.contentVersion && changes.clearContentVersion) {
        throw ArgumentError(QStringLiteral("Cannot set and clear contentVersion together."));
    }
    WorkbenchActiveSession next = *this;
    if (changes.clearContentVersion) {
        next.contentVersion.reset();
    } else if (changes.contentVersion) {
        next.contentVersion = changes.contentVersion;
    }
    if (changes.projectId) next.projectId = changes.projectId;
    if (changes.currentStep) next.currentStep = *changes.currentStep;
    if (changes.projectTitle) next.projectTitle = *changes.projectTitle;
    if (changes.updatedAt) next.updatedAt = *changes.updatedAt;
    // Clearing wins when a new draft is given along with it, whereas the same pair for
    // contentVersion raises above.
    if (changes.clearLocalDraft) {
        next.localDraft.reset();
    } else if (changes.localDraft) {
        next.localDraft = changes.localDraft;
    }
    if (changes.taskRefs) next.taskRefs = *changes.taskRefs;
    next.check();
    return next;
}

nlohmann::json WorkbenchActiveSession::toJson() const {
    nlohmann::json json = nlohmann::json::object();
    json["schemaVersion"] = kActiveSessionSchemaVersion;
    json["sessionId"] = sessionId.toStdString();
    json["projectId"] = optionalNumber(projectId);
    json["projectTitle"] = projectTitle.toStdString();
    json["currentStep"] = memberName(currentStep).toStdString();
    json["contentVersion"] = optionalNumber(contentVersion);
    json["updatedAt"] = isoUtc(updatedAt);
    json["localDraft"] = localDraft ? localDraft->toJson() : nlohmann::json(nullptr);
    nlohmann::json refs = nlohmann::json::array();
    for (const auto& ref : taskRefs) refs.push_back(ref.toJson());
    json["taskRefs"] = std::move(refs);
    return json;
}

// Braced initialisers are evaluated in order, so the first bad key from the top is the one
// reported. The episode limit must be a string, but text without a usable number becomes automatic
// instead of raising.
WorkbenchLocalDraft parseLocalDraft(const nlohmann::json& draft) {
    return {.projectTitle = readString(draft, "projectTitle"),
            .ideaText = readString(draft, "ideaText"),
            .pastedScriptText = readString(draft, "pastedScriptText"),
            .episodeLimit = parseEpisodeLimit(readString(draft, "episodeLimit")),
            .aspectRatio = readString(draft, "aspectRatio"),
            .styleId = readString(draft, "styleId")};
}

// References in records of an older schema are read without scopeKind and count as project
// references. An id the scope forbids is still read when present, and check() then rejects it: a
// project reference with scriptCopyId 5 gets through the reader and fails there.
WorkbenchTaskRef parseTaskRef(const nlohmann::json& ref, bool legacy) {
    WorkbenchTaskRef parsed;
    parsed.scopeKind = legacy ? WorkbenchTaskScopeKind::project
                              : readMember(ref, "scopeKind", &workbenchTaskScopeKindFromName);
    parsed.taskId = readPositive(ref, "taskId");
    parsed.projectId = parsed.scopeKind == WorkbenchTaskScopeKind::user
                           ? readPositiveOrNull(ref, "projectId")
                           : std::optional<std::int64_t>(readPositive(ref, "projectId"));
    parsed.scriptCopyId = parsed.scopeKind == WorkbenchTaskScopeKind::copy
                              ? std::optional<std::int64_t>(readPositive(ref, "scriptCopyId"))
                              : readPositiveOrNull(ref, "scriptCopyId");
    parsed.type = readMember(ref, "type", &workbenchRecoverableTaskTypeFromName);
    parsed.startedAt = readUtcTimestamp(ref, "startedAt");
    parsed.check();
    return parsed;
}

WorkbenchActiveSession parseActiveSessionRecord(const nlohmann::json& record) {
    try {
        // Versions from 1 up to the current one are read; a newer one is refused before any other
        // field is looked at.
        const auto version = jsonExactInt(jsonFieldOrNull(record, "schemaVersion"));
        if (!version || *version < 1 || *version > kActiveSessionSchemaVersion) {
            throw WorkbenchDataException(QStringLiteral("Unsupported active-session schema version."));
        }
        const auto& draft = jsonFieldOrNull(record, "localDraft");
        if (!draft.is_null() && !draft.is_object()) {
            throw WorkbenchDataException(QStringLiteral("localDraft must be an object or null."));
        }
        const auto& refs = jsonFieldOrNull(record, "taskRefs");
        if (!refs.is_array()) throw WorkbenchDataException(QStringLiteral("taskRefs must be a list."));

        WorkbenchActiveSession session;
        session.sessionId = readString(record, "sessionId");
        session.projectId = readPositiveOrNull(record, "projectId");
        const auto& title = jsonFieldOrNull(record, "projectTitle");
        if (!title.is_null() && !title.is_string()) {
            throw WorkbenchDataException(QStringLiteral("projectTitle must be a string."));
        }
        // A null title reads as empty text; the strings read through readString have no such
        // allowance.
        session.projectTitle = title.is_string() ? QString::fromStdString(title.get<std::string>()) : QString();
        session.currentStep = readMember(record, "currentStep", &workbenchStepFromName);
        session.contentVersion = readPositiveOrNull(record, "contentVersion");
        session.updatedAt = readUtcTimestamp(record, "updatedAt");
        if (draft.is_object()) session.localDraft = parseLocalDraft(draft);
        const bool legacy = *version < kActiveSessionSchemaVersion;
        for (const auto& ref : refs) {
            if (!ref.is_object()) throw WorkbenchDataException(QStringLiteral("Each taskRef must be an object."));
            session.taskRefs.push_back(parseTaskRef(ref, legacy));
        }
        session.check();
        return session;
    } catch (const ArgumentError& error) {
        // check() raises ArgumentError, which speaks of a wrong argument; here the values come
        // from the stored record, so the failure is raised again as a record error. An error
        // without a name passes on its bare message.
        throw ActiveSessionRecordError(error.name().isEmpty() ? error.message() : error.toString());
    } catch (const nlohmann::json::exception& error) {
        throw ActiveSessionRecordError(QString::fromUtf8(error.what()));
    }
}

// Trimming gives " 42 " and "42" the same key. The prefix is fixed text and does not follow
// kActiveSessionSchemaVersion; changing it would leave sessions saved under the old key unfound.
QString activeSessionKey(const QString& userId) {
    const QString trimmed = userId.trimmed();
    if (trimmed.isEmpty()) throw ArgumentError(QStringLiteral("userId"), QStringLiteral("must not be empty"), userId);
    return QStringLiteral("workbench.active-session.v1.") + trimmed;
}

}  // namespace corvane
