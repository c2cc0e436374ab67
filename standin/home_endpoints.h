#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace corvane::standin {

class StandinServer;

// One published work of the stand-in's inspiration square.
struct StandinInspirationWork {
    std::int64_t id = 0;
    bool official = false;
    std::string title;
    std::string creatorName;
    std::string description;
    std::string dramaType;
    std::int64_t viewCount = 0;
    std::int64_t forkCount = 0;
    std::int64_t publishedAt = 0;
    bool pinned = false;
    int episodeCount = 3;
    bool forkable = true;
};

// The home page's content: banners (their images drawn by the stand-in) and the inspiration
// square's works with their covers. Lives in StandinServer::state<StandinHomeContent>(): use it
// inside a handler or while holding lockState(). Tests replace the lists to script answers.
struct StandinHomeContent {
    StandinHomeContent();

    // Each element is answered as it is, so a test may put a malformed banner in.
    std::vector<nlohmann::json> banners;
    std::vector<StandinInspirationWork> works;
    // Forks answered so far, by idempotency key, so a repeated key gets the same project.
    std::map<std::string, nlohmann::json> forksByKey;
    // How long a play token lasts, and the time it is issued at (none: now), in Unix seconds.
    std::int64_t playTokenLifetimeSeconds = 600;
    std::optional<std::int64_t> playTokenIssuedAt;
    // PNGs drawn on first request, by path.
    std::map<std::string, std::string> images;

    // Paths the stand-in serves images at.
    static std::string bannerImagePath(std::int64_t bannerId);
    static std::string coverImagePath(std::int64_t workId);
};

// A poster-like PNG drawn from seed (no text), for every image the stand-in serves.
std::string standinPicturePng(int width, int height, std::int64_t seed);

// The banner list, the inspiration feed, both kinds of detail, play tokens, forks and the
// images they point at.
void installHomeEndpoints(StandinServer& server);

}  // namespace corvane::standin
