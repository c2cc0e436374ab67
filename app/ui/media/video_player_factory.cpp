/*
 * Turns a media URL into a platform network player, and refuses other addresses before the video
 * backend is asked for one. The resolver only trims the text, while the factory parses the URL as
 * given. Two providers hand out the factory and the resolver.
 */
#include "app/ui/media/video_player_factory.h"

#include <QUrl>

namespace corvane {

namespace {

QCoro::Task<QString> resolveNow(QString url) { co_return resolveMediaUrl(url); }

}  // namespace

// m_message is declared before m_what, so it is already filled when the narrow copy for what() is
// made.
MediaUrlFormatError::MediaUrlFormatError(QString message)
    : m_message(std::move(message)), m_what(m_message.toStdString()) {}

std::shared_ptr<platform::VideoPlayerController> createVideoPlayerController(const QString& url) {
    const QUrl parsed(url, QUrl::TolerantMode);
    if (!parsed.isValid()) throw MediaUrlFormatError(QStringLiteral("Invalid media URL."));
    const QString scheme = parsed.scheme().toLower();
    if (!platform::isNetworkVideoAddress(parsed)) {
        if (scheme.isEmpty()) throw MediaUrlFormatError(QStringLiteral("A media URL needs a network scheme."));
        if (scheme == u"http" || scheme == u"https") throw MediaUrlFormatError(QStringLiteral("A media URL needs a host."));
        throw MediaUrlFormatError(QStringLiteral("Unsupported media URL scheme: ") + scheme);
    }
    return platform::VideoPlayback::instance().createPlayer(platform::VideoSource::network(parsed));
}

QString resolveMediaUrl(const QString& url) { return url.trimmed(); }

const platform::Provider<const VideoPlayerFactory> videoPlayerFactoryProvider{
    QStringLiteral("videoPlayerFactory"),
    [](platform::ProviderRef&) { return std::make_shared<const VideoPlayerFactory>(); }};

const platform::Provider<const MediaUrlResolver> mediaUrlResolverProvider{
    QStringLiteral("mediaUrlResolver"),
    [](platform::ProviderRef&) { return std::make_shared<const MediaUrlResolver>(resolveNow); }};

bool isVideoMediaEnabled() { return platform::VideoPlayback::instance().hasBackend(); }

}  // namespace corvane
