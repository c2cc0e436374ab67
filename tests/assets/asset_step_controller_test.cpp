#include "app/workbench/assets/asset_step_controller.h"
#include "app/workbench/media/dubbing/creation_catalog.h"

#include "app/core/app_error.h"
#include "app/core/workbench_business_error.h"
#include "app/workbench/assets/workbench_v2_asset_repository.h"
#include "app/workbench/core/project_command_queue.h"
#include "app/workbench/core/workbench_commit_target.h"
#include "app/workbench/core/workbench_task_governor.h"
#include "app/workbench/core/workbench_task_scheduler.h"
#include "app/workbench/core/workbench_task_supervisor_state.h"
#include "app/workbench/script/script_file_controller.h"
#include "platform/clock.h"
#include "standin/asset_endpoints.h"
#include "standin/fault.h"
#include "tests/script/script_test_support.h"
#include "tests/support/task_observer_harness.h"
#include "tests/support/wait_until.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using corvane::testing::awaitTask;
using corvane::testing::failureOf;
using corvane::testing::messageOf;
using corvane::testing::ScriptCopyFixture;
using corvane::testing::waitUntil;
using nlohmann::json;

// These are route patterns, so a lookup takes in the requests for every project, copy and asset;
// the path of a found request still has the real values.
const std::string kAssets = "/api/mobile/v2/workbench/projects/{id}/script-copies/{copyId}/assets";
const std::string kAsset = kAssets + "/{assetId}";
const std::string kTaskPattern = "/api/mobile/v2/workbench/ai-tasks/{id}";

// The assets step of a page on the first copy of a seeded project: the page's states are kept in
// order, image tasks run in a real scheduler and are followed by the task supervisor polling the
// stand-in on the manual clock.
class AssetStepFixture : public ScriptCopyFixture {
public:
    AssetStepFixture() : m_projectId(seedScriptProject(1)), m_copyId(copyIdsOf(m_projectId).front()) {
        m_target = WorkbenchCommitTarget::create({
            .readState = [this] { return m_state; },
            .writeState =
                [this](WorkbenchState next) {
                    // The notice has to be read from m_state after the move, because next has
                    // given its contents away by then. Each write adds an entry, so a write that
                    // changes something else repeats the current notice.
                    m_state = std::move(next);
                    m_notices.push_back(m_state.notice);
                },
            .readSignedInIdentity =
                [] { return std::optional(SessionIdentity{.subject = QStringLiteral("7001"), .sessionEpoch = 1}); },
        });
        m_target->beginEpoch();
        // This comes before any command starts, because advancing the generation makes the
        // commands already running stale.
        m_target->advanceSessionGeneration();
        // Assigned directly and not through the target, so the first load leaves no entry in
        // m_notices.
        m_state = loadedState();
        // The scheduler's own turns run on the event loop; the time the tests move is the polling's.
        m_governor = std::make_unique<WorkbenchTaskGovernor>(m_schedulerClock);
        // The key is built from the same subject and epoch as the signed-in identity above: 7001
        // and 1.
        m_scheduler = std::make_shared<WorkbenchTaskScheduler>(QStringLiteral("7001:1"), std::nullopt, *m_governor);
        m_assets = std::make_shared<WorkbenchV2AssetRepository>(m_api);
        m_controller = std::make_unique<AssetStepController>(AssetStepController::Dependencies{
            .target = m_target,
            .copies = m_copies,
            .assets = m_assets,
            .taskObserver = m_tasks.observer,
            .scheduler = m_scheduler,
            .supervisor = m_supervisor,
            // The page's own project, as the page holds it.
            .projectQueue = [queue = m_projectQueue] { return queue; },
            // A catalogue per load: the fallback is what is tested here, not the cache.
            .voiceLoader = [api = m_api] {
                return loadVoiceOptions(std::make_shared<CreationCatalog>(std::make_shared<CreationCatalogRemoteDataSource>(api)));
            },
            .uuid = [this] { return QStringLiteral("mutation-") + QString::number(++m_ids); },
        });
    }
    ~AssetStepFixture() override {
        // The controller goes first, since its callbacks reach into this fixture, then the
        // scheduler it hands work to. The target is shut down last, while m_state and m_notices
        // still exist, because the members are destroyed after this body.
        m_controller.reset();
        m_scheduler.reset();
        m_target->shutDown();
    }

    WorkbenchState loadedState() {
        const ScriptCopyDetail detail = awaitTask(m_copies->fetchCopy(m_projectId, m_copyId));
        const WorkbenchAssetGroups groups = assetGroupsFromDetail(detail);
        WorkbenchState s = WorkbenchState{}.copyWith({.projectId = m_projectId});
        s.scriptCopyId = m_copyId;
        s.scriptVersion = detail.copy.scriptVersion;
        s.sceneAssets = groups.scenes;
        s.personAssets = groups.persons;
        s.propAssets = groups.props;
        // The totals are fields of their own beside the lists, so a command that adds or removes
        // an asset has to keep both in step.
        s.sceneTotal = groups.sceneCount();
        s.personTotal = groups.personCount();
        s.propTotal = groups.propCount();
        return s;
    }

    // The pointer leads into the given list and goes bad when the state is next replaced, so copy
    // the asset before running another command. Null means that no asset has the name; with equal
    // names the first one wins.
    const WorkbenchAsset* find(const std::vector<WorkbenchAsset>& list, const QString& name) const {
        for (const auto& asset : list) {
            if (asset.name == name) return &asset;
        }
        return nullptr;
    }
    // These three return copies, so a test can keep the asset as it was while the state moves on.
    // The list must not be empty, as front() on an empty vector is undefined.
    WorkbenchAsset scene() const { return m_state.sceneAssets.front(); }
    WorkbenchAsset person() const { return m_state.personAssets.front(); }
    WorkbenchAsset prop() const { return m_state.propAssets.front(); }
    // Searches the whole history, so it also finds a notice that a later one has replaced.
    bool noticed(const QString& text) const { return std::find(m_notices.begin(), m_notices.end(), text) != m_notices.end(); }

    void holdTasks(bool hold) {
        const auto lock = standin().lockState();
        standin().state<standin::StandinAssetImages>().holdTasks = hold;
    }
    // The open image tasks of the stand-in, oldest first.
    std::vector<std::int64_t> openTasks() {
        const auto lock = standin().lockState();
        std::vector<std::int64_t> open;
        for (const auto& [id, task] : standin().state<standin::StandinAssetImages>().tasks) {
            // A task with a parent is left out, so the children of a batch do not count next to
            // the batch itself.
            if (task.isOpen() && !task.parentTaskId) open.push_back(id);
        }
        return open;
    }
    void finish(std::int64_t taskId, const std::string& status = "success") {
        {
            const auto lock = standin().lockState();
            standin::finishAssetTask(standin(), taskId, status);
        }
        pollAgain();
    }
    // Moves the polling on until the stand-in sees another task read.
    void pollAgain() {
        // The count is taken first and the clock moved again on every try, because a single step
        // could come before the supervisor has begun to wait. With 2 reads so far, it stops at the
        // third. A failed ASSERT leaves this helper but not the test that called it.
        const auto before = standin().requestsMatching("GET", kTaskPattern).size();
        ASSERT_TRUE(waitUntil([&] {
            m_pollClock.advance(30s);
            return standin().requestsMatching("GET", kTaskPattern).size() > before;
        }));
    }
    // Bodies come in the order of the requests found. json::parse throws on a body that is not
    // JSON, so use this for routes that are sent JSON.
    std::vector<json> sentBodies(const std::string& method, const std::string& pattern) {
        std::vector<json> bodies;
        for (const auto& request : standin().requestsMatching(method, pattern)) bodies.push_back(json::parse(request.body));
        return bodies;
    }

    // The order of these members matters. m_copyId is looked up with m_projectId, and m_tasks
    // takes the address of m_pollClock through a shared pointer that owns nothing, so the clock
    // must be built earlier and destroyed later.
    std::int64_t m_projectId;
    std::int64_t m_copyId;
    std::shared_ptr<ProjectCommandQueue> m_projectQueue = std::make_shared<ProjectCommandQueue>();
    WorkbenchState m_state;
    std::vector<QString> m_notices;
    // Makes the ids predictable: the first command id is mutation-1, the next mutation-2.
    int m_ids = 0;
    // The polling's own time, so moving it never runs out a request's time-outs.
    platform::ManualClock m_pollClock;
    // Image tasks are followed by a task supervisor waiting on the poll clock.
    testing::TaskObserverHarness m_tasks{m_api, std::shared_ptr<platform::Clock>(std::shared_ptr<void>(), &m_pollClock)};
    std::shared_ptr<WorkbenchCommitTarget> m_target;
    // Declared ahead of the governor that is built on it, and the governor ahead of the scheduler,
    // so that each outlives its user.
    platform::QtClock m_schedulerClock;
    std::unique_ptr<WorkbenchTaskGovernor> m_governor;
    std::shared_ptr<WorkbenchTaskScheduler> m_scheduler;
    std::shared_ptr<WorkbenchTaskSupervisorState> m_supervisor = std::make_shared<WorkbenchTaskSupervisorState>();
    std::shared_ptr<WorkbenchV2AssetRepository> m_assets;
    std::unique_ptr<AssetStepController> m_controller;
};

TEST_F(AssetStepFixture, CreatingAPropShowsThePendingCardThenGeneratesItsMainImage) {
    const std::int64_t version = m_state.scriptVersion.value();
    const auto outcome = awaitTask(m_controller->createScriptCopyAsset(WorkbenchAssetKind::prop, QStringLiteral(" 油纸伞 "),
                                                                       QStringLiteral(" 一把旧伞 ")));
    EXPECT_TRUE(outcome.isApplied()) << commandOutcomeMessage(outcome).value_or(QString()).toStdString();
    const std::vector<QString> expected{QStringLiteral("道具新增中..."), QStringLiteral("道具已新增"),
                                        QStringLiteral("油纸伞 生图中..."), QStringLiteral("油纸伞 生图完成")};
    std::vector<QString> shown;
    for (const auto& notice : m_notices) {
        if (shown.empty() || shown.back() != notice) shown.push_back(notice);
    }
    // Blank notices go after the neighbours were merged. The order makes the check stricter: a
    // notice shown, blanked and shown again stays in the list twice and fails the comparison.
    std::erase(shown, QString());
    EXPECT_EQ(shown, expected);
    const auto bodies = sentBodies("POST", kAssets);
    ASSERT_EQ(bodies.size(), 1u);
    // The spaces typed around the name and the description are cut off before sending.
    EXPECT_EQ(bodies[0]["name"], "油纸伞");
    EXPECT_EQ(bodies[0]["description"], "一把旧伞");
    EXPECT_EQ(bodies[0]["expectedVersion"], version);

    const WorkbenchAsset* created = find(m_state.propAssets, QStringLiteral("油纸伞"));
    ASSERT_TRUE(created);
    EXPECT_FALSE(created->isPending);
    EXPECT_EQ(created->generationStatus, QStringLiteral("generated"));
    EXPECT_FALSE(created->imageUrl.isEmpty());
    EXPECT_EQ(m_state.busy, WorkbenchBusy::none);
    // The seeded copy has one prop, and the pending card is replaced by the created asset, not
    // kept beside it, so the total is 2 and not 3.
    EXPECT_EQ(m_state.propTotal, 2);
    EXPECT_TRUE(m_state.completedSteps.contains(WorkbenchStep::assets));
    const auto generate = sentBodies("POST", kAsset + "/image-slots/generate");
    ASSERT_EQ(generate.size(), 1u);
    EXPECT_EQ(generate[0]["slotType"], "main");
    // The create raised the version by one and the picture request must carry the new one: with 4
    // before, the create sends 4 and this sends 5.
    EXPECT_EQ(generate[0]["expectedVersion"], version + 1);
}

TEST_F(AssetStepFixture, CreateRefusalsLeaveNoCard) {
    // A name of spaces counts as empty. The user learns of it through the notice, so the outcome
    // has a reason but no message.
    auto blank = awaitTask(m_controller->createScriptCopyAsset(WorkbenchAssetKind::scene, QStringLiteral("  "), {}));
    EXPECT_EQ(blank.status, WorkbenchCommandStatus::failed);
    EXPECT_EQ(blank.reason, WorkbenchCommandReason::validation);
    EXPECT_FALSE(blank.message);
    EXPECT_EQ(m_state.notice, QStringLiteral("请输入场景标题"));
    EXPECT_EQ(m_state.sceneAssets.size(), 2u);

    // This refusal comes as an exception, unlike the blank name, and the list, the total and the
    // busy marker must still end as they were.
    const auto refused = failureOf(m_controller->createScriptCopyAsset(
        WorkbenchAssetKind::character, QStringLiteral("阿婆"), {}, QStringLiteral("https://img/ref.png")));
    EXPECT_EQ(messageOf(refused), QStringLiteral("后端接口尚未提供：新建素材时不支持预上传参考图"));
    EXPECT_EQ(m_state.personAssets.size(), 2u);
    EXPECT_EQ(m_state.personTotal, 2);
    EXPECT_EQ(m_state.busy, WorkbenchBusy::none);
    EXPECT_TRUE(standin().requestsMatching("POST", kAssets).empty());
}

TEST_F(AssetStepFixture, ACreateWhoseTicketWentStaleOnlyClearsTheBusyMarker) {
    standin().injectFault("POST", kAssets, standin::Fault::hold());
    auto running = m_controller->createScriptCopyAsset(WorkbenchAssetKind::prop, QStringLiteral("灯笼"), {});
    ASSERT_TRUE(corvane::testing::waitUntilHeld(standin(), 1));
    EXPECT_EQ(m_state.busy, WorkbenchBusy::assets);
    m_target->advanceSessionGeneration();  // the page moved on to another hydration
    standin().releaseHeldRequests();
    const auto outcome = awaitTask(running);
    EXPECT_EQ(outcome.status, WorkbenchCommandStatus::stale);
    EXPECT_EQ(m_state.busy, WorkbenchBusy::none);
    // The stale command may leave its pending card behind, but it must not turn it into a finished
    // asset or ask for its picture.
    for (const auto& asset : m_state.propAssets) EXPECT_TRUE(asset.name != QStringLiteral("灯笼") || asset.isPending);
    EXPECT_TRUE(standin().requestsMatching("POST", kAsset + "/image-slots/generate").empty());
}

TEST_F(AssetStepFixture, TwoQueuedMutationsCarryTheVersionOnAndAConflictReseedsTheQueue) {
    // Gives the stored copy a known version, so the numbers expected below can be written out.
    editStoredCopy(m_copyId, [](auto& copy) { copy.scriptVersion = 5; });
    holdTasks(true);
    auto first = m_controller->createScriptCopyAsset(WorkbenchAssetKind::prop, QStringLiteral("灯笼"), {});
    auto second = m_controller->createScriptCopyAsset(WorkbenchAssetKind::scene, QStringLiteral("渡船"), {});
    ASSERT_TRUE(waitUntil([&] { return openTasks().size() == 1; }));
    std::vector<std::int64_t> sent;
    for (const auto& body : sentBodies("POST", kAssets)) sent.push_back(body["expectedVersion"].get<std::int64_t>());
    // The second create waits for the version the first one returns: 5 goes out, 6 comes back and
    // goes out next, and the stored copy ends at 7.
    EXPECT_EQ(sent, (std::vector<std::int64_t>{5, 6}));
    EXPECT_EQ(storedCopy(m_copyId).scriptVersion, 7);
    // Released before the first task is finished, because the second picture gets its task later;
    // were tasks still held then, the wait for the second command would not end.
    holdTasks(false);
    finish(openTasks().front());
    awaitTask(first);
    awaitTask(second);

    // Someone else changes the copy: the next create is refused and stops the queue, and the one
    // after it reads the copy again and goes through.
    editStoredCopy(m_copyId, [](auto& copy) { ++copy.scriptVersion; });
    const auto conflict = failureOf(m_controller->createScriptCopyAsset(WorkbenchAssetKind::prop, QStringLiteral("竹篮"), {}));
    ASSERT_TRUE(conflict);
    // The refused create must take its pending card away again, or the retry below would show the
    // name twice.
    EXPECT_FALSE(find(m_state.propAssets, QStringLiteral("竹篮")));
    const auto retried = awaitTask(m_controller->createScriptCopyAsset(WorkbenchAssetKind::prop, QStringLiteral("竹篮"), {}));
    EXPECT_TRUE(retried.isApplied());
    EXPECT_TRUE(find(m_state.propAssets, QStringLiteral("竹篮")));
}

TEST_F(AssetStepFixture, DeletingKeepsTheAssetWhenTheServiceRefusesAndItStaysUsable) {
    // Nothing but the id differs from a real prop, so the refusal can come only from an id that is
    // not a number.
    WorkbenchAsset pending = prop();
    pending.id = QStringLiteral("pending-prop-1");
    const auto bad = awaitTask(m_controller->deleteScriptCopyAsset(pending));
    EXPECT_EQ(bad.status, WorkbenchCommandStatus::failed);
    EXPECT_EQ(bad.reason, WorkbenchCommandReason::validation);
    EXPECT_EQ(bad.message, QStringLiteral("素材 ID 无效"));

    const WorkbenchAsset letter = prop();
    // The injected answer serves one request; the delete at the end of this test goes through on
    // the same route.
    standin().injectFault("POST", kAsset + "/delete", standin::Fault::business("asset_in_use", "素材正在使用"));
    const auto refused = failureOf(m_controller->deleteScriptCopyAsset(letter));
    EXPECT_EQ(corvane::businessCodeOf(refused), QStringLiteral("asset_in_use"));
    EXPECT_TRUE(find(m_state.propAssets, letter.name));
    // An id left among the deleted ones would mark an asset that still exists, so a refused delete
    // must not leave it there.
    EXPECT_FALSE(m_controller->deletedAssetIds().contains(letter.id));

    // The asset was not deleted, so its image command still lands.
    const auto generated = awaitTask(m_controller->generateAssetMainImage(prop()));
    EXPECT_TRUE(generated.isApplied());
    EXPECT_TRUE(noticed(letter.name + QStringLiteral(" 生图完成")));

    const auto deleted = awaitTask(m_controller->deleteScriptCopyAsset(prop()));
    EXPECT_TRUE(deleted.isApplied());
    EXPECT_EQ(m_state.notice, QStringLiteral("素材已删除"));
    EXPECT_TRUE(m_state.propAssets.empty());
    // The page must take over the version that the delete produced, as the next change is sent
    // with it.
    EXPECT_EQ(m_state.scriptVersion, storedCopy(m_copyId).scriptVersion);
}

TEST_F(AssetStepFixture, MainImageGenerationRefusesADuplicateAndKeepsANameEditedMeanwhile) {
    holdTasks(true);
    // A copy from before the command; the name, the id and the old picture are compared with it
    // after the state has changed.
    const WorkbenchAsset office = scene();
    auto running = m_controller->generateAssetMainImage(office);
    ASSERT_TRUE(waitUntil([&] { return openTasks().size() == 1; }));
    EXPECT_EQ(m_state.notice, office.name + QStringLiteral(" 生图中..."));
    EXPECT_TRUE(m_controller->isAssetGenerating(office.id));
    // The first task is still held open here, so the duplicate has to be turned away at once and
    // cannot wait for the running one.
    const auto duplicate = awaitTask(m_controller->generateAssetMainImage(office));
    EXPECT_EQ(duplicate.status, WorkbenchCommandStatus::blocked);
    EXPECT_EQ(duplicate.reason, WorkbenchCommandReason::duplicate);

    // The user renames the scene while its picture is drawn.
    m_state.sceneAssets.front().name = QStringLiteral("雨夜老邮局");
    finish(openTasks().front());
    const auto outcome = awaitTask(running);
    EXPECT_TRUE(outcome.isApplied());
    // The result brings in the new picture and status but leaves the name edited meanwhile alone.
    EXPECT_EQ(m_state.sceneAssets.front().name, QStringLiteral("雨夜老邮局"));
    EXPECT_EQ(m_state.sceneAssets.front().generationStatus, QStringLiteral("generated"));
    EXPECT_NE(m_state.sceneAssets.front().mainImageId, office.mainImageId);
    // The notice uses the name the command was started with, not the new one.
    EXPECT_EQ(m_state.notice, office.name + QStringLiteral(" 生图完成"));
    EXPECT_FALSE(m_controller->isAssetGenerating(office.id));
}

// The detail panel hands the commands the asset with the texts the user typed; those are the
// command's own, so the result lands with them instead of being dropped as a change made meanwhile.
TEST_F(AssetStepFixture, TextsEditedForAGenerationAreItsOwnAndItsResultLands) {
    // A local copy: the state still has the old texts when the command starts, so the command has
    // to tell its own edits from those made while it runs.
    WorkbenchAsset edited = prop();
    edited.name = QStringLiteral("旧邮包（改）");
    edited.prompt = QStringLiteral("磨破的帆布邮包，雨水");
    const auto outcome = awaitTask(m_controller->generateAssetMainImage(edited));
    ASSERT_TRUE(outcome.isApplied()) << static_cast<int>(outcome.status);
    const WorkbenchAsset* drawn = find(m_state.propAssets, edited.name);
    ASSERT_TRUE(drawn) << "the edited name is what the list shows";
    EXPECT_EQ(drawn->generationStatus, QStringLiteral("generated"));
    EXPECT_FALSE(drawn->imageUrl.isEmpty());
    EXPECT_TRUE(noticed(edited.name + QStringLiteral(" 生图完成")));

    // Copied out of the state first, because the next command replaces the list that drawn points
    // into.
    WorkbenchAsset again = *drawn;
    again.description = QStringLiteral("换了一句描述");
    const auto regenerated = awaitTask(m_controller->regenerateAssetGridSlot(again, 2));
    // An empty result would mean that the picture was dropped.
    ASSERT_TRUE(regenerated) << "a slot regenerated with edited texts is not dropped";
    EXPECT_FALSE(m_state.propAssets.front().slotImageUrls.at(1).isEmpty());
    EXPECT_EQ(m_state.notice, QStringLiteral("道具已重新生成"));
}

TEST_F(AssetStepFixture, AFailedTaskMarksTheAssetFailedAndAQueuedOneCanBeCancelled) {
    holdTasks(true);
    // This command takes the lane and, as tasks are held, keeps it until finish is called below.
    auto first = m_controller->generateAssetMainImage(person());
    ASSERT_TRUE(waitUntil([&] { return openTasks().size() == 1; }));
    // The second waits in the lane behind the first.
    const WorkbenchAsset zhou = m_state.personAssets[1];
    auto second = m_controller->generateAssetMainImage(zhou);
    // A generation that is still queued already counts as generating, so this is true before the
    // second has a task.
    ASSERT_TRUE(waitUntil([&] { return m_controller->isAssetGenerating(zhou.id); }));
    EXPECT_TRUE(m_controller->cancelQueuedMainImageGeneration(zhou));
    EXPECT_EQ(m_state.notice, zhou.name + QStringLiteral(" 生图已取消"));
    // The first call took the entry out of the queue, so there is nothing left to cancel.
    EXPECT_FALSE(m_controller->cancelQueuedMainImageGeneration(zhou));
    // The waiting caller is released by the cancel itself; no task was finished for it.
    EXPECT_EQ(awaitTask(second).status, WorkbenchCommandStatus::cancelled);

    // A failed task ends the command with a failed outcome, not an exception, and must also clear
    // the pending flag and the busy marker.
    finish(openTasks().front(), "failed");
    const auto outcome = awaitTask(first);
    EXPECT_EQ(outcome.status, WorkbenchCommandStatus::failed);
    EXPECT_EQ(m_state.personAssets.front().generationStatus, QStringLiteral("failed"));
    EXPECT_FALSE(m_state.personAssets.front().isPending);
    EXPECT_EQ(m_state.busy, WorkbenchBusy::none);
}

TEST_F(AssetStepFixture, GridUploadRestoreAndCoverCommands) {
    // Upload into grid 3 of a person: the six-view slot.
    QImage picture(20, 20, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    // The picture is encoded in memory, so the upload carries a real PNG without a file on disk.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    const auto uploaded = awaitTask(m_controller->uploadAssetImage(person(), png, QStringLiteral("侧面.png"), 3));
    ASSERT_TRUE(uploaded);
    EXPECT_TRUE(standin().requestsMatching("POST", kAsset + "/image-slots/{slotType}/upload")[0].path.ends_with(
        "/image-slots/six_view/upload"));
    EXPECT_EQ(m_state.notice, QStringLiteral("角色图片已上传"));
    // Grid numbers start at 1 and the list at 0, so grid 3 is entry 2.
    EXPECT_FALSE(m_state.personAssets.front().slotImageUrls.at(2).isEmpty());
    EXPECT_EQ(m_state.busy, WorkbenchBusy::none);
    EXPECT_EQ(m_state.scriptVersion, storedCopy(m_copyId).scriptVersion);

    // Regenerating grid 2 of the prop; a queued second regeneration is cancelled.
    const auto regenerated = awaitTask(m_controller->regenerateAssetGridSlot(prop(), 2));
    ASSERT_TRUE(regenerated);
    EXPECT_EQ(m_state.notice, QStringLiteral("道具已重新生成"));
    EXPECT_FALSE(m_state.propAssets.front().slotImageUrls.at(1).isEmpty());
    // The regeneration has already finished, so nothing is queued for this grid and the cancel
    // answers false.
    EXPECT_FALSE(m_controller->cancelQueuedGridRegeneration(prop(), 2));

    holdTasks(true);
    // A held scene picture fills the lane, which forces the regeneration of the prop to queue.
    auto blocking = m_controller->generateAssetMainImage(scene());
    ASSERT_TRUE(waitUntil([&] { return openTasks().size() == 1; }));
    auto queued = m_controller->regenerateAssetGridSlot(prop(), 2);
    ASSERT_TRUE(waitUntil([&] { return m_controller->isAssetGenerating(prop().id); }));
    EXPECT_TRUE(m_controller->cancelQueuedGridRegeneration(prop(), 2));
    EXPECT_EQ(m_state.notice, prop().name + QStringLiteral(" 第2格重新生成已取消"));
    // A cancelled regeneration gives an empty result, and it does so while the scene's task is
    // still open.
    EXPECT_FALSE(awaitTask(queued));
    finish(openTasks().front());
    awaitTask(blocking);
    holdTasks(false);

    // Restoring the older main image of the person.
    const WorkbenchAsset lin = awaitTask(m_controller->refreshAssetDetail(person()));
    // The second main image is needed so that the history has an older one to go back to.
    const auto generated = awaitTask(m_controller->generateAssetMainImage(lin));
    ASSERT_TRUE(generated.isApplied());
    const WorkbenchAsset withHistory = awaitTask(m_controller->refreshAssetDetail(person()));
    // Stops the test here if the history is shorter, because entry 1 is read next.
    ASSERT_EQ(withHistory.historyEntries.size(), 2u);
    const auto restored = awaitTask(m_controller->restoreAssetHistoryImage(withHistory, withHistory.historyEntries[1].imageId));
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->mainImageId, withHistory.historyEntries[1].imageId);
    EXPECT_EQ(m_state.notice, QStringLiteral("角色历史版本已恢复"));

    // The cover: grid 3 of the person holds the upload; grid 4 of the prop holds nothing.
    const auto cover = awaitTask(m_controller->selectVideoReferenceImage(person(), 3));
    ASSERT_TRUE(cover.isApplied());
    EXPECT_TRUE(cover.value->selectedVideoReferenceImageId);
    EXPECT_EQ(m_state.notice, QStringLiteral("角色封面已更新"));
    const auto none = awaitTask(m_controller->selectVideoReferenceImage(prop(), 4));
    // A grid without a picture gives a failed outcome and a notice naming the kind, and the busy
    // marker is cleared all the same.
    EXPECT_EQ(none.status, WorkbenchCommandStatus::failed);
    EXPECT_EQ(m_state.notice, QStringLiteral("设置道具封面失败，请稍后重试"));
    EXPECT_EQ(m_state.busy, WorkbenchBusy::none);
}

TEST_F(AssetStepFixture, ADetailThatCannotBeLoadedShowsTheListRecord) {
    // The 404 is served once: the first refresh meets it and gives back the record it was handed,
    // the second loads the real detail.
    standin().injectFault("GET", kAsset + "/image-slots", standin::Fault::status(404));
    const WorkbenchAsset given = scene();
    EXPECT_EQ(awaitTask(m_controller->refreshAssetDetail(given)), given);
    EXPECT_EQ(m_state.notice, QStringLiteral("素材详情获取失败，已展示列表数据"));
    const WorkbenchAsset loaded = awaitTask(m_controller->refreshAssetDetail(given));
    // A loaded detail has an entry for each of the four grids, so a grid can be looked up by its
    // number less one.
    EXPECT_EQ(loaded.slotImageUrls.size(), 4u);
}

TEST_F(AssetStepFixture, ExtractionFillsTheListsForTheWholeScriptAndForOneKind) {
    // Without a kind the command covers the whole script; the first batch request it sends is the
    // one for scenes.
    const auto whole = awaitTask(m_controller->generateAssetsFromScript());
    EXPECT_TRUE(whole.isApplied()) << commandOutcomeMessage(whole).value_or(QString()).toStdString();
    EXPECT_TRUE(noticed(QStringLiteral("正在解析场景、角色和道具...")));
    EXPECT_EQ(m_state.notice, QStringLiteral("场景设定生成完成"));
    EXPECT_EQ(m_state.busy, WorkbenchBusy::none);
    EXPECT_FALSE(m_state.blockingTask);
    EXPECT_EQ(m_state.sceneTotal, 2);
    EXPECT_EQ(m_state.personTotal, 2);
    for (const auto& asset : m_state.sceneAssets) EXPECT_FALSE(asset.imageUrl.isEmpty()) << asset.name.toStdString();
    EXPECT_TRUE(standin().requestsMatching("POST", kAssets + "/{kind}/main-images/generate")[0].path.ends_with(
        "/assets/scene/main-images/generate"));

    // With a kind the command has notices of its own and sets assetRegenerationActive, which must
    // be off again at the end.
    const auto persons = awaitTask(m_controller->generateAssetsFromScript(WorkbenchAssetKind::character));
    EXPECT_TRUE(persons.isApplied());
    EXPECT_TRUE(noticed(QStringLiteral("角色重新生成中...")));
    EXPECT_EQ(m_state.notice, QStringLiteral("角色已重新生成"));
    EXPECT_FALSE(m_state.assetRegenerationActive);
    for (const auto& asset : m_state.personAssets) EXPECT_FALSE(asset.imageUrl.isEmpty()) << asset.name.toStdString();
}

TEST_F(AssetStepFixture, ExtractionStepsAsideForOtherWorkASwitchedCopyAndABadChild) {
    m_state.busy = WorkbenchBusy::storyboard;
    m_state.blockingTask = WorkbenchBlockingTask::storyboardGeneration;
    awaitTask(m_controller->generateAssetsFromScript());
    EXPECT_TRUE(standin().requestsMatching("POST", kAssets + "/{kind}/main-images/generate").empty());
    // The marker belongs to the storyboard work, so the command that stepped aside must not clear
    // it.
    EXPECT_EQ(m_state.busy, WorkbenchBusy::storyboard);
    m_state.busy = WorkbenchBusy::none;
    m_state.blockingTask.reset();

    // The copy is switched while the batch runs: no lists are written.
    holdTasks(true);
    // Kept as a copy to show at the end that neither the switched copy nor the bad batch changed
    // the scenes.
    const auto before = m_state.sceneAssets;
    auto running = m_controller->generateAssetsFromScript(WorkbenchAssetKind::prop);
    ASSERT_TRUE(waitUntil([&] { return !openTasks().empty(); }));
    // Any id other than the page's own will do; it is set while the batch is still running.
    m_state.scriptCopyId = m_copyId + 1000;
    holdTasks(false);
    pollAgain();
    awaitTask(running);
    EXPECT_NE(m_state.notice, QStringLiteral("道具已重新生成"));
    // The lists are not written for a copy that was left, but the busy marker still has to go or
    // the page would stay blocked.
    EXPECT_EQ(m_state.busy, WorkbenchBusy::none);
    // Put back so that the next extraction runs on the page's own copy and fails for its answer
    // alone.
    m_state.scriptCopyId = m_copyId;

    // The count matches the two children, so the child with task id 0 is what makes this answer
    // unusable. The whole batch is refused; child 4 is not followed alone.
    standin().injectFault("POST", kAssets + "/{kind}/main-images/generate",
                          standin::Fault::answerWith(standin::ok({{"childTasks", json::array({{{"taskId", 4}}, {{"taskId", 0}}})},
                                                                 {"parentTaskId", 9},
                                                                 {"parentTaskStatus", "queued"},
                                                                 {"batchAssetCount", 2}})));
    const auto bad = awaitTask(m_controller->generateAssetsFromScript(WorkbenchAssetKind::scene));
    EXPECT_EQ(bad.status, WorkbenchCommandStatus::failed);
    EXPECT_EQ(m_state.busy, WorkbenchBusy::none);
    EXPECT_FALSE(m_state.assetRegenerationActive);
    EXPECT_EQ(m_state.sceneAssets, before);
}

TEST_F(AssetStepFixture, VoicesFallBackWhenTheCatalogueFails) {
    // With an empty fallback, the three voices can come only from the service.
    const auto voices = awaitTask(m_controller->fetchVoicesWithFallback({}));
    ASSERT_EQ(voices.size(), 3u);
    EXPECT_EQ(voices[0].description, QStringLiteral("女/青年"));
    EXPECT_EQ(voices[1].description, QStringLiteral("男/中年"));
    standin().injectFault("GET", "/api/mobile/voices", standin::Fault::status(404));
    const std::vector<VoiceOption> fallback{{.id = QStringLiteral("1"), .name = QStringLiteral("旁白")}};
    // The failed load does not reach the caller as an exception; the given list comes back
    // unchanged.
    EXPECT_EQ(awaitTask(m_controller->fetchVoicesWithFallback(fallback)), fallback);
}

}  // namespace
}  // namespace corvane
