#pragma once

#include "app/core/value_hash.h"

#include <QString>

namespace corvane {

// The two feature switches of the build.
struct FeatureFlags {
    bool commercial = true;  // the inspiration square and forking of inspirations
    bool mvMaker = true;     // the workbench

    // The flags this binary was built with.
    static FeatureFlags fromEnvironment();
    static FeatureFlags fromDefines(const QString& commercial, const QString& mvMaker);

    bool operator==(const FeatureFlags&) const = default;
    std::size_t hash() const { return hashValues(commercial, mvMaker); }
};

// "true", "1", "on" or "yes" (any case, trimmed) turn a flag on; an absent (empty)
// define keeps the feature on, as every build so far ships both; any other text is off.
bool parseFeatureFlag(const QString& text);

}  // namespace corvane
