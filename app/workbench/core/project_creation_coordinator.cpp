/*
 * Lets one project creation run at a time: a caller that arrives meanwhile waits for the same
 * result or error, and its own create is not called. reset raises the generation, which makes a
 * creation still running end without a result.
 */
#include "app/workbench/core/project_creation_coordinator.h"

namespace corvane {

QCoro::Task<std::optional<ProjectCreationResult>> ProjectCreationCoordinator::createProjectOnce(Create create) {
    auto state = m_state;
    if (state->inflight) {
        auto pending = *state->inflight;
        co_return co_await pending.wait();
    }
    if (state->unbound) co_return state->unbound;
    const std::int64_t generation = ++state->requestGeneration;
    platform::Completer<std::optional<ProjectCreationResult>> pending;
    state->inflight = pending;
    const auto forget = [&] {
        // After a reset a newer creation may hold the slot, and it must stay.
        if (state->inflight && state->inflight->sharesStateWith(pending)) state->inflight.reset();
    };
    std::exception_ptr failure;
    std::optional<ProjectCreationResult> result;
    try {
        const CreatedWorkbenchProject created = co_await create();
        // Started as generation 1 and reset to 2 meanwhile, a creation gives none and uses no
        // sequence number.
        if (state->requestGeneration == generation) {
            result = ProjectCreationResult{.projectId = created.projectId,
                                           .creationSequence = ++state->creationSequence,
                                           .projectVersion = created.projectVersion};
        }
    } catch (...) {
        failure = std::current_exception();
    }
    forget();
    if (failure) {
        pending.fail(failure);
        std::rethrow_exception(failure);
    }
    pending.complete(result);
    co_return result;
}

void ProjectCreationCoordinator::reset() {
    ++m_state->requestGeneration;
    m_state->inflight.reset();
    m_state->unbound.reset();
}

}  // namespace corvane
