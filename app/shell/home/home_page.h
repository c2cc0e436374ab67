#pragma once

#include "app/core/app_capabilities.h"
#include "app/discover/inspiration_records.h"
#include "app/shell/home/home_banner.h"
#include "app/shell/home/home_creation_entries.h"
#include "app/shell/home/home_feed_controller.h"
#include "platform/provider_scope.h"

#include <QCoroTask>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <future>
#include <memory>

class QScrollArea;

namespace corvane {

class HomeBannerCarousel;
class HomeInspirationSection;
class HomeStartActions;

// Opens a published work: its detail view, or its failure as an error toast.
using InspirationWorkOpener = std::function<QCoro::Task<void>(QWidget* page, InspirationWorkRef ref)>;
// Until the inspiration square's detail opener is bound: the work's detail route.
extern const platform::Provider<const InspirationWorkOpener> inspirationWorkOpenerProvider;

inline const QString kBannerLinkFailedMessage = QStringLiteral("无法打开链接");

// What a tap on a banner opens: its published work, or its external page ("无法打开链接" when the
// system cannot open it while page is still shown); a banner without a target does nothing.
QCoro::Task<void> openHomeBannerTarget(QWidget* page, platform::ProviderRef ref, HomeBanner banner);

// The page of "/": the banner carousel with the start buttons, then the inspiration preview,
// over the dark backdrop. Its controls run the entries of HomeCreationEntries; an entry its
// flags leave out has no control.
class HomePage : public QWidget {
    Q_OBJECT

public:
    static constexpr char kKey[] = "home-page";

    explicit HomePage(platform::ProviderRef ref, QWidget* parent = nullptr);
    ~HomePage() override;

    HomeBannerCarousel* carousel() const { return m_carousel; }
    HomeInspirationSection* inspirationSection() const { return m_section; }
    HomeStartActions* startActions() const { return m_startActions; }
    QScrollArea* scrollArea() const { return m_scroll; }
    // Read once the page has shown its first frame; none before.
    HomeFeedController* feed() const { return m_feed.get(); }

    // The page's actions, as its controls run them.
    void startCreation();
    void uploadScript();
    void openCard(const HomeCardModel& card);
    void openBanner(const HomeBanner& banner);
    void openInspirationSquare();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The backdrop at the page's size under its dimming layer, made again when the size changes.
    const QImage& coveredBackdropPicture();
    void showFeed();

    platform::ProviderRef m_ref;
    AppCapabilities m_capabilities;
    HomeCreationEntries m_entries;
    std::shared_ptr<HomeFeedController> m_feed;
    QImage m_backdrop;
    bool m_backdropTaken = false;
    QImage m_covered;  // the backdrop at the page's size, under its dimming layer
    // The first size's, made on a worker between the page's first layout and its first paint.
    std::shared_future<QImage> m_firstCover;
    QSize m_firstCoverSize;
    qreal m_firstCoverRatio = 0;
    QScrollArea* m_scroll = nullptr;
    HomeBannerCarousel* m_carousel = nullptr;
    HomeInspirationSection* m_section = nullptr;
    HomeStartActions* m_startActions = nullptr;
};

}  // namespace corvane
