#pragma once

#include "app/core/value_hash.h"
#include "platform/provider_scope.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <vector>

namespace corvane {

// One dubbing voice as the pickers and the character assets show it.
struct VoiceOption final {
    QString id;  // the voice id as decimal text
    QString name;
    QString description;  // the gender and age labels joined by "/", each left out when empty
    QString avatarUrl;
    QString audioUrl;  // the voice's sample

    bool operator==(const VoiceOption&) const = default;
    std::size_t hash() const { return hashValues(id, name, description, avatarUrl, audioUrl); }
};

// The voice options of the service's creation catalogue, loaded once and kept.
using VoiceOptionsLoader = std::function<QCoro::Task<std::vector<VoiceOption>>()>;

// The steps read the voices through this hook; the root scope binds it to the catalogue. Unbound,
// the load fails and callers fall back to the voices they hold.
extern const platform::Provider<const VoiceOptionsLoader> workbenchVoiceOptionsLoaderProvider;

}  // namespace corvane
