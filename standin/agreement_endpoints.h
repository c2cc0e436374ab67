#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <string>

namespace corvane::standin {

class StandinServer;

// The published agreements by wire code ("user_agreement", "privacy_policy"): the data object the
// detail endpoint answers. Lives in StandinServer::state<StandinAgreements>(); tests may replace a
// document's answer under lockState().
struct StandinAgreements {
    StandinAgreements();

    std::map<std::string, nlohmann::json> documents;
};

// GET /api/mobile/agreements/{code}, public. An unknown code answers 404.
void installAgreementEndpoints(StandinServer& server);

}  // namespace corvane::standin
