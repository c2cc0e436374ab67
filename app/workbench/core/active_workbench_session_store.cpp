/*
 * Moves a user between workbench sessions: it loads the saved record, fetches a project or
 * prepares a draft, stages the new session, hands it to the workbench and then makes it current. A
 * token per request tells whether a newer request of the same user, or a reset, has overtaken it;
 * tokens are checked again after waits, and an overtaken request undoes what it staged. The lock
 * covers staging, activation and rollback as separate holds, not the hand-over between them.
 * Takeovers, opens and adoptions with equal arguments share one running flight.
 */
#include "app/workbench/core/active_workbench_session_store.h"

#include "app/core/app_exceptions.h"

#include <algorithm>

namespace corvane {

namespace {

using Result = WorkbenchSessionTakeoverResult;

const QString kSessionChanged = QStringLiteral("The active workbench session changed.");

// Returns the trimmed id for use from here on, so that " u1 " and "u1" lead to the same token
// counter, flight key and saved record.
QString checkedUserId(const QString& userId) {
    const QString trimmed = userId.trimmed();
    if (trimmed.isEmpty()) throw ArgumentError(QStringLiteral("userId"), QStringLiteral("must not be empty"), userId);
    return trimmed;
}

void checkPositive(const char* name, std::int64_t value) {
    if (value <= 0) {
        throw ArgumentError(QString::fromLatin1(name), QStringLiteral("must be positive"), QVariant::fromValue(value));
    }
}

// Clamps a step number from outside into range before converting it: 0 becomes 1 and 9 becomes 4.
// The script step is the fallback if the conversion yields nothing.
WorkbenchStep stepOfNumber(int number) {
    return workbenchStepFromNumber(std::clamp(number, 1, 4)).value_or(WorkbenchStep::script);
}

// These two kinds mean that the project cannot be opened by this user at all, so a new draft takes
// its place. Other kinds are reported as failures and leave the saved session alone.
bool opensAsDraft(AppErrorKind kind) { return kind == AppErrorKind::notFound || kind == AppErrorKind::forbidden; }

Result mismatchOf(std::int64_t openedId, std::int64_t requestedId) {
    return Result::failed(std::make_shared<WorkbenchDataException>(
        QStringLiteral("Opened project %1 does not match %2.").arg(openedId).arg(requestedId)));
}

// Gives a synchronous hand-off the Task result that handOverOrRollBack expects of its callback.
QCoro::Task<void> finished() { co_return; }

// Takes the completer by value, so the coroutine frame keeps the shared state alive even after the
// flight has left its table.
QCoro::Task<Result> awaitFlight(platform::Completer<Result> flight) {
    Result result = co_await flight.wait();
    co_return result;
}

}  // namespace

// Picks the first usable title. The placeholder for untitled projects counts as no title, so a
// blank title with the fallback " Pilot " gives "Pilot", and a placeholder with a blank fallback
// gives an empty string.
QString workbenchSessionTitle(const QString& title, const QString& fallback) {
    const QString untitled = QString::fromUtf8(kUntitledProjectTitle);
    for (const QString& candidate : {title.trimmed(), fallback.trimmed()}) {
        if (!candidate.isEmpty() && candidate != untitled) return candidate;
    }
    return {};
}

WorkbenchSessionResult sessionResultOfDraft(const std::optional<WorkbenchLocalDraft>& draft) {
    if (!draft) return {};
    return {.projectTitle = draft->projectTitle,
            .ideaText = draft->ideaText,
            .pastedScriptText = draft->pastedScriptText,
            .episodeLimit = draft->episodeLimit,
            .aspectRatio = draft->aspectRatio,
            .taskId = std::nullopt};
}

ActiveWorkbenchSessionStore::ActiveWorkbenchSessionStore(Collaborators collaborators)
    : m_collaborators(std::move(collaborators)),
      m_persistence(m_collaborators.persistence),
      m_scheduler(m_collaborators.scheduler) {}

// ---- tokens, current session, reset

ActiveSessionToken ActiveWorkbenchSessionStore::nextToken(const QString& userId) {
    // Taking a token outdates the user's earlier one: after counter 1 the next request gets 2, and
    // the holder of 1 is no longer current. Other users have their own counters and are not
    // affected.
    const std::int64_t counter = ++m_counters[userId];
    return {.userId = userId, .counter = counter, .generation = m_generation};
}

bool ActiveWorkbenchSessionStore::isTokenCurrent(const ActiveSessionToken& token) const {
    // The generation has to match as well, because reset clears the counters and numbering starts
    // at 1 again. Without this check a token with counter 1 from before the reset would pass for
    // the first one after it.
    if (token.generation != m_generation) return false;
    const auto it = m_counters.find(token.userId);
    return it != m_counters.end() && it->second == token.counter;
}

void ActiveWorkbenchSessionStore::setCurrent(const QString& userId, const Session& session) {
    // A draft that gains a project under the same session id is a promotion and keeps its draft.
    // Going from draft s1 to draft s2, or to a project session s2, discards the draft of s1; a new
    // state of draft s1 discards nothing.
    const bool wasDraft = m_current && m_current->isDraft();
    const bool promotedDraft = wasDraft && m_current->sessionId == session.sessionId && session.projectId;
    if (wasDraft && !promotedDraft && (session.projectId || session.sessionId != m_current->sessionId)) {
        m_collaborators.discardPreviousDraft();
    }
    // User and session are both set before the listener runs, so a listener that asks the store
    // sees the new state.
    m_currentUserId = userId;
    m_current = session;
    if (m_collaborators.listener) m_collaborators.listener(m_current);
}

void ActiveWorkbenchSessionStore::reset() {
    // Raising the generation outdates the tokens of requests that are still suspended; they find
    // out at their next check and do not become current.
    ++m_generation;
    m_counters.clear();
    m_currentUserId.reset();
    m_current.reset();
    if (m_collaborators.listener) m_collaborators.listener(std::nullopt);
    m_scheduler->reset();
}

QString ActiveWorkbenchSessionStore::newSessionId() const {
    const QString id = m_collaborators.sessionIdFactory().trimmed();
    // An empty id would make different sessions look alike, since promotion, pending saves and
    // updates tell sessions apart by it.
    if (id.isEmpty()) throw StateError(QStringLiteral("sessionIdFactory returned an empty session id."));
    return id;
}

WorkbenchActiveSession ActiveWorkbenchSessionStore::newDraftSession() const {
    WorkbenchActiveSession session{.sessionId = newSessionId(),
                                   .currentStep = WorkbenchStep::script,
                                   .updatedAt = now(),
                                   .localDraft = WorkbenchLocalDraft{}};
    session.check();
    return session;
}

// ---- staging, activation, rollback

std::shared_ptr<WorkbenchSessionTransaction> ActiveWorkbenchSessionStore::begin(const QString& userId,
                                                                                std::optional<Session> loaded) const {
    // Takes the snapshot a rollback works from: the saved record to put back and the session in
    // memory to return to. Callers that load from storage call it right after the token check that
    // follows the load, so the start fields show the state at that moment, not at the time of the
    // request.
    auto transaction = std::make_shared<WorkbenchSessionTransaction>();
    transaction->userId = userId;
    transaction->loaded = std::move(loaded);
    transaction->startUserId = m_currentUserId;
    transaction->startSession = m_current;
    return transaction;
}

// Arranges a delayed write and returns without waiting for it, so a failure of that write does not
// reach the caller.
void ActiveWorkbenchSessionStore::scheduleSave(const QString& userId, const Session& session) {
    // The scheduler writes only its target's records: a staged session becomes the target.
    if (!m_scheduler->isTarget(userId, session)) m_scheduler->setTarget(session.sessionId, userId);
    m_scheduler->schedule(session, userId);
}

QCoro::Task<void> ActiveWorkbenchSessionStore::retargetAndFlush(QString userId, Session session) {
    auto self = shared_from_this();
    // A disposed scheduler takes no target any more, so the write is skipped quietly; a rollback
    // can then still go on to restore the workbench.
    if (self->m_scheduler->isDisposed()) co_return;
    self->m_scheduler->setTarget(session.sessionId, userId);
    co_await self->m_scheduler->flushNow(std::move(session), std::move(userId));
}

QCoro::Task<bool> ActiveWorkbenchSessionStore::stage(Transaction transaction, Session session, ActiveSessionToken token,
                                                     bool saveNow) {
    // The caller must hold the lock. A result of true means that the session is staged and the
    // token was still current at the end; on false after a write, the rollback has already been
    // done here.
    auto self = shared_from_this();
    if (!self->isTokenCurrent(token)) co_return false;
    if (saveNow) {
        co_await self->m_persistence->save(transaction->userId, session);
        // Recorded before the token check, because the rollback compares storage with this value
        // and puts the loaded record back only on a match.
        transaction->written = session;
        if (!self->isTokenCurrent(token)) {
            co_await self->rollback(transaction);
            co_return false;
        }
    }
    // Runs after an immediate save too, since it also moves the scheduler from the previous
    // session to this one.
    self->scheduleSave(transaction->userId, session);
    transaction->written = session;
    if (self->isTokenCurrent(token)) co_return true;
    co_await self->rollback(transaction);
    co_return false;
}

QCoro::Task<Result> ActiveWorkbenchSessionStore::activate(Transaction transaction, Session session,
                                                          ActiveSessionToken token, Result result) {
    // The last token check and setCurrent share one hold of the lock with no suspension between
    // them, so a request cannot be overtaken after it has passed the check. A stale request is
    // rolled back instead, and the prepared result is dropped.
    auto self = shared_from_this();
    auto guard = co_await self->m_lock.lock();
    if (self->isTokenCurrent(token)) {
        self->setCurrent(transaction->userId, session);
        co_return result;
    }
    co_await self->rollback(transaction);
    co_return Result::superseded();
}

QCoro::Task<void> ActiveWorkbenchSessionStore::rollbackUnderLock(Transaction transaction) {
    // For callers that do not hold the lock. stage, activate and the promotion already hold it and
    // call rollback directly.
    auto self = shared_from_this();
    auto guard = co_await self->m_lock.lock();
    co_await self->rollback(std::move(transaction));
}

QCoro::Task<bool> ActiveWorkbenchSessionStore::stageLocked(Transaction transaction, Session session,
                                                           ActiveSessionToken token, bool saveNow) {
    // The lock is released on return, before the hand-over starts, so a slow hand-over does not
    // keep other requests from staging. This is why activate has to check the token again.
    auto self = shared_from_this();
    auto guard = co_await self->m_lock.lock();
    const bool staged = co_await self->stage(std::move(transaction), std::move(session), token, saveNow);
    co_return staged;
}

QCoro::Task<void> ActiveWorkbenchSessionStore::handOverOrRollBack(Transaction transaction,
                                                                  std::function<QCoro::Task<void>()> handOver) {
    // The callback is a by-value parameter, so its captures live in this coroutine frame for as
    // long as the hand-over is suspended.
    auto self = shared_from_this();
    std::exception_ptr failure;
    try {
        co_await handOver();
    } catch (...) {
        // The rollback has to be awaited, which C++ does not allow inside a catch handler; the
        // error is therefore kept and raised again once the rollback is done.
        failure = std::current_exception();
    }
    if (!failure) co_return;
    co_await self->rollbackUnderLock(std::move(transaction));
    std::rethrow_exception(failure);
}

QCoro::Task<void> ActiveWorkbenchSessionStore::rollback(Transaction transaction) {
    auto self = shared_from_this();
    // Several paths can ask for the rollback of one transaction, and only the first call may act.
    // A second one could overwrite what a newer request has stored since.
    if (transaction->finished) co_return;
    transaction->finished = true;
    bool restored = true;
    // With nothing written, storage needs no repair and restored stays true, so the scheduler and
    // the start session are still put back.
    if (transaction->written) {
        // The loaded record returns only while storage still holds what this transaction wrote. If
        // a newer write is there, it wins, and the scheduler is left alone as well. A loaded value
        // of none removes the entry.
        restored = co_await self->m_persistence->compareAndWrite(transaction->userId, transaction->written,
                                                                 transaction->loaded);
    }
    if (restored) {
        if (!transaction->loaded) {
            // There was no record before, so the scheduler is cleared; a save still waiting there
            // would create the entry again.
            self->m_scheduler->reset();
        } else {
            co_await self->retargetAndFlush(transaction->userId, *transaction->loaded);
        }
        const auto& startUser = transaction->startUserId;
        const auto& startSession = transaction->startSession;
        // The session in memory may differ from the loaded record, by user or by a newer draft.
        // Example: user a has s1 open and a request for user b is rolled back; b's record is
        // written first, then s1 is written for a, and a's session ends up as the scheduler's
        // target again.
        if (startUser && startSession && (*startUser != transaction->userId || startSession != transaction->loaded)) {
            co_await self->retargetAndFlush(*startUser, *startSession);
        }
    }
    // The flag is set by the draft paths alone. A project open that is rolled back therefore
    // leaves the workbench contents as they are.
    if (!transaction->workbenchTouched) co_return;
    // If the same user was in a draft at the start, its input goes back into the workbench.
    // Otherwise there is no draft to show, and the workbench is cleared.
    if (transaction->startUserId == transaction->userId && transaction->startSession &&
        transaction->startSession->localDraft) {
        co_await self->m_collaborators.handOverLocalDraft(sessionResultOfDraft(transaction->startSession->localDraft));
    } else {
        co_await self->m_collaborators.clearWorkbench();
    }
}

// ---- the steps of an open

QCoro::Task<Result> ActiveWorkbenchSessionStore::openFetched(Transaction transaction, std::int64_t requestedId,
                                                             WorkbenchOpenedProject opened, ActiveSessionToken token) {
    auto self = shared_from_this();
    // Checked before anything is staged, so a mismatch can return without a rollback.
    if (opened.projectId != requestedId) {
        co_return mismatchOf(opened.projectId, requestedId);
    }
    const auto& loaded = transaction->loaded;
    // Opening makes a new session id even if a record of this project exists; only its task
    // references carry over. With project 7 requested, a record of project 7 passes on its
    // references, while a record of project 8 or no record gives an empty list.
    Session session{.sessionId = self->newSessionId(),
                    .projectId = requestedId,
                    .projectTitle = workbenchSessionTitle(opened.title),
                    .currentStep = stepOfNumber(opened.resumeStepNumber),
                    .contentVersion = opened.projectVersion,
                    .updatedAt = self->now(),
                    .localDraft = std::nullopt,
                    .taskRefs = loaded && loaded->projectId == requestedId ? loaded->taskRefs
                                                                           : std::vector<WorkbenchTaskRef>{}};
    session.check();
    // The record is saved at once, so storage already names the project before the workbench
    // receives it.
    const bool staged = co_await self->stageLocked(transaction, session, token, true);
    if (!staged) co_return Result::superseded();
    // The hand-off is synchronous. An exception from it is thrown while handOverOrRollBack calls
    // this lambda, inside its try block, and so leads to a rollback.
    const std::function<QCoro::Task<void>()> handOff = [self, opened, session] {
        self->m_collaborators.handOffProject(opened, session);
        return finished();
    };
    co_await self->handOverOrRollBack(transaction, handOff);
    Result activated = co_await self->activate(transaction, session, token, Result::takenOver(requestedId));
    co_return activated;
}

QCoro::Task<Result> ActiveWorkbenchSessionStore::resumeSession(Transaction transaction, Session session,
                                                               ActiveSessionToken token) {
    auto self = shared_from_this();
    // A draft needs no fetch. Its record is staged with a delayed save, because this path changes
    // nothing in it.
    if (session.isDraft()) {
        const bool staged = co_await self->stageLocked(transaction, session, token, false);
        if (!staged) co_return Result::superseded();
        // Set before the hand-over begins, so that a failure halfway through still makes the
        // rollback restore the workbench.
        transaction->workbenchTouched = true;
        const std::function<QCoro::Task<void>()> handOver = [self, draft = session.localDraft] {
            return self->m_collaborators.handOverLocalDraft(sessionResultOfDraft(draft));
        };
        co_await self->handOverOrRollBack(transaction, handOver);
        Result activated = co_await self->activate(transaction, session, token, Result::takenOver());
        co_return activated;
    }

    // A session that is not a draft must have a project id; the dereference depends on it.
    const std::int64_t projectId = *session.projectId;
    auto fetched = co_await self->m_collaborators.fetchProject(projectId, workbenchSessionTitle(session.projectTitle));
    // Nothing has been staged yet, so an overtaken request can leave without a rollback. The same
    // holds for the failure and the mismatch below.
    if (!self->isTokenCurrent(token)) co_return Result::superseded();
    if (const auto* failed = fetched.failure()) {
        Result result = co_await self->applyFailureRule(transaction, failed->errorPtr(), token);
        co_return result;
    }
    const WorkbenchOpenedProject opened = fetched.success()->value;
    if (opened.projectId != projectId) {
        co_return mismatchOf(opened.projectId, projectId);
    }
    // The session keeps its id and task references, while version, step and title follow the
    // fetched project. If the project reports no version, the clear flag drops the saved one,
    // which would otherwise stay behind as if it were current.
    const Session resumed = session.copyWith({.contentVersion = opened.projectVersion,
                                              .currentStep = stepOfNumber(opened.resumeStepNumber),
                                              .projectTitle = workbenchSessionTitle(opened.title, session.projectTitle),
                                              .updatedAt = self->now(),
                                              .clearContentVersion = !opened.projectVersion});
    // Puts the old time into a copy so that the comparison ignores it. A step going from 2 to 3
    // counts as changed and is written at once; if only the time differs, the delayed save is
    // enough.
    Session sameTime = resumed;
    sameTime.updatedAt = session.updatedAt;
    const bool changed = sameTime != session;  // a new time alone is not worth an immediate write
    const bool staged = co_await self->stageLocked(transaction, resumed, token, changed);
    if (!staged) co_return Result::superseded();
    const std::function<QCoro::Task<void>()> handOff = [self, opened, resumed] {
        self->m_collaborators.handOffProject(opened, resumed);
        return finished();
    };
    co_await self->handOverOrRollBack(transaction, handOff);
    // The hand-over may have taken a while. activate repeats this check under the lock, because
    // waiting for the lock can let a newer request in as well.
    if (!self->isTokenCurrent(token)) {
        co_await self->rollbackUnderLock(transaction);
        co_return Result::superseded();
    }
    Result activated = co_await self->activate(transaction, resumed, token, Result::takenOver(projectId));
    co_return activated;
}

QCoro::Task<Result> ActiveWorkbenchSessionStore::startDraft(Transaction transaction, ActiveSessionToken token,
                                                            std::optional<AppErrorPtr> invalidProject) {
    auto self = shared_from_this();
    // The draft is saved at once and replaces the user's record, even a project's. The loaded
    // record in the transaction is what allows a rollback to bring the old one back.
    const Session session = self->newDraftSession();
    const bool staged = co_await self->stageLocked(transaction, session, token, true);
    if (!staged) co_return Result::superseded();
    transaction->workbenchTouched = true;
    std::exception_ptr failure;
    bool stale = false;
    try {
        co_await self->m_collaborators.clearWorkbench();
        // Clearing the workbench may suspend. Without this check an overtaken request would put
        // its empty draft over what the newer one has already handed over.
        stale = !self->isTokenCurrent(token);
        if (!stale) co_await self->m_collaborators.handOverLocalDraft(sessionResultOfDraft(session.localDraft));
    } catch (...) {
        failure = std::current_exception();
    }
    // Failure and staleness are handled after the try block, where the rollback can be awaited. A
    // failure is raised again, while a stale request ends as superseded.
    if (failure) {
        co_await self->rollbackUnderLock(transaction);
        std::rethrow_exception(failure);
    }
    if (stale) {
        co_await self->rollbackUnderLock(transaction);
        co_return Result::superseded();
    }
    // When the draft replaces a project that could not be opened, the result carries the error
    // together with the new draft, so the caller can tell it from a draft that was asked for.
    const Result result = invalidProject ? Result::projectInvalid(*invalidProject, session) : Result::takenOver();
    Result activated = co_await self->activate(transaction, session, token, result);
    co_return activated;
}

QCoro::Task<Result> ActiveWorkbenchSessionStore::openOrApplyFailure(Transaction transaction, std::int64_t projectId,
                                                                    AppResult<WorkbenchOpenedProject> fetched,
                                                                    ActiveSessionToken token) {
    auto self = shared_from_this();
    // The answer of an overtaken fetch is dropped, whether it succeeded or failed; an old notFound
    // must not start a draft over a newer session.
    if (!self->isTokenCurrent(token)) co_return Result::superseded();
    if (const auto* failed = fetched.failure()) {
        Result result = co_await self->applyFailureRule(std::move(transaction), failed->errorPtr(), token);
        co_return result;
    }
    Result opened = co_await self->openFetched(std::move(transaction), projectId, fetched.success()->value, token);
    co_return opened;
}

QCoro::Task<Result> ActiveWorkbenchSessionStore::applyFailureRule(Transaction transaction, AppErrorPtr error,
                                                                  ActiveSessionToken token) {
    // A missing error is reported as an unexpected one and does not start a draft. Returning here
    // leaves the saved record and the workbench untouched.
    if (!error || !opensAsDraft(error->kind())) co_return Result::failed(error ? error : unexpectedAppError());
    Result result = co_await startDraft(std::move(transaction), token, error);
    co_return result;
}

// ---- single flights

template <typename Key>
QCoro::Task<void> ActiveWorkbenchSessionStore::settleFlight(std::shared_ptr<ActiveWorkbenchSessionStore> self,
                                                            FlightTable<Key>* table, Key key,
                                                            platform::Completer<Result> flight,
                                                            QCoro::Task<Result> run) {
    // Runs the body of one flight and passes its result or its exception on to the waiters.
    // Catching the exception here matters because nobody awaits this task itself.
    std::optional<Result> result;
    std::exception_ptr failure;
    try {
        Result value = co_await run;
        result = std::move(value);
    } catch (...) {
        failure = std::current_exception();
    }
    // The entry goes before the flight settles, so a waiter that resumes and asks again starts a
    // new flight instead of joining the finished one. It is erased only if it is still this
    // flight's: once the token was stale, a newer flight may have taken the same key.
    const auto it = table->find(key);
    if (it != table->end() && it->second.second.sharesStateWith(flight)) table->erase(it);
    if (failure) {
        flight.fail(failure);
    } else {
        flight.complete(std::move(*result));
    }
    (void)self;  // keeps the table alive until the flight settled
}

template <typename Key, typename Body>
QCoro::Task<Result> ActiveWorkbenchSessionStore::shareFlight(FlightTable<Key>& table, Key key, const QString& userId,
                                                             Body body) {
    // Joins a running flight only while its token is current, since a stale one is bound to be
    // superseded. Joining takes no new token; a new one would outdate the very flight being
    // joined.
    if (const auto it = table.find(key); it != table.end() && isTokenCurrent(it->second.first)) {
        return awaitFlight(it->second.second);
    }
    // The new token outdates the user's other requests, in other tables too: an open of project 8
    // supersedes a takeover of project 7 that is still running.
    const ActiveSessionToken token = nextToken(userId);
    platform::Completer<Result> flight;
    // The entry must be in the table before the body starts. QCoro tasks run at once up to their
    // first suspension, so a body that finishes immediately would otherwise look for its entry too
    // early, and the entry would stay behind after the flight had settled.
    table.insert_or_assign(key, std::pair{token, flight});
    settleFlight<Key>(shared_from_this(), &table, key, flight, body(token));
    return awaitFlight(flight);
}

// ---- the opens

QCoro::Task<Result> ActiveWorkbenchSessionStore::takeOverProject(QString userId, std::int64_t projectId) {
    auto self = shared_from_this();
    const QString user = checkedUserId(userId);
    checkPositive("projectId", projectId);
    // An already open project is answered without a token, so other running requests of this user
    // are not outdated.
    if (self->m_currentUserId == user && self->m_current && self->m_current->projectId == projectId) {
        co_return Result::takenOver(projectId);
    }
    // The user and the project are captured by value, because the flight may outlive the call that
    // started it when other callers have joined.
    const auto body = [self, user, projectId](ActiveSessionToken token) {
        return self->runTakeover(user, projectId, token);
    };
    auto flight = self->shareFlight(self->m_takeovers, TakeoverKey{user, projectId}, user, body);
    Result result = co_await flight;
    co_return result;
}

QCoro::Task<Result> ActiveWorkbenchSessionStore::runTakeover(QString userId, std::int64_t projectId,
                                                             ActiveSessionToken token) {
    auto self = shared_from_this();
    if (!self->isTokenCurrent(token)) co_return Result::superseded();
    const auto loaded = co_await self->m_persistence->load(userId);
    if (!self->isTokenCurrent(token)) co_return Result::superseded();
    // No wait lies between the token check and this snapshot, so it belongs to a request that is
    // still the newest.
    auto transaction = self->begin(userId, loaded);
    // A saved session of the same project is resumed and keeps its session id. For another
    // project, a draft or no record, the project is fetched and gets a new session.
    if (loaded && loaded->projectId == projectId) {
        Result resumed = co_await self->resumeSession(transaction, *loaded, token);
        co_return resumed;
    }
    auto fetched = co_await self->m_collaborators.fetchProject(projectId, std::nullopt);
    Result opened = co_await self->openOrApplyFailure(transaction, projectId, std::move(fetched), token);
    co_return opened;
}

QCoro::Task<Result> ActiveWorkbenchSessionStore::openProject(QString userId, std::int64_t projectId, int step,
                                                             QString fallbackTitle) {
    auto self = shared_from_this();
    const QString user = checkedUserId(userId);
    checkPositive("projectId", projectId);
    // The arguments are checked before the flight is shared, so a bad call throws without taking a
    // token and disturbs no running request.
    if (step < 1 || step > 4) throw ArgumentError(QStringLiteral("step"), QStringLiteral("must be between 1 and 4"), step);
    const auto body = [self, user, projectId, fallbackTitle](ActiveSessionToken token) {
        return self->runOpen(user, projectId, fallbackTitle, token);
    };
    // Step and title are part of the key. A second open of project 7 with another step does not
    // join the first; it takes a new token, and the first ends as superseded.
    auto flight = self->shareFlight(self->m_opens, OpenKey{user, projectId, step, fallbackTitle}, user, body);
    Result result = co_await flight;
    co_return result;
}

QCoro::Task<Result> ActiveWorkbenchSessionStore::runOpen(QString userId, std::int64_t projectId, QString fallbackTitle,
                                                         ActiveSessionToken token) {
    auto self = shared_from_this();
    if (!self->isTokenCurrent(token)) co_return Result::superseded();
    const auto loaded = co_await self->m_persistence->load(userId);
    if (!self->isTokenCurrent(token)) co_return Result::superseded();
    auto transaction = self->begin(userId, loaded);
    // A blank fallback title is passed on as none, so that the fetch does not receive spaces as a
    // title.
    const std::optional<QString> fallback =
        fallbackTitle.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(fallbackTitle);
    // Unlike a takeover, an open fetches the project even if it is already current or saved.
    auto fetched = co_await self->m_collaborators.fetchProject(projectId, fallback);
    Result opened = co_await self->openOrApplyFailure(transaction, projectId, std::move(fetched), token);
    co_return opened;
}

QCoro::Task<Result> ActiveWorkbenchSessionStore::resumeActiveSession(QString userId) {
    auto self = shared_from_this();
    const QString user = checkedUserId(userId);
    // A resume is not shared: each call takes a new token, so of two quick calls the earlier one
    // is superseded.
    Result result = co_await self->runResume(user, self->nextToken(user));
    co_return result;
}

QCoro::Task<Result> ActiveWorkbenchSessionStore::runResume(QString userId, ActiveSessionToken token) {
    auto self = shared_from_this();
    // The session in memory comes before the saved one, as it can hold changes that are still
    // waiting to be written. An open project is answered at once, and a draft is handed to the
    // workbench again.
    if (self->m_currentUserId == userId && self->m_current) {
        if (self->m_current->isDraft()) {
            // Works on a copy, because m_current can be replaced while the resume waits. The same
            // copy serves as the loaded record, so a rollback returns to this draft and not to an
            // older saved one.
            const Session current = *self->m_current;
            auto transaction = self->begin(userId, current);
            Result resumed = co_await self->resumeSession(transaction, current, token);
            co_return resumed;
        }
        co_return Result::takenOver(self->m_current->projectId);
    }
    const auto loaded = co_await self->m_persistence->load(userId);
    if (!self->isTokenCurrent(token)) co_return Result::superseded();
    auto transaction = self->begin(userId, loaded);
    // No record, or one that could not be read and was removed, leads to a new draft.
    if (!loaded) {
        Result started = co_await self->startDraft(transaction, token, std::nullopt);
        co_return started;
    }
    Result resumed = co_await self->resumeSession(transaction, *loaded, token);
    co_return resumed;
}

QCoro::Task<Result> ActiveWorkbenchSessionStore::startNewDraft(QString userId) {
    auto self = shared_from_this();
    const QString user = checkedUserId(userId);
    Result result = co_await self->runStartDraft(user, self->nextToken(user));
    co_return result;
}

QCoro::Task<Result> ActiveWorkbenchSessionStore::runStartDraft(QString userId, ActiveSessionToken token) {
    auto self = shared_from_this();
    // The old record is not resumed here; it is loaded so that a rollback can put it back.
    const auto loaded = co_await self->m_persistence->load(userId);
    if (!self->isTokenCurrent(token)) co_return Result::superseded();
    auto transaction = self->begin(userId, loaded);
    Result started = co_await self->startDraft(transaction, token, std::nullopt);
    co_return started;
}

QCoro::Task<Result> ActiveWorkbenchSessionStore::releaseInvalidProject(QString userId, AppErrorPtr failure,
                                                                       std::int64_t projectId) {
    auto self = shared_from_this();
    const QString user = checkedUserId(userId);
    checkPositive("projectId", projectId);
    // Filled in before the next line reads the kind, which would dereference a null pointer.
    if (!failure) failure = unexpectedAppError();
    // An error of another kind returns before a token is taken, so neither the session nor a
    // running request is affected.
    if (!opensAsDraft(failure->kind())) co_return Result::failed(failure);
    Result result = co_await self->runRelease(user, failure, projectId, self->nextToken(user));
    co_return result;
}

QCoro::Task<Result> ActiveWorkbenchSessionStore::runRelease(QString userId, AppErrorPtr failure, std::int64_t projectId,
                                                            ActiveSessionToken token) {
    auto self = shared_from_this();
    const auto loaded = co_await self->m_persistence->load(userId);
    if (!self->isTokenCurrent(token)) co_return Result::superseded();
    // A saved session of another project is not the one that failed; a draft has no project.
    if (loaded && loaded->projectId && *loaded->projectId != projectId) co_return Result::superseded();
    // Reached with a record of this project, with a draft or with no record at all; in these cases
    // the failure rule puts a new draft in place.
    auto transaction = self->begin(userId, loaded);
    Result result = co_await self->applyFailureRule(transaction, failure, token);
    co_return result;
}

// ---- promotion, adoption, location, local draft

QCoro::Task<Result> ActiveWorkbenchSessionStore::promoteCreatedProject(QString userId, std::int64_t projectId,
                                                                       std::int64_t contentVersion) {
    auto self = shared_from_this();
    const QString user = checkedUserId(userId);
    checkPositive("projectId", projectId);
    checkPositive("contentVersion", contentVersion);
    // Promotion needs this user's draft with its input in memory. Otherwise there is no session to
    // carry on, and the project is adopted under a new session id.
    const bool draftWithInput = self->m_currentUserId == user && self->m_current && self->m_current->isDraft() &&
                                self->m_current->localDraft;
    if (!draftWithInput) {
        Result adopted = co_await self->adoptProject(user, contentVersion, projectId);
        co_return adopted;
    }
    Result promoted = co_await self->runPromotion(user, projectId, contentVersion, self->nextToken(user));
    co_return promoted;
}

QCoro::Task<Result> ActiveWorkbenchSessionStore::runPromotion(QString userId, std::int64_t projectId,
                                                              std::int64_t contentVersion, ActiveSessionToken token) {
    // The draft is read without a check because promoteCreatedProject has just made one, and a
    // QCoro task starts running without suspending first.
    auto self = shared_from_this();
    // The same draft session by its id and user: a draft saved meanwhile replaces the object,
    // not the session.
    const QString sessionId = self->m_current->sessionId;
    const auto sameDraft = [self, userId, sessionId] {
        return self->m_currentUserId == userId && self->m_current && self->m_current->isDraft() &&
               self->m_current->sessionId == sessionId;
    };
    const auto loaded = co_await self->m_persistence->load(userId);
    if (!self->isTokenCurrent(token)) co_return Result::superseded();
    auto transaction = self->begin(userId, loaded);
    if (!sameDraft()) throw StateError(kSessionChanged);
    // The copy keeps the session id, which is how setCurrent recognises a promotion and does not
    // discard the draft. Local draft and task references are dropped, as the project now holds the
    // work.
    const Session promoted = self->m_current->copyWith({.contentVersion = contentVersion,
                                                        .projectId = projectId,
                                                        .updatedAt = self->now(),
                                                        .taskRefs = std::vector<WorkbenchTaskRef>{},
                                                        .clearLocalDraft = true});
    auto guard = co_await self->m_lock.lock();
    // Waiting for the lock can let other work in, so both checks are repeated. Nothing has been
    // written yet, so no rollback is needed at this point.
    if (!self->isTokenCurrent(token)) co_return Result::superseded();
    if (!sameDraft()) throw StateError(kSessionChanged);
    co_await self->m_persistence->save(userId, promoted);
    transaction->written = promoted;
    if (self->isTokenCurrent(token)) {
        if (promoted.isDraft() || promoted.localDraft) {
            throw ArgumentError(QStringLiteral("A promoted session must be a persisted project."));
        }
        // The scheduler may still hold a waiting save of the draft. Giving it the promoted record
        // as target and writing that record now keeps the draft from returning to storage.
        co_await self->retargetAndFlush(userId, promoted);
    }
    if (self->isTokenCurrent(token) && sameDraft()) {
        self->setCurrent(userId, promoted);
        co_return Result::takenOver(projectId);
    }
    // Read before the rollback, since the token can go stale while that waits. A current token
    // here means that the draft itself was replaced, which raises an error; a stale one means that
    // a newer request took over, which is an ordinary result.
    const bool changed = self->isTokenCurrent(token);
    co_await self->rollback(transaction);
    if (changed) throw StateError(kSessionChanged);
    co_return Result::superseded();
}

QCoro::Task<Result> ActiveWorkbenchSessionStore::adoptProject(QString userId, std::optional<std::int64_t> contentVersion,
                                                              std::int64_t projectId) {
    auto self = shared_from_this();
    const QString user = checkedUserId(userId);
    checkPositive("projectId", projectId);
    // A version below 1 counts as unknown: 0 and -3 both become none instead of being refused,
    // unlike in a promotion.
    if (contentVersion && *contentVersion < 1) contentVersion.reset();
    const auto& current = self->m_current;
    // The same project at the same version and on the script step needs no work. A different
    // version goes through the adoption and gets a new session.
    if (self->m_currentUserId == user && current && current->projectId == projectId &&
        current->contentVersion == contentVersion && current->currentStep == WorkbenchStep::script) {
        co_return Result::takenOver(projectId);
    }
    // Because versions below 1 were removed above, 0 in the key can only stand for an unknown
    // version and never clashes with a real one.
    const AdoptionKey key{user, projectId, contentVersion.value_or(0), workbenchStepNumber(WorkbenchStep::script)};
    const auto body = [self, user, projectId, contentVersion](ActiveSessionToken token) {
        return self->runAdoption(user, projectId, contentVersion, token);
    };
    auto flight = self->shareFlight(self->m_adoptions, key, user, body);
    Result result = co_await flight;
    co_return result;
}

QCoro::Task<Result> ActiveWorkbenchSessionStore::runAdoption(QString userId, std::int64_t projectId,
                                                             std::optional<std::int64_t> contentVersion,
                                                             ActiveSessionToken token) {
    auto self = shared_from_this();
    const auto loaded = co_await self->m_persistence->load(userId);
    if (!self->isTokenCurrent(token)) co_return Result::superseded();
    auto transaction = self->begin(userId, loaded);
    // An adoption does not fetch the project, so the title stays empty. Task references are kept
    // only if the saved record belongs to the same project.
    Session session{.sessionId = self->newSessionId(),
                    .projectId = projectId,
                    .projectTitle = QString(),
                    .currentStep = WorkbenchStep::script,
                    .contentVersion = contentVersion,
                    .updatedAt = self->now(),
                    .localDraft = std::nullopt,
                    .taskRefs = loaded && loaded->projectId == projectId ? loaded->taskRefs
                                                                         : std::vector<WorkbenchTaskRef>{}};
    session.check();
    bool staged = false;
    {
        // The block ends the hold of the lock before activate, which takes the same lock itself.
        // The rollback below stays inside the block, as it expects the lock to be held.
        auto guard = co_await self->m_lock.lock();
        if (self->isTokenCurrent(token)) {
            co_await self->m_persistence->save(userId, session);
            transaction->written = session;
            co_await self->retargetAndFlush(userId, session);
            staged = self->isTokenCurrent(token);
        }
        // Without a write, the request was already stale when it got the lock and has nothing to
        // undo.
        if (!staged && transaction->written) co_await self->rollback(transaction);
    }
    if (!staged) co_return Result::superseded();
    Result activated = co_await self->activate(transaction, session, token, Result::takenOver(projectId));
    co_return activated;
}

QCoro::Task<void> ActiveWorkbenchSessionStore::recordLocation(QString userId, std::optional<WorkbenchStep> step,
                                                              std::int64_t projectId, QString title) {
    auto self = shared_from_this();
    const QString user = checkedUserId(userId);
    checkPositive("projectId", projectId);
    auto guard = co_await self->m_lock.lock();
    // A location report for a project that is no longer open is ignored quietly; it may arrive
    // after the user has moved on.
    if (self->m_currentUserId != user || !self->m_current || self->m_current->projectId != projectId) co_return;
    const Session current = *self->m_current;
    // The time is taken once, outside the transform, so that a repeated attempt in update produces
    // the same record.
    const QDateTime now = self->now();
    ActiveWorkbenchSessionPersistence::Transform transform = [current, step, title, now](const Session& stored) {
        // Returning the stored record unchanged makes update skip the write, so a record of
        // another session is left alone. A blank title keeps the stored one.
        if (stored.sessionId != current.sessionId || stored.projectId != current.projectId) return stored;
        return stored.copyWith({.currentStep = step,
                                .projectTitle = workbenchSessionTitle(title, stored.projectTitle),
                                .updatedAt = now});
    };
    const auto updated = co_await self->m_persistence->update(user, std::move(transform));
    // update also returns a record that the transform left alone, so the result has to be compared
    // once more before it may reach the scheduler or the memory.
    if (!updated || updated->sessionId != current.sessionId || updated->projectId != current.projectId) co_return;
    // A save still waiting in the scheduler holds the session as it was before this write; left
    // alone it would put the old step and title back.
    const auto& pending = self->m_scheduler->pending();
    if (pending && pending->sessionId == updated->sessionId && pending->projectId == updated->projectId) {
        self->scheduleSave(user, *updated);
    }
    const auto& live = self->m_current;
    // Checked again after the wait: a reset does not take the lock and can have cleared the
    // current session in the meantime.
    if (self->m_currentUserId == user && live && live->sessionId == current.sessionId && live->projectId == projectId) {
        self->setCurrent(user, *updated);
    }
}

QCoro::Task<void> ActiveWorkbenchSessionStore::forgetDeletedActiveSession(QString userId, std::int64_t projectId) {
    auto self = shared_from_this();
    const QString user = checkedUserId(userId);
    checkPositive("projectId", projectId);
    auto guard = co_await self->m_lock.lock();
    const auto saved = co_await self->m_persistence->load(user);
    // The record is removed only if it belongs to the deleted project; a draft or another
    // project's session stays.
    if (saved && saved->projectId == projectId) co_await self->m_persistence->remove(activeSessionKey(user));
    // Memory is checked apart from storage, as the two can differ. The scheduler is reset so that
    // a waiting save of the deleted project does not create the record again.
    if (self->m_currentUserId == user && self->m_current && self->m_current->projectId == projectId) {
        self->m_current.reset();
        if (self->m_collaborators.listener) self->m_collaborators.listener(std::nullopt);
        self->m_scheduler->reset();
    }
}

QCoro::Task<void> ActiveWorkbenchSessionStore::saveLocalDraft(QString userId, WorkbenchLocalDraft draft, bool flush) {
    auto self = shared_from_this();
    // A draft save that arrives after a project was opened, or for another user, is dropped;
    // otherwise it would put draft input into a project session.
    if (self->m_currentUserId != userId || !self->m_current || !self->m_current->isDraft()) co_return;
    const Session recorded = self->m_current->copyWith({.updatedAt = self->now(), .localDraft = std::move(draft)});
    // The session in memory is the one resumed and rolled back to: it holds the newest draft.
    self->m_current = recorded;
    // With flush the caller waits for the write and receives its failure. Without it the call
    // returns before the delayed write has happened.
    if (flush) {
        co_await self->m_scheduler->flushNow(recorded, userId);
    } else {
        self->m_scheduler->schedule(recorded, userId);
    }
}

QCoro::Task<std::optional<WorkbenchActiveSession>> ActiveWorkbenchSessionStore::updateStoredSession(
    QString userId, ActiveWorkbenchSessionPersistence::Transform transform) {
    auto self = shared_from_this();
    const QString user = checkedUserId(userId);
    const auto updated = co_await self->m_persistence->update(user, std::move(transform));
    if (!updated) co_return std::nullopt;
    // Both id and project have to match. A promotion keeps the session id, so the id alone would
    // take a waiting draft save and the promoted record for the same session.
    const auto sameSession = [&](const std::optional<Session>& other) {
        return other && other->sessionId == updated->sessionId && other->projectId == updated->projectId;
    };
    // A waiting save holds the session as it was before this write; left alone it would undo it.
    if (sameSession(self->m_scheduler->pending())) self->scheduleSave(user, *updated);
    // Setting an equal session is avoided, so the listener is not called when nothing has changed.
    if (self->m_currentUserId == user && sameSession(self->m_current) && *self->m_current != *updated) {
        self->setCurrent(user, *updated);
    }
    co_return std::optional<Session>(*updated);
}

QCoro::Task<std::optional<WorkbenchActiveSession>> ActiveWorkbenchSessionStore::loadStoredSession(QString userId) {
    // Shows what is in storage, without a change that is still waiting in the scheduler. It takes
    // no token and leaves the session in memory alone, so it does not disturb a running open.
    auto self = shared_from_this();
    const QString user = checkedUserId(userId);
    std::optional<Session> loaded = co_await self->m_persistence->load(user);
    co_return loaded;
}

}  // namespace corvane
