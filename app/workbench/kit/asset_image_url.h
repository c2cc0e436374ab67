#pragma once

#include "app/ui/widgets/app_image.h"

#include <QString>

#include <optional>

namespace corvane {

// An image as the service names it: its URL and, sometimes, an explicit thumbnail beside it.
struct AssetImageSource final {
    QString source;
    std::optional<QString> thumbnailSource;

    bool operator==(const AssetImageSource&) const = default;
};

// The host suffixes by which the two object-storage providers are known.
struct ObjectStorageHosts final {
    QString providerASuffix;  // processing parameter "x-tos-process"
    QString providerBSuffix;  // processing parameter "x-oss-process"

    // The build's settings.
    static ObjectStorageHosts fromBuild();
};

// The object storage's own resized copy (400 wide, quality 80) of an object-storage URL; the
// trimmed URL unchanged when it already carries processing or a signature; none for any other URL.
std::optional<QString> thumbnailUrlFor(const QString& url,
                                       const ObjectStorageHosts& hosts = ObjectStorageHosts::fromBuild());

// What an image view of the use loads: only thumbnails change the URL.
QString resolveAssetImageUrl(const AssetImageSource& image, AppImageUseCase use,
                             const ObjectStorageHosts& hosts = ObjectStorageHosts::fromBuild());

}  // namespace corvane
