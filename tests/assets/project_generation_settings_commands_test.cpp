#include "app/workbench/assets/project_generation_settings_commands.h"

#include "app/workbench/core/workbench_commit_target.h"
#include "standin/fault.h"
#include "tests/support/project_test_support.h"
#include "tests/workbench/workbench_page_fixture.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::awaitTask;

const std::string kContextPattern = "/api/mobile/v2/workbench/projects/{id}/context";

class GenerationSettingsCommandsTest : public testing::ProjectFixture {
protected:
    // The project is seeded in the initializer list because the body reads it back. Taking the
    // version from the stored project matters: a page that began with another one would have its
    // first save refused as stale, and the request counts below would be off.
    GenerationSettingsCommandsTest()
        : m_repository(makeRepository()), m_projectId(seedProject()) {
        const auto stored = storedProject(m_projectId);
        m_settings = {.textModelId = stored.context.textModelId,
                      .imageModelId = stored.context.imageModelId,
                      .videoModelId = stored.context.videoModelId,
                      .styleId = stored.context.styleId,
                      .videoRatio = QString::fromStdString(stored.context.videoRatio),
                      .videoResolution = QString::fromStdString(stored.context.videoResolution),
                      .videoDuration = stored.context.videoDuration};
        m_page.state = testing::TestWorkbenchPage::projectState(m_projectId).copyWith(
            {.generationSettings = m_settings, .contextVersion = stored.context.contextVersion});
    }

    // Builds a new object on each call, over the same page target and repository. Tests in which
    // something happens during a save keep one object in a local variable instead.
    ProjectGenerationSettingsCommands commands() {
        return ProjectGenerationSettingsCommands(m_page.target, ProjectContextSaveService::over(m_repository));
    }
    // Counts from the start of the test and is not reset between commands, so later expectations
    // include earlier saves.
    std::size_t contextPuts() { return standin().requestsMatching("PUT", kContextPattern).size(); }

    std::shared_ptr<WorkbenchV2ProjectRepository> m_repository;
    std::int64_t m_projectId;
    WorkbenchProjectGenerationSettings m_settings;
    testing::TestWorkbenchPage m_page;
};

TEST_F(GenerationSettingsCommandsTest, TheSameModelSendsNothingAndApplies) {
    const auto outcome = awaitTask(commands().applyModelOption(m_settings.imageModelId));
    EXPECT_TRUE(outcome.isApplied());
    EXPECT_EQ(contextPuts(), 0u);
    EXPECT_FALSE(m_page.state.savingGenerationSettings);
    EXPECT_EQ(m_page.state.generationSettings, m_settings);
}

TEST_F(GenerationSettingsCommandsTest, AnotherModelIsSavedAgainstTheContextVersion) {
    const std::int64_t otherModel = m_settings.imageModelId + 1;
    const auto before = storedProject(m_projectId).context.contextVersion;
    const auto outcome = awaitTask(commands().applyModelOption(otherModel));
    ASSERT_TRUE(outcome.isApplied());
    ASSERT_EQ(contextPuts(), 1u);
    const auto put = standin().requestsMatching("PUT", kContextPattern).front();
    const auto body = nlohmann::json::parse(put.body);
    EXPECT_EQ(body["imageModelId"], otherModel);
    EXPECT_EQ(body["expectedContextVersion"], before);
    EXPECT_FALSE(body.contains("videoModelId"));  // only what changed
    EXPECT_EQ(m_page.state.generationSettings->imageModelId, otherModel);
    // The server raises the version by one with each accepted save, and the page has to take over
    // the new number or its next save would be refused.
    EXPECT_EQ(m_page.state.contextVersion, before + 1);
    EXPECT_FALSE(m_page.state.savingGenerationSettings);
    EXPECT_EQ(storedProject(m_projectId).context.imageModelId, otherModel);
}

TEST_F(GenerationSettingsCommandsTest, AStaleContextVersionIsReloadedAndSentOnceMore) {
    // The stored version moves to 5 behind the page's back. The first PUT is refused, the reload
    // brings 5, and the second PUT is accepted and makes it 6, so two requests are counted.
    editStoredProject(m_projectId, [](standin::StandinWorkbenchProject& project) { project.context.contextVersion = 5; });
    const auto outcome = awaitTask(commands().applyVideoGenerationSettings(8, m_settings.videoModelId,
                                                                           QStringLiteral("16:9"), m_settings.videoResolution));
    ASSERT_TRUE(outcome.isApplied());
    EXPECT_EQ(contextPuts(), 2u);
    EXPECT_EQ(m_page.state.contextVersion, 6);
    EXPECT_EQ(m_page.state.generationSettings->videoRatio, QStringLiteral("16:9"));
    EXPECT_EQ(m_page.state.generationSettings->videoDuration, 8);

    // Stale again after the reload: one retry, not more.
    editStoredProject(m_projectId, [](standin::StandinWorkbenchProject& project) { project.context.contextVersion = 9; });
    standin().injectFault("PUT", kContextPattern,
                          standin::Fault::business("project_context_changed", "项目配置已被更新，请刷新后重试"), 2);
    const auto refused = awaitTask(commands().applyModelOption(m_settings.imageModelId + 1));
    EXPECT_EQ(refused.status, WorkbenchCommandStatus::failed);
    // The fault refuses both the first attempt and the retry. Two requests from the earlier save
    // plus these two make 4; a further retry would make it 5.
    EXPECT_EQ(contextPuts(), 4u);
}

TEST_F(GenerationSettingsCommandsTest, AFailedSaveTellsTheUserAndClearsTheSavingFlag) {
    standin().injectFault("PUT", kContextPattern, standin::Fault::business("project_archived", "项目已归档"));
    const auto outcome = awaitTask(commands().applyModelOption(m_settings.imageModelId + 1));
    EXPECT_EQ(outcome.status, WorkbenchCommandStatus::failed);
    // The reason is network although the server answered with a business error, and the user sees
    // the general message, not the server's own text. The settings stay as they were before the
    // attempt.
    EXPECT_EQ(outcome.reason, WorkbenchCommandReason::network);
    EXPECT_EQ(outcome.message, QStringLiteral("配置保存失败，请重试"));
    EXPECT_EQ(m_page.state.notice, QStringLiteral("配置保存失败，请重试"));
    EXPECT_FALSE(m_page.state.savingGenerationSettings);
    EXPECT_EQ(m_page.state.generationSettings, m_settings);
}

TEST_F(GenerationSettingsCommandsTest, ASecondSaveWhileOneRunsIsRefusedAsDuplicate) {
    standin().injectFault("PUT", kContextPattern, standin::Fault::hold());
    auto settings = commands();
    auto first = settings.applyModelOption(m_settings.imageModelId + 1);
    ASSERT_TRUE(testing::waitUntilHeld(standin(), 1));
    EXPECT_TRUE(m_page.state.savingGenerationSettings);
    // The second command changes the style and not the model, so the refusal shows that the
    // different kinds of save block each other. It is awaited while the first request is still
    // held, which means it has to be refused without waiting for the first.
    const auto second = awaitTask(settings.chooseProjectVisualStyle({.styleId = 101, .name = QStringLiteral("电影质感")}));
    EXPECT_EQ(second, WorkbenchCommandOutcome<>::blockedAsDuplicate());
    // The release has to come before the first task is awaited, since that task cannot finish
    // while its request is held.
    standin().releaseHeldRequests();
    EXPECT_TRUE(awaitTask(first).isApplied());
    EXPECT_EQ(contextPuts(), 1u);
}

TEST_F(GenerationSettingsCommandsTest, BeforeTheProjectExistsOnlyTheStateChanges) {
    // A default state has no project id, so there is nothing to save to. The change is applied to
    // the page alone, and no workbench request is sent at all.
    m_page.state = WorkbenchState{}.copyWith({.generationSettings = m_settings});
    const auto outcome = awaitTask(commands().applyModelOption(m_settings.imageModelId + 7));
    EXPECT_TRUE(outcome.isApplied());
    EXPECT_EQ(m_page.state.generationSettings->imageModelId, m_settings.imageModelId + 7);
    EXPECT_FALSE(m_page.state.savingGenerationSettings);
    EXPECT_TRUE(workbenchRequests().empty());
}

TEST_F(GenerationSettingsCommandsTest, StyleChoicesAreCheckedThenSavedAndSelected) {
    EXPECT_EQ(awaitTask(commands().chooseProjectVisualStyle({.styleId = 0})),
              WorkbenchCommandOutcome<>::blocked(WorkbenchCommandReason::validation, QStringLiteral("画面风格无效")));
    const WorkbenchVisualStyle style{.styleId = 102, .name = QStringLiteral("国风水墨")};
    EXPECT_TRUE(awaitTask(commands().chooseProjectVisualStyle(style)).isApplied());
    EXPECT_EQ(m_page.state.generationSettings->styleId, 102);
    EXPECT_EQ(m_page.state.selectedStyle, style);
    EXPECT_EQ(storedProject(m_projectId).context.styleId, 102);

    // Without loaded settings there is no base to change, so the three commands give the same
    // validation answer. The style used here was accepted a moment ago, which rules out the style
    // itself as the cause.
    m_page.state = testing::TestWorkbenchPage::projectState(m_projectId);  // no settings loaded
    const auto notLoaded =
        WorkbenchCommandOutcome<>::blocked(WorkbenchCommandReason::validation, QStringLiteral("模型配置尚未加载完成"));
    EXPECT_EQ(awaitTask(commands().chooseProjectVisualStyle(style)), notLoaded);
    EXPECT_EQ(awaitTask(commands().applyModelOption(31)), notLoaded);
    EXPECT_EQ(awaitTask(commands().applyVideoGenerationSettings(5, 1, QStringLiteral("9:16"), QStringLiteral("720p"))),
              notLoaded);
}

TEST_F(GenerationSettingsCommandsTest, ASaveOfAPageBuiltAgainIsStale) {
    standin().injectFault("PUT", kContextPattern, standin::Fault::hold());
    auto settings = commands();
    auto running = settings.applyModelOption(m_settings.imageModelId + 1);
    ASSERT_TRUE(testing::waitUntilHeld(standin(), 1));
    // The new epoch begins while the PUT is still held, so the answer arrives for a page that has
    // moved on. The save must then report stale and not applied, even though the server accepted
    // the request.
    m_page.target->beginEpoch();
    standin().releaseHeldRequests();
    EXPECT_EQ(awaitTask(running).status, WorkbenchCommandStatus::stale);
}

}  // namespace
}  // namespace corvane
