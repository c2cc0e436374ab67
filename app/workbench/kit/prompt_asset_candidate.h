#pragma once

#include "app/workbench/core/asset_library_asset_type.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

// The assets an @-mention may name, as the candidate lists of the prompt editors page them.

namespace corvane {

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

// "personalLibrary:" + the source asset id, else "scriptCopy:" + the asset id: the key a list
// merges and a lookup finds a candidate by.
QString candidateKey(const PromptAssetCandidate& candidate);

}  // namespace corvane
