#pragma once

#include "app/workbench/kit/mention_autocomplete_controller.h"
#include "platform/provider_scope.h"

#include <QList>
#include <QObject>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

// Where the prompt editors of every step get their candidates from; the page binds both to the
// copy's prompt assets and to the personal library. Unbound, each answers two empty pages.

namespace corvane {

// The personal library's assets of a set of ids, as candidates by their id: once with what is
// known at once, then as the library's list arrives and its assets change, until the returned
// handle goes. Unbound: one empty map.
using PersonalAssetsByIdWatch = std::function<std::unique_ptr<QObject>(
    QList<std::int64_t> ids, std::function<void(const std::map<std::int64_t, PromptAssetCandidate>&)> onAssets)>;

struct PromptCandidateLoaders final {
    MentionCandidateLoader projectAssets;   // the copy's assets and the personal library
    MentionCandidateLoader personalAssets;  // the personal library alone
    // What a stored mention of a library asset names now, for its label and its picture.
    PersonalAssetsByIdWatch personalAssetsById;
};

extern const platform::Provider<const PromptCandidateLoaders> promptCandidateLoadersProvider;

}  // namespace corvane
