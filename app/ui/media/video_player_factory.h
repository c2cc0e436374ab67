#pragma once

#include "platform/provider_scope.h"
#include "platform/video_playback.h"

#include <QCoroTask>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <string>

namespace corvane {

// A media URL that cannot be parsed, or whose scheme the app does not play. The message names
// the scheme at most, never the address (which may carry a play token).
class MediaUrlFormatError : public std::exception {
public:
    explicit MediaUrlFormatError(QString message);
    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    QString m_message;
    std::string m_what;
};

// A new platform player for a URL the service gave: a network player for http or https (in any
// case) with a host, and for data: URLs. Anything else fails with MediaUrlFormatError: a file path,
// a file: URL, an http URL without a host (libmpv would open its path as a local file) and a blob:
// URL (no desktop service sends one): nothing local opens from a service URL. Also fails
// (VideoPlaybackError) when no video backend is installed.
std::shared_ptr<platform::VideoPlayerController> createVideoPlayerController(const QString& url);

// The player factory of the root scope. Its one operation is createVideoPlayerController;
// tests may hand in another.
class VideoPlayerFactory {
public:
    using Create = std::function<std::shared_ptr<platform::VideoPlayerController>(const QString& url)>;

    explicit VideoPlayerFactory(Create create = &corvane::createVideoPlayerController) : m_create(std::move(create)) {}

    std::shared_ptr<platform::VideoPlayerController> createVideoPlayerController(const QString& url) const {
        return m_create(url);
    }

private:
    Create m_create;
};

// The URL as it is to be played: trimmed, nothing else.
QString resolveMediaUrl(const QString& url);

// From a URL text to the text to play; may wait (a future resolver may ask the service).
using MediaUrlResolver = std::function<QCoro::Task<QString>(QString url)>;

extern const platform::Provider<const VideoPlayerFactory> videoPlayerFactoryProvider;
// resolveMediaUrl.
extern const platform::Provider<const MediaUrlResolver> mediaUrlResolverProvider;

// The player layer's media switch: off only when start-up installed no video backend. Owners
// that would create players for decoration skip that work while it is off.
bool isVideoMediaEnabled();

}  // namespace corvane
