#pragma once

#include "app/core/value_hash.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <optional>

namespace corvane {

// A promotional banner of the home carousel, as the service lists it.
struct HomeBanner final {
    // Link types: a published work of the inspiration square, or an external web page.
    static constexpr qint64 kLinkPublishedWork = 1;
    static constexpr qint64 kLinkExternalPage = 2;

    qint64 id = 0;
    QString title;  // never empty
    QString imageUrl;
    qint64 linkType = 0;
    std::optional<QString> linkUrl;
    std::optional<qint64> publishId;
    qint64 sort = 0;

    // The external page of a link-type-2 banner: the trimmed link with scheme http or https
    // and a host; none otherwise.
    std::optional<QUrl> externalLinkUri() const;

    bool operator==(const HomeBanner&) const = default;
    std::size_t hash() const { return hashValues(id, title, imageUrl, linkType, linkUrl, publishId, sort); }
};

// Reads one banner; raises WorkbenchDataException with the message of the first failing check.
HomeBanner parseHomeBanner(const nlohmann::json& item);

// Whether a tap on the banner has somewhere to go.
bool isBannerOpenable(const HomeBanner& banner);

// What a banner shows when its title is only blanks.
QString bannerDisplayTitle(const HomeBanner& banner);

}  // namespace corvane
