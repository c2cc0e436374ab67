#pragma once

#include "app/workbench/assets/library/asset_library_repository.h"
#include "app/workbench/kit/mention_autocomplete_controller.h"
#include "app/workbench/kit/prompt_asset_candidate.h"
#include "platform/cancel_token.h"

#include <QList>
#include <QSet>
#include <QString>

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace corvane {

class ApiClient;

namespace platform {
class Clock;
}

// source: "all", "script_copy", "personal_library" (none: "all"); kind: "all", "person", "scene",
// "prop" (none: "all").
struct PromptAssetCandidateQuery final {
    std::optional<std::int64_t> projectId;
    std::optional<std::int64_t> scriptCopyId;
    std::optional<QString> source;
    std::optional<QString> kind;
    QString keyword;
    std::int64_t cursorId = 0;
};

// GET the copy's "/prompt-asset-candidates"; every argument is checked before anything is sent.
QCoro::Task<PromptAssetCandidatePages> fetchPromptAssetCandidates(std::shared_ptr<ApiClient> api,
                                                                  PromptAssetCandidateQuery query);
// The empty pages without a request while the project or the copy is missing, else the fetch.
QCoro::Task<PromptAssetCandidatePages> loadPromptAssetCandidates(std::shared_ptr<ApiClient> api,
                                                                 PromptAssetCandidateQuery query);
// The picker's personal search: after the 250 ms debounce on the clock, the library's search;
// an empty page without a repository, or when cancel fires during the wait.
QCoro::Task<PersonalAssetSearchPage> searchPersonalAssetCandidates(std::weak_ptr<AssetLibraryRepository> repository,
                                                                   std::weak_ptr<platform::Clock> clock, QString keyword,
                                                                   QSet<AssetLibraryAssetType> kinds,
                                                                   std::optional<QString> cursor,
                                                                   platform::CancelToken cancel = {});

// The editors' loader of a project's prompt assets: the request's source and kind as the wire's
// values, through the load above (two empty pages while the project or the copy is missing).
QCoro::Task<PromptAssetCandidatePages> loadProjectMentionCandidates(std::shared_ptr<ApiClient> api,
                                                                    MentionCandidateRequest request);
// The editors' loader of the personal library alone: a request for the script copy answers two
// empty pages; else one page of the user's assets of every kind as the personal library page.
QCoro::Task<PromptAssetCandidatePages> loadPersonalMentionCandidates(std::weak_ptr<AssetLibraryRepository> repository,
                                                                     MentionCandidateRequest request);

// The library's assets of the ids as candidates by id, through the repository's watch by id:
// its cached ones at once, then after its full list and at every change. Without ids or a
// repository one empty map and no watch.
std::unique_ptr<QObject> watchPersonalMentionAssets(
    std::weak_ptr<AssetLibraryRepository> repository, QList<std::int64_t> ids,
    std::function<void(const std::map<std::int64_t, PromptAssetCandidate>&)> onAssets);

PromptAssetCandidatePage parsePromptAssetCandidatePage(const nlohmann::json& page, PromptAssetCandidateSource source);

}  // namespace corvane
