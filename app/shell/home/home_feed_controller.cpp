/*
 * Loads the preview cards and the banners as a pair and publishes them as one state. Each load
 * takes a number from m_loadCounter, and run() publishes only if that number is still the newest
 * after both awaits. The preview alone decides between loaded and failed when both loaders answer;
 * failed banners just leave the earlier ones in place. Disposal sets a flag and cancels the shared
 * lifetime token, so pending loads end without publishing.
 */
#include "app/shell/home/home_feed_controller.h"

#include "app/discover/inspiration_repository.h"
#include "app/shell/home/home_banner_repository.h"

#include <QPointer>
#include <QTimer>

namespace corvane {

HomeCardModel homeCardModelOf(const InspirationWork& work) {
    return {.title = work.title, .coverUrl = work.coverUrl, .ref = work.ref};
}

QCoro::Task<AppResult<QList<HomeCardModel>>> loadHomeInspirationPreview(std::shared_ptr<InspirationRepository> repository,
                                                                        platform::CancelToken cancel) {
    const auto page = co_await repository->fetchInspirationsPage(kHomePreviewSize, 1, std::nullopt, std::nullopt, cancel);
    // A failure returns here, which is why success() is used below without a check.
    if (const auto* failure = page.failure()) co_return AppResult<QList<HomeCardModel>>(*failure);
    QList<HomeCardModel> cards;
    for (const auto& work : page.success()->value.items) cards.append(homeCardModelOf(work));
    co_return AppResult<QList<HomeCardModel>>(AppSuccess<QList<HomeCardModel>>{std::move(cards)});
}

HomeFeedController::HomeFeedController(PreviewLoader loadPreview, BannerLoader loadBanners, QObject* parent)
    : platform::Notifier<HomeFeedState>(HomeFeedState::loading(), parent),
      m_loadPreview(std::move(loadPreview)),
      m_loadBanners(std::move(loadBanners)) {
    // The zero delay keeps both loaders out of the constructor. With this as context the call is
    // dropped if the controller is destroyed first.
    QTimer::singleShot(0, this, [this] { load(); });
}

HomeFeedController::~HomeFeedController() { dispose(); }

// The provider's dispose hook and the destructor both come here, so a second call must do nothing.
void HomeFeedController::dispose() {
    if (m_disposed) return;
    m_disposed = true;
    m_lifetime.cancel(QStringLiteral("The home feed was disposed"));
}

void HomeFeedController::load() {
    if (m_disposed) return;
    // A first load has nothing to keep, so if it fails the state holds no cards.
    run(++m_loadCounter, {}, {});
}

void HomeFeedController::reload() {
    const auto kind = state().kind;
    // The state begins as loading, so a reload asked for before the first load ends is ignored
    // too. Only loaded and failed let one start.
    if (m_disposed || kind == HomeFeedState::Kind::loading || kind == HomeFeedState::Kind::reloading) return;
    const int number = ++m_loadCounter;
    // Copying the state keeps the old cards and banners on view, and the same lists go to run() as
    // what to fall back on.
    HomeFeedState reloading = state();
    reloading.kind = HomeFeedState::Kind::reloading;
    setState(reloading);
    run(number, reloading.cards, reloading.banners);
}

QCoro::Task<void> HomeFeedController::run(int number, QList<HomeCardModel> keptCards, QList<HomeBanner> keptBanners) {
    QPointer self(this);
    Outcome outcome;
    try {
        // Both start before either is awaited, so they run together.
        auto preview = m_loadPreview(m_lifetime.token());
        auto banners = m_loadBanners(m_lifetime.token());
        outcome.preview = co_await preview;
        outcome.banners = co_await banners;
    } catch (const std::exception&) {
        // Both loaders answer results; an exception here is unexpected, and the section shows
        // its fixed error text for it.
        outcome = {};
    }
    // The self test comes first because the other two read members. A run numbered 1 is dropped
    // once the counter stands at 2, and then loadFinished is not emitted either.
    if (!self || m_disposed || number != m_loadCounter) co_return;

    HomeFeedState next;
    if (!outcome.preview || !outcome.banners) {
        next = {.kind = HomeFeedState::Kind::failed, .cards = keptCards, .banners = keptBanners};
    } else {
        const auto* bannersLoaded = outcome.banners->success();
        // Fresh banners are published even if the preview failed, and a banner failure alone still
        // gives the loaded kind.
        next.banners = bannersLoaded ? bannersLoaded->value : keptBanners;
        if (const auto* cards = outcome.preview->success()) {
            next.kind = HomeFeedState::Kind::loaded;
            next.cards = cards->value;
        } else {
            next.kind = HomeFeedState::Kind::failed;
            next.cards = keptCards;
        }
    }
    // The state is set before the signal, so a loadFinished listener reads the new one.
    setState(next);
    emit loadFinished();
}

const platform::Provider<HomeFeedController> homeFeedControllerProvider{
    QStringLiteral("homeFeedController"), [](platform::ProviderRef& ref) {
        auto inspirations = ref.watch(inspirationRepositoryProvider);
        auto banners = ref.watch(homeBannerRepositoryProvider);
        auto controller = std::make_shared<HomeFeedController>(
            [inspirations](platform::CancelToken cancel) { return loadHomeInspirationPreview(inspirations, cancel); },
            [banners](platform::CancelToken cancel) { return banners->fetchBanners(cancel); });
        // The hook holds a raw pointer and so does not keep the controller alive by itself.
        ref.onDispose([raw = controller.get()] { raw->dispose(); });
        return controller;
    }};

}  // namespace corvane
