#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace corvane::standin {

class StandinServer;
struct StandinAccount;

// The real-name verification of one account, as the service keeps it.
struct StandinRealName {
    int status = 0;  // 0 not verified (or under review), 1 verified, 2 rejected
    std::string statusName = "未认证";
    std::string realName;
    std::string idCard;
    std::string idCardFrontUrl;
    std::string idCardBackUrl;
    std::string rejectReason;
    std::optional<std::string> verifiedAt;
};

struct StandinProfile {
    std::string nickname;
    std::string avatar;  // a path on this server ("/standin/...") or an absolute address
    std::string bio;
    std::string location;
    std::string phone;  // masked, as the service shows it
    std::string userNo;
    std::string createdAt;
    StandinRealName realName;
};

// A file stored by the upload endpoint.
struct StandinUpload {
    std::string contentType;
    std::string content;
};

// Profiles, uploads and real-name records. Lives in StandinServer::state<StandinProfiles>(): use it
// inside a handler or while holding lockState(). Each account gets a profile with a drawn avatar
// on first use; tests change the records or the scripted outcome directly.
struct StandinProfiles {
    std::map<std::string, StandinProfile> profiles;  // by user id
    std::map<std::string, StandinUpload> uploads;    // by path
    std::map<std::string, std::string> avatarImages;  // drawn PNGs, by path
    int nextUpload = 1;

    // What the service decides for the next valid submission: 1 verified, 0 under review, 2 rejected.
    int submissionOutcome = 1;
    std::string rejectReason = "身份信息核验未通过，请核对后重新提交";

    StandinProfile& profileFor(const StandinAccount& account);
    static std::string avatarPath(const std::string& userId);
};

// GET and PUT "/api/mobile/user/profile", POST "/api/mobile/file/upload" (and the files it
// stores), GET "/api/mobile/user/auth/status", POST "/api/mobile/user/auth/submit", and the
// drawn avatars.
void installProfileEndpoints(StandinServer& server);

}  // namespace corvane::standin
