/*
 * Declares the factory that the module's exported entry hands to the runner.
 */
#pragma once

#include "platform/system_media_player.h"

namespace corvane::runner {

// Players of QtMultimedia.
class QtSystemMediaPlayback : public platform::SystemMediaPlayback {
public:
    std::unique_ptr<platform::SystemMediaPlayer> createPlayer() override;
};

}  // namespace corvane::runner
