/*
 * Runs the mutations of each (project, copy) pair strictly one after another over a shared State.
 * enqueue appends an entry and starts a drain if none is running; the drain hands each operation
 * the current version, checks the version that comes back and ends the entry's completer, on which
 * enqueue waits. A stored failure halts this until reseed clears it. Queue handles, the map of
 * queues and the drain coroutine hold the same State by shared_ptr, and State has no lock of its
 * own.
 */
#include "app/workbench/copy/asset_mutation_queue.h"

#include "app/core/app_exceptions.h"
#include "app/workbench/core/workbench_v2_project_repository_checks.h"
#include "platform/completer.h"

#include <deque>
#include <vector>

namespace corvane {

struct AssetMutationQueue::State {
    struct Entry {
        Operation operation;
        bool allowSameVersion = false;
        bool storeFailure = true;
        platform::Completer<std::int64_t> completion;
    };
    // One per drain; set once that drain has ended.
    struct Drain {
        platform::AsyncEvent finished;
    };

    std::int64_t version = 0;
    std::deque<Entry> pending;
    // Waiting entries plus the one in flight: with one operation running and two queued this is 3,
    // while pending holds 2.
    int activeCount = 0;
    std::exception_ptr failure;
    std::shared_ptr<Drain> drain;
};

namespace {

using State = AssetMutationQueue::State;

void startDrain(const std::shared_ptr<State>& state);

// Takes every waiting entry out; they end with the stored failure, so no caller waits for a
// re-seed that may never come.
std::vector<State::Entry> takePending(State& state) {
    std::vector<State::Entry> taken(std::make_move_iterator(state.pending.begin()),
                                    std::make_move_iterator(state.pending.end()));
    state.pending.clear();
    // The drain loop counts out only the entries it runs itself, so those taken here are counted
    // out at once.
    state.activeCount -= int(taken.size());
    return taken;
}

// Both pointers come by value, so the coroutine frame keeps the state alive even if every queue
// handle is dropped while an operation is in flight.
QCoro::Task<void> drain(std::shared_ptr<State> state, std::shared_ptr<State::Drain> run) {
    while (!state->failure && !state->pending.empty()) {
        State::Entry entry = std::move(state->pending.front());
        state->pending.pop_front();

        std::optional<std::int64_t> result;
        std::exception_ptr error;
        try {
            const std::int64_t next = co_await entry.operation(state->version);
            result = next;
        } catch (...) {
            error = std::current_exception();
        }
        // The result is compared with the version held now, after the wait. At version 5, a result
        // of 6 is accepted, 4 is older and fails, and 5 passes only with allowSameVersion.
        if (result && *result < state->version) {
            error = std::make_exception_ptr(StateError(QStringLiteral("Script mutation returned an older version")));
        } else if (result && *result == state->version && !entry.allowSameVersion) {
            error = std::make_exception_ptr(
                StateError(QStringLiteral("Script mutation returned a non-increasing version")));
        }

        --state->activeCount;
        if (error) {
            std::vector<State::Entry> behind;
            // The failure is stored and the waiting entries are removed before any caller resumes,
            // so an entry that a resumed caller adds after a re-seed is not failed with the old
            // batch. With storeFailure false the version stays as it was and the loop goes on.
            if (entry.storeFailure && !state->failure) {
                state->failure = error;
                behind = takePending(*state);
            }
            // Callers resume inside fail() and may change the queue; nothing of it is read after.
            entry.completion.fail(error);
            for (auto& waiting : behind) waiting.completion.fail(error);
        } else {
            // Set before the completer fires, so a caller that resumes there already reads the new
            // version.
            state->version = *result;
            entry.completion.complete(*result);
        }
    }
    // The drain is cleared before its event fires; a whenIdle loop that resumes on the event then
    // sees no drain or a newer one, not the one that has ended.
    if (state->drain == run) state->drain.reset();
    startDrain(state);
    run->finished.complete();
}

void startDrain(const std::shared_ptr<State>& state) {
    if (state->drain || state->failure || state->pending.empty()) return;
    // Must be set before drain() is called: a QCoro task runs at once up to its first suspension,
    // and an operation that enqueues from within would otherwise start a second drain.
    state->drain = std::make_shared<State::Drain>();
    drain(state, state->drain);  // runs on by itself; its entries carry the results
}

}  // namespace

QCoro::Task<std::int64_t> AssetMutationQueue::enqueue(Operation operation, bool allowSameVersion, bool storeFailure) {
    auto state = m_state;
    // Thrown inside the coroutine, so the caller meets it when awaiting the task and the operation
    // is never queued.
    if (state->failure) std::rethrow_exception(state->failure);
    platform::Completer<std::int64_t> completion;
    state->pending.push_back({.operation = std::move(operation),
                              .allowSameVersion = allowSameVersion,
                              .storeFailure = storeFailure,
                              .completion = completion});
    ++state->activeCount;
    startDrain(state);
    co_return co_await completion.wait();
}

QCoro::Task<void> AssetMutationQueue::whenIdle(bool ignoreFailure) const {
    auto state = m_state;
    while (state->drain) {
        const auto run = state->drain;
        co_await run->finished.wait();
    }
    if (state->failure && !ignoreFailure) std::rethrow_exception(state->failure);
}

void AssetMutationQueue::reseed(std::int64_t serverVersion) {
    requirePositive(serverVersion, QStringLiteral("serverVersion"));
    // Version and failure change before startDrain, which does nothing while a failure is stored.
    // If a drain is running, its next operation gets the new version.
    m_state->version = serverVersion;
    m_state->failure = nullptr;
    startDrain(m_state);
}

std::int64_t AssetMutationQueue::version() const { return m_state->version; }
int AssetMutationQueue::activeCount() const { return m_state->activeCount; }
std::size_t AssetMutationQueue::pendingCount() const { return m_state->pending.size(); }
bool AssetMutationQueue::isDraining() const { return m_state->drain != nullptr; }
bool AssetMutationQueue::hasFailure() const { return m_state->failure != nullptr; }
std::exception_ptr AssetMutationQueue::failure() const { return m_state->failure; }

AssetMutationQueue AssetMutationQueues::queueFor(std::int64_t version, std::int64_t projectId,
                                                 std::int64_t scriptCopyId) {
    if (version < 1 || projectId < 1 || scriptCopyId < 1)
        throw ArgumentError(QStringLiteral("Project, copy, and version identities must be positive"));
    auto& slot = (*m_queues)[{projectId, scriptCopyId}];
    // An existing queue keeps its own version: queueFor(9, 1, 2) on a queue that stands at 5
    // returns it still at 5. Only reseed or a finished mutation moves it.
    if (!slot) {
        slot = std::make_shared<AssetMutationQueue::State>();
        slot->version = version;
    }
    return AssetMutationQueue(slot);
}

std::optional<AssetMutationQueue> AssetMutationQueues::find(std::int64_t projectId, std::int64_t scriptCopyId) const {
    const auto it = m_queues->find({projectId, scriptCopyId});
    if (it == m_queues->end()) return std::nullopt;
    return AssetMutationQueue(it->second);
}

QCoro::Task<void> AssetMutationQueues::whenIdle(std::int64_t projectId, std::int64_t scriptCopyId) const {
    const auto queue = find(projectId, scriptCopyId);
    if (!queue) co_return;
    co_await queue->whenIdle();
}

QCoro::Task<void> AssetMutationQueues::whenProjectIdle(std::int64_t projectId) const {
    const auto queues = m_queues;
    // The queues are looked at again after each wait: another may have started meanwhile.
    for (;;) {
        std::optional<AssetMutationQueue> draining;
        for (const auto& [key, state] : *queues) {
            if (key.first == projectId && state->drain) {
                draining = AssetMutationQueue(state);
                break;
            }
        }
        if (!draining) co_return;
        co_await draining->whenIdle(true);
    }
}

}  // namespace corvane
