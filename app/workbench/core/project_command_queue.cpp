/*
 * Runs commands from a separate list per project, so a slow project does not hold back another.
 * enqueue asks admit for a place, wraps the body in an Entry and hands it to append, which starts
 * drain unless one is already working on that list. The caller meanwhile waits on a completer that
 * receives the command's value or error. Code that resumes after a wait compares State pointers to
 * learn whether its State is still the project's.
 */
#include "app/workbench/core/project_command_queue.h"

#include "app/core/app_exceptions.h"

namespace corvane {

namespace {

std::optional<AppErrorKind> appErrorKindOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const AppError& appError) {
        return appError.kind();
    } catch (...) {
        return std::nullopt;
    }
}

AppErrorPtr appErrorOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const AppError& appError) {
        return appError.clone();
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

// m_what is declared last, so message() already finds the label and reason set; what() can then
// return a pointer into the exception itself.
ProjectCommandQueueClosed::ProjectCommandQueueClosed(QString label, std::optional<QString> reason)
    : m_label(std::move(label)), m_reason(std::move(reason)), m_what(message().toStdString()) {}

QString ProjectCommandQueueClosed::message() const {
    QString text = QStringLiteral("项目命令队列已关闭，无法执行 ") + m_label;
    if (m_reason) text += QStringLiteral("：") + *m_reason;
    return text;
}

ProjectCommandQueuePaused::ProjectCommandQueuePaused(std::int64_t projectId, QString label)
    : m_projectId(projectId), m_label(std::move(label)), m_what(message().toStdString()) {}

QString ProjectCommandQueuePaused::message() const {
    return QStringLiteral("项目 %1 的命令队列已暂停，无法执行 ").arg(m_projectId) + m_label;
}

ProjectCommandQueue::ProjectCommandQueue(ConflictHandler conflictHandler)
    : m_conflictHandler(std::move(conflictHandler)) {}

// The running command has left the list: three commands given to an idle project count as two
// while the first runs.
std::size_t ProjectCommandQueue::waitingCount(std::int64_t projectId) const {
    const auto it = m_projects.find(projectId);
    return it == m_projects.end() ? 0 : it->second->entries.size();
}

bool ProjectCommandQueue::isPaused(std::int64_t projectId) const {
    const auto it = m_projects.find(projectId);
    return it != m_projects.end() && it->second->paused;
}

ProjectCommandHandle ProjectCommandQueue::handleFor(const QString& label) {
    // Weak, so a handle kept by a command does not keep the queue alive; once the queue is gone it
    // reads as closed, without a reason.
    std::weak_ptr<ProjectCommandQueue> weak = weak_from_this();
    return {.label = label,
            .isClosed = [weak] {
                const auto self = weak.lock();
                return !self || self->m_closed;
            },
            .closeReason = [weak]() -> std::optional<QString> {
                const auto self = weak.lock();
                return self ? self->m_closeReason : std::nullopt;
            }};
}

// Returns null when the command may go in; the project then has a State, which append relies on.
std::exception_ptr ProjectCommandQueue::admit(std::int64_t projectId, const QString& label,
                                              const std::optional<QString>& entryId) {
    if (m_closed) return std::make_exception_ptr(ProjectCommandQueueClosed(label, m_closeReason));
    auto& state = m_projects[projectId];
    if (!state) state = std::make_shared<State>();
    if (state->paused) return std::make_exception_ptr(ProjectCommandQueuePaused(projectId, label));
    if (entryId) {
        const auto it = std::find_if(state->entries.begin(), state->entries.end(),
                                     [&](const Entry& entry) { return entry.entryId == entryId; });
        if (it != state->entries.end()) {
            // Copied out because erase destroys the entry. Removal comes before the size check, so
            // with 20 waiting a replacement still fits: 19 remain and it goes in at the back. A
            // running command is no longer listed and so is not replaced.
            const auto fail = it->fail;
            state->entries.erase(it);
            fail(std::make_exception_ptr(ProjectCommandSuperseded()));
        }
    }
    if (state->entries.size() >= kMaxPending) {
        return std::make_exception_ptr(ServiceUnavailableError(QString::fromUtf8(kProjectCommandQueueFullMessage)));
    }
    return nullptr;
}

void ProjectCommandQueue::append(std::int64_t projectId, Entry entry) {
    const auto state = m_projects.at(projectId);
    state->entries.push_back(std::move(entry));
    if (!m_closed && !state->draining && !state->paused) drain(projectId, state);  // runs on by itself
}

// The list and the map entry are cleared before the callers are told, so one that enqueues again
// in response gets a new State rather than this one.
void ProjectCommandQueue::abandon(std::int64_t projectId, const std::shared_ptr<State>& state) {
    auto entries = std::exchange(state->entries, {});
    state->paused = false;
    const auto it = m_projects.find(projectId);
    if (it != m_projects.end() && it->second == state) m_projects.erase(it);
    for (auto& entry : entries) entry.fail(std::make_exception_ptr(ProjectCommandQueuePaused(projectId, entry.label)));
}

QCoro::Task<void> ProjectCommandQueue::drain(std::int64_t projectId, std::shared_ptr<State> state) {
    // Keeps the queue alive until the drain ends, even if its owner lets go during a wait.
    auto self = shared_from_this();
    state->draining = true;
    while (!self->m_closed && !state->paused && !state->entries.empty()) {
        Entry entry = std::move(state->entries.front());
        state->entries.pop_front();
        std::exception_ptr failure;
        try {
            // No temporaries in a co_await: GCC 12 may destroy them twice.
            auto handle = self->handleFor(entry.label);
            auto running = entry.run(std::move(handle));
            co_await std::move(running);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) continue;
        if (self->m_closed) break;
        // The caller already has this failure from runEntry; here it only decides what becomes of
        // the project's other commands.
        const auto kind = appErrorKindOf(failure);
        if (kind == AppErrorKind::conflict) {
            // While paused, admit refuses new commands but the waiting ones stay listed; they run
            // on after a recovery.
            state->paused = true;
            auto conflict = appErrorOf(failure);
            auto recovery = self->recoverFromConflict(projectId, state, std::move(conflict));
            const bool recovered = co_await std::move(recovery);
            if (recovered) {
                state->paused = false;
                continue;
            }
            const auto it = self->m_projects.find(projectId);
            if (it != self->m_projects.end() && it->second == state) self->abandon(projectId, state);
            break;
        }
        if (kind == AppErrorKind::notFound || kind == AppErrorKind::unauthorized) {
            self->abandon(projectId, state);
            break;
        }
        // Any other failure is its caller's alone; the project's list goes on.
    }
    state->draining = false;
    if (!self->m_closed && (state->paused || !state->entries.empty())) co_return;
    // Removing the finished State makes hasProject false again; the pointer check spares a newer
    // State stored under the same id.
    const auto it = self->m_projects.find(projectId);
    if (it != self->m_projects.end() && it->second == state) self->m_projects.erase(it);
}

QCoro::Task<bool> ProjectCommandQueue::recoverFromConflict(std::int64_t projectId, std::shared_ptr<State> state,
                                                          AppErrorPtr error) {
    auto self = shared_from_this();
    if (self->m_closed || !self->m_conflictHandler) co_return false;
    bool handled = true;
    try {
        co_await self->m_conflictHandler(projectId, std::move(error));
    } catch (...) {
        handled = false;  // the project could not be read again: its list is abandoned
    }
    if (!handled || self->m_closed) co_return false;
    const auto it = self->m_projects.find(projectId);
    co_return it != self->m_projects.end() && it->second == state;
}

void ProjectCommandQueue::close(QString reason) {
    if (m_closed) return;
    // Set before the callers are failed, so a command they enqueue in response is refused. The
    // running command is not stopped; it can ask its handle.
    m_closed = true;
    m_closeReason = std::move(reason);
    auto projects = std::exchange(m_projects, {});
    for (auto& [projectId, state] : projects) {
        auto entries = std::exchange(state->entries, {});
        for (auto& entry : entries) {
            entry.fail(std::make_exception_ptr(ProjectCommandQueueClosed(entry.label, m_closeReason)));
        }
    }
}

}  // namespace corvane
