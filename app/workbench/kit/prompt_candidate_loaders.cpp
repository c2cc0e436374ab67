#include "app/workbench/kit/prompt_candidate_loaders.h"

namespace corvane {

namespace {

QCoro::Task<PromptAssetCandidatePages> noCandidates(MentionCandidateRequest) {
    co_return PromptAssetCandidatePages::empty();
}

}  // namespace

const platform::Provider<const PromptCandidateLoaders> promptCandidateLoadersProvider{
    QStringLiteral("promptCandidateLoaders"), [](platform::ProviderRef&) {
        return std::make_shared<const PromptCandidateLoaders>(
            PromptCandidateLoaders{.projectAssets = noCandidates, .personalAssets = noCandidates});
    }};

}  // namespace corvane
