#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace corvane::standin {

class StandinServer;
struct StandinScriptCopy;

// What the service keeps of one storyboard beyond its shot: one storyboard per shot of a copy
// whose storyboards were generated, its id the shot's id. The shot's contentVersion is its
// content version.
struct StandinStoryboard {
    std::string status = "pending";  // pending, generating, done, failed, paused
    std::int64_t promptVersion = 1;
    std::int64_t videoConfigVersion = 1;
    std::string videoPath;    // a media-route clip once the shot has its video
    std::optional<std::int64_t> videoDurationMs;  // the clip's length once a video task made it
    std::int64_t videoModelId = 0;  // the model its last video was asked with; 0: none of its own
    std::int64_t coverRevision = 1;  // raised when a video task replaces the cover
    // The earlier versions as the histories read answers them ("coverUrl" as a path under the
    // server, made absolute when answered); a new storyboard has its first.
    std::vector<nlohmann::json> histories;
};

// Lives in StandinServer::state<StandinStoryboards>(); use it inside a handler or under lockState().
struct StandinStoryboards {
    std::map<std::int64_t, StandinStoryboard> byId;

    // The storyboard of the shot, made with its first history when there is none yet.
    StandinStoryboard& of(std::int64_t storyboardId);

    // Where the storyboard's cover is drawn (a PNG, public).
    static std::string coverPath(std::int64_t storyboardId);
};

// Under a copy's path "/api/mobile/v2/workbench/projects/{id}/script-copies/{copyId}": the
// storyboard list ({"list", "assets"}; empty until the copy's storyboards were generated), one
// storyboard ({"storyboard"}), its deletion (DELETE, which removes its shot) and its histories
// ({"list"}), the generation ("storyboard_gen" task against the copy's scriptVersion, once per
// clientMutationId; its success generates the copy's storyboards), a shot's video (a
// "storyboard_video" task against the shot's content, prompt and video-config versions (409 when
// stale), its reference images hash and the hash of the draft it carries, once per
// clientMutationId; its success gives the shot a clip, a new cover and a raised content version),
// an episode's timeline ({"storyboardClips", "dialogueLines", "timelineVersion", "latestTask"};
// the version moves with every change of what it answers), and the five shot mutations (update,
// creation, reorder, batch deletion, deletion) against the copy's version (409 when stale) and,
// for an update, the shot's version; each success raises the copy's version, and a repeated
// clientMutationId gets its first answer again. Bearer token required.
void installStoryboardEndpoints(StandinServer& server);

// The copy's storyboards are generated; its first shot is done, with a clip of the media route.
void seedGeneratedStoryboards(StandinServer& server, StandinScriptCopy& copy);

}  // namespace corvane::standin
