#pragma once

#include "app/workbench/assets/library/asset_library_repository.h"
#include "standin/fault.h"
#include "standin/personal_asset_endpoints.h"
#include "tests/support/project_test_support.h"

#include <functional>
#include <memory>
#include <string>

namespace corvane::testing {

// The personal assets of kUserId on the stand-in and the repository that reaches them.
class AssetLibraryFixture : public ProjectFixture {
public:
    static constexpr const char* kBase = "/api/mobile/v2/workbench/personal-assets";
    static constexpr const char* kAsset = "/api/mobile/v2/workbench/personal-assets/{id}";

    // A new asset of kUserId; edit changes it before it is stored. Returns its id.
    std::int64_t seedAsset(const std::string& kind, const std::string& name,
                           const std::function<void(standin::StandinPersonalAsset&)>& edit = {}) {
        const auto lock = standin().lockState();
        auto& asset = standin().state<standin::StandinPersonalAssets>().addAsset(kUserId, kind, name, name + "的描述");
        if (edit) edit(asset);
        return asset.sourceAssetId;
    }
    void editStore(const std::function<void(standin::StandinPersonalAssets&)>& edit) {
        const auto lock = standin().lockState();
        edit(standin().state<standin::StandinPersonalAssets>());
    }
    std::size_t storedAssetCount() {
        const auto lock = standin().lockState();
        return standin().state<standin::StandinPersonalAssets>().assets.size();
    }
    // The next request of method under pattern gets this data in a success envelope.
    void answerOnce(const std::string& method, const std::string& pattern, const nlohmann::json& data, int times = 1) {
        answerBodyOnce(method, pattern, standin::envelope(0, "ok", data), times);
    }
    void answerBodyOnce(const std::string& method, const std::string& pattern, const nlohmann::json& body, int times = 1) {
        standin::Fault fault;
        fault.action = standin::Fault::Action::Answer;
        fault.answer = standin::jsonResponse(200, body);
        standin().injectFault(method, pattern, fault, times);
    }
    std::size_t countRequests(const std::string& method, const std::string& pattern) {
        return standin().requestsMatching(method, pattern).size();
    }
    static nlohmann::json itemJson(std::int64_t id, std::int64_t revision, const std::string& name,
                                   const std::string& kind = "person") {
        return {{"sourceAssetId", id}, {"sourceRevision", revision}, {"kind", kind}, {"name", name}, {"description", ""}};
    }

    // The manual clock as the providers hand clocks out; it does not own it.
    std::shared_ptr<platform::Clock> m_sharedClock{&m_clock, [](platform::Clock*) {}};
    std::shared_ptr<AssetLibraryRepository> m_repository = std::make_shared<AssetLibraryRepository>(m_api);
};

}  // namespace corvane::testing
