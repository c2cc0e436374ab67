#include "app/account/root_scope_providers.h"
#include "app/core/uuid_v4.h"
#include "app/discover/drama_work_card.h"
#include "app/discover/dramas_repository.h"
#include "app/discover/my_dramas_notifier.h"
#include "app/shell/navigation/app_shell_hooks.h"
#include "app/shell/pages/profile_page.h"
#include "standin/project_list_endpoints.h"
#include "standin/standin_response.h"
#include "standin/workbench_project_endpoints.h"
#include "tests/profile/profile_test_support.h"

#include <QDateTime>

namespace corvane {
namespace {

using standin::Fault;
using testing::awaitTask;
using testing::eventually;

constexpr const char* kListPath = "/api/mobile/v2/workbench/projects";

// Builds an item the parser accepts and applies changes to its top-level fields, so a test case
// states only what is wrong with it. A changed object replaces the old one whole: a new cover has
// to list all the fields it needs.
nlohmann::json itemJson(qint64 id, nlohmann::json changes = nlohmann::json::object()) {
    nlohmann::json item{{"projectId", id},
                        {"name", "项目" + std::to_string(id)},
                        {"status", "active"},
                        {"updatedAt", 1700000000},
                        {"progressStep", 2},
                        {"resumeStep", 2},
                        {"cover",
                         {{"coverSource", "export_first_frame"},
                          {"coverFrameFileId", 9},
                          {"coverUrl", "https://example.test/c.png"},
                          {"coverVersion", "v1"},
                          {"fallback", false}}},
                        {"publication", nlohmann::json::object()},
                        {"unfinishedTasks", nlohmann::json::array()}};
    for (const auto& [key, value] : changes.items()) {
        // Null in changes removes the field, as in the case without a publication. The two names
        // excepted here keep an explicit null instead.
        if (value.is_null() && key != "currentScriptCopyId" && key != "nextCursor") {
            item.erase(key);
        } else {
            item[key] = value;
        }
    }
    return item;
}

TEST(MyDramaRecordsTest, ItemsAreCheckedFieldByField) {
    struct Case {
        const char* name;
        nlohmann::json item;
        QString error;  // empty: accepted
    };
    // The number in brackets is the item's position in its page, which is 0 throughout because
    // each page holds one item. Spaces around a status are accepted, but a different case is not.
    const std::vector<Case> cases = {
        {"a status with spaces", itemJson(1, {{"status", " completed "}}), {}},
        {"a status in another case", itemJson(1, {{"status", "Active"}}), QStringLiteral("My drama project[0] status is invalid")},
        {"progressStep 0", itemJson(1, {{"progressStep", 0}}), QStringLiteral("My drama project[0] progressStep is invalid")},
        {"resumeStep 5", itemJson(1, {{"resumeStep", 5}}), QStringLiteral("My drama project[0] resumeStep is invalid")},
        {"a cover frame id of 0",
         itemJson(1, {{"cover", {{"coverSource", "storyboard_first_frame"}, {"coverFrameFileId", 0},
                                 {"coverVersion", "v"}, {"fallback", true}}}}),
         QStringLiteral("My drama project[0] asset id is invalid")},
        {"a script copy id of 0", itemJson(1, {{"currentScriptCopyId", 0}}), QStringLiteral("My drama project[0] asset id is invalid")},
        {"no publication", itemJson(1, {{"publication", nullptr}}), QStringLiteral("My drama project[0] publication is invalid")},
        {"a task that is no object", itemJson(1, {{"unfinishedTasks", {1}}}),
         QStringLiteral("My drama project[0] unfinishedTasks is invalid")},
        {"an unknown cover source", itemJson(1, {{"cover", {{"coverSource", "x"}, {"coverVersion", "v"}, {"fallback", true}}}}),
         QStringLiteral("My drama project[0] cover source is invalid")},
        {"a blank name", itemJson(1, {{"name", "  "}}), QStringLiteral("My drama project[0] name is invalid")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const nlohmann::json data{{"items", {c.item}}, {"querySnapshotId", "qs"}, {"hasMore", false}, {"nextCursor", nullptr}};
        // Both outcomes share one block. If an item that should pass is refused, its message is
        // compared with an empty text and the case fails too.
        try {
            const auto page = parseMyDramaProjectPage(data);
            EXPECT_TRUE(c.error.isEmpty()) << "accepted";
        } catch (const WorkbenchDataException& error) {
            EXPECT_EQ(error.message(), c.error);
        }
    }
    // Progress step 2 of the default item becomes the assets step, and the status is read without
    // its spaces.
    const auto completed = parseMyDramaProject(itemJson(1, {{"status", " completed "}}), 0);
    EXPECT_EQ(completed.workflow.status, DramaLifecycleStatus::completed);
    EXPECT_EQ(completed.workflow.step, DramaWorkflowStep::assets);
    const auto defaultCover = parseMyDramaProject(
        itemJson(1, {{"cover", {{"coverSource", "default"}, {"coverUrl", "https://x/y.png"}, {"coverVersion", "v"},
                                {"fallback", true}}}}),
        0);
    EXPECT_FALSE(defaultCover.coverUrl.has_value()) << "a default cover keeps no URL";
    // The parser passes on a page that promises more but has no cursor as it stands; it does not
    // turn hasMore off.
    const auto page = parseMyDramaProjectPage(
        {{"items", nlohmann::json::array()}, {"querySnapshotId", "qs"}, {"hasMore", true}, {"nextCursor", nullptr}});
    EXPECT_TRUE(page.hasMore);
    EXPECT_FALSE(page.nextCursor.has_value());
    EXPECT_THROW(parseProjectDeletePreflight({{"deletable", true}, {"confirmationType", "Normal"}, {"projectVersion", 2}}),
                 WorkbenchDataException);
    // The answer speaks of project 8 although 7 was to be deleted, so it is refused even though it
    // says deleted.
    EXPECT_THROW(parseProjectDeletion({{"projectId", 8}, {"deleted", true}}, 7), WorkbenchDataException);
}

TEST(FormatWorkDateTest, ShowsLocalTimeOrTwoDashes) {
    // Built from a local date and time, so the expected text is the same in whatever time zone the
    // test runs.
    const qint64 at = QDateTime(QDate(2026, 6, 7), QTime(9, 5)).toSecsSinceEpoch();
    struct Case {
        qint64 updatedAt;
        QString text;
    };
    // Zero, negative values and a number of seconds too large for a date all give two dashes.
    // Hours and minutes are padded to two digits, while month and day are not.
    const std::vector<Case> cases = {
        {at, QStringLiteral("2026/6/7   09:05")},
        {0, QStringLiteral("--")},
        {-5, QStringLiteral("--")},
        {std::numeric_limits<qint64>::max(), QStringLiteral("--")},
    };
    for (const auto& c : cases) EXPECT_EQ(formatWorkDate(c.updatedAt), c.text) << c.updatedAt;

    struct JoinCase {
        std::optional<QString> createdAt;
        std::optional<QString> join;
        QString registered;
    };
    // The join text follows the offset: 23:30 at two hours behind UTC is 01:30 UTC on the next
    // day, so 3 May becomes 4 May. Text that is no date is shown as it is. The registration text
    // is never reformatted, and a missing or empty value becomes two dashes there but no join text
    // at all.
    const std::vector<JoinCase> joins = {
        {QStringLiteral("2024-05-03T10:00:00"), QStringLiteral("2024年5月3日加入澜鸢"), QStringLiteral("2024-05-03T10:00:00")},
        {QStringLiteral("2024-05-03"), QStringLiteral("2024年5月3日加入澜鸢"), QStringLiteral("2024-05-03")},
        {QStringLiteral("2024-05-03T23:30:00-02:00"), QStringLiteral("2024年5月4日加入澜鸢"),
         QStringLiteral("2024-05-03T23:30:00-02:00")},
        {QStringLiteral("去年"), QStringLiteral("去年"), QStringLiteral("去年")},
        {std::nullopt, std::nullopt, QStringLiteral("--")},
        {QString(), std::nullopt, QStringLiteral("--")},
    };
    for (const auto& c : joins) {
        EXPECT_EQ(formatJoinDate(c.createdAt), c.join) << c.createdAt.value_or(QStringLiteral("<none>")).toStdString();
        EXPECT_EQ(registrationTimeText(c.createdAt), c.registered);
    }
}

// The project list of a signed-in account against the stand-in.
class MyDramasTest : public testing::ProfileFixture {
protected:
    ~MyDramasTest() override { settle(); }

    void seedProjects(const QString& userId, int count, const char* status = "active") {
        auto lock = standin().lockState();
        auto& store = standin().state<standin::StandinWorkbenchProjects>();
        for (int i = 0; i < count; ++i) {
            auto& project = store.addProject(userId.toStdString());
            project.title = std::string("项目") + std::to_string(project.projectId);
            project.status = status;
            // Subtracting the id gives every project its own time, with higher ids older, so the
            // order of the list has no ties.
            project.updatedAt = 1700000000 - project.projectId;
        }
    }

    std::shared_ptr<MyDramasNotifier> notifier() { return scope().read(myDramasNotifierProvider); }
    std::vector<standin::RecordedRequest> listRequests() { return standin().requestsMatching("GET", kListPath); }
    // Gives 0 both for an empty list and for a state without data, so tests wait for a load to
    // finish before they rely on it.
    std::size_t listed() {
        const auto* items = notifier()->state().dataValue();
        return items ? items->size() : 0;
    }
};

TEST_F(MyDramasTest, PagesWithTheSnapshotAndCursorOfThePreviousPage) {
    const QString user = signIn();
    // The page size is 20, so 25 projects make one full page and a second one of 5.
    seedProjects(user, 25);

    awaitTask(notifier()->refresh(QStringLiteral("  项目 "), QStringLiteral("active")));
    ASSERT_EQ(listed(), 20u);
    EXPECT_TRUE(notifier()->canLoadMore());
    const auto first = listRequests().back();
    EXPECT_EQ(first.queryValue("keyword"), std::optional<std::string>("项目"));
    EXPECT_EQ(first.queryValue("status"), std::optional<std::string>("active"));
    EXPECT_EQ(first.queryValue("limit"), std::optional<std::string>("20"));
    EXPECT_FALSE(first.queryValue("cursor").has_value());

    // Two calls while one page is on its way send one request.
    auto a = notifier()->loadMore();
    // Started before the first call is awaited, so it finds that load still running. Its task must
    // finish as well, though it sends nothing of its own.
    auto b = notifier()->loadMore();
    awaitTask(a);
    awaitTask(b);
    // One request from the refresh and one from the two calls together. The total also shows that
    // neither signing in nor creating the notifier sent one here.
    EXPECT_EQ(listRequests().size(), 2u);
    EXPECT_EQ(listed(), 25u);
    EXPECT_FALSE(notifier()->canLoadMore());
    EXPECT_TRUE(listRequests().back().queryValue("querySnapshotId").has_value());
    // The next page repeats the filter beside the cursor and snapshot id, already trimmed as in
    // the first request.
    EXPECT_EQ(listRequests().back().queryValue("keyword"), std::optional<std::string>("项目"));

    awaitTask(notifier()->refresh());
    EXPECT_FALSE(listRequests().back().queryValue("keyword").has_value()) << "refresh alone clears the filter";
    EXPECT_FALSE(listRequests().back().queryValue("status").has_value());
}

TEST_F(MyDramasTest, ANextPageAddsOnlyProjectsNotListedYet) {
    signIn();
    // Project 2 is on both pages, as can happen when a list shifts between two requests. The
    // injected answers are used in the order they are queued, first for the refresh and then for
    // the next page.
    const nlohmann::json first{{"items", {itemJson(1), itemJson(2)}}, {"querySnapshotId", "qs"}, {"hasMore", true},
                               {"nextCursor", "2"}};
    const nlohmann::json second{{"items", {itemJson(2), itemJson(3)}}, {"querySnapshotId", "qs"}, {"hasMore", false},
                                {"nextCursor", nullptr}};
    standin().injectFault("GET", kListPath, Fault::answerWith(standin::ok(first)));
    standin().injectFault("GET", kListPath, Fault::answerWith(standin::ok(second)));
    awaitTask(notifier()->refresh());
    awaitTask(notifier()->loadMore());

    const auto* items = notifier()->state().dataValue();
    ASSERT_NE(items, nullptr);
    // Four items arrive but three are listed. Project 2 keeps its first place and project 3 is
    // added at the end.
    ASSERT_EQ(items->size(), 3u);
    EXPECT_EQ((*items)[2].projectId, 3);
}

TEST_F(MyDramasTest, AnExpiredSnapshotRestartsOnceThenFails) {
    const QString user = signIn();
    seedProjects(user, 3);

    // Only one request meets the expired answer. The restart that follows is answered from the
    // seeded projects, which makes two requests in all.
    standin().injectFault("GET", kListPath, Fault::business("query_snapshot_expired"));
    awaitTask(notifier()->refresh());
    ASSERT_TRUE(eventually([&] { return notifier()->state().isData(); }));
    EXPECT_EQ(listed(), 3u);
    EXPECT_EQ(listRequests().size(), 2u);

    // Two expired answers use up both the request and its single restart. That adds two to the
    // earlier two, and there is no third attempt.
    standin().injectFault("GET", kListPath, Fault::business("query_snapshot_expired"), 2);
    awaitTask(notifier()->refresh());
    ASSERT_TRUE(eventually([&] { return notifier()->state().isError(); }));
    EXPECT_EQ(notifier()->state().message, MyDramasNotifier::kExpiredTwiceMessage);
    EXPECT_EQ(listRequests().size(), 4u);

    // A next page whose snapshot the service expired gets no restart and keeps the list.
    seedProjects(user, 20);
    awaitTask(notifier()->refresh());
    ASSERT_EQ(listed(), 20u);
    {
        auto lock = standin().lockState();
        standin().state<standin::StandinProjectListSnapshots>().expireAll();
    }
    awaitTask(notifier()->loadMore());
    EXPECT_TRUE(notifier()->state().isError());
    // An error state can still carry the last value. The list is read from there directly, because
    // this check is about what an error keeps.
    ASSERT_TRUE(notifier()->state().value.has_value());
    EXPECT_EQ(notifier()->state().value->size(), 20u);
}

TEST_F(MyDramasTest, DeletionAsksThePreflightForTheVersionFirst) {
    const QString user = signIn();
    seedProjects(user, 2);
    qint64 pendingId = 0;
    {
        auto lock = standin().lockState();
        auto& projects = standin().state<standin::StandinWorkbenchProjects>().projects;
        // The last entry of the map is picked and given version 4, so that a version of 3 counts
        // as stale below.
        auto& pending = projects.rbegin()->second;
        pending.pendingPublication = true;
        pending.projectVersion = 4;
        // The id is copied out because the reference should not be used once the lock is released.
        pendingId = pending.projectId;
    }
    awaitTask(notifier()->refresh());
    ASSERT_EQ(listed(), 2u);
    const auto repo = scope().read(dramasRepoProvider);

    const auto preflight = awaitTask(repo->deletePreflight(pendingId));
    ASSERT_TRUE(preflight.isSuccess());
    EXPECT_EQ(preflight.value(), (ProjectDeletePreflight{.deletable = true, .confirmationType = QStringLiteral("pending_publication"),
                                                         .projectVersion = 4}));
    // The refusal leaves the project in place, which lets the same id be deleted next with the
    // version from the preflight.
    const auto stale = awaitTask(repo->deleteProject(generateUuidV4(), 3, pendingId));
    EXPECT_TRUE(stale.isFailure()) << "a stale version is refused";
    const auto deleted = awaitTask(repo->deleteProject(generateUuidV4(), preflight.value().projectVersion, pendingId));
    ASSERT_TRUE(deleted.isSuccess());
    EXPECT_TRUE(deleted.value().deleted);
    // Takes the project out of the list already loaded, by its id; one of the two remains.
    notifier()->removeProject(pendingId);
    EXPECT_EQ(listed(), 1u);

    // The first call has a blank mutation id. The second uses "draft", which is not a status of
    // the service; the accepted ones used here are "active" and "completed".
    EXPECT_TRUE(awaitTask(repo->deleteProject(QStringLiteral("  "), 1, pendingId)).isFailure());
    EXPECT_TRUE(awaitTask(repo->fetchMyProjects(std::nullopt, std::nullopt, std::nullopt, QStringLiteral("draft"))).isFailure());
    // The two are the stale attempt and the successful one, so the call with the blank id never
    // left the client.
    EXPECT_EQ(standin().requestsMatching("POST", "/api/mobile/v2/workbench/projects/{id}/delete").size(), 2u)
        << "invalid arguments send nothing";
}

TEST_F(MyDramasTest, AnAccountSwitchReloadsTheNewAccountsListWithTheSameFilter) {
    signIn();
    // Sets the filter under the first account, so that the check after the switch can tell whether
    // it was kept.
    awaitTask(notifier()->refresh(QStringLiteral("雾"), QStringLiteral("completed")));
    const auto before = listRequests().size();

    signIn("13800000002");
    // Nothing calls refresh after the second sign-in, so the notifier itself has to react to the
    // new account, with one request and no more.
    ASSERT_TRUE(eventually([&] { return listRequests().size() == before + 1; }));
    EXPECT_EQ(listRequests().back().queryValue("keyword"), std::optional<std::string>("雾"));
    EXPECT_EQ(listRequests().back().queryValue("status"), std::optional<std::string>("completed"));
}

// Reloads the list in two ways, through the root scope's refresh function and through the shell's
// hook. Neither is given a filter, so both must reuse the one set first.
TEST_F(MyDramasTest, TheRootRefreshAndTheFramesReloadEachSendOneListRequest) {
    signIn();
    awaitTask(notifier()->refresh(QStringLiteral("雾"), QStringLiteral("active")));
    const auto refresh = scope().read(refreshProjectListsProvider);
    const auto hooks = scope().read(appShellHooksProvider);
    // The flag must make no difference to the project list: with either value it is asked for
    // once.
    for (const bool inspirations : {false, true}) {
        const auto before = listRequests().size();
        awaitTask((*refresh)(inspirations));
        EXPECT_EQ(listRequests().size(), before + 1) << inspirations;
        EXPECT_EQ(listRequests().back().queryValue("keyword"), std::optional<std::string>("雾"));
    }
    const auto before = listRequests().size();
    awaitTask(hooks->reloadMyDramas());
    EXPECT_EQ(listRequests().size(), before + 1);
    EXPECT_EQ(listRequests().back().queryValue("status"), std::optional<std::string>("active"));
}

}  // namespace
}  // namespace corvane
