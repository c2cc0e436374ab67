#pragma once

#include "app/core/app_result.h"
#include "app/discover/inspiration_records.h"
#include "app/shell/home/home_banner.h"
#include "platform/cancel_token.h"
#include "platform/notifier.h"
#include "platform/provider_scope.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>

namespace corvane {

class InspirationRepository;

// One previewed work of the home page.
struct HomeCardModel final {
    QString title;
    QString coverUrl;
    InspirationWorkRef ref;

    bool operator==(const HomeCardModel&) const = default;
    std::size_t hash() const { return hashValues(title, coverUrl, ref); }
};

HomeCardModel homeCardModelOf(const InspirationWork& work);

// The home page's data: loading (nothing yet), loaded, reloading (showing what came before) or
// failed (keeping what it can show).
struct HomeFeedState final {
    enum class Kind { loading, loaded, reloading, failed };

    Kind kind = Kind::loading;
    QList<HomeCardModel> cards;
    QList<HomeBanner> banners;

    static HomeFeedState loading() { return {}; }

    bool operator==(const HomeFeedState&) const = default;
    std::size_t hash() const { return hashValues(kind, cards, banners); }
};

inline constexpr qint64 kHomePreviewSize = 12;

// Page 1 of the inspiration square, 12 works, as card models; the repository's failure unchanged.
QCoro::Task<AppResult<QList<HomeCardModel>>> loadHomeInspirationPreview(std::shared_ptr<InspirationRepository> repository,
                                                                        platform::CancelToken cancel = {});

// Loads the preview and the banners together, the first time on the next turn of the event
// loop. Only the newest load publishes; once disposed, nothing does and its loads are cancelled.
class HomeFeedController : public platform::Notifier<HomeFeedState> {
    Q_OBJECT

public:
    using PreviewLoader = std::function<QCoro::Task<AppResult<QList<HomeCardModel>>>(platform::CancelToken)>;
    using BannerLoader = std::function<QCoro::Task<AppResult<QList<HomeBanner>>>(platform::CancelToken)>;

    HomeFeedController(PreviewLoader loadPreview, BannerLoader loadBanners, QObject* parent = nullptr);
    ~HomeFeedController() override;

    // The retry; ignored while loading or reloading.
    void reload();
    void dispose();
    bool isDisposed() const { return m_disposed; }
    int loadCount() const { return m_loadCounter; }

signals:
    // A load published its result (or had it dropped).
    void loadFinished();

private:
    struct Outcome {
        std::optional<AppResult<QList<HomeCardModel>>> preview;  // none: an unexpected error
        std::optional<AppResult<QList<HomeBanner>>> banners;
    };

    void load();
    QCoro::Task<void> run(int number, QList<HomeCardModel> keptCards, QList<HomeBanner> keptBanners);

    PreviewLoader m_loadPreview;
    BannerLoader m_loadBanners;
    int m_loadCounter = 0;
    bool m_disposed = false;
    platform::CancelSource m_lifetime;
};

extern const platform::Provider<HomeFeedController> homeFeedControllerProvider;

}  // namespace corvane
