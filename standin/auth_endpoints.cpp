#include "standin/auth_endpoints.h"

#include "standin/standin_server.h"

#include <QtGlobal>

#include <algorithm>
#include <regex>

namespace corvane::standin {

namespace {

constexpr int kBadRequest = 400;
constexpr int kUnauthorized = 401;

bool isMobile(const std::string& text) {
    static const std::regex pattern("^1[3-9][0-9]{9}$");
    return std::regex_match(text, pattern);
}

std::string maskedMobile(const std::string& mobile) {
    if (mobile.size() < 7) return "***";
    return mobile.substr(0, 3) + "****" + mobile.substr(mobile.size() - 4);
}

std::optional<std::string> stringField(const StandinRequest& request, const char* key) {
    if (!request.json || !request.json->is_object()) return std::nullopt;
    const auto found = request.json->find(key);
    if (found == request.json->end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

std::optional<std::string> bearerToken(const StandinRequest& request) {
    const auto header = request.header("Authorization");
    static const std::string kScheme = "Bearer ";
    if (!header || header->size() <= kScheme.size() || header->compare(0, kScheme.size(), kScheme) != 0) {
        return std::nullopt;
    }
    return header->substr(kScheme.size());
}

StandinResponse sendSmsCode(StandinServer& server, const StandinRequest& request) {
    const auto mobile = stringField(request, "mobile");
    const auto type = stringField(request, "type");
    if (!mobile || !isMobile(*mobile)) return httpError(kBadRequest, "Invalid mobile");
    if (!type || (*type != "login" && *type != "cancel")) return httpError(kBadRequest, "Invalid SMS code type");
    auto& accounts = server.state<StandinAccounts>();
    if (!accounts.recordCodeSent(*mobile, *type)) {
        return businessFailure("SMS_TOO_FREQUENT", "验证码发送过于频繁，请稍后再试");
    }
    qInfo("standin: SMS code %s sent to %s (%s)", accounts.smsCode.c_str(), maskedMobile(*mobile).c_str(),
          type->c_str());
    return ok();
}

StandinResponse smsLogin(StandinServer& server, const StandinRequest& request) {
    const auto phone = stringField(request, "phone");
    const auto code = stringField(request, "code");
    if (!phone || !isMobile(*phone)) return httpError(kBadRequest, "Invalid phone");
    if (!code) return httpError(kBadRequest, "Missing code");
    auto& accounts = server.state<StandinAccounts>();
    if (!accounts.wasCodeSent(*phone, "login") || *code != accounts.smsCode) {
        return businessFailure("SMS_CODE_INVALID", "验证码错误或已过期");
    }

    const bool isNew = !std::any_of(accounts.accounts().begin(), accounts.accounts().end(),
                                    [&](const auto& entry) { return entry.second.mobile == *phone; });
    const StandinAccount account = accounts.accountForMobile(*phone);
    const AuthTokens tokens = server.auth().issueTokens(account.id);
    accounts.pairTokens(tokens);

    nlohmann::json data{{"user", standinIdentityJson(account)},
                        {"access_token", tokens.accessToken},
                        {"refresh_token", tokens.refreshToken},
                        {"is_new_user", isNew}};
    if (const auto invite = stringField(request, "invite_code"); invite && !invite->empty()) {
        if (*invite == StandinAccounts::kKnownInviteCode) {
            data["binding_source"] = "invite_code";
        } else {
            data["invite_warning"] = "邀请码无效，已忽略";
        }
    }
    return ok(std::move(data));
}

// The answer is the bare token object, not an envelope.
StandinResponse refresh(StandinServer& server, const StandinRequest& request) {
    const auto refreshToken = stringField(request, "refreshToken");
    if (!refreshToken || refreshToken->empty()) return httpError(kBadRequest, "Missing refresh token");
    auto& auth = server.auth();
    const auto userId = auth.userForRefreshToken(*refreshToken);
    if (!userId) return httpError(kUnauthorized, "Invalid refresh token");
    auth.revokeRefreshToken(*refreshToken);
    const AuthTokens tokens = auth.issueTokens(*userId);
    server.state<StandinAccounts>().pairTokens(tokens);
    return jsonResponse(200, {{"accessToken", tokens.accessToken}, {"refreshToken", tokens.refreshToken}});
}

StandinResponse identity(StandinServer& server, const StandinRequest& request) {
    return ok(standinIdentityJson(server.state<StandinAccounts>().accountById(request.userId)));
}

// Forgets the presented token and the refresh token issued with it; answers success whatever
// it was given, as the client does not act on the answer.
StandinResponse logout(StandinServer& server, const StandinRequest& request) {
    if (const auto token = bearerToken(request)) {
        auto& auth = server.auth();
        if (auth.userForAccessToken(*token)) {
            auth.expireAccessToken(*token);
            if (const auto refreshToken = server.state<StandinAccounts>().refreshTokenIssuedWith(*token)) {
                auth.revokeRefreshToken(*refreshToken);
            }
        }
    }
    return ok();
}

StandinResponse userInfo(StandinServer& server, const StandinRequest& request) {
    const auto account = server.state<StandinAccounts>().accountById(request.userId);
    nlohmann::json data = standinIdentityJson(account);
    data["phone"] = account.mobile;
    return ok(std::move(data));
}

// Checks a "cancel" code sent to the account's number, then deletes the account and ends every
// token it holds.
StandinResponse cancelAccount(StandinServer& server, const StandinRequest& request) {
    const auto code = stringField(request, "code");
    if (!code) return httpError(kBadRequest, "Missing code");
    auto& accounts = server.state<StandinAccounts>();
    const auto account = accounts.accountById(request.userId);
    if (account.mobile.empty() || !accounts.wasCodeSent(account.mobile, "cancel") || *code != accounts.smsCode) {
        return businessFailure("SMS_CODE_INVALID", "验证码错误或已过期");
    }
    accounts.removeAccount(account.id);
    server.auth().revokeUser(account.id);
    qInfo("standin: account %s cancelled", account.id.c_str());
    return ok();
}

}  // namespace

StandinAccount& StandinAccounts::accountForMobile(const std::string& mobile) {
    for (auto& [id, account] : m_accounts) {
        if (account.mobile == mobile) return account;
    }
    const std::string id = std::to_string(m_nextId++);
    const std::string suffix = mobile.size() >= 4 ? mobile.substr(mobile.size() - 4) : mobile;
    const std::string number = m_numbers.try_emplace(mobile, id).first->second;
    auto [it, inserted] = m_accounts.emplace(
        id, StandinAccount{.id = id, .number = number, .username = "user_" + suffix, .mobile = mobile});
    return it->second;
}

StandinAccount StandinAccounts::accountById(const std::string& id) const {
    if (const auto found = m_accounts.find(id); found != m_accounts.end()) return found->second;
    return {.id = id, .username = "user_" + id, .mobile = {}};
}

bool StandinAccounts::wasCodeSent(const std::string& mobile, const std::string& type) const {
    return m_lastSent.contains({mobile, type});
}

bool StandinAccounts::recordCodeSent(const std::string& mobile, const std::string& type) {
    const auto at = now();
    const auto key = std::make_pair(mobile, type);
    if (const auto last = m_lastSent.find(key);
        last != m_lastSent.end() && resendInterval.count() > 0 && at - last->second < resendInterval) {
        return false;
    }
    m_lastSent[key] = at;
    m_sent.push_back({.mobile = mobile, .type = type, .code = smsCode});
    return true;
}

std::optional<std::string> StandinAccounts::refreshTokenIssuedWith(const std::string& accessToken) const {
    const auto found = m_refreshOf.find(accessToken);
    if (found == m_refreshOf.end()) return std::nullopt;
    return found->second;
}

nlohmann::json standinIdentityJson(const StandinAccount& account) {
    nlohmann::json json{{"username", account.username}};
    // Digit ids go out as numbers, as the service sends them.
    const bool digits = !account.id.empty() && account.id.size() < 18 &&
                        std::all_of(account.id.begin(), account.id.end(), [](char c) { return c >= '0' && c <= '9'; });
    json["id"] = digits ? nlohmann::json(std::stoll(account.id)) : nlohmann::json(account.id);
    json["mobile"] = account.mobile.empty() ? nlohmann::json(nullptr) : nlohmann::json(account.mobile);
    json["email"] = account.email ? nlohmann::json(*account.email) : nlohmann::json(nullptr);
    return json;
}

AuthTokens signInStandinAccount(StandinServer& server, const std::string& mobile) {
    auto lock = server.lockState();
    auto& accounts = server.state<StandinAccounts>();
    const std::string id = accounts.accountForMobile(mobile).id;
    const AuthTokens tokens = server.auth().issueTokens(id);
    accounts.pairTokens(tokens);
    return tokens;
}

void installAuthEndpoints(StandinServer& server) {
    StandinServer* self = &server;
    server.route("POST", "/api/common/sms/send", [self](const StandinRequest& r) { return sendSmsCode(*self, r); });
    server.route("POST", "/api/mobile/auth/sms/login", [self](const StandinRequest& r) { return smsLogin(*self, r); });
    server.route("POST", "/api/mobile/auth/refresh", [self](const StandinRequest& r) { return refresh(*self, r); });
    server.route("GET", "/api/mobile/auth/me", [self](const StandinRequest& r) { return identity(*self, r); },
                 StandinServer::Access::Bearer);
    server.route("POST", "/api/mobile/auth/logout", [self](const StandinRequest& r) { return logout(*self, r); });
    server.route("GET", "/api/mobile/user/info", [self](const StandinRequest& r) { return userInfo(*self, r); },
                 StandinServer::Access::Bearer);
    server.route("POST", "/api/mobile/user/cancel", [self](const StandinRequest& r) { return cancelAccount(*self, r); },
                 StandinServer::Access::Bearer);
}

}  // namespace corvane::standin
