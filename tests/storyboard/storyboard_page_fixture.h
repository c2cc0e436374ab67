#pragma once

#include "app/workbench/storyboard/screens/storyboard_step_page.h"
#include "platform/manual_clock.h"
#include "standin/ai_task_route.h"
#include "standin/storyboard_endpoints.h"
#include "tests/project/workbench_gate_fixture.h"
#include "tests/support/toast_test_support.h"

#include <QDir>
#include <QTemporaryDir>

namespace corvane::testing {

// A signed-in user's project at the storyboard step, its copy's storyboards generated (the first
// shot done with a clip), in the workbench page of a window of the given size; its screenshots go
// to CORVANE_SCREENSHOTS when set.
class StoryboardPageFixture : public WorkbenchGateFixture {
public:
    explicit StoryboardPageFixture(std::vector<platform::ProviderOverride> extra) : WorkbenchGateFixture(std::move(extra)) {}

    std::int64_t openAt(int width, int height) {
        const auto projectId = seedProject([](auto& project) {
            project.progressStep = 3;
            project.resumeStep = 3;
        });
        seedCopies(projectId, 1);
        {
            const auto lock = standin().lockState();
            auto& copy = standin().state<standin::StandinScriptCopies>().copies.at(copyIdsOf(projectId).back());
            standin::seedGeneratedStoryboards(standin(), copy);
        }
        makeActive(projectId);
        open(projectId, width, height);
        EXPECT_TRUE(waitForFrame()) << shownTexts().join(u'|').toStdString();
        EXPECT_TRUE(waitUntil([&] { return page() && !controller(projectId)->currentState().storyboardShots.empty(); }));
        return projectId;
    }
    StoryboardStepPage* page() const { return gate->findChild<StoryboardStepPage*>(); }
    void saveShot(const QString& name) {
        static const QTemporaryDir run(QDir::temp().filePath(QStringLiteral("corvane-storyboard-XXXXXX")));
        const QString chosen = qEnvironmentVariable("CORVANE_SCREENSHOTS");
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        EXPECT_TRUE(m_window->grab().save(QDir(chosen.isEmpty() ? run.path() : chosen).filePath(name + QStringLiteral(".png"))));
    }

    static constexpr const char* kVideoGeneratePattern =
        "/api/mobile/v2/workbench/projects/{id}/script-copies/{copyId}/storyboards/{storyboardId}/video/generate";

    // Moves the scheduler's and the task's clocks on a second, only while no reply is awaited.
    void tickTasks() {
        if (m_api->httpClient().awaitingAnswerCount() != 0) return;
        standin::advanceAiTaskClock(standin(), 1000);
        m_clock.advance(std::chrono::seconds(1));
    }
    // Waits, moving the clocks on, for the count of shot video requests the stand-in received.
    bool waitForVideoRequests(std::size_t count) {
        return waitUntil([&] {
            tickTasks();
            return standin().requestsMatching("POST", kVideoGeneratePattern).size() == count;
        });
    }
    // Waits, moving the clocks on, for the shot done with a video in the page's list; then it.
    std::optional<StoryboardItem> waitForShotVideo(std::int64_t projectId, const QString& id) {
        std::optional<StoryboardItem> done;
        (void)waitUntil([&] {
            tickTasks();
            for (const auto& now : controller(projectId)->currentState().storyboardShots)
                if (now.id == id && now.status == StoryboardStatus::done && !now.videoUrl.isEmpty()) done = now;
            return done.has_value();
        });
        return done;
    }

    platform::ManualClock m_toastClock;
    ScopedToastClock m_toasts{&m_toastClock};
};

}  // namespace corvane::testing
