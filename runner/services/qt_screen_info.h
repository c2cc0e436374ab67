/*
 * Describes the screens as Qt knows them at the moment of the call.
 */
#pragma once

#include "platform/screen_info.h"

namespace corvane::runner {

class QtScreenInfo : public platform::ScreenInfo {
public:
    std::vector<platform::ScreenDescription> screens() const override;
    // Empty when Qt has no primary screen.
    std::optional<platform::ScreenDescription> primaryScreen() const override;
};

}  // namespace corvane::runner
