#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane::standin {

class StandinServer;

// A short H.264 clip the stand-in serves: a test pattern on one colour, with a tone, 24 fps,
// 320 x 180, its index in front (faststart) so that a player opens it without seeking.
struct StandinClip {
    std::string colour = "red";  // a name of standinClipColours()
    int seconds = 2;             // 1..30

    bool operator==(const StandinClip&) const = default;
};

struct StandinClipColour {
    std::string name;
    std::uint32_t rgb = 0;  // 0xRRGGBB
    int toneHz = 440;
};

// red, green, blue, yellow, magenta, cyan, orange, white.
const std::vector<StandinClipColour>& standinClipColours();
std::optional<StandinClipColour> findStandinClipColour(const std::string& name);

// Where the media route serves them: "/standin/media/clips/red-2s.mp4",
// "/standin/media/samples/warm-1s.m4a" (a sample name is 1 to 40 of a-z, 0-9, "_" and "-").
std::string standinClipPath(const StandinClip& clip);
std::string standinSamplePath(const std::string& name, int seconds = 1);

// The clip of an inspiration episode, "/standin/media/inspirations/<work>/<episode>.mp4"; none for
// another form of name.
std::optional<StandinClip> standinInspirationClip(const std::string& work, const std::string& file);

// The file's bytes, made by ffmpeg once per process into a temporary folder. Throws
// std::runtime_error for an unknown colour or a name out of range, or when ffmpeg fails.
std::string standinClipBytes(const StandinClip& clip);
std::string standinSampleBytes(const std::string& name, int seconds = 1);

// The clip a clip path of the media route names ("/standin/media/clips/red-2s.mp4"); none for
// any other path.
std::optional<StandinClip> standinClipOfPath(const std::string& path);

// Joins the clips, in order, into one mp4 at outputPath with ffmpeg's concat (streams copied, so
// its duration is the sum of theirs). Throws std::runtime_error when there are none or ffmpeg fails.
void writeConcatenatedClips(const std::vector<StandinClip>& clips, const std::string& outputPath);

// GET of the clip and sample paths above, with Content-Length and byte ranges (206), so that
// players can seek; anything else under them is 404. Faults on these paths hold a clip for a
// slow open.
void installMediaEndpoints(StandinServer& server);

}  // namespace corvane::standin
