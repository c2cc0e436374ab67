/*
 * Turns the build's define texts into on/off switches, with both switches following the one rule
 * in parseFeatureFlag.
 */
#include "app/core/feature_flags.h"

#include "corvane/build_defines.h"

namespace corvane {

bool parseFeatureFlag(const QString& text) {
    const QString value = text.trimmed().toLower();
    if (value.isEmpty()) return true;
    // The text is already trimmed and lower-cased, so " TRUE " matches here, while "enabled" gives
    // false.
    return value == QLatin1String("true") || value == QLatin1String("1") || value == QLatin1String("on") ||
           value == QLatin1String("yes");
}

FeatureFlags FeatureFlags::fromDefines(const QString& commercial, const QString& mvMaker) {
    return {.commercial = parseFeatureFlag(commercial), .mvMaker = parseFeatureFlag(mvMaker)};
}

// Reads constants compiled into the binary, not the environment variables of the running process.
FeatureFlags FeatureFlags::fromEnvironment() {
    return fromDefines(QString::fromUtf8(build::kFeatureCommercial), QString::fromUtf8(build::kFeatureMvMaker));
}

}  // namespace corvane
