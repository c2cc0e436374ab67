#pragma once

#include "platform/system_media_player.h"

#include <QString>

#include <memory>

namespace corvane::runner {

// The system player, with QtMultimedia (and the ~20 libraries it brings) opened at the first
// player made rather than before the first frame: the players live in a module of their own.
class DeferredSystemMediaPlayback : public platform::SystemMediaPlayback {
public:
    // module: the file of the module; empty: the one built next to this program.
    explicit DeferredSystemMediaPlayback(QString module = {});

    // Null when the module cannot be opened (logged).
    std::unique_ptr<platform::SystemMediaPlayer> createPlayer() override;

    static QString builtModulePath();

private:
    QString m_module;
    std::unique_ptr<platform::SystemMediaPlayback> m_playback;
    bool m_tried = false;
};

}  // namespace corvane::runner
