/*
 * Opens a dialog that previews one shot with its dialogue and can submit the shot for
 * regeneration. Both openers check the ids, then loadAndOpen awaits the detail and pushes a
 * ShotDubbingPanel onto the dialog route. The panel builds its content in layoutIn, once the width
 * is known, and again whenever the width crosses the wide threshold; its state outlives that
 * content and refreshControls puts it back on the new widgets. The preview loads its video in a
 * coroutine and uses a generation counter to recognise a load that ends too late. Widgets can die
 * during a co_await, so the coroutines hold them by QPointer and check before touching them.
 */
#include "app/workbench/media/dubbing/shot_dubbing_panel.h"

#include "app/core/app_exceptions.h"
#include "app/core/crash_report_zone.h"
#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_label.h"
#include "app/ui/widgets/app_layout_items.h"
#include "app/ui/media/app_video_controller.h"
#include "app/ui/media/voice_sample_player.h"
#include "app/ui/toast/app_toast.h"
#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_dialog.h"
#include "app/ui/widgets/app_scroll_style.h"
#include "app/ui/widgets/app_spinner.h"
#include "app/workbench/kit/workbench_asset_image.h"
#include "app/workbench/kit/workbench_icons.h"
#include "platform/logger.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {
namespace {

constexpr int kWideFrom = 600;
constexpr int kLeftWidth = 435;
constexpr int kRightWidth = 170;
constexpr int kLineBoxHeight = 148;

QLabel* label(const QString& text, int size, int weight, QColor color) {
    return appLabel(text, {.size = size, .weight = weight, .lineHeight = 1.3, .color = color});
}

// The largest centred rectangle of the given width-to-height ratio inside bounds. Full width is
// tried first, then full height: 9:16 in 1600x900 would need a height of 2844, so it becomes
// 506x900. A ratio of zero or less cannot be divided by and gives the bounds back whole.
QRect fitted(double ratio, const QRect& bounds) {
    if (ratio <= 0 || bounds.isEmpty()) return bounds;
    QSize size(bounds.width(), static_cast<int>(bounds.width() / ratio));
    if (size.height() > bounds.height()) size = QSize(static_cast<int>(bounds.height() * ratio), bounds.height());
    return QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, bounds);
}

// Text that is not wholly a number, such as "12a" or an empty string, gives none, and so do "0"
// and "-3".
std::optional<std::int64_t> positiveId(const QString& text) {
    bool ok = false;
    const qlonglong id = text.toLongLong(&ok);
    if (!ok || id < 1) return std::nullopt;
    return id;
}

// A page that bound no loader looks the same to the caller as a shot without detail: none, and so
// the failure toast.
QCoro::Task<std::optional<StoryboardItem>> loadItem(ShotDubbingServices services, std::int64_t storyboardId,
                                                    std::optional<StoryboardItem> item) {
    if (!services.loadDetail) co_return std::nullopt;
    auto loading = services.loadDetail(storyboardId, std::move(item));
    std::optional<StoryboardItem> loaded = co_await std::move(loading);
    co_return loaded;
}

// Steps 4 to 6 of both openers: load, then open while the context is shown; a toast otherwise.
QCoro::Task<void> loadAndOpen(QPointer<QWidget> context, ShotDubbingServices services, std::int64_t projectId,
                              std::int64_t storyboardId, std::optional<StoryboardItem> item,
                              std::optional<ShotDialogueRecord> dialogue) {
    const QString failed = QString::fromUtf8(kDubbingLoadFailedMessage);
    std::optional<StoryboardItem> detail;
    // The handler only notes the failure. The toast has to wait until context has been checked,
    // because the widget may have gone while the load was suspended.
    bool raised = false;
    try {
        // services is copied here, not moved, since the panel takes it after the load.
        auto loading = loadItem(services, storyboardId, std::move(item));
        std::optional<StoryboardItem> loaded = co_await std::move(loading);
        detail = std::move(loaded);
    } catch (...) {
        raised = true;
        platform::logDebug(QStringLiteral("shot_dubbing.load.error"), exceptionText(std::current_exception()));
    }
    // With the page gone there is nothing to open over and nowhere to show a toast, so the result
    // is dropped.
    if (!context) co_return;
    if (raised || !detail) {
        showErrorToast(context, failed);
        co_return;
    }
    StoryboardItem shown = *detail;
    // The panel's history column therefore starts from the shot's current cover alone.
    shown.historyCoverUrls.clear();
    auto* panel = new ShotDubbingPanel(std::move(shown), projectId, storyboardId, std::move(dialogue), std::move(services));
    AppDialogRouteOptions options;
    // An opacity of 0.85 is 216.75 on the 0 to 255 scale, rounded to 217.
    options.barrierColor = QColor(0, 0, 0, qRound(0.85 * 255));
    if (!AppDialogRoute::push(context, panel, options)) showErrorToast(context, failed);
}

}  // namespace

// Stacks the picture inside m_aspect, where later children lie above earlier ones: image, video
// layer, subtitle. The video starts loading at once, so building a preview is enough to get a
// player when the shot has a URL.
ShotDubbingPreview::ShotDubbingPreview(StoryboardItem item, QString subtitle, bool wide, VideoPlayerFactory players,
                                       QWidget* parent)
    : QWidget(parent), m_item(std::move(item)), m_wide(wide), m_players(std::move(players)) {
    setObjectName(QStringLiteral("voice-subtitle-preview"));
    m_aspect = new QWidget(this);
    m_aspect->setObjectName(QStringLiteral("voice-subtitle-preview-aspect-ratio"));
    m_aspect->setAttribute(Qt::WA_StyledBackground);
    m_aspect->setStyleSheet(QStringLiteral("#voice-subtitle-preview-aspect-ratio { background: #000; border-radius: %1px; }")
                                .arg(wide ? 0 : 16));
    m_image = new WorkbenchAssetImage({.key = QStringLiteral("voice-subtitle-preview-image"),
                                       .source = m_item.coverUrl,
                                       .fit = AppImageFit::cover,
                                       .use = AppImageUseCase::preview},
                                      m_aspect);
    // The spinner, failure text and play button exist only together with m_videoLayer.
    // refreshVideo and resizeEvent rely on this: they test the layer and then use the other three
    // unchecked.
    if (!previewUrl().isEmpty()) {
        m_videoLayer = new QWidget(m_aspect);
        m_videoLayer->setObjectName(QStringLiteral("voice-subtitle-preview-video"));
        m_progress = new AppSpinner(m_videoLayer);
        m_failure = label(QStringLiteral("视频加载失败"), 14, 600, appColor(AppPalette::kMainText));
        m_failure->setParent(m_videoLayer);
        m_failure->setAlignment(Qt::AlignCenter);
        m_play = new AppButton(QStringLiteral("播放"), AppButtonVariant::secondary, AppButtonSize::small, m_videoLayer);
        m_play->setObjectName(QStringLiteral("voice-subtitle-preview-play"));
        m_play->setIcon(AppGlyph::play);
        connect(m_play, &AppButton::clicked, this, [this] { runInZone(togglePlay()); });
    }
    const QString text = subtitle.trimmed();
    // A dialogue that is just 无 ("none") counts as no subtitle. The trimmed text serves only for
    // this test; the label shows the subtitle as given.
    if (wide && !text.isEmpty() && text != QStringLiteral("无")) {
        m_subtitle = label(subtitle, 26, 900, appColor(AppPalette::kWhite));
        m_subtitle->setObjectName(QStringLiteral("voice-subtitle-preview-subtitle"));
        m_subtitle->setParent(m_aspect);
        m_subtitle->setAlignment(Qt::AlignCenter);
        m_subtitle->setWordWrap(true);
        auto* shadow = new QGraphicsDropShadowEffect(m_subtitle);
        shadow->setColor(QColor(0, 0, 0, 200));
        shadow->setBlurRadius(8);
        shadow->setOffset(0, 2);
        m_subtitle->setGraphicsEffect(shadow);
    }
    // Sets the first visibility before the load starts, so the spinner is already up while the
    // player opens.
    refreshVideo();
    runInZone(loadVideo());
}

// A load still suspended at this point finds its QPointer empty when it resumes and releases its
// own controller.
ShotDubbingPreview::~ShotDubbingPreview() { releaseVideo(); }

bool ShotDubbingPreview::isPlaying() const {
    return m_controller && m_controller->controller() && m_controller->controller()->value().isPlaying;
}

// Opens the player for the shot's URL and publishes it in m_controller only once it is
// initialized, so the other methods do not see a half-open one. Does nothing without a URL, for
// the URL already loaded or while video media is off.
QCoro::Task<void> ShotDubbingPreview::loadVideo() {
    QPointer self(this);
    const QString url = previewUrl();
    if (url.isEmpty() || url == m_loadedUrl || !isVideoMediaEnabled()) co_return;
    // Marks this load as the current one. If the first load takes 1 and releaseVideo then raises
    // the counter to 2, the load resumes with 1, sees the mismatch and discards its player.
    const int generation = ++m_generation;
    std::shared_ptr<AppVideoController> controller;
    try {
        controller = std::make_shared<AppVideoController>(m_players.createVideoPlayerController(url));
        auto opening = controller->initialize();
        co_await std::move(opening);
    } catch (const std::exception& error) {
        // The controller is null when the factory itself threw. Its release is started without
        // waiting, because co_await is not allowed inside a catch handler.
        if (controller) runInZone(controller->release());
        // self has to be tested first: the other two conditions read members of a widget that may
        // be destroyed. A failure of an outdated load is not shown.
        if (!self || generation != m_generation || url != previewUrl()) co_return;
        m_error = QString::fromUtf8(error.what());
        refreshVideo();
        co_return;
    }
    // The same test as after a failure, but here the player opened and nobody else owns it, so it
    // must be released before leaving.
    if (!self || generation != m_generation || url != previewUrl()) {
        runInZone(controller->release());  // late: the pane moved on
        co_return;
    }
    m_controller = controller;
    m_loadedUrl = url;
    m_error.reset();
    // The connection is kept so that releaseVideo can cut it before the player is torn down.
    m_listener = connect(controller->controller(), &platform::VideoPlayerController::valueChanged, this,
                         [this] { refreshVideo(); });
    refreshVideo();
}

// Can be called repeatedly: closing the dialog and the destructor both come here, and the later
// call finds no controller left.
void ShotDubbingPreview::releaseVideo() {
    // Raised even when there is no controller yet, since this is what makes a load under way give
    // up its result.
    ++m_generation;
    // Disconnected before the release, so value changes during the teardown no longer reach
    // refreshVideo.
    disconnect(m_listener);
    if (m_controller) runInZone(m_controller->release());
    m_controller.reset();
    // Forgetting the URL lets a later loadVideo open the same video again instead of taking it for
    // loaded.
    m_loadedUrl.clear();
    m_error.reset();
}

// Sends the command only. The button's label and icon change when the player reports its new value
// and the listener runs refreshVideo.
QCoro::Task<void> ShotDubbingPreview::togglePlay() {
    // The local copy keeps the controller alive across the await even if releaseVideo resets the
    // member meanwhile. Nothing of this widget is touched after the await, so no QPointer is
    // needed.
    const auto controller = m_controller;
    if (!controller) co_return;
    if (controller->controller()->value().isPlaying) {
        auto pausing = controller->pause();
        co_await std::move(pausing);
    } else {
        auto playing = controller->play();
        co_await std::move(playing);
    }
}

// Derives the visibility of the video widgets from two facts, an error and an initialized player.
// An error shows only the failure text, neither of them shows the spinner, and a ready player
// shows the surface and the play button.
void ShotDubbingPreview::refreshVideo() {
    if (!m_videoLayer) return;
    const bool ready = m_controller && m_controller->controller() && m_controller->controller()->value().isInitialized;
    // Value changes come here many times, but the surface is made once, on the first ready state.
    if (ready && !m_surface) {
        m_surface = m_controller->controller()->createSurface(m_videoLayer);
        m_surface->setObjectName(QStringLiteral("voice-subtitle-preview-surface"));
        m_surface->setAttribute(Qt::WA_TransparentForMouseEvents);
        // A new child lands on top of its siblings, so it is lowered beneath the spinner, the
        // message and the play button.
        m_surface->lower();
        m_surface->show();
    }
    m_failure->setVisible(m_error.has_value());
    m_progress->setVisible(!m_error && !ready);
    m_play->setVisible(!m_error && ready);
    if (m_surface) m_surface->setVisible(!m_error && ready);
    const bool playing = isPlaying();
    m_play->setLabel(playing ? QStringLiteral("暂停") : QStringLiteral("播放"));
    m_play->setIcon(playing ? AppGlyph::pause : AppGlyph::play);
    // Until a player shows a frame, the image shows through.
    m_videoLayer->setVisible(m_error || ready || isVideoMediaEnabled());
    if (m_subtitle) m_subtitle->raise();
    // A null event asks for a new layout without a resize: the surface may be new, and the
    // button's width can change with its label.
    resizeEvent(nullptr);
}

// Also called by refreshVideo with a null event, which must not reach the base class.
void ShotDubbingPreview::resizeEvent(QResizeEvent* event) {
    if (event) QWidget::resizeEvent(event);
    // The wide layout shows a portrait 9:16 box, the narrow one a landscape 16:9 box, each centred
    // in the widget.
    m_aspect->setGeometry(fitted(m_wide ? 9.0 / 16.0 : 16.0 / 9.0, rect()));
    const QRect box = m_aspect->rect();
    m_image->setGeometry(box);
    if (m_videoLayer) {
        m_videoLayer->setGeometry(box);
        m_progress->move(box.center() - QPoint(m_progress->width() / 2, m_progress->height() / 2));
        m_failure->setGeometry(box);
        const QSize play = m_play->sizeHint();
        m_play->setGeometry(box.width() - play.width() - 12, box.height() - play.height() - 12, play.width(), play.height());
        // The video keeps its own ratio inside the box, so one of another shape leaves margins
        // instead of being stretched.
        if (m_surface && m_controller) m_surface->setGeometry(fitted(m_controller->aspectRatio(), box));
    }
    if (m_subtitle) {
        const int height = m_subtitle->heightForWidth(box.width() - 32);
        // Puts the label's centre 78% of the way from the middle of the box to its bottom. In a
        // box 900 high, a label of 60 gets 450 + 351 - 30 = 771. A label of 400 would start at 601
        // and run out of the box, so the limit on the next line moves it up to 500.
        const int y = box.height() / 2 + static_cast<int>(0.78 * box.height() / 2) - height / 2;
        m_subtitle->setGeometry(16, std::min(y, box.height() - height), box.width() - 32, height);
    }
}

// The initializers depend on the members' declaration order: m_lines reads m_item, and m_player
// reads m_services, so both sources must stay declared first. The raw dialogue is preferred when
// the item has one. No content is built here, because the width that picks the layout is not known
// yet.
ShotDubbingPanel::ShotDubbingPanel(StoryboardItem item, std::int64_t projectId, std::int64_t storyboardId,
                                   std::optional<ShotDialogueRecord> dialogue, ShotDubbingServices services,
                                   QWidget* parent)
    : AppDialogContent(parent),
      m_item(std::move(item)),
      m_projectId(projectId),
      m_storyboardId(storyboardId),
      m_dialogue(std::move(dialogue)),
      m_services(std::move(services)),
      m_lines(dubbingLinesOfDialogue(m_item.dialogueRaw.value_or(m_item.dialogue))),
      m_player(std::make_unique<VoiceSamplePlayer>(m_services.players)),
      m_layout(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("voice-subtitle-panel"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    connect(m_player.get(), &VoiceSamplePlayer::changed, this, [this] { refreshControls(); });
}

ShotDubbingPanel::~ShotDubbingPanel() { m_player->release(); }

// Takes the whole area. A resize that stays on one side of the threshold keeps the content and a
// playing video; crossing it builds a new preview, which loads its video afresh.
QRect ShotDubbingPanel::layoutIn(const QRect& area) {
    const bool wide = area.width() >= kWideFrom;
    // m_wide starts as true, so the first wide layout is no change of mode and is built only
    // because m_content is still null.
    if (wide != m_wide || !m_content) {
        m_wide = wide;
        rebuild();
    }
    return area;
}

void ShotDubbingPanel::showEvent(QShowEvent* event) {
    AppDialogContent::showEvent(event);
    // Show events can come more than once; a second connection would run the closing handler
    // twice. The flag is set only when a route is found, so a show without one tries again next
    // time.
    if (m_followsRoute) return;
    if (auto* route = AppDialogRoute::of(this)) {
        m_followsRoute = true;
        // Closing stops the video and the sample at once, not when the layer's widgets go.
        connect(route, &AppDialogRoute::popped, this, [this] {
            if (m_preview) m_preview->releaseVideo();
            m_player->release();
        });
    }
}

void ShotDubbingPanel::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), appColor(AppPalette::kBackground)); }

// The build function must point m_preview, m_regenerate and m_errorLabel at its new widgets, since
// the earlier ones go with the old content. refreshControls comes last to carry a running submit
// or an error over to them.
void ShotDubbingPanel::rebuild() {
    clearLayoutItems(m_layout);  // only the content
    m_content = m_wide ? buildWide() : buildNarrow();
    m_layout->addWidget(m_content);
    m_content->show();
    refreshControls();
}

// Builds one read-only label per line, or a single message when there are none. Both layouts use
// it and differ only in the spacing.
QWidget* ShotDubbingPanel::buildLineList(bool compact) {
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("voice-subtitle-lines"));
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(compact ? 6 : 10);
    if (m_lines.lines.empty()) {
        // A shot without dialogue has nothing to show; dialogue that could not be read says why.
        const bool unreadable = m_lines.error && *m_lines.error != QString::fromUtf8(kDubbingLinesEmpty);
        auto* empty = label(unreadable ? *m_lines.error : QStringLiteral("暂无配音与字幕数据"), 14, 500,
                            appColor(unreadable ? AppPalette::kError : AppPalette::kMutedText));
        empty->setObjectName(unreadable ? QStringLiteral("voice-subtitle-lines-unreadable")
                                        : QStringLiteral("voice-subtitle-lines-empty"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setFixedHeight(kLineBoxHeight);
        column->addWidget(empty);
        return list;
    }
    for (std::size_t i = 0; i < m_lines.lines.size(); ++i) {
        const auto& line = m_lines.lines[i];
        const auto text = line.find("line");
        // Parsing guarantees that "line" is there, not that it is a string. A value such as 5
        // gives a blank row, so row numbers still match the indices in m_lines.
        auto* row = label(text != line.end() && text->is_string() ? QString::fromStdString(text->get<std::string>()) : QString(),
                          14, 500, appColor(AppPalette::kMainText));
        row->setObjectName(QStringLiteral("storyboard-%1-line-%2").arg(m_storyboardId).arg(i));
        row->setWordWrap(true);
        column->addWidget(row);
    }
    return list;
}

// The caller has to store the button in m_regenerate, or refreshControls cannot enable it or show
// its progress.
AppButton* ShotDubbingPanel::buildRegenerate() {
    auto* button = new AppButton(QStringLiteral("重新生成"), AppButtonVariant::primary, AppButtonSize::medium);
    button->setObjectName(QStringLiteral("voice-subtitle-regenerate"));
    button->setIcon(workbenchIcon(WorkbenchGlyph::refresh));
    connect(button, &AppButton::clicked, this, [this] { runInZone(regenerate()); });
    return button;
}

// Lays out three columns: the outer two have fixed widths, and the preview between them takes what
// remains.
QWidget* ShotDubbingPanel::buildWide() {
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(24, 20, 24, 20);
    row->setSpacing(24);

    auto* left = new QWidget;
    left->setFixedWidth(kLeftWidth);
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(16);
    auto* back = new AppButton(QStringLiteral("返回"), AppButtonVariant::secondary, AppButtonSize::medium);
    back->setObjectName(QStringLiteral("voice-subtitle-back"));
    back->setIcon(workbenchIcon(WorkbenchGlyph::arrowBack));
    connect(back, &AppButton::clicked, this, [this] { AppDialogRoute::popFrom(this); });
    leftColumn->addWidget(back, 0, Qt::AlignLeft);
    leftColumn->addWidget(label(QStringLiteral("配音与字幕预览"), 20, 800, appColor(AppPalette::kMainText)));
    leftColumn->addWidget(buildLineList(false));
    leftColumn->addStretch(1);
    // Created empty; refreshControls fills it and hides it while there is no error.
    m_errorLabel = label({}, 13, 500, appColor(AppPalette::kError));
    m_errorLabel->setObjectName(QStringLiteral("voice-subtitle-error"));
    m_errorLabel->setWordWrap(true);
    leftColumn->addWidget(m_errorLabel);
    m_regenerate = buildRegenerate();
    leftColumn->addWidget(m_regenerate);
    row->addWidget(left);

    QStringList subtitles;
    // Values that are not strings are left out here, so they add no blank row to the subtitle. All
    // lines are shown together, one below the other.
    for (const auto& line : m_lines.lines)
        if (const auto text = line.find("line"); text != line.end() && text->is_string())
            subtitles << QString::fromStdString(text->get<std::string>());
    m_preview = new ShotDubbingPreview(m_item, subtitles.join(QLatin1Char('\n')), true, m_services.players);
    row->addWidget(m_preview, 1);

    auto* right = new QWidget;
    right->setFixedWidth(kRightWidth);
    auto* rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    rightColumn->setSpacing(10);
    rightColumn->addWidget(label(QStringLiteral("历史记录"), 16, 700, appColor(AppPalette::kMainText)));
    QStringList covers;
    // The current cover goes first, ahead of the earlier ones, and a blank one is skipped so it
    // takes no slot.
    if (!m_item.coverUrl.trimmed().isEmpty()) covers << m_item.coverUrl;
    for (const auto& url : m_item.historyCoverUrls) covers << url;
    // At most three thumbnails: a cover with four earlier ones makes five entries, of which the
    // cover and the first two earlier ones appear.
    for (int i = 0; i < std::min<qsizetype>(3, covers.size()); ++i) {
        auto* thumbnail = new WorkbenchAssetImage({.key = QStringLiteral("voice-subtitle-history-%1").arg(i),
                                                   .source = covers[i],
                                                   .fit = AppImageFit::cover,
                                                   .use = AppImageUseCase::thumbnail});
        thumbnail->setFixedSize(82, 76);
        rightColumn->addWidget(thumbnail);
    }
    rightColumn->addStretch(1);
    row->addWidget(right);
    return content;
}

// Only the middle part scrolls; the header with the close button and the bar with the actions stay
// in place above and below it.
QWidget* ShotDubbingPanel::buildNarrow() {
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("voice-subtitle-mobile-layout"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("voice-subtitle-mobile-header"));
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 12, 16, 12);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(label(QStringLiteral("配音与字幕"), 18, 800, appColor(AppPalette::kMainText)));
    // The shot number is padded to two digits: 7 becomes 07, while 123 stays as it is. The title
    // is appended after the formatting, so a %1 inside it is left alone.
    const QString shot = QStringLiteral("镜头 ") + QStringLiteral("%1").arg(m_item.shotNo, 2, 10, QLatin1Char('0')) +
                         QStringLiteral(" · ") + m_item.title;
    auto* subtitle = label(shot, 12, 400, appColor(AppPalette::kMutedText));
    subtitle->setObjectName(QStringLiteral("voice-subtitle-mobile-shot"));
    titles->addWidget(subtitle);
    headerRow->addLayout(titles, 1);
    auto* close = new AppButton(QStringLiteral("关闭"), AppButtonVariant::text, AppButtonSize::small);
    close->setObjectName(QStringLiteral("voice-subtitle-mobile-close"));
    connect(close, &AppButton::clicked, this, [this] { AppDialogRoute::popFrom(this); });
    headerRow->addWidget(close);
    column->addWidget(header);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    applyAppScrollStyle(scroll);
    auto* body = new QWidget;
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(16, 0, 16, 16);
    bodyColumn->setSpacing(14);
    m_preview = new ShotDubbingPreview(m_item, {}, false, m_services.players);
    auto* previewHolder = new QWidget;
    previewHolder->setObjectName(QStringLiteral("voice-subtitle-mobile-preview"));
    auto* holderLayout = new QVBoxLayout(previewHolder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    holderLayout->addWidget(m_preview);
    // The body's side margins of 16 each come off the width: a panel 352 wide gives 320, and so a
    // holder at least 180 high for 16:9. The lower bound of 1 covers a panel that has no width
    // yet.
    const int previewWidth = std::max(1, width() - 32);
    previewHolder->setMinimumHeight(previewWidth * 9 / 16);
    bodyColumn->addWidget(previewHolder);
    bodyColumn->addWidget(buildLineList(true));
    if (!m_lines.lines.empty()) {
        auto* note = label(QStringLiteral("字幕将跟随台词自动对齐，导出前仍可继续修改。"), 12, 400, appColor(AppPalette::kMutedText));
        note->setObjectName(QStringLiteral("voice-subtitle-mobile-note"));
        note->setWordWrap(true);
        bodyColumn->addWidget(note);
    }
    m_errorLabel = label({}, 13, 500, appColor(AppPalette::kError));
    m_errorLabel->setObjectName(QStringLiteral("voice-subtitle-error"));
    m_errorLabel->setWordWrap(true);
    bodyColumn->addWidget(m_errorLabel);
    bodyColumn->addStretch(1);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);

    auto* divider = new QWidget;
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette line = divider->palette();
    line.setColor(QPalette::Window, appColor(AppPalette::kBorder));
    divider->setPalette(line);
    column->addWidget(divider);

    auto* bar = new QWidget;
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(16, 12, 16, 12);
    barRow->setSpacing(12);
    auto* history = new AppButton(QStringLiteral("历史"), AppButtonVariant::secondary, AppButtonSize::medium);
    history->setObjectName(QStringLiteral("voice-subtitle-mobile-history"));
    history->setFixedSize(86, 44);
    connect(history, &AppButton::clicked, this, [this] { openHistory(); });
    barRow->addWidget(history);
    m_regenerate = buildRegenerate();
    m_regenerate->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    barRow->addWidget(m_regenerate, 1);
    column->addWidget(bar);
    return content;
}

void ShotDubbingPanel::openHistory() {
    auto* body = label(QStringLiteral("暂无历史记录"), 14, 500, appColor(AppPalette::kMutedText));
    body->setObjectName(QStringLiteral("voice-subtitle-history-empty"));
    body->setAlignment(Qt::AlignCenter);
    body->setMinimumHeight(120);
    AppDialogRoute::push(this, new AppDialog({.title = QStringLiteral("历史记录"), .body = body, .useAppSurface = true}));
}

// The one place that turns m_submitting, m_error and m_lines into widget state, so each change to
// them is followed by a call. The null checks cover calls made before the first layout has built
// the widgets.
void ShotDubbingPanel::refreshControls() {
    if (m_regenerate) {
        // Comparing the set with its own size leaves only the other half of matches: that there is
        // no error. Without a dialogue record the button stays disabled even if the lines are
        // readable.
        const bool enabled = m_dialogue && !m_lines.lines.empty() && m_lines.matches(m_lines.lines.size()) &&
                             !m_submitting && m_services.regenerate;
        m_regenerate->setEnabled(enabled);
        m_regenerate->setLoading(m_submitting);
        m_regenerate->setLabel(m_submitting ? QStringLiteral("提交中...") : QStringLiteral("重新生成"));
    }
    if (m_errorLabel) {
        m_errorLabel->setText(m_error.value_or(QString()));
        m_errorLabel->setVisible(m_error.has_value());
    }
}

// An index out of range leaves the lines as they are. The message of an earlier failed submit is
// cleared, as it no longer concerns the current text.
void ShotDubbingPanel::editLineText(std::size_t index, const QString& text) {
    m_lines = m_lines.withLineText(index, text);
    m_error.reset();
    refreshControls();
}

// Submits the shot with the current lines, then closes the dialog on success or shows the reason
// and allows another try.
QCoro::Task<void> ShotDubbingPanel::regenerate() {
    QPointer self(this);
    // Checked here as well as on the button, because this method is public and can be called
    // without it.
    if (m_submitting || !m_dialogue || !m_services.regenerate) co_return;
    const auto payload = m_lines.toPayload();
    if (!payload) co_return;
    // Set before the first suspension, so a second call made while the request runs returns at the
    // guard above.
    m_submitting = true;
    m_error.reset();
    refreshControls();
    // A copy in the coroutine's own frame: the panel, and m_services with it, may be destroyed
    // while the call is suspended, and the callable has to outlive its running task.
    const auto regenerateShot = m_services.regenerate;
    std::optional<QString> error;
    bool applied = false;
    try {
        auto running = regenerateShot(m_item, *payload);
        const WorkbenchCommandOutcome<> outcome = co_await std::move(running);
        applied = outcome.isApplied();
        // A refusal may bring its own message; the general one stands in when it does not.
        if (!applied) error = outcome.message.value_or(QString::fromUtf8(kDubbingRegenerateFailedMessage));
    } catch (...) {
        error = QString::fromUtf8(kDubbingRegenerateFailedMessage);
    }
    // Up to here only locals were written after the await, so a panel closed in the meantime is
    // left without touching its members.
    if (!self) co_return;
    m_submitting = false;
    if (applied) {
        // Closing the route fires its popped signal, which stops the video and the sample player.
        AppDialogRoute::popFrom(this);
        co_return;
    }
    m_error = error;
    refreshControls();
}

// Checks run from cheap to costly: the ids, then the edit lock, then the load. Each refusal
// returns before any panel is created.
QCoro::Task<void> openShotDubbingPanel(QPointer<QWidget> context, ShotDubbingServices services, QString storyboardId,
                                       std::optional<ShotDialogueRecord> dialogue) {
    const WorkbenchState state = services.state ? services.state() : WorkbenchState{};
    const std::optional<std::int64_t> id = positiveId(storyboardId);
    if (!state.projectId || *state.projectId < 1 || !id) {
        if (context) showErrorToast(context, QString::fromUtf8(kDubbingLoadFailedMessage));
        co_return;
    }
    // The lock is asked with the parsed number written out again, so an id given as "007" is
    // looked up as "7".
    if (services.isGenerating && services.isGenerating(QString::number(*id))) {
        if (context) showInfoToast(context, QStringLiteral("该分镜正在生成，暂不可编辑"));
        co_return;
    }
    auto opening = loadAndOpen(context, std::move(services), *state.projectId, *id, std::nullopt, std::move(dialogue));
    co_await std::move(opening);
}

QCoro::Task<void> openShotDubbingPanelForStoryboard(QPointer<QWidget> context, ShotDubbingServices services,
                                                    StoryboardItem item) {
    const WorkbenchState state = services.state ? services.state() : WorkbenchState{};
    // The id is read before the item is moved into loadAndOpen below.
    const std::optional<std::int64_t> id = positiveId(item.id);
    if (!state.projectId || *state.projectId < 1 || !id) {
        if (context) showErrorToast(context, QString::fromUtf8(kDubbingLoadFailedMessage));
        co_return;
    }
    // No dialogue record is passed, so the panel opened this way shows its lines with the
    // regenerate button disabled.
    auto opening = loadAndOpen(context, std::move(services), *state.projectId, *id, std::move(item), std::nullopt);
    co_await std::move(opening);
}

}  // namespace corvane
