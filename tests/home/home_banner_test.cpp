#include "app/shell/home/home_banner.h"

#include "app/core/api_client.h"
#include "app/core/api_http_client.h"
#include "app/core/app_error.h"
#include "app/shell/home/home_banner_repository.h"
#include "standin/home_endpoints.h"
#include "standin/standin_server.h"
#include "tests/support/await_task.h"
#include "tests/support/standin_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace corvane {
namespace {

using nlohmann::json;
using testing::awaitTask;

// parseHomeBanner accepts this item, null link_url included, so a case that changes one field
// fails for that field alone. Each call returns a new value, so no case sees another's change.
json bannerJson() {
    return {{"id", 1}, {"title", "春日短剧创作季"}, {"image_url", "https://cdn.example.com/b.png"}, {"link_type", 1},
            {"link_url", nullptr}, {"publish_id", 2}, {"sort", 1}};
}

TEST(HomeBannerTest, TheFirstFailingCheckNamesTheBannerField) {
    struct Case {
        const char* name;
        std::function<json()> item;
        std::string message;
    };
    // The returned lambda takes its own copy of change, a parameter that is gone by the time the
    // loop calls it.
    const auto changed = [](std::function<void(json&)> change) {
        return [change] {
            json j = bannerJson();
            change(j);
            return j;
        };
    };
    // The order of checks matters where an item has two faults: with a text id and a boolean
    // link_url, the optional fields are reported first. Integers must be stored as integers, so
    // 1.0 fails as an id although its value is whole.
    const std::vector<Case> cases = {
        {"not an object", [] { return json::array(); }, "Banner item must be an object"},
        {"link url number", changed([](json& j) { j["link_url"] = 3; }), "Banner optional fields are malformed"},
        {"publish id text", changed([](json& j) { j["publish_id"] = "2"; }), "Banner optional fields are malformed"},
        {"publish id real", changed([](json& j) { j["publish_id"] = 2.5; }), "Banner optional fields are malformed"},
        {"optional before id", changed([](json& j) { j["id"] = "x"; j["link_url"] = false; }),
         "Banner optional fields are malformed"},
        {"id text", changed([](json& j) { j["id"] = "1"; }), "Banner id must be an integer"},
        {"id real", changed([](json& j) { j["id"] = 1.0; }), "Banner id must be an integer"},
        {"empty title", changed([](json& j) { j["title"] = ""; }), "Banner title must be a non-empty string"},
        {"title missing", changed([](json& j) { j.erase("title"); }), "Banner title must be a non-empty string"},
        {"image null", changed([](json& j) { j["image_url"] = nullptr; }), "Banner image_url must be a string"},
        {"link type text", changed([](json& j) { j["link_type"] = "1"; }), "Banner link_type must be an integer"},
        {"sort missing", changed([](json& j) { j.erase("sort"); }), "Banner sort must be an integer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Stays in place when nothing is thrown, so an item accepted by mistake shows up as a
        // mismatch.
        std::string message = "parsed";
        try {
            parseHomeBanner(c.item());
        } catch (const WorkbenchDataException& error) {
            message = error.message().toStdString();
        }
        EXPECT_EQ(message, c.message);
    }
    json empty = bannerJson();
    empty["image_url"] = "";
    EXPECT_EQ(parseHomeBanner(empty).imageUrl, QString()) << "an empty image is allowed";
}

TEST(HomeBannerTest, OnlyABannerWithATargetOpens) {
    struct Case {
        const char* name;
        qint64 linkType;
        std::optional<QString> linkUrl;
        std::optional<qint64> publishId;
        bool openable;
        std::optional<QString> external;
    };
    // The link type decides which field counts. Type 1 needs a publish id other than 0 and does
    // not fall back on a link; type 2 needs an http or https address with a host, trimmed before
    // use; type 3 opens nothing although both fields are set.
    const std::vector<Case> cases = {
        {"work", 1, std::nullopt, 2, true, std::nullopt},
        {"work id zero", 1, std::nullopt, 0, false, std::nullopt},
        {"work without id", 1, QStringLiteral("https://example.com"), std::nullopt, false, std::nullopt},
        {"https with spaces", 2, QStringLiteral("  https://example.com/a?b=1  "), std::nullopt, true,
         QStringLiteral("https://example.com/a?b=1")},
        {"http", 2, QStringLiteral("http://example.com"), std::nullopt, true, QStringLiteral("http://example.com")},
        {"other scheme", 2, QStringLiteral("ftp://example.com"), std::nullopt, false, std::nullopt},
        {"no host", 2, QStringLiteral("https:///path"), std::nullopt, false, std::nullopt},
        {"no link", 2, std::nullopt, std::nullopt, false, std::nullopt},
        {"unknown type", 3, QStringLiteral("https://example.com"), 2, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HomeBanner banner{.id = 1, .title = QStringLiteral("t"), .imageUrl = {}, .linkType = c.linkType,
                          .linkUrl = c.linkUrl, .publishId = c.publishId, .sort = 0};
        EXPECT_EQ(isBannerOpenable(banner), c.openable);
        const auto uri = banner.externalLinkUri();
        // A work has no outside address, so it can be openable and still give no value here.
        EXPECT_EQ(uri ? std::optional<QString>(uri->toString()) : std::nullopt, c.external);
    }
}

class HomeBannerRepositoryTest : public testing::StandinFixture {
protected:
    // The base fixture has already built m_standin when these initialisers run. m_api must stay
    // declared before m_repository, because members are initialised in that order and the data
    // source takes m_api.
    HomeBannerRepositoryTest()
        : m_api(std::make_shared<ApiClient>(createApiHttpClient(m_standin.baseUrl(), {}, m_standin.apiOptions()))),
          m_repository(std::make_shared<HomeBannerRemoteDataSource>(m_api)) {}

    // Call it before the fetch that should see the new list. The lock is held until the function
    // returns, so it covers the whole write.
    void setBanners(std::vector<json> banners) {
        auto lock = standin().lockState();
        standin().state<standin::StandinHomeContent>().banners = std::move(banners);
    }

    std::shared_ptr<ApiClient> m_api;
    HomeBannerRepository m_repository;
};

TEST_F(HomeBannerRepositoryTest, LoadsTheBannersInTheServicesOrder) {
    const auto result = awaitTask(m_repository.fetchBanners());
    ASSERT_TRUE(result.isSuccess());
    const auto& banners = result.success()->value;
    ASSERT_EQ(banners.size(), 4);
    EXPECT_EQ(banners[0].title, QStringLiteral("春日短剧创作季"));
    EXPECT_TRUE(banners[0].imageUrl.startsWith(m_standin.baseUrl().toString()));
    EXPECT_EQ(standin().requests().back().path, "/api/mobile/banners");
    EXPECT_TRUE(standin().requests().back().rawQuery.empty());
}

TEST_F(HomeBannerRepositoryTest, OneMalformedBannerOrADataObjectFailsTheWholeList) {
    // The second item has only an id. Missing optional fields pass and the id is an integer, so
    // the title is the first check to fail. The valid first banner is not returned on its own.
    setBanners({bannerJson(), json{{"id", 2}}});
    const auto malformed = awaitTask(m_repository.fetchBanners());
    ASSERT_TRUE(malformed.isFailure());
    EXPECT_EQ(malformed.failure()->error().message(), QStringLiteral("Banner title must be a non-empty string"));
    EXPECT_EQ(malformed.failure()->userMessage(), QStringLiteral("发生异常，请稍后重试"));

    // This route now answers instead of the list set above. The envelope reports success, but its
    // data is an object and not a list, so the fetch still fails, and the envelope's "ok" ends the
    // message.
    standin().route("GET", "/api/mobile/banners", [](const standin::StandinRequest&) {
        return standin::jsonResponse(200, standin::envelope(0, "ok", json::object()));
    });
    const auto notList = awaitTask(m_repository.fetchBanners());
    ASSERT_TRUE(notList.isFailure());
    EXPECT_EQ(notList.failure()->error().message(),
              QStringLiteral("HomeBannerRemoteDataSource.fetchBanners returned success without list data: ok"));
}

}  // namespace
}  // namespace corvane
