/*
 * Chooses the URL an image view loads, turning an object-storage link into a request for a smaller
 * copy by adding one query parameter. A thumbnail view takes the explicit thumbnail first, then
 * the rewritten link, then the plain source, so a link that cannot be rewritten falls back to the
 * original picture. The work is done on strings alone and nothing is fetched.
 */
#include "app/workbench/kit/asset_image_url.h"

#include <corvane/build_defines.h>

#include <QUrl>
#include <QUrlQuery>

namespace corvane {
namespace {

const QString kProviderAParameter = QStringLiteral("x-tos-process");
const QString kProviderBParameter = QStringLiteral("x-oss-process");
// Starts with "=" because it is appended directly to one of the two parameter names.
const QString kResize = QStringLiteral("=image/resize,m_lfit,w_400,q_80");

// Parameters that already process the picture, or sign the link (another parameter would break it).
bool leavesUrlAsItIs(const QUrl& url) {
    const auto items = QUrlQuery(url).queryItems(QUrl::FullyEncoded);
    for (const auto& [name, value] : items) {
        const QString lower = name.toLower();
        if (lower == kProviderAParameter || lower == kProviderBParameter ||
            lower == QLatin1String("x-tos-signature") || lower == QLatin1String("x-tos-algorithm")) {
            return true;
        }
    }
    return false;
}

}  // namespace

ObjectStorageHosts ObjectStorageHosts::fromBuild() {
    return {.providerASuffix = QString::fromUtf8(build::kAssetStorageADomainSuffix).toLower(),
            .providerBSuffix = QString::fromUtf8(build::kAssetStorageBDomainSuffix).toLower()};
}

std::optional<QString> thumbnailUrlFor(const QString& url, const ObjectStorageHosts& hosts) {
    const QString trimmed = url.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    const QUrl parsed(trimmed, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty()) return std::nullopt;
    // Comes before the host check, so a signed or already processed link on any host is returned
    // as it is.
    if (leavesUrlAsItIs(parsed)) return trimmed;

    const QString host = parsed.host().toLower();
    const QString suffixA = hosts.providerASuffix.toLower();
    const QString suffixB = hosts.providerBSuffix.toLower();
    // An empty suffix has to be ruled out first, since every host ends with the empty string.
    // Provider A wins below when both match.
    const bool providerA = host.contains(QLatin1String("tos")) || (!suffixA.isEmpty() && host.endsWith(suffixA));
    const bool providerB = (!suffixB.isEmpty() && host.contains(suffixB)) || host.contains(QLatin1String("oss-"));
    if (!providerA && !providerB) return std::nullopt;

    // A link without a query gains "?x-tos-process=..."; one ending in "?v=2" gains
    // "&x-tos-process=...".
    const QString separator = parsed.hasQuery() ? QStringLiteral("&") : QStringLiteral("?");
    return trimmed + separator + (providerA ? kProviderAParameter : kProviderBParameter) + kResize;
}

QString resolveAssetImageUrl(const AssetImageSource& image, AppImageUseCase use, const ObjectStorageHosts& hosts) {
    if (use != AppImageUseCase::thumbnail) return image.source;
    if (image.thumbnailSource) {
        const QString explicitThumbnail = image.thumbnailSource->trimmed();
        if (!explicitThumbnail.isEmpty()) return explicitThumbnail;
    }
    if (const auto rewritten = thumbnailUrlFor(image.source, hosts)) return rewritten->trimmed();
    return image.source.trimmed();
}

}  // namespace corvane
