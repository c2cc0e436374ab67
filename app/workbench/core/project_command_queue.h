#pragma once

#include "app/core/app_error.h"
#include "platform/completer.h"

#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace corvane {

// "项目命令队列已关闭，无法执行 <label>" and "：<reason>" when there is one.
class ProjectCommandQueueClosed : public std::exception {
public:
    ProjectCommandQueueClosed(QString label, std::optional<QString> reason);
    const QString& label() const { return m_label; }
    const std::optional<QString>& reason() const { return m_reason; }
    QString message() const;
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    QString m_label;
    std::optional<QString> m_reason;
    std::string m_what;
};

// "项目 <id> 的命令队列已暂停，无法执行 <label>": the project is being read again after a
// conflict, or its list was abandoned.
class ProjectCommandQueuePaused : public std::exception {
public:
    ProjectCommandQueuePaused(std::int64_t projectId, QString label);
    std::int64_t projectId() const { return m_projectId; }
    const QString& label() const { return m_label; }
    QString message() const;
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    std::int64_t m_projectId;
    QString m_label;
    std::string m_what;
};

// A waiting command was replaced by a newer one with its entry id.
class ProjectCommandSuperseded : public std::exception {
public:
    const char* what() const noexcept override { return "ProjectCommandSuperseded"; }
};

inline constexpr auto kProjectCommandQueueFullMessage = "项目命令队列已满，请稍后重试";

// What a running command sees of its queue.
struct ProjectCommandHandle {
    QString label;
    std::function<bool()> isClosed;
    std::function<std::optional<QString>()> closeReason;
};

// The mutations of each project, one at a time in arrival order. A conflict pauses the
// project while it is read again; the failed command is not sent again.
class ProjectCommandQueue : public std::enable_shared_from_this<ProjectCommandQueue> {
public:
    static constexpr std::size_t kMaxPending = 20;
    using ConflictHandler = std::function<QCoro::Task<void>(std::int64_t projectId, AppErrorPtr error)>;

    explicit ProjectCommandQueue(ConflictHandler conflictHandler = {});

    template <typename T>
    QCoro::Task<T> enqueue(std::function<QCoro::Task<T>(ProjectCommandHandle)> body, QString label,
                           std::int64_t projectId, std::optional<QString> entryId = std::nullopt);

    // Fails every waiting command and every later one with ProjectCommandQueueClosed.
    void close(QString reason);
    bool isClosed() const { return m_closed; }
    const std::optional<QString>& closeReason() const { return m_closeReason; }

    std::size_t waitingCount(std::int64_t projectId) const;
    bool isPaused(std::int64_t projectId) const;
    bool hasProject(std::int64_t projectId) const { return m_projects.contains(projectId); }

private:
    struct Entry {
        QString label;
        std::optional<QString> entryId;
        std::function<QCoro::Task<void>(ProjectCommandHandle)> run;
        std::function<void(std::exception_ptr)> fail;
    };
    struct State {
        std::deque<Entry> entries;
        bool paused = false;
        bool draining = false;
    };

    template <typename T>
    static QCoro::Task<void> runEntry(std::function<QCoro::Task<T>(ProjectCommandHandle)> body,
                                      platform::Completer<T> result, ProjectCommandHandle handle);
    template <typename T>
    static QCoro::Task<T> awaitResult(platform::Completer<T> result);

    // The state of the project to put a command in; the failure when none may be put in.
    std::exception_ptr admit(std::int64_t projectId, const QString& label, const std::optional<QString>& entryId);
    void append(std::int64_t projectId, Entry entry);
    QCoro::Task<void> drain(std::int64_t projectId, std::shared_ptr<State> state);
    QCoro::Task<bool> recoverFromConflict(std::int64_t projectId, std::shared_ptr<State> state, AppErrorPtr error);
    void abandon(std::int64_t projectId, const std::shared_ptr<State>& state);
    ProjectCommandHandle handleFor(const QString& label);

    ConflictHandler m_conflictHandler;
    std::map<std::int64_t, std::shared_ptr<State>> m_projects;
    bool m_closed = false;
    std::optional<QString> m_closeReason;
};

template <typename T>
QCoro::Task<void> ProjectCommandQueue::runEntry(std::function<QCoro::Task<T>(ProjectCommandHandle)> body,
                                                platform::Completer<T> result, ProjectCommandHandle handle) {
    std::exception_ptr failure;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await body(std::move(handle));
            result.complete();
        } else {
            T value = co_await body(std::move(handle));
            result.complete(std::move(value));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        result.fail(failure);
        std::rethrow_exception(failure);  // the drain decides what the failure means for the project
    }
}

template <typename T>
QCoro::Task<T> ProjectCommandQueue::awaitResult(platform::Completer<T> result) {
    if constexpr (std::is_void_v<T>) {
        co_await result.wait();
    } else {
        T value = co_await result.wait();
        co_return value;
    }
}

template <typename T>
QCoro::Task<T> ProjectCommandQueue::enqueue(std::function<QCoro::Task<T>(ProjectCommandHandle)> body, QString label,
                                            std::int64_t projectId, std::optional<QString> entryId) {
    platform::Completer<T> result;
    if (const auto refused = admit(projectId, label, entryId)) {
        result.fail(refused);
        return awaitResult(result);
    }
    Entry entry{.label = label,
                .entryId = entryId,
                .run = [body, result](ProjectCommandHandle handle) { return runEntry<T>(body, result, std::move(handle)); },
                .fail = [result](std::exception_ptr error) mutable { result.fail(error); }};
    append(projectId, std::move(entry));
    return awaitResult(result);
}

}  // namespace corvane
