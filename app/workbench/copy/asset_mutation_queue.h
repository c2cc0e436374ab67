#pragma once

#include <QCoroTask>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

// Every mutation of a script copy raises the copy's version, and the next one must send that
// version as its expectedVersion. The queue of a (project, copy) pair runs its mutations one at a
// time, each with the version the previous one returned.

namespace corvane {

class AssetMutationQueue {
public:
    // Given the copy's current version, performs the request and yields the copy's new version.
    using Operation = std::function<QCoro::Task<std::int64_t>(std::int64_t version)>;

    // Appends the operation and starts draining; the task ends with the new version or the
    // operation's failure. A version lower than the current one fails the entry with
    // StateError "Script mutation returned an older version"; an equal one, unless allowed, with
    // "Script mutation returned a non-increasing version". A failure of an entry that stores it
    // stops the queue: the entries behind it, and any enqueued while it is stored, end with that
    // same failure until the queue is re-seeded. storeFailure false keeps the queue going.
    QCoro::Task<std::int64_t> enqueue(Operation operation, bool allowSameVersion = false, bool storeFailure = true);

    // Waits while a drain runs (again after each one that ends), then raises the stored failure
    // unless told to ignore it.
    QCoro::Task<void> whenIdle(bool ignoreFailure = false) const;

    // Takes the service's version of the copy and drops the stored failure, so the queue runs
    // again. serverVersion < 1 raises ArgumentError("serverVersion", "must be positive").
    void reseed(std::int64_t serverVersion);

    std::int64_t version() const;
    int activeCount() const;  // enqueued and not yet finished
    std::size_t pendingCount() const;
    bool isDraining() const;
    bool hasFailure() const;
    std::exception_ptr failure() const;

    struct State;

private:
    friend class AssetMutationQueues;
    explicit AssetMutationQueue(std::shared_ptr<State> state) : m_state(std::move(state)) {}

    std::shared_ptr<State> m_state;
};

// The queues of every (project, script copy) pair; a queue is made on first use and then kept.
// A queue handle stays valid as long as any copy of it lives.
class AssetMutationQueues {
public:
    // The pair's queue, made with version when there is none. All three must be positive, else
    // ArgumentError "Project, copy, and version identities must be positive" and nothing is made.
    AssetMutationQueue queueFor(std::int64_t version, std::int64_t projectId, std::int64_t scriptCopyId);
    std::optional<AssetMutationQueue> find(std::int64_t projectId, std::int64_t scriptCopyId) const;

    // Waits on the pair's queue (raising its stored failure); at once when there is none.
    QCoro::Task<void> whenIdle(std::int64_t projectId, std::int64_t scriptCopyId) const;
    // Waits until no queue of the project drains, ignoring stored failures.
    QCoro::Task<void> whenProjectIdle(std::int64_t projectId) const;

private:
    using Map = std::map<std::pair<std::int64_t, std::int64_t>, std::shared_ptr<AssetMutationQueue::State>>;
    // Shared with the waits under way, which may outlive this object.
    std::shared_ptr<Map> m_queues = std::make_shared<Map>();
};

}  // namespace corvane
