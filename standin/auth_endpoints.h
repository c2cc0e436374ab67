#pragma once

#include "standin/standin_auth.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace corvane::standin {

class StandinServer;

struct StandinAccount {
    std::string id;  // digits; sent as a number
    std::string number;  // the public user number (the UID): kept by the mobile across a cancellation
    std::string username;
    std::string mobile;
    std::optional<std::string> email;

    bool operator==(const StandinAccount&) const = default;
};

// One SMS code the stand-in "sent".
struct StandinSmsCode {
    std::string mobile;
    std::string type;  // "login" or "cancel"
    std::string code;

    bool operator==(const StandinSmsCode&) const = default;
};

// The accounts and SMS codes of the stand-in. Lives in StandinServer::state<StandinAccounts>():
// use it inside a handler or while holding lockState().
class StandinAccounts {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr const char* kDefaultSmsCode = "123456";
    static constexpr const char* kKnownInviteCode = "AGENT_2024";

    // Every code sent is this one; it is printed when sent.
    std::string smsCode = kDefaultSmsCode;
    // A second code for the same number and type within this time is refused; zero: no limit.
    std::chrono::milliseconds resendInterval{60000};
    // Where the resend limit reads the time; tests may replace it.
    Clock now = [] { return std::chrono::steady_clock::now(); };

    // The account of the number, created on first use.
    StandinAccount& accountForMobile(const std::string& mobile);
    // The account of an id; one made up for an id that has none (tokens issued directly).
    StandinAccount accountById(const std::string& id) const;
    const std::map<std::string, StandinAccount>& accounts() const { return m_accounts; }
    // A cancelled account is gone; its number may register again: a new account, with the
    // cancelled one's public user number and none of its data.
    void removeAccount(const std::string& id) { m_accounts.erase(id); }

    // Codes "sent" so far, in order.
    const std::vector<StandinSmsCode>& sentCodes() const { return m_sent; }
    bool wasCodeSent(const std::string& mobile, const std::string& type) const;

    // Whether a code may be sent now; records it when it may.
    bool recordCodeSent(const std::string& mobile, const std::string& type);

    // Logout forgets the refresh token issued with an access token.
    void pairTokens(const AuthTokens& tokens) { m_refreshOf[tokens.accessToken] = tokens.refreshToken; }
    std::optional<std::string> refreshTokenIssuedWith(const std::string& accessToken) const;

private:
    std::map<std::string, StandinAccount> m_accounts;  // by id
    std::int64_t m_nextId = 1001;
    std::map<std::string, std::string> m_numbers;  // public user number by mobile, never forgotten
    std::vector<StandinSmsCode> m_sent;
    std::map<std::pair<std::string, std::string>, std::chrono::steady_clock::time_point> m_lastSent;
    std::map<std::string, std::string> m_refreshOf;
};

// The account endpoints: SMS code, SMS login, token refresh (with rotation: a used refresh
// token stops working), identity, logout, the account's info (its bound phone) and the account
// cancellation with a "cancel" code.
void installAuthEndpoints(StandinServer& server);

// A signed-in account without the SMS exchange: the account of the number and fresh tokens.
AuthTokens signInStandinAccount(StandinServer& server, const std::string& mobile);

// The identity the service answers for an account.
nlohmann::json standinIdentityJson(const StandinAccount& account);

}  // namespace corvane::standin
