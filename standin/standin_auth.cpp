/*
 * Issues access and refresh tokens and finds the user behind them, in two maps guarded by one
 * mutex. An expired access token keeps its entry with a flag, while a revoked refresh token is
 * erased, so the first can still be told from an unknown token and the second cannot. checkBearer
 * turns a request's header into either a user id or the 401 to send back.
 */
#include "standin/standin_auth.h"

#include <cstdio>

namespace corvane::standin {

namespace {

constexpr int kUnauthorized = 401;

// The scheme must match exactly, case and single space included, and something must follow it:
// "Bearer x" gives "x", while "bearer x" and a bare "Bearer " give none.
std::optional<std::string> bearerToken(const StandinRequest& request) {
    const auto header = request.header("Authorization");
    if (!header) return std::nullopt;
    static const std::string kScheme = "Bearer ";
    if (header->size() <= kScheme.size() || header->compare(0, kScheme.size(), kScheme) != 0) return std::nullopt;
    return header->substr(kScheme.size());
}

}  // namespace

// Callers hold m_mutex, which also guards the generator. A three-character prefix, two 16-digit
// hex numbers and the terminator take 36 of the buffer's 40 bytes.
std::string StandinAuth::newToken(const char* prefix) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%s%016llx%016llx", prefix, static_cast<unsigned long long>(m_random()),
                  static_cast<unsigned long long>(m_random()));
    return buffer;
}

AuthTokens StandinAuth::issueTokens(const std::string& userId) {
    std::lock_guard lock(m_mutex);
    AuthTokens tokens{.userId = userId, .accessToken = newToken("at_"), .refreshToken = newToken("rt_")};
    m_accessTokens[tokens.accessToken] = {.userId = userId, .expired = false};
    m_refreshTokens[tokens.refreshToken] = userId;
    return tokens;
}

void StandinAuth::expireAccessToken(const std::string& accessToken) {
    std::lock_guard lock(m_mutex);
    const auto it = m_accessTokens.find(accessToken);
    if (it != m_accessTokens.end()) it->second.expired = true;
}

void StandinAuth::expireAllAccessTokens() {
    std::lock_guard lock(m_mutex);
    for (auto& [token, entry] : m_accessTokens) entry.expired = true;
}

std::optional<std::string> StandinAuth::userForAccessToken(const std::string& accessToken) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_accessTokens.find(accessToken);
    if (it == m_accessTokens.end() || it->second.expired) return std::nullopt;
    return it->second.userId;
}

std::optional<std::string> StandinAuth::userForRefreshToken(const std::string& refreshToken) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_refreshTokens.find(refreshToken);
    if (it == m_refreshTokens.end()) return std::nullopt;
    return it->second;
}

void StandinAuth::revokeRefreshToken(const std::string& refreshToken) {
    std::lock_guard lock(m_mutex);
    m_refreshTokens.erase(refreshToken);
}

void StandinAuth::revokeUser(const std::string& userId) {
    std::lock_guard lock(m_mutex);
    for (auto& [token, entry] : m_accessTokens) {
        if (entry.userId == userId) entry.expired = true;
    }
    std::erase_if(m_refreshTokens, [&](const auto& entry) { return entry.second == userId; });
}

// Looks the token up itself, since userForAccessToken returns none for both an unknown and an
// expired token, and the two get different messages here.
BearerCheck StandinAuth::checkBearer(const StandinRequest& request) const {
    const auto token = bearerToken(request);
    if (!token) return {.userId = std::nullopt, .failure = httpError(kUnauthorized, "Missing access token")};
    std::lock_guard lock(m_mutex);
    const auto it = m_accessTokens.find(*token);
    if (it == m_accessTokens.end()) {
        return {.userId = std::nullopt, .failure = httpError(kUnauthorized, "Invalid access token")};
    }
    if (it->second.expired) {
        return {.userId = std::nullopt, .failure = httpError(kUnauthorized, "Access token expired")};
    }
    return {.userId = it->second.userId, .failure = {}};
}

}  // namespace corvane::standin
