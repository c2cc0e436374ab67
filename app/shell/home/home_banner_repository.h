#pragma once

#include "app/core/app_result.h"
#include "app/shell/home/home_banner.h"
#include "app/ui/rich_text_links.h"
#include "platform/cancel_token.h"
#include "platform/provider_scope.h"

#include <QCoroTask>
#include <QList>
#include <QUrl>

#include <functional>
#include <memory>

namespace corvane {

class ApiClient;

// GET "/api/mobile/banners": the banners in the service's order. One malformed banner refuses
// the whole list.
class HomeBannerRemoteDataSource {
public:
    explicit HomeBannerRemoteDataSource(std::shared_ptr<ApiClient> api);
    QCoro::Task<QList<HomeBanner>> fetchBanners(platform::CancelToken cancel = {});

private:
    std::shared_ptr<ApiClient> m_api;
};

// The banners as a result. A caller's cancelled token ends its call; the repository going away
// ends every request it started.
class HomeBannerRepository {
public:
    explicit HomeBannerRepository(std::shared_ptr<HomeBannerRemoteDataSource> remote);
    ~HomeBannerRepository();
    QCoro::Task<AppResult<QList<HomeBanner>>> fetchBanners(platform::CancelToken cancel = {});

private:
    std::shared_ptr<HomeBannerRemoteDataSource> m_remote;
    platform::CancelSource m_lifetime;
};

// The data source on the scope's API client.
extern const platform::Provider<HomeBannerRemoteDataSource> homeBannerRemoteDataSourceProvider;
extern const platform::Provider<HomeBannerRepository> homeBannerRepositoryProvider;
// Opens a banner's external page: openExternalUrl over the link opener unless overridden.
extern const platform::Provider<const LinkLauncher> bannerLinkLauncherProvider;

}  // namespace corvane
