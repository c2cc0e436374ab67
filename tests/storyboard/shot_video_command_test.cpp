/*
 * Runs a shot's video command on a page assembled from real parts: the standin service seeds a
 * copy with storyboards, a WorkbenchCommitTarget reads and writes the page's state, and
 * StoryboardCommandHandler sends the POST, follows the task and reloads the list through the
 * storyboard controller. Commands are launched by start and driven to their end by finish, which
 * moves the test clocks, so several can overlap; generated does both for one. The tests compare
 * the outcome, the page's state and the request log. Some go round the handler to see the
 * service's checks or the client's own.
 */
#include "app/core/app_error.h"
#include "app/core/app_exceptions.h"
#include "app/workbench/copy/asset_mutation_queue.h"
#include "app/workbench/copy/workbench_v2_script_copy_repository.h"
#include "app/workbench/core/workbench_commit_target.h"
#include "app/workbench/core/workbench_providers.h"
#include "app/workbench/media/video/storyboard_command_handler.h"
#include "app/workbench/media/video/storyboard_video_generation.h"
#include "app/workbench/script/script_state_folds.h"
#include "app/workbench/storyboard/records/workbench_v2_storyboard_repository.h"
#include "app/workbench/storyboard/workbench_storyboard_controller.h"
#include "standin/fault.h"
#include "standin/script_copy_endpoints.h"
#include "standin/standin_response.h"
#include "standin/storyboard_endpoints.h"
#include "tests/project/task_supervisor_support.h"
#include "tests/storyboard/storyboard_support.h"
#include "tests/support/test_http_client.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <regex>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using corvane::testing::awaitTask;
using corvane::testing::waitUntil;
using Outcome = WorkbenchCommandOutcome<>;

// Serves both to count the POSTs in the request log and to choose where a fault is injected.
const std::string kVideoPattern =
    "/api/mobile/v2/workbench/projects/{id}/script-copies/{copyId}/storyboards/{storyboardId}/video/generate";

// One open workbench page of a project whose current copy has its storyboards, with the storyboard
// list read into its state and the shot commands bound to its list and detail cache.
struct ShotPage {
    std::int64_t projectId = 0;
    std::int64_t copyId = 0;
    // The commit target reads and writes this member through a raw pointer to the page, so a page
    // must stay at one address and outlive its commands.
    WorkbenchState state;
    std::shared_ptr<WorkbenchCommitTarget> target;
    std::shared_ptr<WorkbenchStoryboardController> storyboards;
    std::unique_ptr<StoryboardCommandHandler> handler;

    // The handler goes first, so no command can start on a target that is shut down, and both
    // steps run while state still exists. The check covers a page given up before its target was
    // made.
    ~ShotPage() {
        handler.reset();
        if (target) target->shutDown();
    }
    // Returns a copy, so a shot taken before a command keeps its old values for comparison after
    // the reload. An index past the end throws.
    StoryboardItem shot(std::size_t index) const { return state.storyboardShots.at(index); }
    // Looks the shot up by id because a reload replaces the list. An id that is no longer there
    // gives a default item, which then fails the caller's comparisons.
    StoryboardItem shotOfId(const QString& id) const {
        for (const auto& item : state.storyboardShots) {
            if (item.id == id) return item;
        }
        return {};
    }
};

// Opens pages against the standin service and keeps the tasks of started commands until finish has
// awaited them.
class ShotVideoCommandTest : public testing::TaskSupervisorFixture {
public:
    std::unique_ptr<ShotPage> openPage(std::int64_t projectId) {
        auto page = std::make_unique<ShotPage>();
        page->projectId = projectId;
        {
            // The braces end the lock before the request below, which the service has to answer
            // from this same state. The references into that state are not used past them; only
            // the copy's id is kept, in the page.
            const auto lock = standin().lockState();
            auto& project = *standin().state<standin::StandinWorkbenchProjects>().find(projectId, kUserId);
            auto& copies = standin().state<standin::StandinScriptCopies>();
            auto& copy = copies.addCopy(projectId);
            page->copyId = copy.scriptCopyId;
            copies.markCurrent(project, page->copyId);
            standin::seedGeneratedStoryboards(standin(), copy);
        }
        WorkbenchV2ScriptCopyRepository copies(m_api, std::make_shared<AssetMutationQueues>());
        const ScriptCopyDetail detail = awaitTask(copies.fetchCopy(projectId, page->copyId));
        // The state is built from the service's own answer rather than by hand, so the ids and
        // versions on the page are those the service will check.
        page->state = applyScriptCopySelection(WorkbenchState{}.copyWith({.projectId = projectId}), detail);
        // The callbacks hold the plain pointer. It stays valid when the unique_ptr is returned,
        // because the page itself does not move.
        ShotPage* raw = page.get();
        page->target = WorkbenchCommitTarget::create({
            .readState = [raw] { return raw->state; },
            .writeState = [raw](WorkbenchState next) { raw->state = std::move(next); },
            .readSignedInIdentity = [this] { return m_identity; },
        });
        page->target->beginEpoch();
        // Commands belong to the session generation in which they start. A later test advances it
        // once more to make a running command stale.
        page->target->advanceSessionGeneration();
        page->storyboards = std::make_shared<WorkbenchStoryboardController>(WorkbenchStoryboardController::Dependencies{
            .target = page->target,
            .repository = std::make_shared<WorkbenchV2StoryboardRepository>(m_api),
            .isGenerating = {},
            .dialogContent = {}});
        // Fills storyboardShots, on which shot(index) depends. EXPECT is used because ASSERT does
        // not compile in a function that returns a value.
        EXPECT_EQ(awaitTask(page->storyboards->loadStoryboardsForCopy(projectId)), StepLoadOutcome::loaded);
        // The hooks capture this shared pointer rather than the page, so they keep the controller
        // alive for as long as the handler has them.
        const auto storyboards = page->storyboards;
        page->handler = std::make_unique<StoryboardCommandHandler>(StoryboardCommandHandler::Dependencies{
            .target = page->target,
            .api = m_api,
            .scheduler = scope().read(workbenchTaskSchedulerProvider),
            .supervisor = scope().read(workbenchTaskSupervisorStateProvider),
            .observer = scope().read(workbenchTaskObserverProvider),
            .hooks = {.forgetDetail =
                          [storyboards](std::int64_t project, std::int64_t copy, std::int64_t id) {
                              storyboards->forgetDetail({.projectId = project, .scriptCopyId = copy, .storyboardId = id});
                          },
                      .reloadStoryboards = [storyboards](std::int64_t project, WorkbenchCommandTicket ticket,
                                                         std::int64_t copy) -> QCoro::Task<void> {
                          return reloadThrough(storyboards, project, std::move(ticket), copy);
                      }},
        });
        return page;
    }

    // A separate coroutine with parameters by value, so the controller is held in its own frame.
    // Were the hook's lambda itself the coroutine, it would read its capture from the lambda
    // object, which might be gone after the first suspension.
    static QCoro::Task<void> reloadThrough(std::shared_ptr<WorkbenchStoryboardController> storyboards,
                                           std::int64_t projectId, WorkbenchCommandTicket ticket, std::int64_t copyId) {
        // The hook returns nothing, so the load's outcome ends here; the tests judge the reload by
        // the page and the request log.
        const StepLoadOutcome loaded = co_await storyboards->loadStoryboardsForCopy(projectId, ticket, copyId);
        (void)loaded;
    }

    // Starts a command without waiting for it. The returned slot is empty while the command runs
    // and is shared with settleOutcome, which fills it at the end; the task itself waits in
    // m_running for finish.
    std::shared_ptr<std::optional<Outcome>> start(ShotPage& page, const StoryboardItem& shot,
                                                  std::optional<StoryboardVideoRequest> request = std::nullopt) {
        auto out = std::make_shared<std::optional<Outcome>>();
        m_running.push_back(testing::settleOutcome(page.handler->generateShotVideo(shot, std::move(request)), out));
        return out;
    }

    // Moves the clocks on while the commands' tasks are followed, until every one has ended.
    void finish(const std::vector<std::shared_ptr<std::optional<Outcome>>>& outs) {
        EXPECT_TRUE(waitUntil([&] {
            // The clocks move on a second only while no request is waiting for its answer, so
            // simulated time does not run ahead of real traffic.
            if (m_api->httpClient().awaitingAnswerCount() == 0) advance(1s);
            return std::all_of(outs.begin(), outs.end(), [](const auto& out) { return out->has_value(); });
        }));
        // Awaits all the started tasks, not just those of outs. A command left out of outs would
        // be awaited with the clocks standing still, so pass the slots of all that are running.
        // The vector is cleared because its tasks have been moved from.
        for (auto& running : m_running) awaitTask(std::move(running));
        m_running.clear();
    }

    Outcome generated(ShotPage& page, const StoryboardItem& shot,
                      std::optional<StoryboardVideoRequest> request = std::nullopt) {
        const auto out = start(page, shot, std::move(request));
        finish({out});
        // If waiting gave up, the slot is still empty; the command then counts as failed instead
        // of an empty optional being read.
        return out->value_or(Outcome::failedWithoutCause());
    }

    std::size_t videoPosts() { return standin().requestsMatching("POST", kVideoPattern).size(); }

    // Tasks of the commands started since the last finish; their results are in the slots returned
    // by start.
    std::vector<QCoro::Task<void>> m_running;
};

// The service's answer to a raw body, sent as the client sends it but past the client's checks.
nlohmann::json answerTo(ApiClient& api, const ShotPage& page, const StoryboardItem& shot, const nlohmann::json& body) {
    const QString path = QStringLiteral("/api/mobile/v2/workbench/projects/%1/script-copies/%2/storyboards/%3/video/generate")
                             .arg(page.projectId)
                             .arg(page.copyId)
                             .arg(shot.id);
    // An HTTP error becomes a small object with only a status, 0 if the error has none, while any
    // other answer is returned as its body. Callers tell the two apart by the status key.
    try {
        const auto response = awaitTask(api.post(path, QByteArray::fromStdString(body.dump())));
        return response.body;
    } catch (const platform::HttpClientError& error) {
        return {{"status", error.statusCode().value_or(0)}};
    }
}

TEST_F(ShotVideoCommandTest, AProjectsShotVideosRunInTurnWhileAnotherProjectsRunBeside) {
    const auto a = openPage(openProject());
    const auto b = openPage(seedProject());
    // Opening the pages read their lists already. Left in the log, those reads would count as
    // reloads, and the first "A reload" would come before "A post 1".
    standin().clearLog();
    const auto firstA = start(*a, a->shot(1));
    // Shots of two episodes: only the shot-video lane puts them one after the other.
    ASSERT_NE(a->shot(1).episodeNo, a->shot(3).episodeNo);
    const auto secondA = start(*a, a->shot(3));
    const auto onlyB = start(*b, b->shot(1));
    finish({firstA, secondA, onlyB});
    for (const auto& out : {firstA, secondA, onlyB}) {
        EXPECT_EQ(**out, Outcome::applied()) << (*out)->message.value_or(QString()).toStdString();
    }

    // The log of the service: each shot's POST and each page's list read after a task.
    std::vector<std::string> events;
    // The groups give the project and the storyboard. Both patterns are anchored at the end, so
    // the path of a single storyboard is not taken for a read of the list.
    const std::regex video(R"(/projects/(\d+)/script-copies/\d+/storyboards/(\d+)/video/generate$)");
    const std::regex list(R"(/projects/(\d+)/script-copies/\d+/storyboards$)");
    auto name = [&](const std::string& project) { return project == std::to_string(a->projectId) ? "A" : "B"; };
    for (const auto& request : standin().requests()) {
        std::smatch match;
        if (request.method == "POST" && std::regex_search(request.path, match, video)) {
            const bool second = QString::fromStdString(match[2]) == a->shot(3).id;
            events.push_back(std::string(name(match[1])) + (second ? " post 2" : " post 1"));
        } else if (request.method == "GET" && std::regex_search(request.path, match, list)) {
            events.push_back(std::string(name(match[1])) + " reload");
        }
    }
    // Gives the place of the first event of that name. A missing event fails here and yields the
    // list's length, so it sorts after all the others.
    auto at = [&](const std::string& event) {
        const auto found = std::find(events.begin(), events.end(), event);
        EXPECT_NE(found, events.end()) << event;
        return found - events.begin();
    };
    std::string joined;
    // The whole sequence is attached to the checks below, so a failure shows the real order and
    // not just two indexes.
    for (const auto& event : events) joined += event + "; ";
    SCOPED_TRACE(joined);
    // An order such as "A post 1; B post 1; A reload; A post 2" passes. The comparisons leave open
    // where B's own reload falls.
    EXPECT_LT(at("A post 1"), at("A reload")) << "the first shot's list read follows its task";
    EXPECT_LT(at("A reload"), at("A post 2")) << "the project's second shot waits for the first";
    EXPECT_LT(at("B post 1"), at("A reload")) << "another project's shot does not wait for this one's";
    EXPECT_EQ(videoPosts(), 3u);
}

TEST_F(ShotVideoCommandTest, TheReloadedShotIsDoneWithARealH264ClipOfTheDraftsLength) {
    const auto page = openPage(openProject());
    const StoryboardItem before = page->shot(1);
    ShotPromptDraft draft;
    draft.promptDocument = before.promptDocument;  // the saved references: the stored hash holds
    // As the shot's controls write it: the model with the duration, as the shot has none of its own.
    draft.videoConfig.modelId = 21;
    draft.videoConfig.durationSeconds = 3;
    draft.touchedFields = {StoryboardDraftField::duration};
    page->state.storyboardDrafts[before.id] = draft;
    page->storyboards->ensureStoryboardDraft(before);  // an open detail keeps its cached entry

    // The shot may have histories from the seeding, so the end of the test expects one more than
    // this count and not a fixed number.
    WorkbenchV2StoryboardRepository repository(m_api);
    const auto historiesBefore =
        awaitTask(repository.fetchStoryboardHistories(page->projectId, page->copyId, before.id.toLongLong()));

    const Outcome outcome = generated(*page, before);
    ASSERT_EQ(outcome, Outcome::applied()) << outcome.message.value_or(QString()).toStdString();
    const auto sent = nlohmann::json::parse(standin().requestsMatching("POST", kVideoPattern).back().body);
    // The draft marks only the duration as touched, yet the request says the video configuration
    // was touched: the duration counts as part of it. The 3 seconds come back as 3000 milliseconds
    // in the reloaded shot.
    EXPECT_EQ(sent["draft"]["videoDuration"], 3);
    EXPECT_EQ(sent["videoConfigTouched"], true);

    const StoryboardItem after = page->shotOfId(before.id);
    EXPECT_EQ(after.status, StoryboardStatus::done);
    EXPECT_EQ(after.durationMs, 3000);
    EXPECT_EQ(after.videoModelId, 21) << "the shot keeps the model its video was made with";
    // The page now holds a newer content version, so a request made from the old shot would no
    // longer match it.
    EXPECT_EQ(after.contentVersion, before.contentVersion + 1);
    EXPECT_NE(after.coverUrl, before.coverUrl);
    ASSERT_FALSE(after.videoUrl.isEmpty());
    // The entry cached before the command must be gone, or an open detail would go on showing the
    // shot as it was. The handler drops it through the forgetDetail hook.
    EXPECT_FALSE(page->storyboards->cachedDetail({page->projectId, page->copyId, before.id.toLongLong()}).has_value());

    testing::TestHttpClient http;
    const auto clip = http.get(QUrl(after.videoUrl));
    ASSERT_EQ(clip.status, 200);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("shot.mp4"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(clip.body);
    // Closing writes out what QFile still buffers; ffprobe might otherwise read a cut-off clip.
    out.close();
    QProcess probe;
    // Asks only for the codec of the first video stream and the length of the container, as JSON.
    // The program must be on the PATH; if it cannot start, waitForFinished returns false and the
    // test stops there.
    probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                                            QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                                            QStringLiteral("stream=codec_name:format=duration"), QStringLiteral("-of"),
                                            QStringLiteral("json"), file});
    ASSERT_TRUE(probe.waitForFinished(60000));
    const auto probed = nlohmann::json::parse(probe.readAllStandardOutput().toStdString());
    EXPECT_EQ(probed["streams"][0]["codec_name"], "h264");
    // ffprobe gives the duration as text, hence the conversion. Lengths from 2.8 to 3.2 seconds
    // pass, as a clip rarely ends exactly on the requested second.
    EXPECT_NEAR(std::stod(probed["format"]["duration"].get<std::string>()), 3.0, 0.2);

    // The old cover joins the histories.
    const auto histories =
        awaitTask(repository.fetchStoryboardHistories(page->projectId, page->copyId, before.id.toLongLong()));
    // An ASSERT, since back() on an empty list would be undefined.
    ASSERT_EQ(histories.size(), historiesBefore.size() + 1);
    EXPECT_EQ(histories.back().value("coverUrl", std::string()), before.coverUrl.toStdString());
}

TEST_F(ShotVideoCommandTest, AShotThatCannotBeSentAsThePageHoldsItIsBlockedBeforeAnythingIsSent) {
    const auto page = openPage(openProject());
    const StoryboardItem stored = page->shot(1);
    // This mention is marked as a reference image, so a draft holding it has other references than
    // those behind the stored hash.
    PromptMention added{.mentionId = QStringLiteral("extra"), .sourceAssetId = 9, .nameSnapshot = QStringLiteral("旧伞"),
                        .canonicalRefKey = QStringLiteral("personal::9"), .useAsReferenceImage = true};
    struct Case {
        const char* name;
        std::function<void(WorkbenchState&, StoryboardItem&)> change;
        std::optional<StoryboardVideoRequest> request;
        Outcome outcome;
    };
    // The changes go into the page's state while the shot handed to the command stays as stored,
    // so a blocked outcome shows that the handler goes by what the page holds. The request of
    // another content version takes one less than the stored number, or 99 where that would be 0:
    // a stored 2 gives 1, a stored 1 gives 99.
    const std::vector<Case> cases = {
        {"no copy on the page", [](WorkbenchState& s, StoryboardItem&) { s.scriptCopyId.reset(); }, std::nullopt,
         Outcome::blockedByValidation()},
        {"a shot without its prompt version",
         [](WorkbenchState& s, StoryboardItem&) { s.storyboardShots[1].promptVersion = 0; }, std::nullopt,
         Outcome::blockedByValidation()},
        {"a hash of 63 characters",
         [](WorkbenchState& s, StoryboardItem&) { s.storyboardShots[1].resolvedReferenceImagesHash.chop(1); },
         std::nullopt, Outcome::blockedByValidation()},
        {"the video configuration touched at version 0",
         [](WorkbenchState& s, StoryboardItem& shot) {
             s.storyboardShots[1].storyboardVideoConfigVersion = 0;
             ShotPromptDraft draft;
             draft.promptDocument = shot.promptDocument;
             draft.touchedFields = {StoryboardDraftField::videoConfig};
             s.storyboardDrafts[shot.id] = draft;
         },
         std::nullopt, Outcome::blocked(WorkbenchCommandReason::validation, QStringLiteral("当前分镜视频配置版本不完整，请刷新后重试"))},
        {"a mention added to the draft changes the hash until the shot is saved",
         [added](WorkbenchState& s, StoryboardItem& shot) {
             ShotPromptDraft draft;
             draft.promptDocument = shot.promptDocument;
             draft.promptDocument.segments.push_back(added);
             draft.touchedFields = {StoryboardDraftField::promptDocument};
             s.storyboardDrafts[shot.id] = draft;
         },
         std::nullopt, Outcome::blockedByValidation()},
        {"a request of an older content version", [](WorkbenchState&, StoryboardItem&) {},
         StoryboardVideoRequest{.scriptCopyId = page->copyId,
                                .contentVersion = stored.contentVersion - 1 > 0 ? stored.contentVersion - 1 : 99,
                                .promptVersion = stored.promptVersion,
                                .resolvedReferenceImagesHash = stored.resolvedReferenceImagesHash},
         Outcome::blockedByValidation()},
        {"a request for another copy", [](WorkbenchState&, StoryboardItem&) {},
         StoryboardVideoRequest{.scriptCopyId = page->copyId + 1,
                                .contentVersion = stored.contentVersion,
                                .promptVersion = stored.promptVersion,
                                .resolvedReferenceImagesHash = stored.resolvedReferenceImagesHash},
         Outcome::blockedByValidation()},
        {"no project", [](WorkbenchState& s, StoryboardItem&) { s.projectId.reset(); }, std::nullopt,
         Outcome::blockedWithoutCause()},
    };
    const WorkbenchState original = page->state;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the untouched state; otherwise a draft or a cleared project of an
        // earlier case would block the later ones for the wrong reason.
        page->state = original;
        StoryboardItem shot = stored;
        c.change(page->state, shot);
        EXPECT_EQ(generated(*page, shot, c.request), c.outcome);
        // The count runs over the whole loop, so it stays at 0 only if no case so far has sent
        // anything.
        EXPECT_EQ(videoPosts(), 0u);
    }
}

TEST_F(ShotVideoCommandTest, TheServiceRefusesStaleVersionsAndHashesUnlikeItsOwn) {
    const auto page = openPage(openProject());
    const StoryboardItem shot = page->shot(1);
    const StoryboardVideoDraft draft{.finalPrompt = QStringLiteral("雨夜"), .promptAssetRefs = {}};
    // Lets each case choose which parts are wrong. The draft and its hash are set independently,
    // so one can be sent without the other, a request the client itself would refuse to send.
    auto body = [&](std::int64_t contentVersion, const QString& hash, std::optional<QString> draftHash,
                    bool withDraft, const char* mutation) {
        nlohmann::ordered_json json;
        json["contentVersion"] = contentVersion;
        json["promptVersion"] = shot.promptVersion;
        json["resolvedReferenceImagesHash"] = hash.toStdString();
        if (draftHash) json["draftHash"] = draftHash->toStdString();
        json["clientMutationId"] = mutation;
        if (withDraft) json["draft"] = storyboardVideoDraftToJson(draft);
        return nlohmann::json::parse(json.dump());
    };
    const QString hash = shot.resolvedReferenceImagesHash;
    struct Case {
        const char* name;
        nlohmann::json body;
        std::string answer;  // the HTTP status, or the business code
    };
    // Each body has a mutation id of its own, so no case can be given the answer of an earlier
    // one. The content version is one too high rather than too low, and the service refuses that
    // as well.
    const std::vector<Case> cases = {
        {"a stale content version", body(shot.contentVersion + 1, hash, std::nullopt, false, "m1"),
         "409"},
        {"a reference hash unlike the stored one", body(shot.contentVersion, QString(64, u'b'), std::nullopt, false, "m2"),
         "reference_images_changed"},
        {"a draft hash unlike the draft's", body(shot.contentVersion, hash, QString(64, u'c'), true, "m3"),
         "draft_hash_mismatch"},
        {"a draft hash without a draft", body(shot.contentVersion, hash, storyboardVideoDraftHash(draft), false, "m4"),
         "draft_hash_mismatch"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto answer = answerTo(*m_api, *page, shot, c.body);
        // A version conflict arrives as an HTTP status, the other refusals as a business code
        // inside an ordinary answer. An answer with neither gives an empty text and fails the
        // comparison.
        const std::string got = answer.contains("status") ? std::to_string(answer["status"].get<int>())
                                                          : answer["data"].value("businessCode", std::string());
        EXPECT_EQ(got, c.answer) << answer.dump();
    }
    // The draft hashed as the client hashes it starts one task, however often it is sent.
    const auto accepted = body(shot.contentVersion, hash, storyboardVideoDraftHash(draft), true, "m5");
    const auto first = answerTo(*m_api, *page, shot, accepted);
    // An answer without a code counts as -1 and so fails, since 0 is what marks success here.
    ASSERT_EQ(first.value("code", -1), 0) << first.dump();
    EXPECT_EQ(answerTo(*m_api, *page, shot, accepted)["data"]["taskId"], first["data"]["taskId"]);
}

TEST_F(ShotVideoCommandTest, AFailedTaskOrABadAnswerFailsTheCommandAndTheClientChecksItsOwnRequest) {
    const auto page = openPage(openProject());
    // The task exists and ends as failed, so in the first case below the answer itself is in order
    // and the command fails only while following the task.
    const auto failedTask = startTask(page->projectId, 10s, "failed", "storyboard_video", page->copyId);
    struct Case {
        const char* name;
        standin::StandinResponse answer;
    };
    // The second and third answers are themselves unusable: one names another project, the other
    // no task. The second keeps the same task id, so the project is all that differs from the
    // first.
    const std::vector<Case> cases = {
        {"the task failed", standin::ok({{"projectId", page->projectId}, {"taskId", failedTask}})},
        {"another project", standin::ok({{"projectId", page->projectId + 1}, {"taskId", failedTask}})},
        {"no task", standin::ok({{"projectId", page->projectId}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        standin().injectFault("POST", kVideoPattern, standin::Fault::answerWith(c.answer));
        const Outcome outcome = generated(*page, page->shot(1));
        EXPECT_EQ(outcome.status, WorkbenchCommandStatus::failed);
        EXPECT_EQ(page->shotOfId(page->shot(1).id).status, page->shot(1).status) << "nothing was applied";
    }

    // What the service would refuse is never sent.
    auto submission = *prepareStoryboardVideoSubmission(std::nullopt, page->shot(1), page->projectId, page->copyId);
    struct Refusal {
        const char* name;
        std::function<void(StoryboardVideoSubmission&)> change;
        QString error;
    };
    const std::vector<Refusal> refusals = {
        {"a short hash", [](StoryboardVideoSubmission& s) { s.resolvedReferenceImagesHash.chop(1); },
         QStringLiteral("resolvedReferenceImagesHash:must contain 64 characters")},
        {"a draft hash without a draft", [](StoryboardVideoSubmission& s) { s.draftHash = QString(64, u'd'); },
         QStringLiteral("draftHash:requires a submitted draft")},
        {"a draft hash unlike the draft's",
         [](StoryboardVideoSubmission& s) {
             s.draft = StoryboardVideoDraft{.finalPrompt = QStringLiteral("x")};
             // The hash has the full 64 characters, so the refusal is about its content and not
             // its length.
             s.draftHash = QString(64, u'd');
         },
         QStringLiteral("draftHash:must match the submitted draft")},
        {"a touched configuration without its model",
         [](StoryboardVideoSubmission& s) {
             s.draft = StoryboardVideoDraft{.finalPrompt = QStringLiteral("x"), .videoDuration = 3};
             // The hash is computed properly and the configuration version is set, which leaves
             // the missing model as the only thing to refuse.
             s.draftHash = storyboardVideoDraftHash(*s.draft);
             s.videoConfigTouched = true;
             s.storyboardVideoConfigVersion = 1;
         },
         QString::fromLatin1(kStoryboardVideoConfigRequirement)},
    };
    // The POSTs answered by the injected faults are in the log as well, so the check compares with
    // this count and not with zero.
    const std::size_t sentBefore = videoPosts();
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.name);
        auto changed = submission;
        r.change(changed);
        try {
            awaitTask(generateStoryboardVideo(m_api, changed, QStringLiteral("m")));
            ADD_FAILURE() << "sent";
        } catch (const ArgumentError& error) {
            // Some errors name an argument and some carry only a message. The first kind is joined
            // as in "draftHash:requires a submitted draft", so one text per case covers both.
            EXPECT_EQ(error.name().isEmpty() ? error.message() : error.name() + u':' + error.message(), r.error);
        }
    }
    EXPECT_EQ(videoPosts(), sentBefore);
}

TEST_F(ShotVideoCommandTest, ACommandWhosePageMovedOnEndsStaleAndLeavesThePageAlone) {
    const auto page = openPage(openProject());
    const StoryboardItem shot = page->shot(1);
    const auto out = start(*page, shot);
    // Waits until the POST has been sent and answered, so that the command is following its task
    // when the page moves on. Advancing by 0ms lets the scheduler run without any time passing for
    // the task.
    ASSERT_TRUE(waitUntil([&] {
        advance(0ms);  // the scheduler's turn
        return videoPosts() == 1 && m_api->httpClient().awaitingAnswerCount() == 0;
    }));
    page->target->advanceSessionGeneration();  // the project was opened anew meanwhile
    // Counted after the page's own first read, so an equal number at the end means that the stale
    // command did not read the list again.
    const std::size_t listReads = standin().requestsMatching("GET", testing::StoryboardFixture::kStoryboardsPattern).size();
    finish({out});
    EXPECT_EQ(**out, Outcome::stale());
    EXPECT_EQ(page->shotOfId(shot.id), shot) << "nothing of the task reached the page";
    EXPECT_EQ(standin().requestsMatching("GET", testing::StoryboardFixture::kStoryboardsPattern).size(), listReads);
}

TEST_F(ShotVideoCommandTest, ADialogueRegenerationOnlyTellsTheUserTheServiceCannotYet) {
    const auto page = openPage(openProject());
    auto out = std::make_shared<std::optional<Outcome>>();
    // Wrapped by hand because start launches only video commands; putting the task in m_running
    // lets finish drive it in the same way.
    m_running.push_back(testing::settleOutcome(page->handler->regenerateShotDialogue(page->shot(1), QStringLiteral("新台词")), out));
    finish({out});
    EXPECT_EQ(**out, Outcome::blockedWithoutCause());
    EXPECT_EQ(page->state.notice, QStringLiteral("后端尚未提供分镜编辑重生成"));
    EXPECT_EQ(videoPosts(), 0u);
}

}  // namespace
}  // namespace corvane
