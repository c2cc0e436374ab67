/*
 * Makes short test clips and tones with ffmpeg on first use, keeps their bytes in memory and
 * serves them over GET. A route handler first parses the file name into a colour or sample name
 * and a length, answering 404 when that fails. The byte functions check the same limits again and
 * throw, since they can also be called without a route. Each derives its cache file name and its
 * ffmpeg arguments from the same values, so one name stands for one content. The cache is shared
 * by the whole process behind a mutex, and joined clips take their parts from it.
 */
#include "standin/media_endpoints.h"

#include "standin/standin_server.h"

#include <QDir>
#include <QTemporaryDir>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>

// POSIX leaves this declaration to the program. It is handed to posix_spawnp so that ffmpeg runs
// with this process's own environment.
extern char** environ;

namespace corvane::standin {

namespace {

constexpr int kNotFound = 404;
constexpr int kMaxSeconds = 30;
constexpr std::size_t kMaxSampleName = 40;

// Gives the colour form ffmpeg's filters read, such as "0x30C050". The mask keeps it to six
// digits, so that prefix, digits and the closing null fill the nine bytes exactly.
std::string hex(std::uint32_t rgb) {
    char text[9];
    std::snprintf(text, sizeof text, "0x%06X", rgb & 0xFFFFFFu);
    return text;
}

// The name becomes part of a file name in the cache's folder, so it may hold neither "/" nor ".".
// The lambda takes unsigned char because the cctype functions are undefined for negative values.
bool isSampleName(const std::string& name) {
    if (name.empty() || name.size() > kMaxSampleName) return false;
    return std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return std::islower(c) || std::isdigit(c) || c == '_' || c == '-';
    });
}

// A sample's tone follows from its name, so different voices sound different.
int sampleToneHz(const std::string& name) {
    // A 32-bit FNV-1a hash, whose unsigned arithmetic wraps by definition. It gives the same tone
    // in every run, from 300 to 899 Hz.
    std::uint32_t hash = 2166136261u;
    for (const unsigned char c : name) hash = (hash ^ c) * 16777619u;
    return 300 + int(hash % 600);
}

// Runs ffmpeg with these arguments, without a shell; its output goes nowhere.
void runFfmpeg(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    // With -nostdin and -y ffmpeg neither reads the terminal nor asks before overwriting, so it
    // cannot hang on a question.
    std::vector<std::string> all = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    // The pointers lead into the strings of the vector above, so they are taken only once it is
    // complete; a later insertion could move the strings. The null pointer after them ends the
    // list, as exec requires.
    for (auto& argument : all) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // Returns an error number instead of setting errno. The file actions are destroyed before it
    // is checked, so they are released on both outcomes.
    const int spawned = posix_spawnp(&pid, "ffmpeg", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("the stand-in could not start ffmpeg");
    int status = 0;
    // A signal can interrupt the wait while ffmpeg still runs, so EINTR means wait again.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("ffmpeg could not make the media");
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // A failed open leaves the stream in its failed state, so checking here, after the copy, still
    // catches it. An empty file gives an empty string.
    if (!in) throw std::runtime_error("the stand-in could not read " + path);
    return bytes.str();
}

// Every file is made once per process, into one temporary folder, and kept in memory.
class MediaCache {
public:
    // The lock is held while ffmpeg runs, so a second caller for the same file waits and then
    // finds it, instead of writing to the same path; callers for other files wait too. A failure
    // throws before anything is stored, so the next call tries again. On a hit the arguments are
    // ignored, so fileName must tell apart everything that changes the content.
    std::string bytes(const std::string& fileName, const std::vector<std::string>& ffmpegArguments) {
        std::lock_guard lock(m_mutex);
        if (const auto found = m_files.find(fileName); found != m_files.end()) return found->second;
        if (!m_folder.isValid()) throw std::runtime_error("the stand-in has no temporary folder for media");
        const std::string path = QDir(m_folder.path()).filePath(QString::fromStdString(fileName)).toStdString();
        auto arguments = ffmpegArguments;
        arguments.push_back(path);
        runFfmpeg(arguments);
        return m_files.emplace(fileName, readFile(path)).first->second;
    }

private:
    std::mutex m_mutex;
    // Qt replaces the X's with random characters and removes the folder when the object is
    // destroyed.
    QTemporaryDir m_folder{QDir::tempPath() + QStringLiteral("/corvane-standin-media-XXXXXX")};
    std::map<std::string, std::string> m_files;
};

// Built on the first call, so no folder is created until some media is needed.
MediaCache& mediaCache() {
    static MediaCache cache;
    return cache;
}

// The message spells out the limit, so it has to change together with kMaxSeconds.
void checkSeconds(int seconds) {
    if (seconds < 1 || seconds > kMaxSeconds) throw std::runtime_error("a stand-in clip lasts 1 to 30 seconds");
}

// "<stem>.<extension>" or "<stem>-<n>s.<extension>"; none when the name has another form.
std::optional<std::pair<std::string, int>> parseMediaName(const std::string& name, const std::string& extension,
                                                         int defaultSeconds) {
    const std::string suffix = "." + extension;
    // A bare ".mp4" is refused as well, since it leaves no stem.
    if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return std::nullopt;
    }
    std::string stem = name.substr(0, name.size() - suffix.size());
    int seconds = defaultSeconds;
    const auto dash = stem.rfind('-');
    // The last dash counts, so "soft-low-3s" gives "soft-low" and 3. The size test asks for at
    // least one character between dash and "s", which leaves "red-s" a plain stem. "-5s" gives an
    // empty stem, which the callers' name checks refuse.
    if (dash != std::string::npos && stem.size() > dash + 2 && stem.back() == 's') {
        const std::string digits = stem.substr(dash + 1, stem.size() - dash - 2);
        // Two digits at most keep stoi in range. A longer number stays part of the stem:
        // "tone-100s" is a sample of that name with the default length, while "red-100s" matches
        // no colour.
        if (!digits.empty() && digits.size() <= 2 && std::all_of(digits.begin(), digits.end(), ::isdigit)) {
            seconds = std::stoi(digits);
            stem = stem.substr(0, dash);
        }
    }
    // "red-0s" and "red-45s" end here, so a route answers 404 before checkSeconds could throw.
    if (seconds < 1 || seconds > kMaxSeconds) return std::nullopt;
    return std::make_pair(stem, seconds);
}

// Tells players that they may ask for parts of the file; the body handed on here is the whole of
// it.
StandinResponse media(std::string bytes, const std::string& contentType) {
    auto response = rawResponse(200, std::move(bytes), contentType);
    response.headers.emplace_back("Accept-Ranges", "bytes");
    return response;
}

}  // namespace

// The order matters: standinInspirationClip picks by index, so moving or adding an entry changes
// the colours of episodes.
const std::vector<StandinClipColour>& standinClipColours() {
    static const std::vector<StandinClipColour> colours = {
        {"red", 0xE03030, 440},     {"green", 0x30C050, 523},  {"blue", 0x3060E0, 587},  {"yellow", 0xE0C030, 659},
        {"magenta", 0xD040C0, 698}, {"cyan", 0x30C0D0, 784},   {"orange", 0xE08020, 880}, {"white", 0xF0F0F0, 988},
    };
    return colours;
}

std::optional<StandinClipColour> findStandinClipColour(const std::string& name) {
    for (const auto& colour : standinClipColours()) {
        if (colour.name == name) return colour;
    }
    return std::nullopt;
}

std::string standinClipPath(const StandinClip& clip) {
    return "/standin/media/clips/" + clip.colour + "-" + std::to_string(clip.seconds) + "s.mp4";
}

std::optional<StandinClip> standinInspirationClip(const std::string& work, const std::string& file) {
    auto number = [](const std::string& text) -> std::optional<std::int64_t> {
        // Twelve digits at most keep stoll, and the later sum of two such numbers, well inside 64
        // bits.
        if (text.empty() || text.size() > 12 || !std::all_of(text.begin(), text.end(), ::isdigit)) return std::nullopt;
        return std::stoll(text);
    };
    const std::string suffix = ".mp4";
    if (file.size() <= suffix.size() || file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return std::nullopt;
    }
    const auto workId = number(work);
    const auto episodeId = number(file.substr(0, file.size() - suffix.size()));
    if (!workId || !episodeId) return std::nullopt;
    const auto& colours = standinClipColours();
    // Work 101 with "3.mp4" gives 104 % 8 = 0, which is red; the next episode is green. Colours
    // repeat after eight episodes.
    return StandinClip{.colour = colours.at(std::size_t(*workId + *episodeId) % colours.size()).name, .seconds = 6};
}

std::string standinSamplePath(const std::string& name, int seconds) {
    return "/standin/media/samples/" + name + "-" + std::to_string(seconds) + "s.m4a";
}

std::string standinClipBytes(const StandinClip& clip) {
    const auto colour = findStandinClipColour(clip.colour);
    if (!colour) throw std::runtime_error("the stand-in has no clip colour \"" + clip.colour + "\"");
    checkSeconds(clip.seconds);
    const std::string d = std::to_string(clip.seconds);
    // Input 0 is the plain colour, input 1 a small moving pattern laid over it at 8,8, and input 2
    // the tone. A key frame at least every 24 frames, one second, keeps seeking fine-grained. The
    // encoding settings are the same for each clip, which writeConcatenatedClips relies on.
    return mediaCache().bytes(
        "clip-" + colour->name + "-" + d + "s.mp4",
        {"-f", "lavfi", "-i", "color=c=" + hex(colour->rgb) + ":s=320x180:r=24:d=" + d,
         "-f", "lavfi", "-i", "testsrc2=s=96x54:r=24:d=" + d,
         "-f", "lavfi", "-i", "sine=frequency=" + std::to_string(colour->toneHz) + ":sample_rate=44100:duration=" + d,
         "-filter_complex", "[0:v][1:v]overlay=8:8,format=yuv420p[v]", "-map", "[v]", "-map", "2:a",
         "-c:v", "libx264", "-preset", "veryfast", "-g", "24", "-c:a", "aac", "-b:a", "64k",
         "-movflags", "+faststart", "-shortest"});
}

// Reverses standinClipPath, and also takes the short form: "red.mp4" is two seconds, as in the
// clip route.
std::optional<StandinClip> standinClipOfPath(const std::string& path) {
    const std::string prefix = "/standin/media/clips/";
    if (path.rfind(prefix, 0) != 0) return std::nullopt;
    const auto parsed = parseMediaName(path.substr(prefix.size()), "mp4", 2);
    if (!parsed || !findStandinClipColour(parsed->first)) return std::nullopt;
    return StandinClip{.colour = parsed->first, .seconds = parsed->second};
}

void writeConcatenatedClips(const std::vector<StandinClip>& clips, const std::string& outputPath) {
    if (clips.empty()) throw std::runtime_error("the stand-in has no clips to join");
    std::vector<std::string> parts;
    std::string list;
    for (std::size_t i = 0; i < clips.size(); ++i) {
        const std::string part = outputPath + ".part" + std::to_string(i) + ".mp4";
        // The temporary stream closes at the end of the statement, so the part is fully written
        // before ffmpeg opens it. The list file below is written the same way.
        std::ofstream(part, std::ios::binary) << standinClipBytes(clips[i]);
        parts.push_back(part);
        list += "file '" + part + "'\n";
    }
    const std::string listPath = outputPath + ".list";
    std::ofstream(listPath) << list;
    // Holds a failure of the join until the parts and the list are removed, then passes it on.
    std::exception_ptr failure;
    try {
        // "-safe 0" lets the list name absolute paths. Copying the streams works because the parts
        // share codec, size and rates.
        runFfmpeg({"-f", "concat", "-safe", "0", "-i", listPath, "-c", "copy", "-movflags", "+faststart", outputPath});
    } catch (...) {
        failure = std::current_exception();
    }
    for (const auto& part : parts) std::remove(part.c_str());
    std::remove(listPath.c_str());
    if (failure) std::rethrow_exception(failure);
}

std::string standinSampleBytes(const std::string& name, int seconds) {
    if (!isSampleName(name)) throw std::runtime_error("a stand-in sample name is 1 to 40 of a-z, 0-9, _ and -");
    checkSeconds(seconds);
    const std::string d = std::to_string(seconds);
    return mediaCache().bytes(
        "sample-" + name + "-" + d + "s.m4a",
        {"-f", "lavfi", "-i", "sine=frequency=" + std::to_string(sampleToneHz(name)) + ":sample_rate=44100:duration=" + d,
         "-c:a", "aac", "-b:a", "64k", "-movflags", "+faststart"});
}

void installMediaEndpoints(StandinServer& server) {
    server.route("GET", "/standin/media/clips/{file}", [](const StandinRequest& request) {
        const auto parsed = parseMediaName(request.pathParam("file"), "mp4", 2);
        // Checked before the bytes are asked for, because standinClipBytes throws for an unknown
        // colour.
        if (!parsed || !findStandinClipColour(parsed->first)) return httpError(kNotFound, "No such clip");
        return media(standinClipBytes({.colour = parsed->first, .seconds = parsed->second}), "video/mp4");
    });
    // The episodes of the inspiration square: each a clip of its own colour.
    server.route("GET", "/standin/media/inspirations/{work}/{file}", [](const StandinRequest& request) {
        const auto clip = standinInspirationClip(request.pathParam("work"), request.pathParam("file"));
        if (!clip) return httpError(kNotFound, "No such episode");
        return media(standinClipBytes(*clip), "video/mp4");
    });
    server.route("GET", "/standin/media/samples/{file}", [](const StandinRequest& request) {
        // A name without a length, such as "warm.m4a", means one second here, where clips default
        // to two.
        const auto parsed = parseMediaName(request.pathParam("file"), "m4a", 1);
        if (!parsed || !isSampleName(parsed->first)) return httpError(kNotFound, "No such sample");
        return media(standinSampleBytes(parsed->first, parsed->second), "audio/mp4");
    });
}

}  // namespace corvane::standin
