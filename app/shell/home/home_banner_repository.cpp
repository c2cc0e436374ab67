/*
 * Fetches the home page's banners in two layers and registers both as providers. The remote data
 * source sends the request, checks the envelope and parses the list, and it throws on a reply it
 * can't accept. The repository runs that fetch under a guard, so its callers get an AppResult
 * instead. A request ends early through the caller's token or the repository's own lifetime, which
 * are joined for each call.
 */
#include "app/shell/home/home_banner_repository.h"

#include "app/core/api_client.h"
#include "app/core/api_envelope.h"
#include "app/core/api_request.h"
#include "app/account/api_auth_interceptor.h"
#include "app/core/app_error.h"
#include "app/core/json_validators.h"

namespace corvane {
namespace {

const QString kBannersPath = QStringLiteral("/api/mobile/banners");
const QString kBannersLabel = QStringLiteral("HomeBannerRemoteDataSource.fetchBanners");

}  // namespace

HomeBannerRemoteDataSource::HomeBannerRemoteDataSource(std::shared_ptr<ApiClient> api) : m_api(std::move(api)) {}

QCoro::Task<QList<HomeBanner>> HomeBannerRemoteDataSource::fetchBanners(platform::CancelToken cancel) {
    // The local copy keeps the client alive in the coroutine frame while the request is pending,
    // so nothing after the await depends on this object.
    const auto api = m_api;
    const auto response =
        co_await guardApiRequest(QStringLiteral("Failed to fetch banners"), api->get(kBannersPath, {}, {}, cancel));
    const auto envelope = checkApiEnvelope(response, kBannersLabel);
    const auto& data = jsonFieldOrNull(response.body, "data");
    // A null or an object under "data" is refused, while an empty array passes and gives an empty
    // list.
    if (!data.is_array()) {
        throw WorkbenchDataException(kBannersLabel + QStringLiteral(" returned success without list data: ") +
                                     envelope.message);
    }
    QList<HomeBanner> banners;
    banners.reserve(qsizetype(data.size()));
    for (const auto& item : data) banners.append(parseHomeBanner(item));
    co_return banners;
}

HomeBannerRepository::HomeBannerRepository(std::shared_ptr<HomeBannerRemoteDataSource> remote)
    : m_remote(std::move(remote)) {}

HomeBannerRepository::~HomeBannerRepository() { m_lifetime.cancel(QStringLiteral("The repository was disposed")); }

QCoro::Task<AppResult<QList<HomeBanner>>> HomeBannerRepository::fetchBanners(platform::CancelToken cancel) {
    // The lambda holds the remote by shared pointer along with the linked token, and never this,
    // so a running fetch needs nothing from the repository object itself. Cancelling either linked
    // token ends the request.
    auto fetch = [remote = m_remote, token = platform::CancelSource::linkedTo({cancel, m_lifetime.token()}).token()]() {
        return remote->fetchBanners(token);
    };
    co_return co_await guardResult(std::move(fetch), QStringLiteral("HomeBannerRepository.fetchBanners"));
}

const platform::Provider<HomeBannerRemoteDataSource> homeBannerRemoteDataSourceProvider{
    QStringLiteral("homeBannerRemoteDataSource"), [](platform::ProviderRef& ref) {
        return std::make_shared<HomeBannerRemoteDataSource>(ref.watch(apiClientProvider));
    }};

const platform::Provider<HomeBannerRepository> homeBannerRepositoryProvider{
    QStringLiteral("homeBannerRepository"), [](platform::ProviderRef& ref) {
        return std::make_shared<HomeBannerRepository>(ref.watch(homeBannerRemoteDataSourceProvider));
    }};

const platform::Provider<const LinkLauncher> bannerLinkLauncherProvider{
    QStringLiteral("bannerLinkLauncher"), [](platform::ProviderRef& ref) {
        // The opener is read once, when the launcher is built, and captured by value, so later
        // calls of this launcher keep using it.
        auto opener = ref.read(linkOpenerProvider);
        return std::make_shared<const LinkLauncher>([opener](QUrl url) { return openExternalUrl(opener, std::move(url)); });
    }};

}  // namespace corvane
