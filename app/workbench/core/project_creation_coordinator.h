#pragma once

#include "app/workbench/core/workbench_project_record.h"
#include "platform/completer.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace corvane {

struct ProjectCreationResult final {
    std::int64_t projectId = 0;
    std::int64_t creationSequence = 0;  // the sequence this creation produced
    std::int64_t projectVersion = 0;    // 0 when the project already existed

    bool operator==(const ProjectCreationResult&) const = default;
};

// The draft's project is created once per controller build, however many operations ask at the
// same time; only the answer of the latest request counts.
class ProjectCreationCoordinator {
public:
    using Create = std::function<QCoro::Task<CreatedWorkbenchProject>()>;

    // The pending creation when there is one. A project kept unbound is answered again without
    // a request. A failed creation reaches every caller and leaves nothing pending.
    QCoro::Task<std::optional<ProjectCreationResult>> createProjectOnce(Create create);

    std::int64_t creationSequence() const { return m_state->creationSequence; }
    std::int64_t requestGeneration() const { return m_state->requestGeneration; }
    bool isCreating() const { return m_state->inflight.has_value(); }

    // A project the service created whose binding failed (the promotion of the active session
    // refused it): the next materialisation of this build binds it instead of creating another.
    void keepUnbound(const ProjectCreationResult& result) { m_state->unbound = result; }
    void clearUnbound() { m_state->unbound.reset(); }
    const std::optional<ProjectCreationResult>& unbound() const { return m_state->unbound; }

    // A new build: an answer still on its way no longer counts and nothing kept carries over.
    void reset();

private:
    struct State {
        std::int64_t requestGeneration = 0;
        std::int64_t creationSequence = 0;
        std::optional<platform::Completer<std::optional<ProjectCreationResult>>> inflight;
        std::optional<ProjectCreationResult> unbound;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

}  // namespace corvane
