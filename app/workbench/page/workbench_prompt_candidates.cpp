/*
 * Supplies the prompt editors' candidate loaders by overriding their provider with three
 * functions: one reads project assets through the API client, the other two read personal assets,
 * by request or by id, from the asset library.
 */
#include "app/workbench/page/workbench_prompt_candidates.h"

#include "app/account/api_auth_interceptor.h"
#include "app/workbench/assets/library/asset_library_providers.h"
#include "app/workbench/assets/library/prompt_asset_candidates.h"
#include "app/workbench/kit/prompt_candidate_loaders.h"

namespace corvane {

platform::ProviderOverride promptCandidateLoadersFromLibrary() {
    return promptCandidateLoadersProvider.overrideWith([](platform::ProviderRef& ref) {
        const std::shared_ptr<ApiClient> api = ref.watch(apiClientProvider);
        // The loaders hold the library weakly, so an editor that keeps them doesn't extend the
        // repository's life. The API client is held by a shared pointer and lives at least as long
        // as the loader that captured it.
        const std::weak_ptr<AssetLibraryRepository> library = ref.watch(assetLibraryRepositoryProvider);
        return std::make_shared<const PromptCandidateLoaders>(PromptCandidateLoaders{
            .projectAssets = [api](MentionCandidateRequest request) {
                return loadProjectMentionCandidates(api, std::move(request));
            },
            .personalAssets = [library](MentionCandidateRequest request) {
                return loadPersonalMentionCandidates(library, std::move(request));
            },
            .personalAssetsById =
                [library](QList<std::int64_t> ids,
                          std::function<void(const std::map<std::int64_t, PromptAssetCandidate>&)> onAssets) {
                    return watchPersonalMentionAssets(library, std::move(ids), std::move(onAssets));
                }});
    });
}

}  // namespace corvane
