#pragma once

#include "app/core/app_preferences.h"
#include "app/workbench/core/workbench_active_session.h"
#include "platform/async_mutex.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace corvane {

// The saved active workbench session of each user, one preference entry per user. Every read
// and write runs under one lock, so a compare-and-write sees no write of another caller.
class ActiveWorkbenchSessionPersistence : public std::enable_shared_from_this<ActiveWorkbenchSessionPersistence> {
public:
    using Session = WorkbenchActiveSession;
    using Transform = std::function<Session(const Session&)>;

    explicit ActiveWorkbenchSessionPersistence(std::shared_ptr<AppPreferences> preferences);

    // The user's saved session; an unreadable entry is removed and reads as none.
    QCoro::Task<std::optional<Session>> load(QString userId);
    // StateError "Unable to persist workbench active session." when the write is refused.
    QCoro::Task<void> save(QString userId, Session session);
    // Writes next (removes the entry for none) only while the saved session equals expected.
    QCoro::Task<bool> compareAndWrite(QString userId, std::optional<Session> expected, std::optional<Session> next);
    // The saved session after transform, written unless it is unchanged; none without one.
    QCoro::Task<std::optional<Session>> update(QString userId, Transform transform);
    // StateError "Unable to remove workbench active session." when the entry stays.
    QCoro::Task<void> remove(QString key);

private:
    QCoro::Task<std::optional<Session>> loadUnlocked(QString userId);
    QCoro::Task<void> saveUnlocked(QString userId, Session session);
    QCoro::Task<void> removeUnlocked(QString key);

    std::shared_ptr<AppPreferences> m_preferences;
    platform::AsyncMutex m_lock;
};

}  // namespace corvane
