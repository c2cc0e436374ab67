#pragma once

#include "app/core/app_error.h"
#include "app/core/app_result.h"
#include "app/workbench/core/active_session_save_scheduler.h"
#include "app/workbench/core/active_workbench_session_persistence.h"
#include "app/workbench/core/workbench_active_session.h"
#include "app/workbench/core/workbench_project_opening.h"
#include "app/workbench/core/workbench_session_hooks.h"
#include "platform/async_mutex.h"
#include "platform/completer.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

namespace corvane {

// How an open of the active session ended.
struct WorkbenchSessionTakeoverResult final {
    enum class Kind {
        takenOver,       // the project (or, without id, the draft) is the active session
        projectInvalid,  // the project cannot be opened; a new draft session took its place
        failed,          // nothing changed
        superseded,      // a newer open for the same user won
    };

    Kind kind = Kind::superseded;
    std::optional<std::int64_t> projectId;         // takenOver
    AppErrorPtr error;                             // projectInvalid and failed
    std::optional<WorkbenchActiveSession> session;  // projectInvalid: the new draft session

    static WorkbenchSessionTakeoverResult takenOver(std::optional<std::int64_t> projectId = std::nullopt) {
        return {.kind = Kind::takenOver, .projectId = projectId, .error = nullptr, .session = std::nullopt};
    }
    static WorkbenchSessionTakeoverResult projectInvalid(AppErrorPtr error, WorkbenchActiveSession session) {
        return {.kind = Kind::projectInvalid, .projectId = std::nullopt, .error = std::move(error),
                .session = std::move(session)};
    }
    static WorkbenchSessionTakeoverResult failed(AppErrorPtr error) {
        return {.kind = Kind::failed, .projectId = std::nullopt, .error = std::move(error), .session = std::nullopt};
    }
    static WorkbenchSessionTakeoverResult superseded() { return {}; }

    bool operator==(const WorkbenchSessionTakeoverResult& other) const {
        const bool sameError = error == other.error || (error && other.error && *error == *other.error);
        return kind == other.kind && projectId == other.projectId && sameError && session == other.session;
    }
};

// A session open's claim for a user: current while no newer open of that user took one and
// the store was not reset.
struct ActiveSessionToken final {
    QString userId;
    std::int64_t counter = 0;
    std::int64_t generation = 0;
    bool operator==(const ActiveSessionToken&) const = default;
};

// What one open staged, so that a superseded open can put it back.
struct WorkbenchSessionTransaction final {
    QString userId;
    std::optional<WorkbenchActiveSession> loaded;
    std::optional<QString> startUserId;
    std::optional<WorkbenchActiveSession> startSession;
    std::optional<WorkbenchActiveSession> written;
    bool workbenchTouched = false;
    bool finished = false;
};

// The first of title and fallback (trimmed) that is not blank and not "未命名短剧", else "".
QString workbenchSessionTitle(const QString& title, const QString& fallback = {});

// The draft a session hands to the draft workbench: its local draft, else the empty one.
WorkbenchSessionResult sessionResultOfDraft(const std::optional<WorkbenchLocalDraft>& draft);

// The signed-in user's active workbench session in memory, and the opens that change it: each
// takes a token, stages the session's record, hands the project or draft to the workbench and
// makes the session current only while its token is the newest of its user.
class ActiveWorkbenchSessionStore : public std::enable_shared_from_this<ActiveWorkbenchSessionStore> {
public:
    using Result = WorkbenchSessionTakeoverResult;
    using Session = WorkbenchActiveSession;

    struct Collaborators {
        std::shared_ptr<ActiveWorkbenchSessionPersistence> persistence;
        std::shared_ptr<ActiveSessionSaveScheduler> scheduler;
        std::function<QCoro::Task<AppResult<WorkbenchOpenedProject>>(std::int64_t projectId,
                                                                     std::optional<QString> fallbackTitle)>
            fetchProject;
        std::function<void(const WorkbenchOpenedProject&, const Session&)> handOffProject;
        std::function<QCoro::Task<void>(WorkbenchSessionResult)> handOverLocalDraft;
        std::function<QCoro::Task<void>()> clearWorkbench;
        std::function<void()> discardPreviousDraft;
        std::function<QString()> sessionIdFactory;
        std::function<QDateTime()> now;  // UTC
        std::function<void(const std::optional<Session>&)> listener;
    };

    explicit ActiveWorkbenchSessionStore(Collaborators collaborators);

    // The opens. Each checks its arguments first (ArgumentError for userId, projectId, step).
    QCoro::Task<Result> takeOverProject(QString userId, std::int64_t projectId);
    QCoro::Task<Result> openProject(QString userId, std::int64_t projectId, int step, QString fallbackTitle);
    QCoro::Task<Result> resumeActiveSession(QString userId);
    QCoro::Task<Result> startNewDraft(QString userId);
    // A project the service refused (not found, forbidden) leaves the saved session for a new draft.
    QCoro::Task<Result> releaseInvalidProject(QString userId, AppErrorPtr failure, std::int64_t projectId);

    // The draft session was created as this project on the service: the session becomes it.
    QCoro::Task<Result> promoteCreatedProject(QString userId, std::int64_t projectId, std::int64_t contentVersion);
    QCoro::Task<Result> adoptProject(QString userId, std::optional<std::int64_t> contentVersion, std::int64_t projectId);
    // Saves the step and title the user is at in the current project session.
    QCoro::Task<void> recordLocation(QString userId, std::optional<WorkbenchStep> step, std::int64_t projectId,
                                     QString title);
    // Records a local draft into the current draft session of the user (also in memory),
    // written at once with flush, else after the save delay. Nothing without such a session.
    QCoro::Task<void> saveLocalDraft(QString userId, WorkbenchLocalDraft draft, bool flush);
    // The user's saved session after transform (written unless unchanged); the session in memory
    // and a save still waiting follow it when they are the same session. None without a record.
    QCoro::Task<std::optional<Session>> updateStoredSession(QString userId,
                                                            ActiveWorkbenchSessionPersistence::Transform transform);
    // The user's saved session, read under the persistence lock.
    QCoro::Task<std::optional<Session>> loadStoredSession(QString userId);

    // The project was deleted on the service: a saved session of the user on it is removed, and
    // so is the current one in memory (its pending save too). Other projects stay as they are.
    QCoro::Task<void> forgetDeletedActiveSession(QString userId, std::int64_t projectId);

    ActiveSessionToken nextToken(const QString& userId);
    bool isTokenCurrent(const ActiveSessionToken& token) const;
    void setCurrent(const QString& userId, const Session& session);
    // Puts back what the transaction staged; at most once.
    QCoro::Task<void> rollback(std::shared_ptr<WorkbenchSessionTransaction> transaction);
    // Every token stale, no current session.
    void reset();

    const std::optional<Session>& current() const { return m_current; }
    const std::optional<QString>& currentUserId() const { return m_currentUserId; }
    std::int64_t generation() const { return m_generation; }
    const std::shared_ptr<ActiveSessionSaveScheduler>& scheduler() const { return m_scheduler; }

private:
    template <typename Key>
    using FlightTable = std::map<Key, std::pair<ActiveSessionToken, platform::Completer<Result>>>;
    using TakeoverKey = std::pair<QString, std::int64_t>;
    using OpenKey = std::tuple<QString, std::int64_t, int, QString>;
    using AdoptionKey = std::tuple<QString, std::int64_t, std::int64_t, int>;
    using Transaction = std::shared_ptr<WorkbenchSessionTransaction>;

    template <typename Key, typename Body>
    QCoro::Task<Result> shareFlight(FlightTable<Key>& table, Key key, const QString& userId, Body body);
    template <typename Key>
    static QCoro::Task<void> settleFlight(std::shared_ptr<ActiveWorkbenchSessionStore> self, FlightTable<Key>* table,
                                          Key key, platform::Completer<Result> flight, QCoro::Task<Result> run);

    QCoro::Task<Result> runTakeover(QString userId, std::int64_t projectId, ActiveSessionToken token);
    QCoro::Task<Result> runOpen(QString userId, std::int64_t projectId, QString fallbackTitle, ActiveSessionToken token);
    QCoro::Task<Result> runResume(QString userId, ActiveSessionToken token);
    QCoro::Task<Result> runStartDraft(QString userId, ActiveSessionToken token);
    QCoro::Task<Result> runRelease(QString userId, AppErrorPtr failure, std::int64_t projectId, ActiveSessionToken token);
    QCoro::Task<Result> runPromotion(QString userId, std::int64_t projectId, std::int64_t contentVersion,
                                     ActiveSessionToken token);
    QCoro::Task<Result> runAdoption(QString userId, std::int64_t projectId, std::optional<std::int64_t> contentVersion,
                                    ActiveSessionToken token);

    Transaction begin(const QString& userId, std::optional<Session> loaded) const;
    QCoro::Task<bool> stage(Transaction transaction, Session session, ActiveSessionToken token, bool saveNow);
    QCoro::Task<Result> activate(Transaction transaction, Session session, ActiveSessionToken token, Result result);
    QCoro::Task<void> rollbackUnderLock(Transaction transaction);
    QCoro::Task<bool> stageLocked(Transaction transaction, Session session, ActiveSessionToken token, bool saveNow);
    // Hands the project or draft to the workbench; when that throws, the transaction is rolled
    // back and the error goes on.
    QCoro::Task<void> handOverOrRollBack(Transaction transaction, std::function<QCoro::Task<void>()> handOver);
    QCoro::Task<void> retargetAndFlush(QString userId, Session session);
    void scheduleSave(const QString& userId, const Session& session);

    QCoro::Task<Result> openFetched(Transaction transaction, std::int64_t requestedId, WorkbenchOpenedProject opened,
                                    ActiveSessionToken token);
    QCoro::Task<Result> resumeSession(Transaction transaction, Session session, ActiveSessionToken token);
    QCoro::Task<Result> startDraft(Transaction transaction, ActiveSessionToken token,
                                   std::optional<AppErrorPtr> invalidProject);
    // The fetched project opened, or the failure rule for a project that cannot be opened.
    QCoro::Task<Result> openOrApplyFailure(Transaction transaction, std::int64_t projectId,
                                           AppResult<WorkbenchOpenedProject> fetched, ActiveSessionToken token);
    QCoro::Task<Result> applyFailureRule(Transaction transaction, AppErrorPtr error, ActiveSessionToken token);

    QString newSessionId() const;
    Session newDraftSession() const;
    QDateTime now() const { return m_collaborators.now().toUTC(); }

    Collaborators m_collaborators;
    std::shared_ptr<ActiveWorkbenchSessionPersistence> m_persistence;
    std::shared_ptr<ActiveSessionSaveScheduler> m_scheduler;
    std::optional<Session> m_current;
    std::optional<QString> m_currentUserId;
    platform::AsyncMutex m_lock;
    std::map<QString, std::int64_t> m_counters;
    std::int64_t m_generation = 0;
    FlightTable<TakeoverKey> m_takeovers;
    FlightTable<OpenKey> m_opens;
    FlightTable<AdoptionKey> m_adoptions;
};

}  // namespace corvane
