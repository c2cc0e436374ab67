/*
 * Answers the account side of the mobile API: the profile, file uploads, real-name verification
 * and the pictures behind them. The handlers share one StandinProfiles state, in which profiles
 * are keyed by user id and files and avatars by request path. A profile comes into being when
 * profileOf first asks for it, and as that returns a reference into the state, a handler changes
 * the stored record by writing to it. An upload answers with an address that a later PUT can store
 * as the avatar.
 */
#include "standin/profile_endpoints.h"

#include "standin/auth_endpoints.h"
#include "standin/standin_server.h"

#include <QBuffer>
#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cctype>

namespace corvane::standin {

namespace {

using nlohmann::json;

constexpr int kBadRequest = 400;
constexpr int kNotFound = 404;
constexpr std::size_t kIdNumberLength = 18;
// Must agree with the avatar route in installProfileEndpoints, because avatarPath builds from it
// the address that avatarImage later receives.
const char* const kAvatarPrefix = "/standin/assets/avatars/";
const char* const kUploadPrefix = "/standin/uploads/";

bool isDigits(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// Ids of up to 17 digits go out as JSON numbers, which std::stoll can hold without overflow;
// longer or non-numeric ones stay strings. So "1024" becomes 1024, while "u-7" is sent unchanged.
json idJson(const std::string& id) {
    return isDigits(id) && id.size() < 18 ? json(std::stoll(id)) : json(id);
}

// Keeps the first three and last four characters, so "12345678901" becomes "123****8901". Below
// seven characters those two ends would overlap, and the text is returned as it is.
std::string maskedMobile(const std::string& mobile) {
    if (mobile.size() < 7) return mobile;
    return mobile.substr(0, 3) + "****" + mobile.substr(mobile.size() - 4);
}

std::string nowText() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString(); }

// Paths on this server are answered as absolute addresses, as the service answers its CDN's.
std::string absolute(StandinServer& server, const std::string& address) {
    return address.rfind("/standin/", 0) == 0 ? server.baseUrl() + address : address;
}

std::optional<std::string> stringField(const StandinRequest& request, const char* key) {
    if (!request.json || !request.json->is_object()) return std::nullopt;
    const auto found = request.json->find(key);
    if (found == request.json->end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

std::string trimmed(const std::string& text) {
    const auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return {};
    return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

json realNameJson(const StandinRealName& record) {
    return {{"status", record.status},
            {"status_name", record.statusName},
            {"real_name", record.realName},
            {"id_card", record.idCard},
            {"id_card_front_url", record.idCardFrontUrl},
            {"id_card_back_url", record.idCardBackUrl},
            {"reject_reason", record.rejectReason},
            {"verified_at", record.verifiedAt ? json(*record.verifiedAt) : json(nullptr)}};
}

json profileJson(StandinServer& server, const std::string& userId, const StandinProfile& profile) {
    const auto& record = profile.realName;
    // The real-name record is flattened into the profile here: its status travels as auth_status,
    // where realNameJson calls it status. A new record field has to be added in both functions to
    // show in both answers.
    return {{"id", idJson(userId)},
            {"nickname", profile.nickname},
            {"avatar", profile.avatar.empty() ? json(nullptr) : json(absolute(server, profile.avatar))},
            {"bio", profile.bio},
            {"location", profile.location},
            {"phone", profile.phone},
            {"user_no", profile.userNo},
            {"created_at", profile.createdAt},
            {"auth_status", record.status},
            {"auth_status_name", record.statusName},
            {"real_name", record.realName},
            {"id_card", record.idCard},
            {"id_card_front_url", record.idCardFrontUrl},
            {"id_card_back_url", record.idCardBackUrl},
            {"reject_reason", record.rejectReason},
            {"verified_at", record.verifiedAt ? json(*record.verifiedAt) : json(nullptr)}};
}

std::string toPng(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// A head and shoulders on a soft disc in the account's own hue; no text, as fonts may be missing.
QImage drawAvatar(const std::string& userId) {
    const int side = 160;
    // The colour follows from the id alone, so one id keeps its look within a run; std::hash does
    // not promise the same value in another run.
    std::size_t seed = std::hash<std::string>{}(userId);
    const int hue = int(seed % 360);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, and the corners outside the disc are never painted.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient disc(QPointF(side * 0.35, side * 0.3), side * 0.9);
    disc.setColorAt(0, QColor::fromHsv(hue, 90, 230));
    disc.setColorAt(1, QColor::fromHsv((hue + 30) % 360, 170, 120));
    p.setPen(Qt::NoPen);
    p.setBrush(disc);
    p.drawEllipse(QRectF(0, 0, side, side));
    p.setBrush(QColor(255, 248, 235, 235));
    p.drawEllipse(QPointF(side / 2.0, side * 0.4), side * 0.17, side * 0.17);
    QPainterPath shoulders;
    shoulders.moveTo(side * 0.2, side * 0.86);
    shoulders.cubicTo(side * 0.22, side * 0.62, side * 0.78, side * 0.62, side * 0.8, side * 0.86);
    shoulders.closeSubpath();
    p.drawPath(shoulders);
    p.end();
    return image;
}

// Works byte by byte, so a Chinese character of three UTF-8 bytes usually turns into three
// underscores. A slash is replaced too, which keeps the result a single path segment as the
// uploads route expects.
std::string sanitizedName(const std::string& name) {
    std::string out;
    for (const unsigned char c : name) out.push_back(std::isalnum(c) || c == '.' || c == '-' || c == '_' ? char(c) : '_');
    return out.empty() ? std::string("file") : out;
}

// The type sent by the client wins unless it is missing or the generic one; then the extension
// decides, whatever its case. "photo.JPG" sent as application/octet-stream is stored as
// image/jpeg.
std::string contentTypeFor(const std::string& name, const std::string& sent) {
    if (!sent.empty() && sent != "application/octet-stream") return sent;
    const auto dot = name.rfind('.');
    std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
    if (extension == "png") return "image/png";
    if (extension == "jpg" || extension == "jpeg") return "image/jpeg";
    if (extension == "webp") return "image/webp";
    return "application/octet-stream";
}

// Looks the account up first because a missing profile is filled from its data. The reference
// points into the profiles map, whose entries keep their place as others are added, so writes
// through it persist.
StandinProfile& profileOf(StandinServer& server, const std::string& userId) {
    const StandinAccount account = server.state<StandinAccounts>().accountById(userId);
    return server.state<StandinProfiles>().profileFor(account);
}

StandinResponse getProfile(StandinServer& server, const StandinRequest& request) {
    return ok(profileJson(server, request.userId, profileOf(server, request.userId)));
}

StandinResponse putProfile(StandinServer& server, const StandinRequest& request) {
    if (!request.json || !request.json->is_object()) return httpError(kBadRequest, "Invalid body");
    const auto name = stringField(request, "name");
    const auto avatar = stringField(request, "avatar");
    if (!name && !avatar) return httpError(kBadRequest, "至少提供一个有效的资料字段");
    auto& profile = profileOf(server, request.userId);
    // A refused nickname returns before the avatar is written, so a request is applied whole or
    // not at all.
    if (name) {
        const std::string nickname = trimmed(*name);
        if (nickname.empty()) return httpError(kBadRequest, "昵称不能为空");
        profile.nickname = nickname;
    }
    // An empty string is accepted here and makes later profile answers carry a null avatar.
    if (avatar) profile.avatar = *avatar;
    return ok({{"id", idJson(request.userId)}});
}

StandinResponse upload(StandinServer& server, const StandinRequest& request) {
    const FormPart* file = nullptr;
    std::string scene;
    for (const auto& part : request.formParts) {
        if (part.name == "file" && !part.filename.empty()) file = &part;
        if (part.name == "scene_key") scene = part.content;
    }
    if (!file || file->content.empty()) return httpError(kBadRequest, "Missing file");
    // The scene becomes one segment of the stored path, so a slash or a dot in it is refused.
    if (scene.empty() || !std::all_of(scene.begin(), scene.end(), [](unsigned char c) { return std::isalnum(c) || c == '_'; })) {
        return httpError(kBadRequest, "Invalid scene_key");
    }
    auto& profiles = server.state<StandinProfiles>();
    // The running number keeps two uploads of the same name apart, for example
    // "/standin/uploads/avatar/1-me.png" and "/standin/uploads/avatar/2-me.png".
    const std::string path =
        kUploadPrefix + scene + "/" + std::to_string(profiles.nextUpload++) + "-" + sanitizedName(file->filename);
    profiles.uploads[path] = {.contentType = contentTypeFor(file->filename, file->contentType), .content = file->content};
    return ok({{"url", server.baseUrl() + path}, {"key", path}, {"size", file->content.size()}});
}

StandinResponse authStatus(StandinServer& server, const StandinRequest& request) {
    return ok(realNameJson(profileOf(server, request.userId).realName));
}

// Validates, looks for a conflict, then overwrites the caller's record with the scripted verdict.
// The number is checked for its length in bytes only, and the name is trimmed just for the blank
// test but stored as sent.
StandinResponse submitAuth(StandinServer& server, const StandinRequest& request) {
    const auto name = stringField(request, "real_name");
    const auto idCard = stringField(request, "id_card");
    if (!name || !idCard || trimmed(*name).empty()) return httpError(kBadRequest, "请填写姓名和身份证号");
    if (idCard->size() != kIdNumberLength) return httpError(kBadRequest, "身份证号格式错误");
    auto& profiles = server.state<StandinProfiles>();
    for (const auto& [userId, other] : profiles.profiles) {
        // Only a verified record on another account blocks the number; one under review or
        // rejected does not, and callers may resubmit their own.
        if (userId != request.userId && other.realName.status == 1 && other.realName.idCard == *idCard) {
            return envelopeError(1, "该身份证号已被其他账号绑定");
        }
    }
    auto& record = profileOf(server, request.userId).realName;
    record.realName = *name;
    record.idCard = *idCard;
    // Traces of an earlier verdict go first, or a record rejected before and verified now would
    // still carry its reject reason.
    record.rejectReason.clear();
    record.verifiedAt.reset();
    // The outcome stays set for later submissions too. A value other than 1 and 2 is stored as it
    // is and named as under review, so with status 0 only statusName tells a submitted record from
    // an untouched one.
    record.status = profiles.submissionOutcome;
    if (record.status == 1) {
        record.statusName = "已认证";
        record.verifiedAt = nowText();
    } else if (record.status == 2) {
        record.statusName = "驳回";
        record.rejectReason = profiles.rejectReason;
    } else {
        record.statusName = "审核中";
    }
    return ok(realNameJson(record));
}

StandinResponse avatarImage(StandinServer& server, const StandinRequest& request) {
    const std::string name = request.pathParam("name");
    const auto dot = name.find(".png");
    // The first ".png" must also be the end of the name, with something before it: "7.png" has it
    // at 1, and 1 + 4 equals its size 5, while ".png" and "a.png.png" get 404.
    if (dot == std::string::npos || dot + 4 != name.size() || dot == 0) return httpError(kNotFound);
    auto& images = server.state<StandinProfiles>().avatarImages;
    auto found = images.find(request.path);
    if (found == images.end()) found = images.emplace(request.path, toPng(drawAvatar(name.substr(0, dot)))).first;
    return rawResponse(200, found->second, "image/png");
}

StandinResponse uploadedFile(StandinServer& server, const StandinRequest& request) {
    const auto& uploads = server.state<StandinProfiles>().uploads;
    const auto found = uploads.find(request.path);
    if (found == uploads.end()) return httpError(kNotFound);
    return rawResponse(200, found->second.content, found->second.contentType);
}

}  // namespace

// An existing profile is returned untouched, so a later change to the account's username or mobile
// does not reach it.
StandinProfile& StandinProfiles::profileFor(const StandinAccount& account) {
    auto found = profiles.find(account.id);
    if (found != profiles.end()) return found->second;
    StandinProfile profile;
    profile.nickname = account.username;
    profile.avatar = avatarPath(account.id);
    profile.bio = "用 AI 把灵感拍成短剧";
    profile.phone = maskedMobile(account.mobile);
    profile.userNo = "LY" + (account.number.empty() ? account.id : account.number);
    profile.createdAt = "2025-06-17 14:15:00";
    return profiles.emplace(account.id, std::move(profile)).first->second;
}

std::string StandinProfiles::avatarPath(const std::string& userId) { return kAvatarPrefix + userId + ".png"; }

// The lambdas hold a bare pointer, so the server must outlive its routes. The avatar and
// uploaded-file routes are registered without bearer access, and their handlers do not read
// request.userId.
void installProfileEndpoints(StandinServer& server) {
    StandinServer* self = &server;
    const auto bearer = StandinServer::Access::Bearer;
    server.route("GET", "/api/mobile/user/profile", [self](const StandinRequest& r) { return getProfile(*self, r); }, bearer);
    server.route("PUT", "/api/mobile/user/profile", [self](const StandinRequest& r) { return putProfile(*self, r); }, bearer);
    server.route("POST", "/api/mobile/file/upload", [self](const StandinRequest& r) { return upload(*self, r); }, bearer);
    server.route("GET", "/api/mobile/user/auth/status", [self](const StandinRequest& r) { return authStatus(*self, r); },
                 bearer);
    server.route("POST", "/api/mobile/user/auth/submit", [self](const StandinRequest& r) { return submitAuth(*self, r); },
                 bearer);
    server.route("GET", "/standin/assets/avatars/{name}", [self](const StandinRequest& r) { return avatarImage(*self, r); });
    server.route("GET", "/standin/uploads/{scene}/{name}", [self](const StandinRequest& r) { return uploadedFile(*self, r); });
}

}  // namespace corvane::standin
