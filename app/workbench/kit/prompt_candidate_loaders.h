#pragma once

#include "app/workbench/kit/mention_autocomplete_controller.h"
#include "platform/provider_scope.h"

// Where the prompt editors of every step get their candidates from; the page binds both to the
// copy's prompt assets and to the personal library. Unbound, each answers two empty pages.

namespace corvane {

struct PromptCandidateLoaders final {
    MentionCandidateLoader projectAssets;   // the copy's assets and the personal library
    MentionCandidateLoader personalAssets;  // the personal library alone
};

extern const platform::Provider<const PromptCandidateLoaders> promptCandidateLoadersProvider;

}  // namespace corvane
