#include "tests/asset_library/asset_library_test_support.h"

#include "app/core/app_error.h"
#include "app/core/app_exceptions.h"

#include <gtest/gtest.h>

namespace corvane::testing {
namespace {

using nlohmann::json;

class AssetLibraryRepositoryTest : public AssetLibraryFixture {};

// Sent to the service as kind "person", which is why the assets these searches should find are
// seeded with that kind.
const QSet<AssetLibraryAssetType> kCharacters{AssetLibraryAssetType::character};

// The message has to tell which read broke: envelope and identity faults carry the label "personal
// asset state", while faults in the item's own fields are reported by the parsers of the response
// and the list item.
TEST_F(AssetLibraryRepositoryTest, EnvelopeFailuresNameTheLabel) {
    const auto id = seedAsset("person", "林夏");
    struct Case {
        json body;
        QString message;
    };
    // The cases go from the outside inwards: the envelope, its field types, its data, the failure
    // codes, then the identity and the enumerated words. In the case with id + 1 the other fields
    // are acceptable, so identity is its one fault; with id 4 the message reads "returned
    // sourceAssetId 5 for requested asset 4". The "hero" item also lacks a name, yet the kind is
    // what gets reported.
    const std::vector<Case> cases{
        {json::array(), "personal asset state returned a non-object envelope"},
        {{{"code", "0"}, {"message", "ok"}, {"data", json::object()}}, "personal asset state returned invalid envelope fields"},
        {{{"code", 0}, {"message", "ok"}, {"data", json::array()}}, "personal asset state returned invalid data"},
        {{{"code", 1}, {"message", "no"}, {"data", {{"businessCode", ""}}}},
         "personal asset state returned code=1 without a valid businessCode"},
        {{{"code", 7}, {"message", "no"}, {"data", json::object()}}, "personal asset state returned invalid business failure"},
        {{{"code", 0}, {"message", "ok"}, {"data", {{"sourceAssetId", id + 1}, {"sourceRevision", 1}, {"kind", "person"},
                                                     {"name", "a"}, {"description", ""}, {"referenceImageVersion", 0},
                                                     {"generationStatus", "empty"}}}},
         QStringLiteral("personal asset state returned sourceAssetId %1 for requested asset %2").arg(id + 1).arg(id)},
        {{{"code", 0}, {"message", "ok"}, {"data", {{"sourceAssetId", id}, {"sourceRevision", 1}, {"kind", "person"},
                                                     {"name", "a"}, {"description", ""}, {"referenceImageVersion", 0},
                                                     {"generationStatus", "done"}}}},
         "personal asset response returned unsupported generationStatus done"},
        {{{"code", 0}, {"message", "ok"}, {"data", {{"sourceAssetId", id}, {"sourceRevision", 1}, {"kind", "hero"}}}},
         "personal asset list item returned unsupported kind hero"},
    };
    for (const auto& testCase : cases) {
        // Queued inside the loop for a single request, so a round cannot receive the body of
        // another case.
        answerBodyOnce("GET", kAsset, testCase.body);
        EXPECT_EQ(messageOf(failureOf(m_repository->fetchState(id))), testCase.message) << testCase.body.dump();
    }

    // A complete business failure: code 1 together with a non-empty businessCode. It has to
    // surface as BusinessRuleError and not as one of the envelope messages above.
    answerBodyOnce("GET", kAsset, {{"code", 1}, {"message", "资产不存在"}, {"data", {{"businessCode", "personal_asset_not_found"}}}});
    const auto error = failureOf(m_repository->fetchState(id));
    try {
        std::rethrow_exception(error);
    } catch (const BusinessRuleError& business) {
        EXPECT_EQ(business.businessCode(), "personal_asset_not_found");
    } catch (...) {
        // Turns an exception of another type into a plain test failure with a reason instead of
        // letting it leave the test body.
        ADD_FAILURE() << "expected a business failure";
    }
}

TEST_F(AssetLibraryRepositoryTest, ArgumentsAreCheckedBeforeAnythingIsSent) {
    // Emptied first so that the checks for an empty log count from here.
    standin().clearLog();
    // One character over the limit of 32, with the other arguments acceptable, so the error must
    // name the keyword.
    EXPECT_EQ(argumentErrorOf(m_repository->searchPersonalAssets(kCharacters, QString(33, u'a'), AssetLibraryScope::personal))
                  .name(),
              "keyword");
    // The cursor travels as text; "-1" is a number but a negative one, and it is refused as well.
    EXPECT_EQ(argumentErrorOf(m_repository->searchPersonalAssets(kCharacters, {}, AssetLibraryScope::personal, QStringLiteral("-1")))
                  .name(),
              "cursor");
    EXPECT_EQ(argumentErrorOf(m_repository->createImageGeneration(QString(65, u'k'), 5)).message(), "must not exceed 64 chars");
    // The revision comes first and the asset id second: (1, 0) has a bad id and (0, 3) a bad
    // revision. Swapping the two parameters would swap the names reported here.
    EXPECT_EQ(argumentErrorOf(m_repository->deleteAsset(1, 0)).name(), "sourceAssetId");
    EXPECT_EQ(argumentErrorOf(m_repository->deleteAsset(0, 3)).name(), "expectedSourceRevision");
    EXPECT_EQ(argumentErrorOf(m_repository->fetchState(0)).message(), "must be positive");
    EXPECT_EQ(countRequests("GET", kBase) + countRequests("GET", kAsset), 0u);
    EXPECT_TRUE(standin().requests().empty());

    // Empty image data is reported as an AppError of kind validation, not as an argument error
    // like the calls above, but it too must fail before a request goes out.
    const auto upload = failureOf(m_repository->uploadReferenceImage({}, QStringLiteral("a.png"), 3));
    try {
        std::rethrow_exception(upload);
    } catch (const AppError& error) {
        EXPECT_EQ(error.kind(), AppErrorKind::validation);
    }
    EXPECT_TRUE(standin().requests().empty());

    // 32 characters and a 64-character key pass; no cursor means cursor 0.
    const auto id = seedAsset("person", "周远");
    awaitTask(m_repository->searchPersonalAssets(kCharacters, QString(32, u'a'), AssetLibraryScope::personal));
    EXPECT_EQ(standin().requestsMatching("GET", kBase).back().queryValue("cursorId"), "0");
    EXPECT_NO_THROW(awaitTask(m_repository->createImageGeneration(QString(64, u'k'), id)));
}

TEST_F(AssetLibraryRepositoryTest, SearchPagesKeepTheirCursorsConsistent) {
    // 23 matching assets spread over two pages, 20 and then 3. The scene added below must change
    // neither the items nor the total of 23, because the search asks for persons.
    for (int i = 0; i < 23; ++i) seedAsset("person", "角色" + std::to_string(i));
    seedAsset("scene", "雨夜");
    const auto first = awaitTask(m_repository->searchPersonalAssets(kCharacters, {}, AssetLibraryScope::personal));
    EXPECT_EQ(first.items.size(), 20);
    EXPECT_EQ(first.total, 23);
    ASSERT_TRUE(first.nextCursor);
    // The cursor of the first page is handed back unchanged; the last page has none, which is how
    // a caller knows to stop.
    const auto second = awaitTask(m_repository->searchPersonalAssets(kCharacters, {}, AssetLibraryScope::personal, first.nextCursor));
    EXPECT_EQ(second.items.size(), 3);
    EXPECT_FALSE(second.nextCursor);
    EXPECT_EQ(standin().requestsMatching("GET", kBase).back().queryValue("kind"), "person");

    struct Case {
        json data;
        QString message;
    };
    // hasMore and nextCursorId have to agree: true needs a cursor other than 0, false needs
    // exactly 0. A cursor of -1 with hasMore false breaks that rule too, but the message names the
    // field, so its range is judged first. A total may be left out, but -2 is refused.
    const std::vector<Case> cases{
        {{{"list", json::array()}, {"hasMore", true}, {"nextCursorId", 0}}, "personal asset search returned inconsistent cursor metadata"},
        {{{"list", json::array()}, {"hasMore", false}, {"nextCursorId", 7}}, "personal asset search returned inconsistent cursor metadata"},
        {{{"list", json::array()}, {"hasMore", false}, {"nextCursorId", -1}}, "personal asset search returned invalid field nextCursorId"},
        {{{"list", json::array()}, {"hasMore", false}, {"nextCursorId", 0}, {"total", -2}}, "personal asset search returned invalid field total"},
        {{{"list", json::object()}, {"hasMore", false}, {"nextCursorId", 0}}, "personal asset search returned invalid list field list"},
        {{{"list", json::array({7})}, {"hasMore", false}, {"nextCursorId", 0}}, "personal asset list returned a non-object item"},
    };
    for (const auto& testCase : cases) {
        answerOnce("GET", kBase, testCase.data);
        EXPECT_EQ(messageOf(failureOf(m_repository->searchPersonalAssets(kCharacters, {}, AssetLibraryScope::personal))),
                  testCase.message)
            << testCase.data.dump();
    }

    // Without total the page has none; without imageUrl both URLs are empty.
    answerOnce("GET", kBase, {{"list", json::array({itemJson(900, 1, "无图")})}, {"hasMore", false}, {"nextCursorId", 0}});
    const auto bare = awaitTask(m_repository->searchPersonalAssets(kCharacters, {}, AssetLibraryScope::personal));
    ASSERT_EQ(bare.items.size(), 1);
    EXPECT_FALSE(bare.total);
    EXPECT_TRUE(bare.items[0].imageUrl.isEmpty());
    EXPECT_TRUE(bare.items[0].previewUrl.isEmpty());
}

TEST_F(AssetLibraryRepositoryTest, RevisionsDecideWhatTheCacheKeeps) {
    const auto id = seedAsset("person", "林夏", [](auto& asset) { asset.sourceRevision = 5; });
    // Fills the cache with revision 5 before the signal is connected, so this first load is not
    // counted in published.
    awaitTask(m_repository->searchPersonalAssets(kCharacters, {}, AssetLibraryScope::personal));
    QList<QList<PersonalAssetListItem>> published;
    QObject::connect(m_repository.get(), &AssetLibraryRepository::itemsChanged,
                     [&](const QList<PersonalAssetListItem>& items) { published.append(items); });

    // how picks the route by which the item arrives, and replaces tells whether the cached item
    // must take the new name.
    struct Case {
        const char* how;
        std::int64_t revision;
        QString name;
        bool replaces;
    };
    // An upsert (update answer) wins at an equal revision; a merged page does not.
    const std::vector<Case> cases{
        {"update", 5, "同版更新", true}, {"page", 5, "同版分页", false}, {"update", 4, "旧版更新", false},
        {"page", 4, "旧版分页", false},  {"page", 6, "新版分页", true},  {"update", 7, "新版更新", true},
    };
    // The order of the cases matters because they share one cached item. Its revision goes 5, 5
    // (update wins the tie), 5 (page loses it), 5 and 5 (both 4s are older), 6, 7. Moving a case
    // changes what the later ones are compared with.
    for (const auto& testCase : cases) {
        // Read anew in each round: a refused item must leave the name that the previous rounds
        // arrived at.
        const QString before = m_repository->cachedItem(id)->name;
        const json item = itemJson(id, testCase.revision, testCase.name.toStdString());
        // Wrapped to compare the text; == on two const char pointers would compare addresses.
        if (QLatin1String(testCase.how) == QLatin1String("update")) {
            answerOnce("PUT", kAsset, item);
            // The expected revision stays 5 in each round, even when the cache has moved on. The
            // queued answer stands in for the service's reply, so the revision inside that answer
            // is what decides.
            awaitTask(m_repository->updateAsset({.name = testCase.name}, 5, id));
        } else {
            answerOnce("GET", kBase, {{"list", json::array({item})}, {"hasMore", false}, {"nextCursorId", 0}});
            awaitTask(m_repository->searchPersonalAssets(kCharacters, {}, AssetLibraryScope::personal));
        }
        EXPECT_EQ(m_repository->cachedItem(id)->name, testCase.replaces ? testCase.name : before)
            << testCase.how << " " << testCase.revision;
    }
    EXPECT_EQ(published.size(), 3);  // once for each case that replaced the item
}

TEST_F(AssetLibraryRepositoryTest, ADeletedAssetStaysGone) {
    // The two counts differ so that a mix-up of the fields in the delete impact would show.
    const auto id = seedAsset("person", "林夏", [](auto& asset) { asset.projectCount = 2; asset.scriptCopyCount = 3; });
    const auto impact = awaitTask(m_repository->fetchDeleteImpact(id));
    EXPECT_EQ(impact.projectCount, 2);
    EXPECT_EQ(impact.scriptCopyCount, 3);
    std::vector<std::int64_t> deleted;
    QObject::connect(m_repository.get(), &AssetLibraryRepository::assetDeleted, [&](std::int64_t gone) { deleted.push_back(gone); });
    awaitTask(m_repository->deleteAsset(1, id));
    EXPECT_EQ(deleted, std::vector<std::int64_t>{id});
    EXPECT_EQ(storedAssetCount(), 0u);

    // A page that still lists it (another device's late answer) does not bring it back.
    answerOnce("GET", kBase, {{"list", json::array({itemJson(id, 9, "林夏")})}, {"hasMore", false}, {"nextCursorId", 0}});
    // Revision 9 would win by the revision rule, so what keeps the item out is that the repository
    // remembers the deletion. It is dropped from the returned page as well as from the cache.
    const auto page = awaitTask(m_repository->searchPersonalAssets(kCharacters, {}, AssetLibraryScope::personal));
    EXPECT_TRUE(page.items.isEmpty());
    EXPECT_FALSE(m_repository->cachedItem(id));

    struct Case {
        json data;
        QString message;
    };
    // A marker of false is a readable answer that denies the deletion, and gets its own message. A
    // missing marker or a foreign id makes the answer itself invalid.
    const std::vector<Case> cases{
        {{{"sourceAssetId", id}, {"deleted", false}}, "personal asset deletion did not confirm deletion"},
        {{{"sourceAssetId", id}}, "personal asset deletion returned invalid identity or marker"},
        {{{"sourceAssetId", id + 1}, {"deleted", true}}, "personal asset deletion returned invalid identity or marker"},
    };
    for (const auto& testCase : cases) {
        answerOnce("POST", std::string(kAsset) + "/delete", testCase.data);
        EXPECT_EQ(messageOf(failureOf(m_repository->deleteAsset(1, id))), testCase.message);
    }

    // The service's two business answers reach the caller with their codes.
    const auto other = seedAsset("prop", "旧信封");
    // Revision 7 does not match the newly seeded asset, and 424242 is an id that was not seeded,
    // which gives one conflict and one unknown asset.
    const auto stale = failureOf(m_repository->deleteAsset(7, other));
    const auto missing = failureOf(m_repository->deleteAsset(1, 424242));
    auto codeOf = [](const std::exception_ptr& error) {
        try {
            std::rethrow_exception(error);
        } catch (const BusinessRuleError& business) {
            return business.businessCode();
        } catch (...) {
        }
        // Another kind of exception ends up as an empty code, which fails the comparisons below
        // instead of throwing out of the lambda.
        return QString();
    };
    EXPECT_EQ(codeOf(stale), "source_changed");
    EXPECT_EQ(codeOf(missing), "personal_asset_not_found");
}

TEST_F(AssetLibraryRepositoryTest, WatchesFollowTheCacheAndTheFullList) {
    QList<QList<PersonalAssetListItem>> empty;
    // A watch on no ids still reports once, at once and with an empty list, so a caller need not
    // treat that case apart.
    auto none = m_repository->watchPersonalAssets({}, [&](const auto& items) { empty.append(items); });
    ASSERT_EQ(empty.size(), 1);
    EXPECT_TRUE(empty[0].isEmpty());

    const auto a = seedAsset("person", "林夏");
    const auto b = seedAsset("scene", "雨夜邮局");
    awaitTask(m_repository->fetchState(a));  // a is cached, b is not

    // Declared before its watch, so it is destroyed after it and the callback has a list to append
    // to for as long as the watch lives.
    QList<QList<PersonalAssetListItem>> seen;
    auto watch = m_repository->watchPersonalAssets({b, a}, [&](const auto& items) { seen.append(items); });
    // Checked without waiting: the first report comes during the call and holds what the cache
    // has, which is a alone.
    ASSERT_EQ(seen.size(), 1);
    ASSERT_EQ(seen[0].size(), 1);
    EXPECT_EQ(seen[0][0].sourceAssetId, a);
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 2; }));
    ASSERT_EQ(seen[1].size(), 2);  // the full list brought b, in the order asked
    EXPECT_EQ(seen[1][0].sourceAssetId, b);

    QList<QMap<std::int64_t, PersonalAssetListItem>> maps;
    // Both assets are cached by now, so the first map is already complete.
    auto byId = m_repository->watchPersonalAssetsById({a, b}, [&](const auto& map) { maps.append(map); });
    ASSERT_EQ(maps.size(), 1);
    EXPECT_EQ(maps[0].size(), 2);

    // A change of a watched asset reaches both; one of another asset reaches neither.
    const auto c = seedAsset("prop", "旧信封");
    // Puts an unwatched asset into the cache. If that reached the list watch, seen would grow
    // beyond the three entries expected below.
    awaitTask(m_repository->fetchState(c));
    awaitTask(m_repository->updateAsset({.name = QStringLiteral("林夏·改")}, 1, a));
    // The list watch must reach exactly three reports, whereas the map watch has only a lower
    // bound; that is why the map is read through last() below.
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 3 && maps.size() >= 2; }));
    // Two assets are watched but one arrives: this report carries the changed asset and not the
    // whole list again.
    EXPECT_EQ(seen[2].size(), 1);
    EXPECT_EQ(seen[2][0].name, "林夏·改");
    EXPECT_EQ(maps.last().value(a).name, "林夏·改");

    // Releasing the handle ends the watch. The update that follows expects revision 2, since the
    // previous one raised the asset from 1, and it must not add to seen.
    watch.reset();
    awaitTask(m_repository->updateAsset({.name = QStringLiteral("又改")}, 2, a));
    EXPECT_EQ(seen.size(), 3);
}

TEST_F(AssetLibraryRepositoryTest, ADisposedRepositorySendsNothing) {
    m_repository->dispose();
    // Called twice on purpose: a repeated dispose has to be harmless.
    m_repository->dispose();
    standin().clearLog();
    // 3 is an acceptable id, so the failure comes from the disposal and not from the argument
    // check.
    EXPECT_EQ(messageOf(failureOf(m_repository->fetchState(3))), "AssetLibraryRepository is disposed");
    EXPECT_TRUE(standin().requests().empty());
}

}  // namespace
}  // namespace corvane::testing
