/*
 * Loads each pair's workspace through the given Load function and shares the outcome. The loader
 * and its coroutines hold one State with the running flights, the kept results and a generation
 * per pair. load answers from the results, joins a flight or starts drive, which settles the
 * flight. drive notes era and generation before loading and compares them afterwards; a flight
 * overtaken by an invalidation ends with none, and load goes round again.
 */
#include "app/workbench/script/script_workspace_loader.h"

#include "platform/completer.h"

#include <map>
#include <optional>
#include <utility>

namespace corvane {

namespace {
using Key = std::pair<std::int64_t, std::int64_t>;
// None: the load was overtaken by an invalidation and its callers ask again.
using Flight = platform::Completer<std::optional<ScriptWorkspace>>;
}  // namespace

struct ScriptWorkspaceLoader::State {
    Load load;
    std::map<Key, Flight> inFlight;
    std::map<Key, ScriptWorkspace> results;
    std::map<Key, std::int64_t> generations;
    std::int64_t era = 0;  // moves on with dispose(), which ends every pair's history

    // A pair that was never invalidated has no entry and counts as 0, so asking adds nothing to
    // the map.
    std::int64_t generation(const Key& key) const {
        const auto it = generations.find(key);
        return it == generations.end() ? 0 : it->second;
    }
    // Erases the entry only if it is this very flight. After an invalidation a newer load may
    // stand under the same key, and it must stay there to be shared.
    void dropFlight(const Key& key, const Flight& flight) {
        const auto it = inFlight.find(key);
        if (it != inFlight.end() && it->second.sharesStateWith(flight)) inFlight.erase(it);
    }
};

namespace {

using State = ScriptWorkspaceLoader::State;

// Runs detached from its caller, so it takes its arguments by value; the shared state outlives the
// loader if need be.
QCoro::Task<void> drive(std::shared_ptr<State> state, Key key, Flight flight) {
    const std::int64_t era = state->era;
    const std::int64_t generation = state->generation(key);
    std::optional<ScriptWorkspace> workspace;
    std::exception_ptr failure;
    try {
        ScriptWorkspace loaded = co_await state->load(key.first, key.second);
        workspace = std::move(loaded);
    } catch (...) {
        failure = std::current_exception();
    }
    // Has to come before the generation check: dispose() clears the generations, so a pair noted
    // at 0 would read 0 again and pass as unchanged.
    if (state->era != era) {
        // Disposed meanwhile: the callers still get what came, nothing is kept.
        if (failure) {
            flight.fail(failure);
        } else {
            flight.complete(std::move(workspace));
        }
        co_return;
    }
    state->dropFlight(key, flight);
    // Noted at 0, invalidated to 1: the callers get none even if the load failed, so an outdated
    // error doesn't reach them either.
    if (state->generation(key) != generation) {
        flight.complete(std::nullopt);
    } else if (failure) {
        flight.fail(failure);
    } else {
        state->results.insert_or_assign(key, *workspace);
        flight.complete(std::move(workspace));
    }
}

}  // namespace

ScriptWorkspaceLoader::ScriptWorkspaceLoader(Load load) : m_state(std::make_shared<State>()) {
    m_state->load = std::move(load);
}

ScriptWorkspaceLoader::~ScriptWorkspaceLoader() { dispose(); }

QCoro::Task<ScriptWorkspace> ScriptWorkspaceLoader::load(std::int64_t projectId, std::int64_t scriptCopyId) {
    auto state = m_state;
    const Key key{projectId, scriptCopyId};
    for (;;) {
        if (const auto kept = state->results.find(key); kept != state->results.end()) co_return ScriptWorkspace(kept->second);
        Flight flight;
        if (const auto running = state->inFlight.find(key); running != state->inFlight.end()) {
            flight = running->second;
        } else {
            // Entered before drive starts, because drive may finish without suspending and must
            // find the entry to remove it.
            state->inFlight.emplace(key, flight);
            drive(state, key, flight);  // runs on by itself; the flight carries its result
        }
        std::optional<ScriptWorkspace> workspace = co_await flight.wait();
        if (workspace) co_return std::move(*workspace);
    }
}

void ScriptWorkspaceLoader::invalidateScriptWorkspace(std::int64_t projectId, std::int64_t scriptCopyId) {
    const Key key{projectId, scriptCopyId};
    m_state->generations[key] = m_state->generation(key) + 1;
    // This only detaches the flight; drive still holds it and wakes its waiters, while the next
    // load starts anew.
    m_state->inFlight.erase(key);
    m_state->results.erase(key);
}

void ScriptWorkspaceLoader::dispose() {
    ++m_state->era;
    m_state->inFlight.clear();
    m_state->results.clear();
    m_state->generations.clear();
}

std::int64_t ScriptWorkspaceLoader::generationOf(std::int64_t projectId, std::int64_t scriptCopyId) const {
    return m_state->generation({projectId, scriptCopyId});
}

bool ScriptWorkspaceLoader::isLoading(std::int64_t projectId, std::int64_t scriptCopyId) const {
    return m_state->inFlight.contains({projectId, scriptCopyId});
}

bool ScriptWorkspaceLoader::holdsResult(std::int64_t projectId, std::int64_t scriptCopyId) const {
    return m_state->results.contains({projectId, scriptCopyId});
}

}  // namespace corvane
