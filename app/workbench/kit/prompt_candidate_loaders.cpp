/*
 * Provides the default loaders, which answer at once with nothing, so a prompt editor can run
 * before a page binds real ones.
 */
#include "app/workbench/kit/prompt_candidate_loaders.h"

namespace corvane {

namespace {

QCoro::Task<PromptAssetCandidatePages> noCandidates(MentionCandidateRequest) {
    co_return PromptAssetCandidatePages::empty();
}

std::unique_ptr<QObject> noPersonalAssets(QList<std::int64_t>,
                                          std::function<void(const std::map<std::int64_t, PromptAssetCandidate>&)> onAssets) {
    // The callback runs before the function returns, so the caller cannot have the handle yet; it
    // is null because nothing is watched.
    if (onAssets) onAssets({});
    return nullptr;
}

}  // namespace

const platform::Provider<const PromptCandidateLoaders> promptCandidateLoadersProvider{
    QStringLiteral("promptCandidateLoaders"), [](platform::ProviderRef&) {
        return std::make_shared<const PromptCandidateLoaders>(
            PromptCandidateLoaders{
                .projectAssets = noCandidates, .personalAssets = noCandidates, .personalAssetsById = noPersonalAssets});
    }};

}  // namespace corvane
