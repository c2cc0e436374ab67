/*
 * Stores one JSON record per user in the preferences, behind a single async lock. The public calls
 * take the lock and then work through the Unlocked helpers, which take none themselves and count
 * on their caller holding it. A compare and its write share one hold of the lock, while an update
 * reads, transforms and writes in separate steps and starts over when the record changed in
 * between.
 */
#include "app/workbench/core/active_workbench_session_persistence.h"

#include "app/core/app_exceptions.h"
#include "platform/json_nesting.h"

namespace corvane {

namespace {

// Why a saved entry cannot be read; such an entry is removed.
bool isUnreadableRecord(const std::exception_ptr& error) {
    // Rethrows the stored exception to sort it by type. An error outside the listed types, such as
    // a failing preference store, says nothing about the record, so it must not lead to a removal.
    try {
        std::rethrow_exception(error);
    } catch (const WorkbenchDataException&) {
        return true;
    } catch (const ArgumentError&) {
        return true;
    } catch (const PreferenceTypeError&) {
        return true;
    } catch (const nlohmann::json::exception&) {
        return true;
    } catch (...) {
        return false;
    }
}

WorkbenchActiveSession decodeRecord(const std::optional<QString>& text) {
    const QString malformed = QStringLiteral("Active-session record is malformed.");
    // Missing text, broken JSON and JSON that is no object, such as [1], all end in the same
    // exception, which isUnreadableRecord counts as unreadable.
    if (!text) throw WorkbenchDataException(malformed);
    const auto decoded = platform::parseBoundedJson(text->toStdString());
    if (decoded.is_discarded() || !decoded.is_object()) throw WorkbenchDataException(malformed);
    return parseActiveSessionRecord(decoded);
}

}  // namespace

ActiveWorkbenchSessionPersistence::ActiveWorkbenchSessionPersistence(std::shared_ptr<AppPreferences> preferences)
    : m_preferences(std::move(preferences)) {}

QCoro::Task<std::optional<WorkbenchActiveSession>> ActiveWorkbenchSessionPersistence::load(QString userId) {
    auto self = shared_from_this();
    auto guard = co_await self->m_lock.lock();
    auto loaded = co_await self->loadUnlocked(std::move(userId));
    co_return loaded;
}

QCoro::Task<void> ActiveWorkbenchSessionPersistence::save(QString userId, Session session) {
    auto self = shared_from_this();
    auto guard = co_await self->m_lock.lock();
    co_await self->saveUnlocked(std::move(userId), std::move(session));
}

QCoro::Task<bool> ActiveWorkbenchSessionPersistence::compareAndWrite(QString userId, std::optional<Session> expected,
                                                                     std::optional<Session> next) {
    auto self = shared_from_this();
    auto guard = co_await self->m_lock.lock();
    // An unreadable entry is removed during this load and compares as none, so an expected value
    // of none matches it.
    const auto stored = co_await self->loadUnlocked(userId);
    if (stored != expected) co_return false;
    if (next) {
        co_await self->saveUnlocked(userId, *next);
    } else {
        co_await self->removeUnlocked(activeSessionKey(userId));
    }
    co_return true;
}

QCoro::Task<std::optional<WorkbenchActiveSession>> ActiveWorkbenchSessionPersistence::update(QString userId,
                                                                                             Transform transform) {
    auto self = shared_from_this();
    // The transform runs outside the lock and again after a lost race, so it must depend on its
    // argument alone and have no side effects.
    for (;;) {
        const auto current = co_await self->load(userId);
        if (!current) co_return std::nullopt;
        const Session next = transform(*current);
        if (next == *current) co_return current;
        const bool written = co_await self->compareAndWrite(userId, current, next);
        if (written) co_return next;
    }
}

QCoro::Task<void> ActiveWorkbenchSessionPersistence::remove(QString key) {
    auto self = shared_from_this();
    auto guard = co_await self->m_lock.lock();
    co_await self->removeUnlocked(std::move(key));
}

QCoro::Task<std::optional<WorkbenchActiveSession>> ActiveWorkbenchSessionPersistence::loadUnlocked(QString userId) {
    const QString key = activeSessionKey(userId);
    if (!m_preferences->entries().contains(key)) co_return std::nullopt;
    std::exception_ptr failure;
    try {
        co_return decodeRecord(m_preferences->readPreferenceString(key));
    } catch (...) {
        // C++ forbids co_await inside a catch handler, so the error is carried out of it before
        // the removal is awaited.
        failure = std::current_exception();
    }
    if (!isUnreadableRecord(failure)) std::rethrow_exception(failure);
    co_await removeUnlocked(key);
    co_return std::nullopt;
}

QCoro::Task<void> ActiveWorkbenchSessionPersistence::saveUnlocked(QString userId, Session session) {
    const QString key = activeSessionKey(userId);
    const bool stored = co_await writePreferenceString(m_preferences, key, session.toJson());
    if (!stored) throw StateError(QStringLiteral("Unable to persist workbench active session."));
}

QCoro::Task<void> ActiveWorkbenchSessionPersistence::removeUnlocked(QString key) {
    const bool removed = co_await m_preferences->remove(std::move(key));
    if (!removed) throw StateError(QStringLiteral("Unable to remove workbench active session."));
}

}  // namespace corvane
