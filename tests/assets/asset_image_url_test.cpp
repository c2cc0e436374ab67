/*
 * Checks how an asset's picture address is chosen from its source, its optional thumbnail and the
 * intended use. The first table covers thumbnailUrlFor(), which recognises the storage provider by
 * the host and adds that provider's resize parameter. The second covers resolveAssetImageUrl(),
 * which for thumbnails falls back from the explicit thumbnail to the rewritten source and then to
 * the plain source.
 */
#include "app/workbench/kit/asset_image_url.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

// Neither suffix contains the "tos" or "oss-" marker, so the suffix rows below can match only
// through these values.
const ObjectStorageHosts kHosts{.providerASuffix = QStringLiteral("objects.example.cn"),
                                .providerBSuffix = QStringLiteral("media.example.cn")};

// No value means that no thumbnail can be derived, because the input is blank or its host is
// missing or unknown. An address that comes back without a new parameter is still an answer, as
// for links that are signed or already processed.
TEST(AssetImageUrlTest, ThumbnailUrlsFollowTheProviderOfTheHost) {
    struct Case {
        const char* name;
        QString url;
        std::optional<QString> expected;
    };
    // Both providers share this tail, and only the parameter name before it differs. It is joined
    // with "?" when the address has no query and with "&" when it has one, so "?v=2" becomes
    // "?v=2&x-tos-process=image/resize,...".
    const QString resize = QStringLiteral("=image/resize,m_lfit,w_400,q_80");
    const Case cases[] = {
        {"empty", QString(), std::nullopt},
        {"blank", QStringLiteral("   "), std::nullopt},
        {"not a URL with a host", QStringLiteral("assets/images/a.png"), std::nullopt},
        {"a host of neither provider", QStringLiteral("https://cdn.example.com/a.png"), std::nullopt},
        {"provider A by 'tos' without a query", QStringLiteral("https://bucket.tos-cn.example.com/a.png"),
         QStringLiteral("https://bucket.tos-cn.example.com/a.png?x-tos-process") + resize},
        {"provider A by its suffix, with a query, trimmed", QStringLiteral("  https://img.objects.example.cn/a.png?v=2 "),
         QStringLiteral("https://img.objects.example.cn/a.png?v=2&x-tos-process") + resize},
        {"provider B by 'oss-'", QStringLiteral("https://b.oss-cn-hangzhou.example.com/a.png"),
         QStringLiteral("https://b.oss-cn-hangzhou.example.com/a.png?x-oss-process") + resize},
        {"provider B by its suffix", QStringLiteral("https://x.media.example.cn/a.png?k=v"),
         QStringLiteral("https://x.media.example.cn/a.png?k=v&x-oss-process") + resize},
        {"both match: A wins", QStringLiteral("https://tos.oss-cn.example.com/a.png"),
         QStringLiteral("https://tos.oss-cn.example.com/a.png?x-tos-process") + resize},
        {"host compared in lower case", QStringLiteral("https://IMG.OBJECTS.EXAMPLE.CN/a.png"),
         QStringLiteral("https://IMG.OBJECTS.EXAMPLE.CN/a.png?x-tos-process") + resize},
        {"processing already asked (names in capitals)", QStringLiteral("https://b.oss-cn.example.com/a.png?X-OSS-PROCESS=image/crop"),
         QStringLiteral("https://b.oss-cn.example.com/a.png?X-OSS-PROCESS=image/crop")},
        {"a signed provider A link (signature)", QStringLiteral(" https://b.tos.example.com/a.png?X-Tos-Signature=abc "),
         QStringLiteral("https://b.tos.example.com/a.png?X-Tos-Signature=abc")},
        {"a signed provider A link (algorithm)", QStringLiteral("https://b.tos.example.com/a.png?x-tos-algorithm=HMAC"),
         QStringLiteral("https://b.tos.example.com/a.png?x-tos-algorithm=HMAC")},
    };
    for (const auto& c : cases) {
        // Names the row in a failure message, since all rows share one assertion.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(thumbnailUrlFor(c.url, kHosts), c.expected);
    }
}

TEST(AssetImageUrlTest, EachUseLoadsItsOwnUrl) {
    struct Case {
        const char* name;
        AssetImageSource image;
        AppImageUseCase use;
        QString expected;
    };
    // The blanks at both ends are deliberate: thumbnail results must lose them, while preview and
    // original must return them unchanged.
    const QString storage = QStringLiteral(" https://b.tos.example.com/a.png ");
    // The blank thumbnail row shows the order of choice: three spaces count as no thumbnail, so
    // the storage source is trimmed and gets the resize parameter. The preview row sets a
    // thumbnail too, which must be ignored.
    const Case cases[] = {
        {"thumbnail: the explicit thumbnail, trimmed",
         {.source = storage, .thumbnailSource = QStringLiteral(" https://cdn.example.com/a_s.png ")},
         AppImageUseCase::thumbnail, QStringLiteral("https://cdn.example.com/a_s.png")},
        {"thumbnail: a blank explicit thumbnail counts as none",
         {.source = storage, .thumbnailSource = QStringLiteral("   ")}, AppImageUseCase::thumbnail,
         QStringLiteral("https://b.tos.example.com/a.png?x-tos-process=image/resize,m_lfit,w_400,q_80")},
        {"thumbnail: another host loads the original, trimmed",
         {.source = QStringLiteral(" https://cdn.example.com/a.png ")}, AppImageUseCase::thumbnail,
         QStringLiteral("https://cdn.example.com/a.png")},
        {"thumbnail: no source at all", {}, AppImageUseCase::thumbnail, QString()},
        {"preview never rewrites nor trims", {.source = storage, .thumbnailSource = QStringLiteral("t.png")},
         AppImageUseCase::preview, storage},
        {"original never rewrites nor trims", {.source = storage}, AppImageUseCase::original, storage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(resolveAssetImageUrl(c.image, c.use, kHosts), c.expected);
    }
}

}  // namespace
}  // namespace corvane
