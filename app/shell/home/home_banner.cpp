/*
 * Turns one JSON item into a HomeBanner and decides what a tap on it can open. Parsing rejects
 * wrongly typed fields by throwing, but accepts unknown link types and unusable links; those
 * banners are still displayed and merely fail isBannerOpenable.
 */
#include "app/shell/home/home_banner.h"

#include "app/core/app_error.h"
#include "app/core/json_validators.h"

namespace corvane {
namespace {

[[noreturn]] void fail(const char* message) { throw WorkbenchDataException(QString::fromLatin1(message)); }

qint64 requireInteger(const nlohmann::json& item, const char* key, const char* message) {
    const auto number = jsonExactInt(jsonFieldOrNull(item, key));
    if (!number) fail(message);
    return *number;
}

}  // namespace

std::optional<QUrl> HomeBanner::externalLinkUri() const {
    if (linkType != kLinkExternalPage) return std::nullopt;
    // Strict mode rejects malformed links instead of repairing them. A link without a scheme, such
    // as example.com/page, parses as a bare path and is dropped by the host check.
    const QUrl url(linkUrl.value_or(QString()).trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) return std::nullopt;
    return url;
}

HomeBanner parseHomeBanner(const nlohmann::json& item) {
    if (!item.is_object()) fail("Banner item must be an object");
    const auto& linkUrl = jsonFieldOrNull(item, "link_url");
    const auto& publishId = jsonFieldOrNull(item, "publish_id");
    // The optional fields are checked before the required ones, so an item with both a bad
    // link_url and a bad id reports the optional-field message.
    if ((!linkUrl.is_null() && !linkUrl.is_string()) || (!publishId.is_null() && !jsonExactInt(publishId))) {
        fail("Banner optional fields are malformed");
    }
    HomeBanner banner;
    banner.id = requireInteger(item, "id", "Banner id must be an integer");
    const auto& title = jsonFieldOrNull(item, "title");
    // The type test must come first, because get_ref throws the JSON library's own exception on a
    // non-string. A title of blanks passes here and is replaced by bannerDisplayTitle.
    if (!title.is_string() || title.get_ref<const std::string&>().empty()) fail("Banner title must be a non-empty string");
    banner.title = QString::fromStdString(title.get<std::string>());
    const auto& imageUrl = jsonFieldOrNull(item, "image_url");
    if (!imageUrl.is_string()) fail("Banner image_url must be a string");
    banner.imageUrl = QString::fromStdString(imageUrl.get<std::string>());
    banner.linkType = requireInteger(item, "link_type", "Banner link_type must be an integer");
    banner.sort = requireInteger(item, "sort", "Banner sort must be an integer");
    if (linkUrl.is_string()) banner.linkUrl = QString::fromStdString(linkUrl.get<std::string>());
    if (!publishId.is_null()) banner.publishId = jsonExactInt(publishId);
    return banner;
}

bool isBannerOpenable(const HomeBanner& banner) {
    // A published work needs a positive publishId, and its linkUrl is ignored; a missing id counts
    // as 0 and is not openable.
    if (banner.linkType == HomeBanner::kLinkPublishedWork) return banner.publishId.value_or(0) > 0;
    return banner.externalLinkUri().has_value();
}

QString bannerDisplayTitle(const HomeBanner& banner) {
    return banner.title.trimmed().isEmpty() ? QStringLiteral("澜鸢 AI 短剧") : banner.title;
}

}  // namespace corvane
