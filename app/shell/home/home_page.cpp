#include "app/shell/home/home_page.h"

#include "app/core/app_exceptions.h"
#include "app/account/root_scope_providers.h"
#include "app/ui/app_theme.h"
#include "app/ui/backdrop_picture.h"
#include "app/shell/home/home_banner_carousel.h"
#include "app/shell/home/home_banner_repository.h"
#include "app/shell/home/home_inspiration_section.h"
#include "app/shell/home/home_start_actions.h"
#include "app/shell/home/script_import.h"
#include "app/ui/shell_clock.h"
#include "app/ui/widgets/app_scroll_style.h"
#include "app/shell/navigation/workbench_entry.h"
#include "app/shell/routes.h"
#include "platform/frame_callbacks.h"
#include "platform/logger.h"
#include "platform/router.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace corvane {

namespace {

// A slim bar in the page's muted tones instead of the platform's light one.
QString scrollBarStyle() {
    const QColor handle = appColor(AppPalette::kMainText, 0.18);
    return QStringLiteral("QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }"
                          "QScrollBar::handle:vertical { background: rgba(%1, %2, %3, %4); border-radius: 4px;"
                          " min-height: 32px; }"
                          "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                          "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
        .arg(handle.red())
        .arg(handle.green())
        .arg(handle.blue())
        .arg(handle.alphaF());
}

QCoro::Task<void> openWorkDetailRoute(QWidget* page, InspirationWorkRef ref) {
    if (auto* router = platform::Router::of(page)) {
        router->push(WorkDetailRouteData{.workId = QString::number(ref.id)}.location());
    }
    co_return;
}

}  // namespace

const platform::Provider<const InspirationWorkOpener> inspirationWorkOpenerProvider{
    QStringLiteral("inspirationWorkOpener"),
    [](platform::ProviderRef&) { return std::make_shared<const InspirationWorkOpener>(openWorkDetailRoute); }};

QCoro::Task<void> openHomeBannerTarget(QWidget* page, platform::ProviderRef ref, HomeBanner banner) {
    QPointer<QWidget> mounted(page);
    if (banner.linkType == HomeBanner::kLinkPublishedWork && banner.publishId.value_or(0) > 0) {
        const auto opener = ref.read(inspirationWorkOpenerProvider);
        co_await (*opener)(page, InspirationWorkRef{.source = InspirationSource::userPublish, .id = *banner.publishId});
        co_return;
    }
    const auto uri = banner.externalLinkUri();
    if (!uri) co_return;
    const auto launcher = ref.read(bannerLinkLauncherProvider);
    const auto toast = ref.read(shellToastPresenterProvider);
    bool launched = false;
    try {
        launched = co_await (*launcher)(*uri);
    } catch (const std::exception& error) {
        platform::logDebug(QStringLiteral("home.banner_link.failed"), exceptionText(error));
    }
    if (!launched && mounted) (*toast)(mounted, {.tone = AppFeedbackTone::error, .message = kBannerLinkFailedMessage});
}

HomePage::HomePage(platform::ProviderRef ref, QWidget* parent)
    : QWidget(parent), m_ref(ref), m_capabilities(*ref.read(appCapabilitiesProvider)) {
    setObjectName(QString::fromLatin1(kKey));
    // The page paints its whole area with the opaque covered backdrop, so the shell and the root
    // under it need not fill that area first (three window-size fills before the first frame).
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto& clock = *ref.read(shellClockProvider);

    m_entries = HomeCreationEntries::build(HomeFeatureFlags::of(m_capabilities), this, ref);
    const bool canCreate = bool(m_entries.startCreation);
    if (canCreate) {
        m_startActions = new HomeStartActions;
        connect(m_startActions, &HomeStartActions::startCreationRequested, this, &HomePage::startCreation);
        connect(m_startActions, &HomeStartActions::uploadScriptRequested, this, &HomePage::uploadScript);
    }

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("home-scroll-content"));
    content->setAttribute(Qt::WA_TranslucentBackground);
    m_carousel = new HomeBannerCarousel(clock, m_startActions, [this](const HomeBanner& banner) { openBanner(banner); },
                                        content);
    std::function<void()> openSquare;
    if (m_entries.openCommercial) openSquare = [this] { openInspirationSquare(); };
    std::function<void()> start;
    if (canCreate) start = [this] { startCreation(); };
    m_section = new HomeInspirationSection(&clock, openSquare, start, content);
    connect(m_section, &HomeInspirationSection::cardTapped, this, &HomePage::openCard);
    connect(m_section, &HomeInspirationSection::retryRequested, this, [this] {
        if (m_feed) m_feed->reload();
    });

    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_carousel);
    column->addSpacing(28);
    column->addWidget(m_section);
    column->addSpacing(48);
    column->addStretch(1);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("home-scroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(content);
    // The backdrop is painted by the page; nothing in front of it fills a background.
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    m_scroll->verticalScrollBar()->setStyleSheet(scrollBarStyle());
    followPointerWhileScrolling(m_scroll);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);

    // The carousel's stage draws the backdrop under its posters itself, so a frame of its turn
    // repaints the stage alone.
    m_carousel->setBackdrop([this](QPainter& painter, const QWidget* onto) {
        const QPoint at = onto->mapTo(this, QPoint(0, 0));
        // Scrolled past the page's edge, the part outside it gets the page's own background.
        if (!rect().contains(QRect(at, onto->size()))) painter.fillRect(onto->rect(), appColor(AppPalette::kBackground));
        painter.drawImage(-at, coveredBackdropPicture());
    });
    // The first frame shows the feed loading; its requests (and, for the first HTTPS request of
    // the run, the TLS back-end's set-up on this thread) start once that frame is on screen.
    showFeed();
    platform::afterFirstFrame(this, [this] {
        m_feed = m_ref.read(homeFeedControllerProvider);
        connect(m_feed.get(), &platform::NotifierBase::changed, this, &HomePage::showFeed);
        showFeed();
    });
}

HomePage::~HomePage() = default;

void HomePage::showFeed() {
    const HomeFeedState state = m_feed ? m_feed->state() : HomeFeedState::loading();
    // Loading shows no banners; every other state keeps what it has.
    m_carousel->setBanners(state.kind == HomeFeedState::Kind::loading ? QList<HomeBanner>() : state.banners);
    m_section->setState(state);
}

void HomePage::startCreation() {
    if (m_entries.startCreation) m_entries.startCreation();
}

void HomePage::uploadScript() {
    if (m_entries.importScript) m_entries.importScript();
}

void HomePage::openCard(const HomeCardModel& card) { m_entries.openInspirationWork(card); }

void HomePage::openBanner(const HomeBanner& banner) { m_entries.openBanner(banner); }

void HomePage::openInspirationSquare() {
    if (m_entries.openCommercial) m_entries.openCommercial();
}

const QImage& HomePage::coveredBackdropPicture() {
    const qreal ratio = devicePixelRatioF();
    if (!m_covered.isNull() && m_covered.deviceIndependentSize().toSize() == size() &&
        m_covered.devicePixelRatio() == ratio)
        return m_covered;
    if (m_firstCover.valid()) {
        const auto first = std::exchange(m_firstCover, {});
        if (m_firstCoverSize == size() && m_firstCoverRatio == ratio) {
            m_covered = first.get();
            return m_covered;
        }
    }
    // Taken at the first paint, so the decode started with the app has the most time to finish.
    if (!m_backdropTaken) {
        m_backdrop = backdropPicture();
        m_backdropTaken = true;
    }
    m_covered = coveredBackdrop(m_backdrop, size(), ratio, appColor(AppPalette::kBackground),
                                appColor(AppPalette::kBackground, 0.68));
    return m_covered;
}

void HomePage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Only the first size: it is the one the first frame waits for. Later sizes are made at their
    // paint, as a window being resized asks for many.
    if (m_firstCoverRatio == 0 && !size().isEmpty()) {
        m_firstCoverSize = size();
        m_firstCoverRatio = devicePixelRatioF();
        m_firstCover = coveredBackdropOnWorker(m_firstCoverSize, m_firstCoverRatio, appColor(AppPalette::kBackground),
                                               appColor(AppPalette::kBackground, 0.68));
    }
}

void HomePage::paintEvent(QPaintEvent* event) {
    const QImage& covered = coveredBackdropPicture();
    // A repaint under the translucent content copies the part it covers (the painter clips to it).
    QPainter painter(this);
    painter.setClipRegion(event->region());
    painter.drawImage(QPoint(0, 0), covered);
}

}  // namespace corvane
