/*
 * Checks which app capabilities are available for a given mix of feature flags and platform, and
 * how flags are read from text. One table drives both the free function and the AppCapabilities
 * method, so the two cannot drift apart unnoticed. The remaining tests fix the flag spellings and
 * the enumerations' text forms.
 */
#include "app/core/app_capabilities.h"
#include "app/core/app_error.h"

#include <gtest/gtest.h>

using namespace corvane;

namespace {

// Platform flags left unnamed take their defaults; the rows below rely on both being off in
// kNeither.
constexpr AppStartFlags kDesktop{.desktopPlatform = true};
constexpr AppStartFlags kWeb{.webPlatform = true};
constexpr AppStartFlags kNeither{};
constexpr FeatureFlags kAllOn{.commercial = true, .mvMaker = true};
constexpr FeatureFlags kAllOff{.commercial = false, .mvMaker = false};
constexpr FeatureFlags kNoCommercial{.commercial = false, .mvMaker = true};

}  // namespace

TEST(AppCapabilities, AvailabilityFollowsTheFeatureFlagsAndThePlatform) {
    using Id = AppCapabilityId;
    struct Case {
        const char* name;
        Id id;
        FeatureFlags features;
        AppStartFlags platform;
        bool expected;
    };
    // The asset library needs no flag, the workbench follows mvMaker and inspirations follow
    // commercial. A fork needs commercial together with desktop or web, so either half alone gives
    // false.
    const Case cases[] = {
        {"asset library always", Id::assetLibrary, kAllOff, kNeither, true},
        {"workbench with mvMaker", Id::workbench, kNoCommercial, kDesktop, true},
        {"workbench without mvMaker", Id::workbench, {.commercial = true, .mvMaker = false}, kDesktop, false},
        {"inspirations without commercial", Id::inspirationSource, kNoCommercial, kDesktop, false},
        {"inspirations need no desktop", Id::inspirationSource, kAllOn, kNeither, true},
        {"fork on desktop", Id::inspirationFork, kAllOn, kDesktop, true},
        {"fork on the web", Id::inspirationFork, kAllOn, kWeb, true},
        {"fork on neither", Id::inspirationFork, kAllOn, kNeither, false},
        {"fork without commercial on desktop", Id::inspirationFork, kNoCommercial, kDesktop, false},
        {"fork without commercial on the web", Id::inspirationFork, kNoCommercial, kWeb, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isFeatureAvailable(AppCapabilityRegistry::standard(), c.id, c.features, c.platform), c.expected);
        const AppCapabilities capabilities{.featureFlags = c.features, .startFlags = c.platform};
        EXPECT_EQ(capabilities.isAvailable(c.id), c.expected);
    }
    // A capability the registry does not list is unavailable, even with both feature flags on.
    EXPECT_FALSE(isFeatureAvailable(AppCapabilityRegistry{}, Id::assetLibrary, kAllOn, kDesktop));

    const AppCapabilities thisBuild{.featureFlags = kNoCommercial, .startFlags = kAppStartFlags};
    EXPECT_TRUE(thisBuild.canUseWorkbench());
    EXPECT_FALSE(thisBuild.canBrowseInspirations());
    EXPECT_FALSE(thisBuild.canForkInspiration());
    // Names no feature flags, so it passes only if commercial is on by default and this build is a
    // desktop or web one.
    EXPECT_TRUE(AppCapabilities{.startFlags = kAppStartFlags}.canForkInspiration());
}

TEST(AppCapabilities, FeatureFlagTexts) {
    struct Case {
        const char* text;
        bool expected;
    };
    // Surrounding spaces and letter case are ignored. Empty text counts as on, whereas an unknown
    // word such as "maybe" counts as off.
    const Case cases[] = {
        {"true", true}, {"TRUE", true}, {" on ", true}, {"1", true},  {"yes", true},  {"", true},
        {"false", false}, {"0", false}, {"off", false}, {"no", false}, {"maybe", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseFeatureFlag(QString::fromUtf8(c.text)), c.expected);
    }
    // The first text sets commercial, the second mvMaker; a null QString reads as empty and so
    // leaves mvMaker on.
    EXPECT_EQ(FeatureFlags::fromDefines(QStringLiteral("false"), QString()), (FeatureFlags{false, true}));
}

TEST(AppCapabilities, TextFormsOfTheEnumerations) {
    EXPECT_EQ(toString(AppCapabilityId::inspirationFork).toStdString(), "AppCapabilityId.inspirationFork");
    EXPECT_EQ(toString(CapabilityStatus::active).toStdString(), "CapabilityStatus.active");
    EXPECT_EQ(toString(AppErrorRecovery::signIn).toStdString(), "AppErrorRecovery.signIn");
    for (const auto& entry : AppCapabilityRegistry::standard().entries) EXPECT_EQ(entry.status, CapabilityStatus::active);
}
