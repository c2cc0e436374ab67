/*
 * Shows one work's detail with a player, its episodes, its texts and a fork button, in a desktop
 * or a compact layout chosen by width. The view holds the model and one InspirationEpisodePlayer
 * for its whole life, while the body is deleted and built anew when the width crosses
 * kCompactBelow. Picking an episode sets the index in the player, refreshes the highlight, cover
 * and texts from it, and starts a load; the player's changed signal then has the pane choose
 * between video, cover and retry button. Both builders leave the selection unmarked and rely on
 * refreshSelection, which relayout calls after them.
 */
#include "app/discover/inspiration_work_detail_view.h"

#include "app/core/crash_report_zone.h"
#include "app/ui/app_theme.h"
#include "app/ui/media/app_video_controller.h"
#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_elided_label.h"
#include "app/ui/widgets/app_icon_button.h"
#include "app/ui/widgets/app_image.h"
#include "app/ui/widgets/app_label.h"
#include "app/ui/widgets/app_pressable.h"
#include "app/ui/widgets/app_scroll_style.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace corvane {

namespace {

// Alpha runs from 0 to 255: 26 is about a tenth, 128 about half and 189 about three quarters.
QString rgba(QRgb colour, int alpha = 255) {
    const QColor c = QColor::fromRgb(colour);
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}

// The key serves as object name and as the "#key" selector, so the rule styles this box and does
// not spread to its children. WA_StyledBackground has the plain widget draw the sheet's background
// and border. The style must be bare declarations, as the braces are added here.
QWidget* styledBox(const QString& key, const QString& style) {
    auto* box = new QWidget;
    box->setObjectName(key);
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#%1 { %2 }").arg(key, style));
    return box;
}

// Wrapping is on from the start; callers that need a single line, such as the chips and the
// duration, turn it off again.
QLabel* text(const QString& value, int size, int weight, QRgb colour = AppPalette::kMainText) {
    auto* label = appLabel(value, AppTextStyle{.size = size, .weight = weight, .color = appColor(colour)});
    label->setWordWrap(true);
    return label;
}

QWidget* divider() {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 20, 0, 20);
    auto* line = styledBox(QStringLiteral("inspiration-detail-divider"),
                           QStringLiteral("background: %1;").arg(rgba(AppPalette::kBorder)));
    line->setFixedHeight(1);
    column->addWidget(line);
    return box;
}

// Only the given direction may show a bar. The content becomes the scroll area's own, and both it
// and the viewport stay unpainted so the view's background shows through.
QScrollArea* scrollOf(QWidget* content, const QString& key, Qt::Orientation orientation) {
    auto* scroll = new QScrollArea;
    scroll->setObjectName(key);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(orientation == Qt::Horizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(orientation == Qt::Vertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    content->setAttribute(Qt::WA_TranslucentBackground);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    applyAppScrollStyle(scroll);
    return scroll;
}

AppImage* roleImage(const QString& url, int index, int radius) {
    auto* image = new AppImage({.source = url, .fit = AppImageFit::cover});
    image->setObjectName(QStringLiteral("inspiration-role-image-") + QString::number(index));
    image->setClipRadius(radius);
    return image;
}

// A box at 16:9 in a vertical scroll. Its height follows the scroll's own width, never the box's:
// the box's width moves with the scroll bar, the bar with the content's height, and a height taken
// from that width could show and hide the bar without end (a resize recursion that overflowed the
// stack at some window widths).
class WideBox : public QWidget {
public:
    explicit WideBox(QWidget* child) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(child);
        setFixedHeight(180);
    }

    // Follows scroll's width less the horizontal margins around the box.
    void follow(QWidget* scroll, int margins) {
        m_scroll = scroll;
        m_margins = margins;
        scroll->installEventFilter(this);
        fit();
    }

protected:
    // The event is only observed: the scroll area still handles its own resize afterwards.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_scroll && event->type() == QEvent::Resize) fit();
        return QWidget::eventFilter(watched, event);
    }

private:
    void fit() {
        if (!m_scroll) return;
        // Multiplies before dividing, since 9 / 16 alone would be 0 in whole numbers. A scroll of
        // 375 with margins of 24 leaves 351 and gives a height of 197; a scroll narrower than its
        // margins gives 0.
        const int wanted = std::max(0, m_scroll->width() - m_margins) * 9 / 16;
        // Comparing the minimum too makes sure the height is really fixed and not just equal by
        // chance; when both match, no new layout pass is started.
        if (height() != wanted || minimumHeight() != wanted) setFixedHeight(wanted);
    }

    QPointer<QWidget> m_scroll;
    int m_margins = 0;
};

// The compact author circle: the avatar, or the author's first character when it cannot show.
QWidget* compactAvatar(const QString& url, const QString& author) {
    // A first character outside the 16-bit range, such as an emoji, takes two QChars in a QString.
    // Taking just one would leave half a character, so a high surrogate brings its partner along.
    auto* initial = text(author.isEmpty() ? QString() : author.left(author.at(0).isHighSurrogate() ? 2 : 1), 17, 900,
                         AppPalette::kAccent);
    initial->setAlignment(Qt::AlignCenter);
    initial->setObjectName(QStringLiteral("inspiration-detail-author-initial"));
    auto* image = new AppImage({.source = url, .fallback = initial, .fit = AppImageFit::cover, .width = 42, .height = 42});
    image->setObjectName(QStringLiteral("inspiration-detail-avatar"));
    image->setFixedSize(42, 42);
    // Half of the side of 42, which makes the square a circle.
    image->setClipRadius(21);
    return image;
}

}  // namespace

// Holds a cover, a retry button and, once there is a controller, a video surface, and shows one of
// them at a time. With fitWholeCover the whole picture is visible with bars at its sides or ends;
// otherwise it fills the pane and is cropped. The first refresh is needed because a pane built by
// a later relayout joins a player that may already have a controller or an error.
InspirationPlayerPane::InspirationPlayerPane(InspirationEpisodePlayer* player, bool fitWholeCover, QWidget* parent)
    : QWidget(parent), m_player(player), m_fitWhole(fitWholeCover) {
    m_cover = new AppImage({.fit = fitWholeCover ? AppImageFit::contain : AppImageFit::cover}, this);
    m_cover->setObjectName(QString::fromLatin1(kCoverKey));
    m_retry = new AppButton(InspirationEpisodePlayer::kPlaybackFailedText, AppButtonVariant::outline,
                            AppButtonSize::small, this);
    m_retry->setObjectName(QString::fromLatin1(kRetryKey));
    connect(m_retry, &QAbstractButton::clicked, this, [this] {
        // The retry runs the same loadEpisode as the first load, for the episode selected at that
        // moment.
        if (m_player) runInZone(m_player->loadEpisode());
    });
    connect(player, &InspirationEpisodePlayer::changed, this, &InspirationPlayerPane::refresh);
    refresh();
}

// Changes the picture only; whether the cover can be seen is decided in refresh.
void InspirationPlayerPane::setCover(const QString& url) { static_cast<AppImage*>(m_cover)->setSource(url); }

void InspirationPlayerPane::refresh() {
    AppVideoController* controller = m_player ? m_player->controller() : nullptr;
    // The player may announce many changes for one controller, so the surface is replaced only
    // when the controller itself is another one. The new controller is remembered even when it has
    // no surface to give, in which case the cover stays.
    if (controller != m_surfaceController) {
        if (m_surface) m_surface->deleteLater();
        m_surface = nullptr;
        m_surfaceController = controller;
        if (controller && controller->controller()) {
            m_surface = controller->controller()->createSurface(this);
            m_surface->setObjectName(QString::fromLatin1(kSurfaceKey));
            // The surface lets the mouse through, so it takes no clicks or hover from the widgets
            // around it.
            m_surface->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
    }
    // Video wins over an error, and an error over the cover. While a controller is still getting
    // ready, video is false and, without an error, the cover stands in for the picture.
    const bool video = controller && controller->isInitialized() && m_surface;
    const bool failed = !video && m_player && m_player->errorText();
    if (m_surface) m_surface->setVisible(video);
    m_cover->setVisible(!video && !failed);
    m_retry->setVisible(failed);
    if (failed) m_retry->setLabel(*m_player->errorText());
    // A new surface has no geometry yet and a new label changes the button's size, so everything
    // is placed again.
    place();
}

// The surface takes the full width unless that makes it too high, then the full height, and is
// centred. In a pane of 640x300 a 16:9 video would need 360 rows, so it becomes 533x300 at x 53.
// An aspect ratio of 0 or less counts as 16:9, which also avoids dividing by zero.
void InspirationPlayerPane::place() {
    m_cover->setGeometry(rect());
    if (m_surface && m_surfaceController) {
        const double ratio = m_surfaceController->aspectRatio() > 0 ? m_surfaceController->aspectRatio() : 16.0 / 9.0;
        QSize size(width(), qRound(width() / ratio));
        if (size.height() > height()) size = QSize(qRound(height() * ratio), height());
        m_surface->setGeometry(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
    }
    m_retry->adjustSize();
    m_retry->move((width() - m_retry->width()) / 2, (height() - m_retry->height()) / 2);
}

void InspirationPlayerPane::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

InspirationWorkDetailView::InspirationWorkDetailView(InspirationWorkDetailModel model, platform::Clock* clock,
                                                     InspirationPlayerFactory factory, QWidget* parent)
    : QWidget(parent), m_model(std::move(model)) {
    setObjectName(QStringLiteral("inspiration-work-detail"));
    QList<qint64> ids;
    // The ids are listed in the order of the episodes, so an index in the player and an index in
    // m_model.episodes mean the same episode.
    for (const auto& episode : m_model.episodes) ids.append(episode.episodeId);
    // Reads the loader from m_model because the parameter was moved from above. The player must
    // exist before relayout, since the panes connect to it and refreshSelection asks it for the
    // index. As a child of the view and not of the body, it keeps its state when the layout is
    // switched.
    m_player = new InspirationEpisodePlayer(ids, m_model.loadPlaybackSource, clock, std::move(factory), this);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    relayout(width() < kCompactBelow);
    // Loading starts last, when the pane is already listening for changes.
    runInZone(m_player->loadEpisode());
}

// The player is disposed of while the panes still exist; the child widgets are deleted after this
// body has run.
InspirationWorkDetailView::~InspirationWorkDetailView() { m_player->dispose(); }

void InspirationWorkDetailView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), appColor(AppPalette::kBackground));
}

void InspirationWorkDetailView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool compact = width() < kCompactBelow;
    // The body is rebuilt only when the width crosses the bound; within one layout the Qt layouts
    // do the resizing.
    if (compact != m_compact) relayout(compact);
}

// m_built lets the first call through even when the wanted layout equals the starting value of
// m_compact. The lists are emptied before the body goes, as they point into it, and are filled
// again by the builder. m_compact must be set before refreshSelection, which picks the style of
// the entries by it.
void InspirationWorkDetailView::relayout(bool compact) {
    if (m_built && compact == m_compact) return;
    m_built = true;
    m_compact = compact;
    m_entries.clear();
    m_panes.clear();
    delete m_body;
    m_body = compact ? buildCompact() : buildDesktop();
    m_layout->addWidget(m_body);
    refreshSelection();
}

// The flag is kept in the model as well as on the button, so a button built by a later relayout
// starts with the right label and enabled state.
void InspirationWorkDetailView::setForking(bool forking) {
    if (forking == m_model.isForking) return;
    m_model.isForking = forking;
    if (m_fork) {
        m_fork->setLabel(forking ? kForkingText : kForkText);
        m_fork->setEnabled(!forking);
    }
}

void InspirationWorkDetailView::selectEpisode(int index) {
    // A tap on the episode already selected is ignored and does not start its load again.
    if (index == m_player->selectedEpisodeIndex()) return;
    // The index goes into the player first: refreshSelection reads it back from there, and
    // loadEpisode is given no index of its own.
    m_player->setSelectedEpisodeIndex(index);
    refreshSelection();
    runInZone(m_player->loadEpisode());
}

// The one place where the selection becomes visible, called after a choice and after each new
// body. Entry k stands for episode k, so the order of m_entries must follow the episodes.
void InspirationWorkDetailView::refreshSelection() {
    const int selected = m_player->selectedEpisodeIndex();
    for (int k = 0; k < m_entries.size(); ++k) {
        QWidget* inner = m_entries.at(k);
        const bool on = k == selected;
        if (m_compact) {
            // The compact rule also colours the label inside the chip, which the id selector alone
            // would not reach.
            inner->setStyleSheet(QStringLiteral("#%1 { border: 1px solid %2; background: %3; border-radius: 16px; }"
                                                " QLabel { color: %4; }")
                                     .arg(inner->objectName(), on ? rgba(AppPalette::kAccent) : rgba(AppPalette::kBorder),
                                          on ? rgba(AppPalette::kAccent, 26) : rgba(AppPalette::kSurface),
                                          on ? rgba(AppPalette::kAccent) : rgba(AppPalette::kMainText)));
        } else {
            // The unselected entry keeps a transparent border of the same 2 pixels, so its text
            // does not shift sideways when it is selected.
            inner->setStyleSheet(on ? QStringLiteral("#%1 { border-left: 2px solid %2; background: %3; }")
                                          .arg(inner->objectName(), rgba(AppPalette::kAccent), rgba(AppPalette::kSurfaceHigh))
                                    : QStringLiteral("#%1 { border-left: 2px solid transparent; }").arg(inner->objectName()));
        }
        inner->setProperty("selected", on);
    }
    // Gives the episode's own cover, or the work's when it has none.
    const QString cover = inspirationEpisodeCover(m_model, selected);
    for (auto* pane : m_panes) pane->setCover(cover);
    if (m_meta) {
        if (auto* title = m_meta->findChild<QLabel*>(QStringLiteral("inspiration-detail-episode-title"))) {
            title->setText(inspirationEpisodeTitle(m_model, selected));
        }
        if (auto* duration = m_meta->findChild<QLabel*>(QStringLiteral("inspiration-detail-episode-duration"))) {
            duration->setText(inspirationEpisodeDurationText(m_model, selected));
        }
    }
}

// Shared by both layouts, which differ in height, insets and object name. Closing is passed on
// through closeRequested; the view does not close itself.
QWidget* InspirationWorkDetailView::header(int height, int leftInset, int rightInset, bool desktop) {
    auto* bar = styledBox(desktop ? QStringLiteral("inspiration-detail-desktop-header")
                                  : QStringLiteral("inspiration-detail-mobile-header"),
                          QStringLiteral("border-bottom: 1px solid %1;").arg(rgba(AppPalette::kBorder)));
    bar->setFixedHeight(height);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(leftInset, 0, rightInset, 0);
    const QString shown = m_model.displayTitle.isEmpty() ? m_model.title : m_model.displayTitle;
    auto* title = new AppElidedLabel(shown, AppTextStyle{.size = 17, .weight = 800,
                                                         .color = appColor(AppPalette::kMainText)}, 2);
    title->setObjectName(QStringLiteral("inspiration-detail-title"));
    row->addWidget(title, 1);
    auto* close = new AppIconButton(AppIcon(AppGlyph::close), kCloseTooltip);
    close->setObjectName(QStringLiteral("inspiration-detail-close"));
    connect(close, &QAbstractButton::clicked, this, &InspirationWorkDetailView::closeRequested);
    row->addWidget(close);
    return bar;
}

// Returns null when the model has no onFork, even if onForkDesktop is set, so callers must test
// the result before using it.
AppButton* InspirationWorkDetailView::forkControl(bool desktop) {
    if (!m_model.onFork) return nullptr;
    auto* button = new AppButton(m_model.isForking ? kForkingText : kForkText, AppButtonVariant::primary,
                                 AppButtonSize::large);
    button->setObjectName(QStringLiteral("inspiration-detail-fork"));
    button->setEnabled(!m_model.isForking);
    connect(button, &QAbstractButton::clicked, this, [this, desktop] {
        // The flag is read again at the click and not fixed when the button is made, so a fork
        // begun in the meantime stops a second one.
        if (m_model.isForking) return;
        // The desktop layout falls back to onFork when no desktop action is given; the compact one
        // uses onFork in any case.
        const auto& action = desktop && m_model.onForkDesktop ? m_model.onForkDesktop : m_model.onFork;
        if (action) action();
    });
    m_fork = button;
    return button;
}

// Three columns under the header: episodes at 226, the player in whatever width is left, and the
// info column at 436.
QWidget* InspirationWorkDetailView::buildDesktop() {
    auto* root = new QWidget;
    root->setObjectName(QStringLiteral("inspiration-detail-desktop"));
    auto* column = new QVBoxLayout(root);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header(76, 42, 26, true));
    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    column->addLayout(body, 1);

    // Episodes.
    auto* episodes = new QWidget;
    // 200 for the entries plus the left margin of 26 set below.
    episodes->setFixedWidth(200 + 26);
    auto* list = new QVBoxLayout(episodes);
    list->setContentsMargins(26, 62, 0, 0);
    list->setSpacing(10);
    // The entries come from episodeLabels, while a tap hands k to the player as an index into the
    // ids taken from episodes. The two lists therefore have to follow the same order.
    for (int k = 0; k < m_model.episodeLabels.size(); ++k) {
        auto* inner = new QWidget;
        inner->setObjectName(QStringLiteral("inspiration-detail-desktop-episode-inner-") + QString::number(k));
        inner->setAttribute(Qt::WA_StyledBackground);
        auto* row = new QHBoxLayout(inner);
        row->setContentsMargins(10, 10, 10, 10);
        row->setSpacing(8);
        // Pads to two digits, so 3 shows as "03" and 12 stays "12"; a longer number is not cut.
        auto* number = text(QString::number(k + 1).rightJustified(2, u'0'), 10, 800, AppPalette::kMutedText);
        number->setFixedWidth(24);
        row->addWidget(number);
        row->addWidget(new AppElidedLabel(m_model.episodeLabels.at(k), AppTextStyle{.size = 14, .weight = 800,
                                          .color = appColor(AppPalette::kMainText)}, 1), 1);
        auto* entry = new AppPressable(inner);
        entry->setObjectName(QStringLiteral("inspiration-detail-desktop-episode-") + QString::number(k));
        entry->setSemanticLabel(QStringLiteral("切换到") + m_model.episodeLabels.at(k));
        connect(entry, &AppPressable::tapped, this, [this, k] { selectEpisode(k); });
        list->addWidget(entry);
        // The inner widget is kept, not the pressable around it, because that is what
        // refreshSelection styles by object name.
        m_entries.append(inner);
    }
    list->addStretch(1);
    body->addWidget(episodes);

    // Player.
    auto* area = new QWidget;
    auto* areaColumn = new QVBoxLayout(area);
    areaColumn->setContentsMargins(24, 42, 24, 42);
    auto* frame = styledBox(QStringLiteral("inspiration-detail-desktop-player"),
                           QStringLiteral("border-radius: 20px; background: %1; border: 1px solid %2;")
                               .arg(rgba(AppPalette::kSurface, 189), rgba(AppPalette::kBorder)));
    frame->setMaximumWidth(1218);
    // The view filters the frame's events for two jobs: the border that changes under the mouse
    // and the placing of the caption over the picture.
    frame->installEventFilter(this);
    m_frame = frame;
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(1, 1, 1, 1);
    auto* pane = new InspirationPlayerPane(m_player, true);
    pane->setObjectName(QStringLiteral("inspiration-detail-desktop-player-frame"));
    frameLayout->addWidget(pane);
    m_panes.append(pane);
    // The caption is a child of the frame but not part of its layout, so it can lie over the pane;
    // eventFilter gives it its geometry. It lets the mouse through, so it does not block the pane
    // beneath.
    auto* meta = new QWidget(frame);
    meta->setObjectName(QStringLiteral("inspiration-detail-desktop-player-meta"));
    meta->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* metaRow = new QHBoxLayout(meta);
    metaRow->setContentsMargins(0, 0, 0, 0);
    metaRow->setSpacing(16);
    // Both labels start empty. refreshSelection finds them by object name and fills them, so a
    // renamed label would stay blank without any error.
    auto* episodeTitle = text(QString(), 12, 700, AppPalette::kWhite);
    episodeTitle->setObjectName(QStringLiteral("inspiration-detail-episode-title"));
    auto* duration = text(QString(), 12, 700, AppPalette::kWhite);
    duration->setObjectName(QStringLiteral("inspiration-detail-episode-duration"));
    duration->setWordWrap(false);
    metaRow->addWidget(episodeTitle, 1);
    metaRow->addWidget(duration);
    m_meta = meta;
    auto* centred = new QHBoxLayout;
    centred->addStretch(0);
    centred->addWidget(frame, 1);
    centred->addStretch(0);
    areaColumn->addLayout(centred);
    body->addWidget(area, 1);

    // Info.
    auto* info = styledBox(QStringLiteral("inspiration-detail-desktop-info"),
                           QStringLiteral("border-left: 1px solid %1;").arg(rgba(AppPalette::kBorder)));
    info->setFixedWidth(436);
    auto* infoColumn = new QVBoxLayout(info);
    infoColumn->setContentsMargins(20, 36, 40, 34);
    infoColumn->setSpacing(0);
    auto* authorRow = new QHBoxLayout;
    authorRow->setSpacing(10);
    auto* avatar = new AppImage({.source = m_model.creatorAvatarUrl, .fit = AppImageFit::cover, .width = 38, .height = 38});
    avatar->setObjectName(QStringLiteral("inspiration-detail-avatar"));
    avatar->setFixedSize(38, 38);
    avatar->setClipRadius(19);
    authorRow->addWidget(avatar);
    auto* author = text(inspirationAuthorText(m_model), 14, 800);
    author->setObjectName(QStringLiteral("inspiration-detail-author"));
    authorRow->addWidget(author, 1);
    infoColumn->addLayout(authorRow);
    infoColumn->addSpacing(26);
    auto* title = text(m_model.title, 22, 900);
    title->setObjectName(QStringLiteral("inspiration-detail-work-title"));
    infoColumn->addWidget(title);
    infoColumn->addSpacing(8);
    auto* date = text(m_model.date.isEmpty() ? kNoDateText : m_model.date, 14, 700, AppPalette::kMutedText);
    date->setObjectName(QStringLiteral("inspiration-detail-date"));
    infoColumn->addWidget(date);
    infoColumn->addWidget(divider());
    infoColumn->addWidget(text(QStringLiteral("故事类型"), 14, 900));
    infoColumn->addSpacing(12);
    auto* type = text(m_model.dramaType.isEmpty() ? kUnknownDramaTypeText : m_model.dramaType, 15, 800);
    type->setObjectName(QStringLiteral("inspiration-detail-type"));
    infoColumn->addWidget(type);
    infoColumn->addWidget(divider());
    infoColumn->addWidget(text(QStringLiteral("故事简介"), 14, 900));
    infoColumn->addSpacing(12);
    // Cut after 8 lines, because the info column does not scroll as a whole; the compact layout
    // shows the full text in its scroll.
    auto* description = new AppElidedLabel(m_model.description.isEmpty() ? kNoDescriptionText : m_model.description,
                                           AppTextStyle{.size = 14, .weight = 800, .lineHeight = 1.65,
                                                        .color = appColor(AppPalette::kMutedText)}, 8);
    description->setObjectName(QStringLiteral("inspiration-detail-description"));
    infoColumn->addWidget(description);
    if (!m_model.characterImageUrls.isEmpty()) {
        infoColumn->addWidget(divider());
        auto* roles = text(QStringLiteral("故事角色"), 14, 900);
        roles->setObjectName(QStringLiteral("inspiration-detail-roles-label"));
        infoColumn->addWidget(roles);
        infoColumn->addSpacing(14);
        auto* grid = new QWidget;
        auto* cells = new QGridLayout(grid);
        cells->setContentsMargins(0, 0, 0, 0);
        cells->setSpacing(20);
        // Three images of 88 and two gaps of 20 fill the 304 of the scroll area exactly. Image 4
        // lands in row 1, column 1.
        const int side = (304 - 2 * 20) / 3;
        for (int i = 0; i < m_model.characterImageUrls.size(); ++i) {
            auto* image = roleImage(m_model.characterImageUrls.at(i), i, 8);
            image->setFixedSize(side, side);
            cells->addWidget(image, i / 3, i % 3);
        }
        auto* scroll = scrollOf(grid, QStringLiteral("inspiration-detail-desktop-roles"), Qt::Vertical);
        scroll->setFixedWidth(304);
        infoColumn->addWidget(scroll, 1);
    } else {
        // Without roles nothing else in the column would take up the free height, so this stretch
        // keeps the fork button at the bottom.
        infoColumn->addStretch(1);
    }
    if (auto* fork = forkControl(true)) {
        fork->setFixedHeight(58);
        infoColumn->addWidget(fork);
    }
    body->addWidget(info);
    return root;
}

// Header and episode strip stay fixed at the top, and the rest scrolls below them, with the fork
// bar laid over its lower edge.
QWidget* InspirationWorkDetailView::buildCompact() {
    auto* root = new QWidget;
    root->setObjectName(QStringLiteral("inspiration-detail-compact"));
    auto* column = new QVBoxLayout(root);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header(60, 12, 8, false));

    // A work without labels gets no strip at all, not an empty band of 44.
    if (!m_model.episodeLabels.isEmpty()) {
        auto* chips = new QWidget;
        auto* row = new QHBoxLayout(chips);
        row->setContentsMargins(12, 6, 12, 6);
        row->setSpacing(8);
        for (int k = 0; k < m_model.episodeLabels.size(); ++k) {
            auto* inner = new QWidget;
            inner->setObjectName(QStringLiteral("inspiration-detail-mobile-episode-inner-") + QString::number(k));
            inner->setAttribute(Qt::WA_StyledBackground);
            inner->setFixedHeight(32);
            auto* innerRow = new QHBoxLayout(inner);
            innerRow->setContentsMargins(12, 0, 12, 0);
            auto* label = text(m_model.episodeLabels.at(k), 12, 800);
            label->setWordWrap(false);
            label->setAlignment(Qt::AlignCenter);
            innerRow->addWidget(label);
            auto* chip = new AppPressable(inner);
            chip->setObjectName(QStringLiteral("inspiration-detail-mobile-episode-") + QString::number(k));
            chip->setSemanticLabel(QStringLiteral("切换到") + m_model.episodeLabels.at(k));
            chip->setBorderRadius(16);
            connect(chip, &AppPressable::tapped, this, [this, k] { selectEpisode(k); });
            row->addWidget(chip);
            m_entries.append(inner);
        }
        row->addStretch(1);
        auto* strip = scrollOf(chips, QStringLiteral("inspiration-detail-mobile-episodes"), Qt::Horizontal);
        // The strip still scrolls, but a visible bar would take its room from the chips: 32 for a
        // chip plus margins of 6 above and below use up all 44.
        strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        strip->setFixedHeight(44);
        column->addWidget(strip);
    }

    auto* content = new QWidget;
    auto* items = new QVBoxLayout(content);
    // The fork bar covers the lowest 72 of the scroll (a button of 52 and margins of 10 twice).
    // The 92 lets the last item scroll clear of it with 20 to spare; without a fork action 24 is
    // enough.
    items->setContentsMargins(12, 0, 12, m_model.onFork ? 92 : 24);
    items->setSpacing(0);
    auto* pane = new InspirationPlayerPane(m_player, false);
    pane->setObjectName(QStringLiteral("inspiration-detail-mobile-player"));
    m_panes.append(pane);
    auto* paneBox = styledBox(QStringLiteral("inspiration-detail-mobile-player-box"),
                              QStringLiteral("background: %1; border-radius: 12px;").arg(rgba(AppPalette::kSurface)));
    auto* paneLayout = new QVBoxLayout(paneBox);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    paneLayout->addWidget(pane);
    auto* wide = new WideBox(paneBox);
    items->addWidget(wide);
    items->addSpacing(14);

    // Bare declarations without a selector, so the cards can share them; styledBox adds the name
    // of each.
    const QString cardStyle = QStringLiteral("border: 1px solid %1; border-radius: 12px; background: %2;")
                                  .arg(rgba(AppPalette::kBorder), rgba(AppPalette::kSurface));
    auto* authorCard = styledBox(QStringLiteral("inspiration-detail-author-card"), cardStyle);
    auto* authorRow = new QHBoxLayout(authorCard);
    authorRow->setContentsMargins(12, 12, 12, 12);
    authorRow->setSpacing(12);
    // An empty name has already become the text for an unknown author here, so the avatar's
    // fallback has a first character to show.
    const QString authorText = inspirationAuthorText(m_model);
    authorRow->addWidget(compactAvatar(m_model.creatorAvatarUrl, authorText));
    auto* author = new AppElidedLabel(authorText, AppTextStyle{.size = 15, .weight = 800,
                                                               .color = appColor(AppPalette::kMainText)}, 2);
    author->setObjectName(QStringLiteral("inspiration-detail-author"));
    authorRow->addWidget(author, 1);
    items->addWidget(authorCard);
    items->addSpacing(12);

    auto* titleCard = styledBox(QStringLiteral("inspiration-detail-title-card"), cardStyle);
    auto* titleColumn = new QVBoxLayout(titleCard);
    titleColumn->setContentsMargins(12, 12, 12, 12);
    titleColumn->setSpacing(8);
    auto* title = text(m_model.title, 16, 900);
    title->setObjectName(QStringLiteral("inspiration-detail-work-title"));
    titleColumn->addWidget(title);
    auto* date = text(m_model.date.isEmpty() ? kNoDateText : m_model.date, 13, 600, AppPalette::kMutedText);
    date->setObjectName(QStringLiteral("inspiration-detail-date"));
    titleColumn->addWidget(date);
    items->addWidget(titleCard);

    items->addSpacing(16);
    items->addWidget(text(QStringLiteral("故事类型"), 14, 900));
    items->addSpacing(10);
    auto* type = text(m_model.dramaType.isEmpty() ? kUnknownDramaTypeText : m_model.dramaType, 12, 800,
                      AppPalette::kAccent);
    type->setObjectName(QStringLiteral("inspiration-detail-type"));
    // On one line and with a stretch beside it, the label is as wide as its text and reads as a
    // pill.
    type->setWordWrap(false);
    type->setStyleSheet(QStringLiteral("QLabel { padding: 6px 12px; border-radius: 15px; background: %1;"
                                       " border: 1px solid %2; }")
                            .arg(rgba(AppPalette::kAccent, 26), rgba(AppPalette::kAccent, 128)));
    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(type);
    typeRow->addStretch(1);
    items->addLayout(typeRow);

    items->addSpacing(16);
    items->addWidget(text(QStringLiteral("故事简介"), 14, 900));
    items->addSpacing(10);
    auto* descriptionCard = styledBox(QStringLiteral("inspiration-detail-description-card"), cardStyle);
    auto* descriptionColumn = new QVBoxLayout(descriptionCard);
    descriptionColumn->setContentsMargins(12, 12, 12, 12);
    // A plain wrapping label without a line limit, since the page around it scrolls.
    auto* description = appLabel(m_model.description.isEmpty() ? kNoDescriptionText : m_model.description,
                                 AppTextStyle{.size = 14, .weight = 600, .lineHeight = 1.65,
                                              .color = appColor(AppPalette::kMutedText)});
    description->setWordWrap(true);
    description->setObjectName(QStringLiteral("inspiration-detail-description"));
    descriptionColumn->addWidget(description);
    items->addWidget(descriptionCard);

    if (!m_model.characterImageUrls.isEmpty()) {
        items->addSpacing(16);
        auto* roles = text(QStringLiteral("故事角色"), 14, 900);
        roles->setObjectName(QStringLiteral("inspiration-detail-roles-label"));
        items->addWidget(roles);
        items->addSpacing(10);
        auto* strip = new QWidget;
        auto* row = new QHBoxLayout(strip);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        for (int i = 0; i < m_model.characterImageUrls.size(); ++i) {
            auto* image = roleImage(m_model.characterImageUrls.at(i), i, 10);
            image->setFixedSize(84, 92);
            row->addWidget(image);
        }
        row->addStretch(1);
        auto* scroll = scrollOf(strip, QStringLiteral("inspiration-detail-mobile-roles"), Qt::Horizontal);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The height of the images; with the bar switched off nothing else needs room.
        scroll->setFixedHeight(92);
        items->addWidget(scroll);
    }
    items->addStretch(1);

    auto* holder = new QWidget;
    auto* scroll = scrollOf(content, QStringLiteral("inspiration-detail-mobile-scroll"), Qt::Vertical);
    // Can be done only now that the scroll area exists. Reading the margins from the layout (12 +
    // 12) keeps the 16:9 height right if they are changed above.
    wide->follow(scroll, items->contentsMargins().left() + items->contentsMargins().right());
    scroll->setParent(holder);
    auto* stack = new QGridLayout(holder);
    stack->setContentsMargins(0, 0, 0, 0);
    // Scroll and fork bar share one cell. The bar is added later and so lies on top, and its
    // bottom alignment keeps it at its own height where it would otherwise fill the cell.
    stack->addWidget(scroll, 0, 0);
    if (auto* fork = forkControl(false)) {
        auto* bar = styledBox(QStringLiteral("inspiration-detail-mobile-fork-bar"),
                              QStringLiteral("background: %1;").arg(rgba(AppPalette::kBackground)));
        auto* barLayout = new QVBoxLayout(bar);
        barLayout->setContentsMargins(12, 10, 12, 10);
        fork->setFixedHeight(52);
        barLayout->addWidget(fork);
        stack->addWidget(bar, 0, 0, Qt::AlignBottom);
    }
    column->addWidget(holder, 1);
    return root;
}

// Watches the desktop frame without consuming anything: every event goes on to the base class and
// to the frame.
bool InspirationWorkDetailView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_frame) {
        if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
            m_playerHovered = event->type() == QEvent::Enter;
            // Setting a sheet replaces the old one as a whole, so radius and background are
            // repeated here and must match those given in buildDesktop; only the border colour
            // depends on the mouse.
            m_frame->setStyleSheet(QStringLiteral("#inspiration-detail-desktop-player { border-radius: 20px;"
                                                  " background: %1; border: 1px solid %2; }")
                                       .arg(rgba(AppPalette::kSurface, 189),
                                            m_playerHovered ? rgba(AppPalette::kOutlineStrong) : rgba(AppPalette::kBorder)));
        } else if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
            // Leaves 18 free at each side and 15 below. The title can wrap, so the height is asked
            // for at that width, with the size hint as fallback when the layout gives none. In a
            // frame of 800x450 a caption 18 high sits at x 18, y 417 with a width of 764.
            if (m_meta) {
                const QSize hint = m_meta->sizeHint();
                const int w = m_frame->width() - 36;
                const int h = m_meta->heightForWidth(w) > 0 ? m_meta->heightForWidth(w) : hint.height();
                m_meta->setGeometry(18, m_frame->height() - 15 - h, w, h);
                m_meta->raise();
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace corvane
