/*
 * Sends shot mutations to the standin service and compares the returned result, the copy the
 * service stores and the service's request log. Most mutations go through mutateShots, which runs
 * a body in the queue of one project and copy: the queue hands the body the copy version to
 * expect, and the body hands back the version from the answer, which the next body then gets.
 * Other tests call updateShot, createShot and the like directly and count the versions themselves.
 * The last test needs no service and only feeds JSON to parseShotMutationResult.
 */
#include "app/core/app_error.h"
#include "app/core/app_exceptions.h"
#include "app/workbench/storyboard/records/shot_mutations.h"
#include "standin/fault.h"
#include "standin/path_pattern.h"
#include "tests/storyboard/storyboard_support.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using corvane::testing::awaitTask;
using corvane::testing::StoryboardFixture;
using nlohmann::json;

// Each of these is built from the one above it, so their order matters: objects at namespace scope
// are initialised from top to bottom within a file.
const std::string kCopy = StoryboardFixture::kCopyPattern;
const std::string kShots = kCopy + "/shots";
const std::string kShot = kShots + "/{shotId}";

// Narrows a mutation's answer to the copy version, the one value a ShotMutationBody hands back.
// The task is taken by value so that it lives in this coroutine's frame while it is awaited; a
// failure of the mutation passes through co_await to the queue.
QCoro::Task<std::int64_t> versionOf(QCoro::Task<ShotMutationResult> sending) {
    const ShotMutationResult result = co_await std::move(sending);
    co_return result.scriptVersion;
}

// Adds to the storyboard fixture a maker of mutation bodies and two readers of the request log,
// one for the versions sent and one for the order of traffic.
class ShotMutationsTest : public StoryboardFixture {
public:
    // The update of one shot's picture, sent with whatever version the queue hands it.
    ShotMutationBody updateOf(std::int64_t shotId, const QString& visual, std::int64_t shotVersion = 1) {
        // The id is fixed when the body is made, not when it runs, and each call takes the next
        // number, beginning with "mutation-1". Distinct ids matter because the service answers a
        // repeated id with its first answer instead of a new change.
        const QString mutationId = QStringLiteral("mutation-%1").arg(++m_mutations);
        // Everything is captured by value, since the queue may run the body after the arguments of
        // updateOf are gone; visual in particular is a reference, often to a temporary.
        return [api = m_api, mutationId, shotId, shotVersion, visual, project = m_projectId,
                copy = m_copyId](std::int64_t expected) {
            return versionOf(updateShot(api, mutationId, shotId, shotVersion, json{{"visual", visual.toStdString()}},
                                        expected, project, copy));
        };
    }
    // Collects expectedVersion from the body of each logged PUT, refused ones included, so a 409
    // sent with 1 and a success sent with 7 give {1, 7}. A body without the field makes at() throw
    // and fails the test.
    std::vector<std::int64_t> sentVersions() {
        std::vector<std::int64_t> versions;
        for (const auto& request : standin().requestsMatching("PUT", kShot))
            versions.push_back(json::parse(request.body).at("expectedVersion").get<std::int64_t>());
        return versions;
    }
    // Each request of the copy and its shots so far, as "GET copy 200".
    std::vector<std::string> copyTraffic() {
        // Requests that match neither pattern are left out, so other traffic of the fixture does
        // not disturb the comparison. One without a recorded status is listed with 0.
        const standin::PathPattern copy(kCopy);
        const standin::PathPattern shot(kShot);
        std::vector<std::string> lines;
        for (const auto& request : standin().requests()) {
            const char* what = copy.matches(request.path) ? "copy" : shot.matches(request.path) ? "shot" : nullptr;
            if (what) lines.push_back(request.method + " " + what + " " + std::to_string(request.status.value_or(0)));
        }
        return lines;
    }

    // GoogleTest makes a new fixture object for each test, so the numbering starts over each time.
    int m_mutations = 0;
};

TEST_F(ShotMutationsTest, TwoQuickUpdatesOfACopyGoOutOneAfterTheOtherEachWithTheVersionBefore) {
    const auto ids = shotIds();
    const std::int64_t version = storedCopy(m_copyId).scriptVersion;
    // QCoro tasks start at once, so both mutations are under way before either is awaited. Both
    // callers pass the same version, which is right only for the first; the second must be given
    // its version by the queue.
    auto first = mutateShots(m_copies, version, updateOf(ids[0], QStringLiteral("灯下的信")), m_projectId, m_copyId);
    auto second = mutateShots(m_copies, version, updateOf(ids[1], QStringLiteral("雨停了")), m_projectId, m_copyId);
    const auto a = awaitTask(first);
    const auto b = awaitTask(second);
    ASSERT_TRUE(a.isSuccess()) << a.error().message().toStdString();
    ASSERT_TRUE(b.isSuccess()) << b.error().message().toStdString();
    // From version 1 the two PUTs carry 1 and 2 and the copy ends at 3. Had both carried 1, the
    // second would have been refused as stale.
    EXPECT_EQ(sentVersions(), (std::vector<std::int64_t>{version, version + 1}));
    // Each result is the copy read again after its mutation.
    EXPECT_EQ(b.value().copy.scriptVersion, version + 2);
    EXPECT_EQ(b.value().script.episodes[0].shots[1].visual, QStringLiteral("雨停了"));
    EXPECT_EQ(storedCopy(m_copyId).scriptVersion, version + 2);
}

TEST_F(ShotMutationsTest, AfterAConflictTheNextMutationFirstReadsTheCopysVersion) {
    const auto ids = shotIds();
    // The service now stands at 7 while the caller below still passes 1, so the first PUT meets a
    // conflict.
    editStoredCopy(m_copyId, [](auto& copy) { copy.scriptVersion = 7; });  // changed elsewhere
    // The read after the refusal fails too, so the queue is left waiting for a fresh version.
    standin().injectFault("GET", kCopy, standin::Fault::business("copy_busy"));
    const auto refused = awaitTask(mutateShots(m_copies, 1, updateOf(ids[0], QStringLiteral("a")), m_projectId, m_copyId));
    ASSERT_TRUE(refused.isFailure());
    // The caller sees the conflict of the PUT itself, not the copy_busy of the read that followed
    // it.
    EXPECT_EQ(refused.error().kind(), AppErrorKind::conflict);
    EXPECT_TRUE(m_copies->queues()->find(m_projectId, m_copyId)->hasFailure());

    // The caller passes the outdated 1 once more. The mutation succeeds because the queue, marked
    // as failed, reads the copy first and sends 7 instead.
    const auto next = awaitTask(mutateShots(m_copies, 1, updateOf(ids[1], QStringLiteral("b")), m_projectId, m_copyId));
    ASSERT_TRUE(next.isSuccess()) << next.error().message().toStdString();
    // In order: the PUT with 1 is refused, the read after it fails, a new read finds 7, the PUT
    // with 7 passes, and the read after the mutation shows 8. The failed read is logged with 200
    // because a business fault travels in the body of an ordinary answer.
    EXPECT_EQ(copyTraffic(), (std::vector<std::string>{"PUT shot 409", "GET copy 200", "GET copy 200", "PUT shot 200",
                                                       "GET copy 200"}));
    EXPECT_EQ(sentVersions(), (std::vector<std::int64_t>{1, 7}));
    EXPECT_EQ(next.value().copy.scriptVersion, 8);

    // A refusal whose re-read succeeds leaves the queue on the service's version at once.
    editStoredCopy(m_copyId, [](auto& copy) { copy.scriptVersion = 20; });
    // The last version seen here was 8 and the service holds 20, so this PUT is refused as well.
    // No fault is injected this time, so the read after the refusal brings 20 and clears the need
    // for another read.
    EXPECT_TRUE(awaitTask(mutateShots(m_copies, 1, updateOf(ids[2], QStringLiteral("c")), m_projectId, m_copyId)).isFailure());
    EXPECT_FALSE(m_copies->queues()->find(m_projectId, m_copyId)->hasFailure());
    EXPECT_EQ(m_copies->queues()->find(m_projectId, m_copyId)->version(), 20);
}

// Each case breaks one argument and leaves the others valid, so the reported name and message can
// only come from that argument.
TEST_F(ShotMutationsTest, ArgumentsAreCheckedBeforeAnythingIsSent) {
    const std::int64_t shot = shotIds().front();
    const auto api = m_api;
    const auto p = m_projectId;
    const auto c = m_copyId;
    struct Case {
        const char* name;
        std::function<QCoro::Task<ShotMutationResult>()> send;
        QString argument;
        QString message;
    };
    const QString id65(65, u'x');
    const json visual{{"visual", "x"}};
    // The table holds functions rather than tasks because a QCoro task begins as soon as it is
    // made; as tasks, all the calls would run while the table is built, before the log is cleared.
    const std::vector<Case> cases{
        {"a mutation id of 65 characters", [&] { return updateShot(api, id65, shot, 1, visual, 1, p, c); },
         QStringLiteral("clientMutationId"), QStringLiteral("must not exceed 64 characters")},
        {"a blank mutation id", [&] { return deleteShot(api, QStringLiteral("  "), shot, 1, p, c); },
         QStringLiteral("clientMutationId"), QStringLiteral("must not be blank")},
        {"a title among the changed fields",
         [&] { return updateShot(api, QStringLiteral("m"), shot, 1, {{"visual", "x"}, {"title", "t"}}, 1, p, c); },
         QStringLiteral("changedFields"), QStringLiteral("contains unsupported fields")},
        {"no changed fields", [&] { return updateShot(api, QStringLiteral("m"), shot, 1, json::object(), 1, p, c); },
         QStringLiteral("changedFields"), QStringLiteral("contains unsupported fields")},
        {"no expected shot version", [&] { return updateShot(api, QStringLiteral("m"), shot, 0, visual, 1, p, c); },
         QStringLiteral("expectedShotVersion"), QStringLiteral("must be positive")},
        {"a reorder of 4, 4", [&] { return reorderShots(api, QStringLiteral("m"), 9, {4, 4}, 1, p, c); },
         QStringLiteral("orderedShotIds"), QStringLiteral("must contain unique positive identifiers")},
        {"a batch deletion of nothing", [&] { return batchDeleteShots(api, QStringLiteral("m"), {}, 1, p, c); },
         QStringLiteral("shotIds"), QStringLiteral("must contain unique positive identifiers")},
        {"a batch deletion of 0", [&] { return batchDeleteShots(api, QStringLiteral("m"), {3, 0}, 1, p, c); },
         QStringLiteral("shotIds"), QStringLiteral("must contain unique positive identifiers")},
        {"a shot of no duration", [&] { return createShot(api, QStringLiteral("m"), 9, 0, 1, p, c); },
         QStringLiteral("durationSeconds"), QStringLiteral("must be positive")},
        {"no episode", [&] { return createShot(api, QStringLiteral("m"), 0, 5, 1, p, c); }, QStringLiteral("episodeId"),
         QStringLiteral("must be positive")},
        {"no shot", [&] { return deleteShot(api, QStringLiteral("m"), 0, 1, p, c); }, QStringLiteral("shotId"),
         QStringLiteral("must be positive")},
        {"no expected version", [&] { return deleteShot(api, QStringLiteral("m"), shot, 0, p, c); },
         QStringLiteral("expectedVersion"), QStringLiteral("must be positive")},
        {"no project", [&] { return deleteShot(api, QStringLiteral("m"), shot, 1, 0, c); }, QStringLiteral("projectId"),
         QStringLiteral("must be positive")},
    };
    // Drops what the setup sent, so that an empty log afterwards speaks for the cases alone.
    standin().clearLog();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const ArgumentError error = testing::argumentErrorOf(k.send());
        EXPECT_EQ(error.name(), k.argument);
        EXPECT_EQ(error.message(), k.message);
    }
    EXPECT_TRUE(standin().requests().empty());

    // Refused inside the queue, a body sends nothing, and the copy's next mutation still goes out.
    const ShotMutationBody refusing = [api, shot, p, c](std::int64_t expected) {
        return versionOf(updateShot(api, QString(65, u'y'), shot, 1, json{{"visual", "x"}}, expected, p, c));
    };
    const auto result = awaitTask(mutateShots(m_copies, 1, refusing, p, c));
    EXPECT_TRUE(result.isFailure());
    // An empty log also shows that the queue did not read the copy again. Nothing reached the
    // service, so the version it holds is still good and the queue is not marked as failed.
    EXPECT_TRUE(standin().requests().empty());
    EXPECT_FALSE(m_copies->queues()->find(p, c)->hasFailure());
    // A mutation id of 64 characters passes.
    const ShotMutationBody accepted = [api, shot, p, c](std::int64_t expected) {
        return versionOf(updateShot(api, QString(64, u'z'), shot, 1, json{{"visual", "x"}}, expected, p, c));
    };
    EXPECT_TRUE(awaitTask(mutateShots(m_copies, 1, accepted, p, c)).isSuccess());

    // The starting version is checked too: the same body passed just above with 1 and fails with
    // 0.
    EXPECT_TRUE(awaitTask(mutateShots(m_copies, 0, accepted, p, c)).isFailure()) << "a version below 1";
}

// These calls bypass the queue, so the test passes the copy's version by hand: create takes it
// from 1 to 2, reorder to 3, update to 4, the batch deletion to 5 and the single deletion to 6. A
// step added in between shifts every later number.
TEST_F(ShotMutationsTest, EachMutationOfTheStandinRaisesTheCopysVersionAndIsAnsweredOnce) {
    const auto ids = shotIds();
    const auto detail = awaitTask(m_copies->fetchCopy(m_projectId, m_copyId));
    const std::int64_t episode = detail.script.episodes[0].episodeId;
    const std::vector<std::int64_t> firstEpisode{ids[0], ids[1], ids[2]};

    const auto created = awaitTask(createShot(m_api, QStringLiteral("c1"), episode, 6, 1, m_projectId, m_copyId));
    EXPECT_EQ(created.scriptVersion, 2);
    // An ASSERT, because both optionals are dereferenced further down. The first episode had three
    // shots, so the new one is number 4.
    ASSERT_TRUE(created.shotId && created.shotNo);
    EXPECT_EQ(*created.shotNo, 4);
    EXPECT_EQ(created.affectedEpisodeIds, (std::vector<std::int64_t>{episode}));
    EXPECT_TRUE(created.shotOrder.empty());
    EXPECT_FALSE(created.deletedCount.has_value());

    // The same mutation id again gets the first answer, and the copy's version stays.
    EXPECT_EQ(awaitTask(createShot(m_api, QStringLiteral("c1"), episode, 6, 2, m_projectId, m_copyId)), created);
    EXPECT_EQ(storedCopy(m_copyId).scriptVersion, 2);

    // Puts the new shot first and ids[0] third, which is why the update of ids[0] below reports
    // shot number 3.
    const std::vector<std::int64_t> order{*created.shotId, ids[2], ids[0], ids[1]};
    const auto reordered = awaitTask(reorderShots(m_api, QStringLiteral("r1"), episode, order, 2, m_projectId, m_copyId));
    EXPECT_EQ(reordered.shotOrder, order);
    EXPECT_FALSE(reordered.shotId.has_value());

    const auto updated =
        awaitTask(updateShot(m_api, QStringLiteral("u1"), ids[0], 1, {{"dialogue", "你好"}, {"durationSeconds", 3}}, 3,
                             m_projectId, m_copyId));
    EXPECT_EQ(updated.shotNo, 3);
    const auto batch = awaitTask(batchDeleteShots(m_api, QStringLiteral("b1"), {ids[1], ids[2]}, 4, m_projectId, m_copyId));
    // Two shots go in one mutation, so the copy's version rises by one and not by two.
    EXPECT_EQ(batch.deletedCount, 2);
    const auto removed = awaitTask(deleteShot(m_api, QStringLiteral("d1"), ids[0], 5, m_projectId, m_copyId));
    EXPECT_EQ(removed.deletedCount, 1);
    EXPECT_EQ(removed.scriptVersion, 6);

    const auto after = awaitTask(m_copies->fetchCopy(m_projectId, m_copyId));
    ASSERT_EQ(after.script.episodes[0].shots.size(), 1u);
    EXPECT_EQ(after.script.episodes[0].shots[0].shotId, *created.shotId);
    // The remaining shot was created as number 4 and became number 1 through the reorder.
    EXPECT_EQ(after.script.episodes[0].shots[0].shotNo, 1);

    // A stale copy version or shot version is refused with 409.
    struct Case {
        const char* name;
        std::function<QCoro::Task<ShotMutationResult>()> send;
    };
    // Each case has one stale number: the first sends copy version 5 where 6 is current, the
    // second sends the current 6 with a shot version of 9. The second uses ids[3] because the
    // deletions above took ids[0] to ids[2].
    const std::vector<Case> stale{
        {"the copy's version", [&] { return deleteShot(m_api, QStringLiteral("d2"), *created.shotId, 5, m_projectId, m_copyId); }},
        {"the shot's version",
         [&] { return updateShot(m_api, QStringLiteral("u2"), ids[3], 9, {{"visual", "x"}}, 6, m_projectId, m_copyId); }},
    };
    for (const auto& s : stale) {
        SCOPED_TRACE(s.name);
        const auto failure = testing::failureOf(s.send());
        ASSERT_TRUE(failure);
        // An exception_ptr can be examined only by throwing it again. Any type other than
        // HttpClientError is reported with its message instead of ending the test.
        try {
            std::rethrow_exception(failure);
        } catch (const platform::HttpClientError& error) {
            EXPECT_EQ(error.statusCode(), std::optional<int>(409));
        } catch (...) {
            ADD_FAILURE() << testing::messageOf(failure).toStdString();
        }
    }
    EXPECT_EQ(storedCopy(m_copyId).scriptVersion, 6);
}

TEST(ShotMutationResultTest, AnswersAreReadStrictly) {
    const QString label = QStringLiteral("shot update");
    // Only the version and the affected episodes are required; what the answer leaves out stays an
    // empty optional or an empty list.
    const ShotMutationResult bare = parseShotMutationResult({{"scriptVersion", 3}, {"affectedEpisodeIds", {1}}}, label);
    EXPECT_FALSE(bare.shotId.has_value());
    EXPECT_FALSE(bare.shotNo.has_value());
    EXPECT_TRUE(bare.shotOrder.empty());
    EXPECT_FALSE(bare.deletedCount.has_value());
    // A count of 0 is kept as a value and is not the same as no count. The list of affected
    // episodes may be empty, though it may not be missing.
    EXPECT_EQ(parseShotMutationResult({{"scriptVersion", 3}, {"affectedEpisodeIds", json::array()}, {"deletedCount", 0}}, label)
                  .deletedCount,
              0);
    struct Case {
        const char* name;
        json data;
        QString message;
    };
    // Messages begin with the label and name the field, and list entries are counted from zero: in
    // {1, 0} the second entry is not positive, so [1] is reported. The order entry "3" fails
    // because it is text, not a number.
    const std::vector<Case> cases{
        {"no version", {{"affectedEpisodeIds", json::array()}},
         QStringLiteral("shot update returned invalid positive integer field scriptVersion")},
        {"episodes that are no list", {{"scriptVersion", 2}, {"affectedEpisodeIds", 1}},
         QStringLiteral("shot update returned invalid list field affectedEpisodeIds")},
        {"a bad episode", {{"scriptVersion", 2}, {"affectedEpisodeIds", {1, 0}}},
         QStringLiteral("shot update.affectedEpisodeIds[1] is invalid")},
        {"a bad order entry", {{"scriptVersion", 2}, {"affectedEpisodeIds", {1}}, {"shotOrder", {"3"}}},
         QStringLiteral("shot update.shotOrder[0] is invalid")},
        {"a shot that is no object", {{"scriptVersion", 2}, {"affectedEpisodeIds", {1}}, {"shot", 5}},
         QStringLiteral("shot update returned invalid object field shot")},
        {"a negative deleted count", {{"scriptVersion", 2}, {"affectedEpisodeIds", {1}}, {"deletedCount", -1}},
         QStringLiteral("shot update returned invalid non-negative integer field deletedCount")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            parseShotMutationResult(c.data, label);
            // Reached only if the answer was accepted, which would otherwise let the case pass
            // unnoticed.
            ADD_FAILURE() << "read without failure";
        } catch (const WorkbenchDataException& error) {
            EXPECT_EQ(error.message(), c.message);
        }
    }
}

}  // namespace
}  // namespace corvane
