/*
 * Serves the home screen's banners, a paged feed of works with their details, play addresses and
 * forks, and the pictures they refer to. The content comes from StandinHomeContent, whose
 * constructor fills it with the same banners and works each time. Feed, detail and play-token
 * requests only read it, while picture requests fill its image cache and a fork stores its result
 * there and adds a project to StandinWorkbenchProjects. A work is looked up by id together with
 * its official flag, which the route decides. Picture addresses come from path helpers that have
 * to agree with the image routes installed at the end.
 */
#include "standin/home_endpoints.h"

#include "standin/workbench_project_endpoints.h"

#include "standin/standin_server.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace corvane::standin {

namespace {

using nlohmann::json;

constexpr int kBadRequest = 400;
constexpr int kNotFound = 404;
// There is a single fixed snapshot: each feed page carries this id, and feed() takes back no
// other.
constexpr const char* kSnapshotId = "snap-home-1";
constexpr const char* kCursorPrefix = "offset:";
constexpr std::int64_t kPublishedBase = 1767000000;  // late December 2025

// Accepts digits only, so signs, spaces and empty text give no id. The limit of 18 digits keeps
// strtoll from overflowing: the largest value, 999999999999999999, is below the 64-bit maximum of
// about 9.22e18. Zero passes, so callers that need at least 1 check that themselves.
std::optional<std::int64_t> parseId(const std::string& text) {
    if (text.empty() || text.size() > 18 || !std::all_of(text.begin(), text.end(), ::isdigit)) return std::nullopt;
    return std::strtoll(text.c_str(), nullptr, 10);
}

// Pictures are drawn under the state lock, ahead of every request behind them: the quickest
// compression that still shrinks them (zlib level 1) takes about a third of the default's time.
std::string toPng(const QImage& image) {
    // Qt maps PNG quality to a zlib level as (100 - quality) * 9 / 91, so 80 gives 180 / 91, which
    // is 1 in whole numbers.
    constexpr int kQuickCompression = 80;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG", kQuickCompression);
    return bytes.toStdString();
}

// A poster-like picture: a diagonal wash in the seed's hue, a soft sun and a few hills. No text:
// the stand-in may run without a GUI application, where fonts are not available.
QImage drawPicture(int width, int height, std::int64_t seed) {
    QImage image(width, height, QImage::Format_RGB32);  // opaque: no alpha to encode
    // Steps of 47 degrees set neighbouring seeds well apart in colour: seed 4 gives 188, seed 10
    // gives 470 % 360 = 110. Nothing here is random, so the same size and seed give the same
    // picture.
    const int hue = int((seed * 47) % 360);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient wash(0, 0, width, height);
    wash.setColorAt(0, QColor::fromHsv(hue, 150, 120));
    wash.setColorAt(1, QColor::fromHsv((hue + 40) % 360, 200, 40));
    p.fillRect(image.rect(), wash);

    // The remainder runs from 0 to 6, which puts the sun between 25% and about 68% of the width.
    // Seed 1 gives 13 % 7 = 6, the rightmost place.
    const QPointF sun(width * (0.25 + 0.5 * double((seed * 13) % 7) / 7.0), height * 0.35);
    QRadialGradient glow(sun, height * 0.45);
    glow.setColorAt(0, QColor(255, 236, 200, 230));
    glow.setColorAt(0.25, QColor(255, 210, 150, 160));
    // Ends fully transparent. Beyond its radius the gradient goes on with this last stop, so
    // filling the whole picture leaves the wash visible around the sun.
    glow.setColorAt(1, QColor(255, 200, 120, 0));
    p.fillRect(image.rect(), glow);

    // Drawn from back to front: the base lines lie at 62%, 74% and 86% of the height, and each
    // nearer layer is darker and covers part of the one behind.
    for (int layer = 0; layer < 3; ++layer) {
        QPainterPath hills;
        const double base = height * (0.62 + 0.12 * layer);
        hills.moveTo(0, height);
        hills.lineTo(0, base);
        for (int i = 0; i <= 6; ++i) {
            const double x = width * i / 6.0;
            // Lifts a hilltop by 0 to 4 steps of 3.5% of the height, at most 14%. Seed, point and
            // layer all enter, so the three ridges differ in shape.
            const double lift = ((seed + i * 3 + layer * 5) % 5) * height * 0.035;
            // Points are a sixth of the width apart, so the control point, a twelfth back, sits
            // halfway between two of them and a little higher, which rounds the hill.
            hills.quadTo(x - width / 12.0, base - lift - height * 0.05, x, base - lift);
        }
        hills.lineTo(width, height);
        hills.closeSubpath();
        p.fillPath(hills, QColor::fromHsv((hue + 200 + layer * 10) % 360, 120, 60 - layer * 15, 220));
    }
    // Ends painting while the image is still in place; the painter must not be active on it when
    // it is returned.
    p.end();
    return image;
}

// The id alone is not enough: a work asked for under the wrong flag is not found. The pointer
// leads into the `works` vector and holds only until that vector changes.
const StandinInspirationWork* findWork(const StandinHomeContent& content, std::int64_t id, bool official) {
    for (const auto& work : content.works) {
        if (work.id == id && work.official == official) return &work;
    }
    return nullptr;
}

// Work 1, an official one, gives "official:drama:work:1".
std::string workKey(const StandinInspirationWork& work) {
    return std::string(work.official ? "official" : "user") + ":drama:work:" + std::to_string(work.id);
}

// Pinned works use their own id as pin order and the others have null. The total duration counts
// 60 seconds an episode, the same length that the detail answers and play tokens state.
json feedItem(const std::string& baseUrl, const StandinInspirationWork& work) {
    json item{{"id", work.id},
              {"sourceType", work.official ? "platform_upload" : "user_publish"},
              {"workKey", workKey(work)},
              {"title", work.title},
              {"creator_name", work.creatorName},
              {"creator_avatar", nullptr},
              {"cover_url", baseUrl + StandinHomeContent::coverImagePath(work.id)},
              {"description", work.description},
              {"drama_type", work.dramaType},
              {"view_count", work.viewCount},
              {"fork_count", work.forkCount},
              {"published_at", work.publishedAt},
              {"isPinned", work.pinned ? 1 : 0},
              {"pinOrder", work.pinned ? json(work.id) : json(nullptr)},
              {"episodeCount", work.episodeCount},
              {"totalDurationSeconds", work.episodeCount * 60},
              {"usageCount", work.forkCount * 2}};
    return item;
}

// The detail of a user's work, with other field names than officialDetail() and durations in
// milliseconds, so the two are not interchangeable.
json userDetail(const std::string& baseUrl, const StandinInspirationWork& work) {
    json episodes = json::array();
    for (int n = 1; n <= work.episodeCount; ++n) {
        // Episode ids carry their work: episode 3 of work 7 is 703. playToken() takes them apart
        // again, which works for up to 99 episodes a work.
        episodes.push_back({{"id", work.id * 100 + n},
                            {"episode_no", n},
                            {"video_url", nullptr},
                            {"cover_url", baseUrl + StandinHomeContent::coverImagePath(work.id)},
                            {"duration_ms", 60000}});
    }
    return {{"id", work.id},
            {"title", work.title},
            {"story_name", work.title},
            {"creator", {{"name", work.creatorName}, {"avatar", nullptr}}},
            {"cover_url", baseUrl + StandinHomeContent::coverImagePath(work.id)},
            {"description", work.description},
            {"drama_type", work.dramaType},
            {"view_count", work.viewCount},
            {"fork_count", work.forkCount},
            {"published_at", work.publishedAt},
            {"date", ""},
            {"episodes", episodes},
            {"characters", json::array()}};
}

// The official form adds the picture size of each episode and says whether the work can be forked;
// durations are in seconds.
json officialDetail(const std::string& baseUrl, const StandinInspirationWork& work) {
    json episodes = json::array();
    for (int n = 1; n <= work.episodeCount; ++n) {
        // Must number episodes as userDetail() does, since playToken() decodes both kinds the same
        // way.
        episodes.push_back(
            {{"episodeId", work.id * 100 + n}, {"episodeNumber", n}, {"durationSeconds", 60}, {"width", 720}, {"height", 1280}});
    }
    return {{"id", work.id},
            {"title", work.title},
            {"authorName", work.creatorName},
            {"coverUrl", baseUrl + StandinHomeContent::coverImagePath(work.id)},
            {"description", work.description},
            {"viewCount", work.viewCount},
            {"forkCount", work.forkCount},
            {"publishedAt", work.publishedAt},
            {"totalEpisodeCount", work.episodeCount},
            {"totalDurationSeconds", work.episodeCount * 60},
            {"forkable", work.forkable},
            {"episodes", episodes}};
}

// Pages through the works in stored order; the cursor is simply the index of the next work.
StandinResponse feed(StandinServer& server, const StandinRequest& request) {
    const auto& content = server.state<StandinHomeContent>();
    const auto limitText = request.queryValue("limit").value_or("20");
    const auto limit = parseId(limitText);
    // Text that is not a number is refused just like 0 or 51. Without the parameter a page holds
    // 20 works.
    if (!limit || *limit < 1 || *limit > 50) return httpError(kBadRequest, "Invalid limit");
    const auto snapshot = request.queryValue("querySnapshotId");
    const auto cursor = request.queryValue("cursor");
    // The first page is asked for with neither value, a following page with both; one alone is a
    // bad request.
    if (snapshot.has_value() != cursor.has_value()) return httpError(kBadRequest, "Snapshot and cursor go together");

    std::size_t offset = 0;
    if (cursor) {
        const std::string prefix = kCursorPrefix;
        // rfind() with position 0 tests only the start of the text, so "offset:20" gives 20 and a
        // cursor without the prefix gives none.
        const auto parsed = cursor->rfind(prefix, 0) == 0 ? parseId(cursor->substr(prefix.size())) : std::nullopt;
        // A foreign snapshot or unreadable cursor is a business failure telling the client to
        // refresh, not an HTTP error.
        if (*snapshot != kSnapshotId || !parsed) return businessFailure("query_snapshot_expired", "列表已更新，请刷新");
        offset = std::size_t(*parsed);
    }
    const std::string baseUrl = server.baseUrl();
    json list = json::array();
    // With the 24 initial works and a limit of 20, the first page ends at 20 and hands out
    // "offset:20"; the second ends at min(24, 40) = 24 with a null cursor. An offset past the end
    // leaves the loop without a turn and gives an empty last page.
    const std::size_t end = std::min(content.works.size(), offset + std::size_t(*limit));
    for (std::size_t i = offset; i < end; ++i) list.push_back(feedItem(baseUrl, content.works[i]));
    const bool hasMore = end < content.works.size();
    return ok({{"list", list},
               {"querySnapshotId", kSnapshotId},
               {"nextCursor", hasMore ? json(kCursorPrefix + std::to_string(end)) : json(nullptr)},
               {"hasMore", hasMore}});
}

// An unreadable id, an unknown one and a work of the other kind all end in the same 404.
StandinResponse detail(StandinServer& server, const StandinRequest& request, bool official) {
    const auto id = parseId(request.pathParam("id"));
    const auto* work = id ? findWork(server.state<StandinHomeContent>(), *id, official) : nullptr;
    if (!work) return httpError(kNotFound, "作品不存在");
    return ok(official ? officialDetail(server.baseUrl(), *work) : userDetail(server.baseUrl(), *work));
}

StandinResponse playToken(StandinServer& server, const StandinRequest& request, bool official) {
    const auto id = parseId(request.pathParam("id"));
    const auto episodeId = parseId(request.pathParam("episodeId"));
    const auto* work = id ? findWork(server.state<StandinHomeContent>(), *id, official) : nullptr;
    // Splits the episode id back into work and number, and both have to fit the path. Work 7 has 2
    // + 7 % 4 = 5 episodes, so 705 is accepted, while 706, 700 and 805 are not.
    if (!work || !episodeId || *episodeId / 100 != work->id || *episodeId % 100 < 1 ||
        *episodeId % 100 > work->episodeCount) {
        return httpError(kNotFound, "剧集不存在");
    }
    // The expiry is in seconds since the epoch, hence the division of the millisecond clock. A set
    // `playTokenIssuedAt` takes the clock's place and makes the expiry predictable.
    json token{{"episodeId", *episodeId},
               {"url", server.baseUrl() + "/standin/media/inspirations/" + std::to_string(work->id) + "/" +
                           std::to_string(*episodeId) + ".mp4"},
               {"expiresAt", server.state<StandinHomeContent>().playTokenIssuedAt.value_or(envelopeTimestampMs() / 1000) +
                                 server.state<StandinHomeContent>().playTokenLifetimeSeconds},
               {"durationSeconds", 60}};
    if (official) {
        token["width"] = 720;
        token["height"] = 1280;
    }
    return ok(token);
}

StandinResponse fork(StandinServer& server, const StandinRequest& request) {
    auto& content = server.state<StandinHomeContent>();
    const auto id = parseId(request.pathParam("id"));
    const StandinInspirationWork* work = nullptr;
    // This path does not say which kind of work is meant, so the user works are searched first and
    // then the official ones.
    if (id) {
        work = findWork(content, *id, false);
        if (!work) work = findWork(content, *id, true);
    }
    if (!work) return httpError(kNotFound, "作品不存在");
    // Comes before the key check, so a work that cannot be forked is refused the same way with or
    // without a key.
    if (!work->forkable) return businessFailure("inspiration_not_forkable", "该作品暂不支持二创");
    const auto key = request.header("X-Idempotency-Key");
    if (!key || key->empty()) return httpError(kBadRequest, "Missing X-Idempotency-Key");
    // Keys count per user: two callers may send the same one and each gets a fork.
    const std::string scopedKey = request.userId + "|" + *key;
    // Has to come before addProject(), or a repeated request would create a second project.
    if (const auto found = content.forksByKey.find(scopedKey); found != content.forksByKey.end()) return ok(found->second);
    // The fork is a real project of the caller, so the workbench opens it like any other.
    auto& project = server.state<StandinWorkbenchProjects>().addProject(request.userId);
    project.createSource = "inspiration_fork";
    project.title = work->title;
    project.titleSource = "user";
    project.ideaText = work->description;
    json result{{"id", project.projectId}, {"title", work->title}, {"current_step", 1}};
    // Stored only after the project is filled in; failed attempts are not remembered, so their key
    // can be used again.
    content.forksByKey.emplace(scopedKey, result);
    return ok(result);
}

// Draws a picture on its first request and answers from the cache afterwards. The path is the only
// cache key, so a given path must always come with the same size and seed.
StandinResponse image(StandinServer& server, const std::string& path, int width, int height, std::int64_t seed) {
    auto& images = server.state<StandinHomeContent>().images;
    auto found = images.find(path);
    if (found == images.end()) found = images.emplace(path, standinPicturePng(width, height, seed)).first;
    return rawResponse(200, found->second, "image/png");
}

// Keeps the image address as a bare path; the banner route puts the server's address in front when
// it answers.
json banner(std::int64_t id, const std::string& title, int linkType, json linkUrl, json publishId, int sort) {
    return {{"id", id},         {"title", title},         {"image_url", StandinHomeContent::bannerImagePath(id)},
            {"link_type", linkType}, {"link_url", std::move(linkUrl)}, {"publish_id", std::move(publishId)},
            {"sort", sort}};
}

}  // namespace

StandinHomeContent::StandinHomeContent() {
    banners = {
        banner(1, "春日短剧创作季", 1, nullptr, 2, 1),
        banner(2, "AI 短剧大赛 · 报名开启", 2, "https://example.com/events/drama-contest", nullptr, 2),
        banner(3, "新手创作指南", 1, nullptr, 4, 3),
        banner(4, "澜鸢 全新上线", 0, nullptr, nullptr, 4),
    };
    const char* titles[] = {"逆光而行",   "长安夜雨",   "星河彼岸",   "重生之我在片场", "雾港来信",   "十八岁的夏天",
                            "云端餐厅",   "最后一班地铁", "青梅与竹马", "北境守望者",     "镜中人",     "城南旧事新编",
                            "时光便利店", "归途",       "深海回声",   "第七个谜题",     "风起半夏",   "烟火人间",
                            "月光下的约定", "平行世界的你", "山海少年",   "雪落无声",       "古董店的秘密", "晚风与你"};
    const char* types[] = {"都市", "古风", "科幻", "喜剧", "悬疑", "青春"};
    // Values follow from the id, so they can be foretold: work 5 is official (odd), has 6037
    // views, 75 forks and 2 + 5 % 4 = 3 episodes, and was published five hours before the base
    // time.
    std::int64_t id = 1;
    for (const char* title : titles) {
        StandinInspirationWork work;
        work.id = id;
        work.official = id % 2 == 1;
        work.title = title;
        work.creatorName = work.official ? "澜鸢官方" : "创作者" + std::to_string(100 + id);
        work.description = std::string("《") + title + "》是一部由 AI 辅助创作的短剧。";
        work.dramaType = types[(id - 1) % 6];
        work.viewCount = 1200 * id + 37;
        work.forkCount = 15 * id;
        // Higher ids are older, so the works are stored newest first, and feed() needs no sorting.
        work.publishedAt = kPublishedBase - id * 3600;
        // Pins one official work (1) and one user work (2), so both kinds appear pinned.
        work.pinned = id <= 2;
        work.episodeCount = int(2 + id % 4);
        works.push_back(work);
        ++id;
    }
}

std::string StandinHomeContent::bannerImagePath(std::int64_t bannerId) {
    return "/standin/assets/banners/" + std::to_string(bannerId) + ".png";
}

std::string StandinHomeContent::coverImagePath(std::int64_t workId) {
    return "/standin/assets/inspirations/" + std::to_string(workId) + "/cover.png";
}

// Draws and encodes anew on each call; only image() caches.
std::string standinPicturePng(int width, int height, std::int64_t seed) {
    return toPng(drawPicture(width, height, seed));
}

void installHomeEndpoints(StandinServer& server) {
    server.route("GET", "/api/mobile/banners", [&server](const StandinRequest&) {
        // Banner images are answered as absolute addresses on this server.
        json list = json::array();
        // Loops over copies, so the stored banners keep their bare paths and the prefix is not
        // added again on the next request.
        for (auto item : server.state<StandinHomeContent>().banners) {
            // Entries of another shape, or without a text address, are passed on unchanged.
            if (item.is_object() && item.contains("image_url") && item["image_url"].is_string()) {
                const auto path = item["image_url"].get<std::string>();
                // Only this server's own paths are completed; an address that is already absolute
                // stays as it is.
                if (path.rfind("/standin/", 0) == 0) item["image_url"] = server.baseUrl() + path;
            }
            list.push_back(std::move(item));
        }
        return ok(list);
    });
    server.route("GET", "/standin/assets/banners/{id}", [&server](const StandinRequest& request) {
        // The parameter is the whole last segment, such as "3.png", so the extension is cut off by
        // hand.
        const std::string name = request.pathParam("id");
        const auto dot = name.find(".png");
        const auto id = dot == std::string::npos ? std::nullopt : parseId(name.substr(0, dot));
        // The extension must end the name: "3.png" has its dot at 1 and 1 + 4 is its length, while
        // "3.png.png" is refused. A name without it has no id and stops at the first test, before
        // the position is used.
        if (!id || dot + 4 != name.size()) return httpError(kNotFound);
        // Shifting the seed by 3 gives banner 1 other colours than the cover of work 1. Any
        // numeric id gets a picture, whether or not such a banner exists.
        return image(server, request.path, 900, 500, *id + 3);
    });
    server.route("GET", "/standin/assets/inspirations/{id}/cover.png", [&server](const StandinRequest& request) {
        const auto id = parseId(request.pathParam("id"));
        if (!id) return httpError(kNotFound);
        return image(server, request.path, 480, 264, *id);
    });

    server.route("GET", "/api/mobile/inspirations", [&server](const StandinRequest& r) { return feed(server, r); });
    server.route("GET", "/api/mobile/inspirations/{id}",
                 [&server](const StandinRequest& r) { return detail(server, r, false); });
    server.route("GET", "/api/mobile/inspirations/official/{id}",
                 [&server](const StandinRequest& r) { return detail(server, r, true); });
    server.route("POST", "/api/mobile/inspirations/{id}/episodes/{episodeId}/play-token",
                 [&server](const StandinRequest& r) { return playToken(server, r, false); });
    server.route("POST", "/api/mobile/inspirations/official/{id}/episodes/{episodeId}/play-token",
                 [&server](const StandinRequest& r) { return playToken(server, r, true); });
    // Forking needs a bearer token because the caller's user id becomes the project's owner and
    // part of the idempotency key.
    server.route("POST", "/api/mobile/inspirations/{id}/fork", [&server](const StandinRequest& r) { return fork(server, r); },
                 StandinServer::Access::Bearer);
}

}  // namespace corvane::standin
