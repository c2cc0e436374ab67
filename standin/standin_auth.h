#pragma once

#include "standin/standin_request.h"
#include "standin/standin_response.h"

#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>

namespace corvane::standin {

struct AuthTokens {
    std::string userId;
    std::string accessToken;
    std::string refreshToken;

    bool operator==(const AuthTokens&) const = default;
};

// The outcome of checking a request's "Authorization: Bearer <token>" header: the user, or
// the 401 answer to give.
struct BearerCheck {
    std::optional<std::string> userId;
    StandinResponse failure;

    bool operator==(const BearerCheck&) const = default;
};

// The tokens the stand-in has issued. Thread-safe: tests script it while handlers read it.
class StandinAuth {
public:
    AuthTokens issueTokens(const std::string& userId);

    // Access tokens stay known after expiry, so a request with one is told it expired.
    void expireAccessToken(const std::string& accessToken);
    void expireAllAccessTokens();

    // The user of a valid (issued, unexpired) access token.
    std::optional<std::string> userForAccessToken(const std::string& accessToken) const;
    // The user of a refresh token that has not been revoked.
    std::optional<std::string> userForRefreshToken(const std::string& refreshToken) const;
    void revokeRefreshToken(const std::string& refreshToken);
    // Every token of the user stops working: its account is gone.
    void revokeUser(const std::string& userId);

    // HTTP 401 with envelope code 401 when the bearer token is missing, unknown or expired.
    BearerCheck checkBearer(const StandinRequest& request) const;

private:
    struct AccessEntry {
        std::string userId;
        bool expired = false;
    };

    std::string newToken(const char* prefix);

    mutable std::mutex m_mutex;
    std::map<std::string, AccessEntry> m_accessTokens;
    std::map<std::string, std::string> m_refreshTokens;  // token -> user id
    std::mt19937_64 m_random{std::random_device{}()};
};

}  // namespace corvane::standin
