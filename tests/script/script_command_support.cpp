#include "tests/script/script_command_support.h"

#include "app/workbench/script/script_state_folds.h"

namespace corvane::testing {

ScriptCommandFixture::ScriptCommandFixture() {
    target = WorkbenchCommitTarget::create({
        .readState = [this] { return state; },
        .writeState =
            [this](WorkbenchState next) {
                // Compared before the state is replaced, since the old notice is needed. Writing
                // A, A, an empty notice and A again logs A twice.
                if (next.notice != state.notice && !next.notice.isEmpty()) notices.push_back(next.notice);
                state = std::move(next);
            },
        .readSignedInIdentity = [] { return SessionIdentity{.subject = QString::fromLatin1(kUserId), .sessionEpoch = 1}; },
    });
    target->beginEpoch();
    target->advanceSessionGeneration();
    {
        const auto lock = standin().lockState();
        standin().state<standin::StandinScriptCopies>().setClock(1'000'000);
    }

    context = std::make_shared<ScriptStepCommandContext>();
    context->target = target;
    context->copies = m_copies;
    context->projects = m_projects;
    // Aliasing an empty shared_ptr gives a pointer that owns nothing, so the member is not deleted
    // through it. taskClock is declared before the context and is destroyed after it.
    context->clock = std::shared_ptr<platform::Clock>(std::shared_ptr<void>(), &taskClock);
    context->ensurePersistedProject = [this]() -> QCoro::Task<std::optional<WorkbenchCommandTicket>> {
        const CreatedWorkbenchProject created = co_await m_projects->createBlankProject();
        state = state.copyWith({.projectId = created.projectId});
        const auto input = co_await m_projects->fetchProjectInput(created.projectId);
        if (input.context) {
            state = state.copyWith(
                {.generationSettings = input.context->settings(), .contextVersion = input.context->contextVersion});
        }
        // The generation is read after both awaits, so the ticket belongs to the session as it is
        // now, not as it was when creation began.
        co_return target->ticketForProject(created.projectId, target->sessionGeneration());
    };
    context->observeTask = [observer = tasks.observer](std::int64_t projectId, std::int64_t taskId) {
        return observeScriptTask(observer, projectId, taskId);
    };
    context->persistScriptDraft = [this](std::int64_t projectId) -> QCoro::Task<void> {
        // Counted before the hook, so a save whose hook throws or is still waiting counts too.
        ++persistedDrafts;
        if (persistHook) co_await persistHook(projectId);
    };
    controller = std::make_unique<ScriptStepController>(context);
}

ScriptCommandFixture::~ScriptCommandFixture() {
    // Left to the member destructors, the controller would still be alive while the target shuts
    // down.
    controller.reset();
    target->shutDown();
}

void ScriptCommandFixture::openProject(std::int64_t projectId) {
    const WorkbenchInput input = awaitTask(m_projects->fetchProjectInput(projectId));
    WorkbenchState opened = WorkbenchState{}.copyWith({.projectId = projectId});
    opened = applyWorkbenchInput(opened, input);
    if (input.context) opened = opened.copyWith({.contextVersion = input.context->contextVersion});
    const auto record = awaitTask(m_projects->fetchProjectRecord(projectId));
    if (record.currentScriptCopyId) {
        const auto detail = awaitTask(m_copies->fetchCopy(projectId, *record.currentScriptCopyId));
        const auto copies = awaitTask(m_copies->fetchCopies(projectId));
        opened = foldLoadedCopy(opened, detail, copies).copyWith({.currentStep = WorkbenchStep::script});
        // The input is loaded again for this copy and applied last, so its values win over the
        // project-level ones applied above.
        const WorkbenchInput copyInput = awaitTask(m_projects->fetchProjectInput(projectId, *record.currentScriptCopyId));
        opened = applyWorkbenchInput(opened, copyInput);
    }
    state = opened;
    notices.clear();
}

void ScriptCommandFixture::advanceClocks(std::chrono::milliseconds duration) {
    {
        const auto lock = standin().lockState();
        standin().state<standin::StandinScriptCopies>().advanceClock(duration.count());
    }
    taskClock.advance(duration);
}

void ScriptCommandFixture::makeTasksInstant() {
    const auto lock = standin().lockState();
    auto& store = standin().state<standin::StandinScriptCopies>();
    store.taskQueuedMs = 0;
    store.taskRunningMs = 0;
}

std::size_t ScriptCommandFixture::taskPolls() { return countRequests("GET", "/api/mobile/v2/workbench/ai-tasks/{id}"); }

}  // namespace corvane::testing
