#include "tests/storyboard/storyboard_support.h"

#include "app/core/app_error.h"
#include "app/core/app_exceptions.h"

namespace corvane::testing {

// Both parameters are taken by value, so the coroutine owns them while it is suspended. The out
// value stays empty until the command finishes, and also if the command throws.
QCoro::Task<void> settleOutcome(QCoro::Task<WorkbenchCommandOutcome<>> running,
                                std::shared_ptr<std::optional<WorkbenchCommandOutcome<>>> out) {
    WorkbenchCommandOutcome<> outcome = co_await std::move(running);
    *out = outcome;
}

QString failureText(const std::function<void()>& call) {
    try {
        call();
    } catch (const AppError& error) {
        return error.message();
    } catch (const ArgumentError& error) {
        return error.name() + u':' + error.message();
    }
    return {};
}

// m_copyId is looked up from m_projectId, so the members must stay declared in this order.
StoryboardFixture::StoryboardFixture()
    : m_projectId(seedScriptProject(1)),
      m_copyId(copyIdsOf(m_projectId).front()),
      m_repository(std::make_shared<WorkbenchV2StoryboardRepository>(m_api)) {
    {
        const auto lock = standin().lockState();
        standin::seedGeneratedStoryboards(standin(), standin().state<standin::StandinScriptCopies>().copies.at(m_copyId));
    }
    m_state = WorkbenchState{}.copyWith({.projectId = m_projectId, .scriptCopyId = m_copyId, .scriptVersion = 1});
    m_target = WorkbenchCommitTarget::create({
        .readState = [this] { return m_state; },
        .writeState = [this](WorkbenchState next) { m_state = std::move(next); },
        .readSignedInIdentity =
            [] { return std::optional(SessionIdentity{.subject = QString::fromLatin1(kUserId), .sessionEpoch = 1}); },
    });
    m_target->beginEpoch();
    m_target->advanceSessionGeneration();
}

// The target's callbacks capture this, and controllers share the target, so it is shut down while
// m_state still exists.
StoryboardFixture::~StoryboardFixture() { m_target->shutDown(); }

std::vector<std::int64_t> StoryboardFixture::shotIds() {
    std::vector<std::int64_t> ids;
    for (const auto& episode : storedCopy(m_copyId).episodes) {
        for (const auto& shot : episode.at("shots")) ids.push_back(shot.at("shotId").get<std::int64_t>());
    }
    return ids;
}

void StoryboardFixture::editStoryboard(std::int64_t storyboardId,
                                       const std::function<void(standin::StandinStoryboard&)>& edit) {
    const auto lock = standin().lockState();
    edit(standin().state<standin::StandinStoryboards>().of(storyboardId));
}

WorkbenchStoryboardController::Dependencies StoryboardFixture::dependencies() {
    return {.target = m_target, .repository = m_repository, .isGenerating = {}, .dialogContent = {}};
}

}  // namespace corvane::testing
