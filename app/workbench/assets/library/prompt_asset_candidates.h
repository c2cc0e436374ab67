#pragma once

#include "app/workbench/assets/library/asset_library_repository.h"
#include "platform/cancel_token.h"

#include <QList>
#include <QSet>
#include <QString>

#include <QCoroTask>

#include <cstdint>
#include <memory>
#include <optional>

namespace corvane {

class ApiClient;

namespace platform {
class Clock;
}

enum class PromptAssetCandidateSource { scriptCopy, personalLibrary };

// An asset an @-mention of the storyboard's prompt may name.
struct PromptAssetCandidate final {
    PromptAssetCandidateSource source = PromptAssetCandidateSource::scriptCopy;
    std::optional<std::int64_t> assetId;         // script-copy candidates
    std::optional<std::int64_t> sourceAssetId;   // personal-library candidates
    std::optional<std::int64_t> sourceRevision;  // personal-library candidates
    AssetLibraryAssetType kind = AssetLibraryAssetType::character;
    QString name;
    QString description;
    std::optional<std::int64_t> referenceImageId;
    QString imageUrl;

    bool operator==(const PromptAssetCandidate&) const = default;
};

struct PromptAssetCandidatePage final {
    QList<PromptAssetCandidate> items;
    bool hasMore = false;
    std::int64_t nextCursorId = 0;
    std::optional<std::int64_t> total;

    bool operator==(const PromptAssetCandidatePage&) const = default;
};

struct PromptAssetCandidatePages final {
    PromptAssetCandidatePage scriptCopy{.total = 0};
    PromptAssetCandidatePage personalLibrary{.total = 0};

    static PromptAssetCandidatePages empty() { return {}; }
    bool operator==(const PromptAssetCandidatePages&) const = default;
};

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

PromptAssetCandidatePage parsePromptAssetCandidatePage(const nlohmann::json& page, PromptAssetCandidateSource source);

}  // namespace corvane
