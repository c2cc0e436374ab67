/*
 * Shows one storyboard shot as a card, keeps its child widgets in step with the inputs and runs a
 * muted video preview in its upper area. Inputs arrive by the constructor or setInputs(), and
 * refresh() hands them to the children, then settles visibility and geometry. Hovering, or a shot
 * that needs an inline preview, asks acquirePlayerController() for a player, which loadPreview()
 * opens and attach() gives a surface. The card or its shot can change during such a wait, so the
 * coroutines hold a QPointer and check that their result still belongs to the card.
 */
#include "app/workbench/storyboard/screens/storyboard_card.h"

#include "app/ui/widgets/app_badge.h"
#include "app/ui/widgets/app_icon_button.h"
#include "app/ui/widgets/app_loading_indicator.h"
#include "app/ui/widgets/app_tween.h"
#include "app/workbench/kit/workbench_asset_image.h"
#include "app/workbench/kit/workbench_icons.h"
#include "app/workbench/storyboard/screens/storyboard_card_prompt_preview.h"
#include "app/workbench/storyboard/screens/storyboard_screen_parts.h"
#include "platform/logger.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <chrono>

namespace corvane {

namespace {

using namespace std::chrono_literals;

constexpr int kAnimationMs = 180;
constexpr int kWideInfoHeight = 168;
// Starts fast and slows towards the end. The last point must be (1, 1), as QEasingCurve expects a
// spline to end there.
const QEasingCurve kCardCurve = [] {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.215, 0.61), QPointF(0.355, 1.0), QPointF(1, 1));
    return curve;
}();

// The tween is a child of owner, which deletes it, and each new value repaints owner.
AppTween* cardTween(qreal initial, QWidget* owner) {
    auto* tween = new AppTween(initial, kAnimationMs, owner);
    tween->setEasingCurve(kCardCurve);
    QObject::connect(tween, &AppTween::valueChanged, owner, qOverload<>(&QWidget::update));
    return tween;
}

AppIcon placeholderIcon(StoryboardPlaceholderIcon icon) {
    switch (icon) {
        case StoryboardPlaceholderIcon::sparkle: return workbenchIcon(WorkbenchGlyph::sparkle);
        case StoryboardPlaceholderIcon::imageNotAvailable: return workbenchIcon(WorkbenchGlyph::imageNotAvailable);
        case StoryboardPlaceholderIcon::error: return AppGlyph::errorOutline;
        // Leaves the switch for the shared return, which also gives a value outside the
        // enumerators an icon. With no default label, the compiler can still warn about a new
        // enumerator.
        case StoryboardPlaceholderIcon::addPhoto: break;
    }
    return AppGlyph::add;
}

// The preview area without a cover or a frame: the status placeholder (a hatched pattern while the
// shot waits), or a play mark for a shot whose video is there.
class CardPlaceholder final : public QWidget {
public:
    // Mouse events pass through to the card, so a click on the preview area selects the shot.
    explicit CardPlaceholder(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
    void setShot(const StoryboardItem& item) {
        m_item = item;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(rect(), kStoryboardBox);
        const bool playable = hasPlayableVideo(m_item);
        // Decided before the status is looked at, so a shot with a playable video gets the play
        // mark in whatever status it is.
        if (playable) {
            const QRectF mark(width() / 2.0 - 19, height() / 2.0 - 19, 38, 38);
            AppIcon(AppGlyph::play).paint(painter, mark, QColor(76, 175, 80));
            return;
        }
        if (m_item.status == StoryboardStatus::pending || m_item.status == StoryboardStatus::paused) {
            painter.setPen(QPen(QColor(255, 255, 255, 10), 1));
            // Each line rises at 45 degrees from the bottom edge to the top. Starting at -height
            // fills the upper left corner too: at a height of 100 the first line runs from (-100,
            // 100) to (0, 0), and the next ones follow 14 apart.
            for (int x = -height(); x < width(); x += 14) painter.drawLine(x, height(), x + height(), 0);
        }
        const StoryboardStatusStyle style = storyboardStatusStyle(m_item.status);
        const QRectF mark(width() / 2.0 - 17, height() / 2.0 - 17, 34, 34);
        placeholderIcon(style.icon).paint(painter, mark, style.iconColor);
    }

private:
    StoryboardItem m_item;
};

// A fill of one colour at an opacity the card animates.
class CardVeil final : public QWidget {
public:
    // The opacity is a callback asked at each paint, so the veil follows the tween without storing
    // its value. Whoever drives the value must also call update(), as build() arranges.
    CardVeil(QColor color, std::function<qreal()> opacity, QWidget* parent)
        : QWidget(parent), m_color(color), m_opacity(std::move(opacity)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QColor color = m_color;
        // setAlphaF() takes values from 0 to 1, so a tween value beyond either end is cut off
        // here.
        color.setAlphaF(std::clamp(m_opacity(), 0.0, 1.0));
        painter.fillRect(rect(), color);
    }

private:
    QColor m_color;
    std::function<qreal()> m_opacity;
};

// Black at 78 %, absorbing the pointer, with the busy text under a spinner.
class BusyOverlay final : public QWidget {
public:
    explicit BusyOverlay(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 0, 0, 199));
    }
    // Accepting press and release keeps them from passing on to the card, whose
    // mouseReleaseEvent() would select the shot while it is busy.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
};

AppIconButton* cardIconButton(const AppIcon& icon, const QString& tip, int box, int glyph, QColor color,
                              QWidget* parent) {
    auto* button = new AppIconButton(icon, tip, parent);
    button->setSquareSize(box);
    button->setGlyphSize(glyph);
    button->setColor(color);
    return button;
}

const QString kPreviewTag = QStringLiteral("storyboard_card.preview");

// Takes over the caller's reference. The controller may be null, as when releasePreview() runs
// with nothing attached or a load fails before creating one.
void dropController(std::shared_ptr<AppVideoController> controller) {
    releaseVideoInBackground(std::move(controller), kPreviewTag);
}

}  // namespace

// The preview starts last because its coroutine runs at once up to its first real wait, and both
// attach() and showVideoIfReady() need the children that build() creates.
StoryboardCard::StoryboardCard(StoryboardCardInputs inputs, StoryboardCardMedia media, QWidget* parent)
    : QWidget(parent), m_inputs(std::move(inputs)), m_media(std::move(media)) {
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    build();
    refresh();
    if (needsInlinePreview(m_inputs.item)) startInlinePreview();
}

// The cancelled token reaches an initialize() still under way in loadPreview(). The child widgets
// exist until the QWidget destructor runs, so releasePreview() can still show and hide them here.
StoryboardCard::~StoryboardCard() {
    m_lifetime.cancel();
    releasePreview();
}

// Runs once, before any refresh(). Siblings stack in the order of creation, so the veil lies over
// the cover, and the badge and buttons lie over the veil; moving a creation line changes what
// covers what.
void StoryboardCard::build() {
    // The three tweens start at the values refresh() asks for on a card that is not hovered, so a
    // new card appears settled instead of fading in.
    const bool lit = m_inputs.wide && m_inputs.selected;
    m_frame = cardTween(lit ? 1.0 : 0.0, this);
    m_veil = cardTween(0.36, this);
    m_moreOpacity = cardTween(0.74, this);
    m_placeholder = new CardPlaceholder(this);
    m_cover = new WorkbenchAssetImage({.fit = AppImageFit::cover, .use = AppImageUseCase::thumbnail}, this);
    m_cover->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_veilView = new CardVeil(QColor(23, 21, 18), [this] { return m_veil->as<qreal>(); }, this);
    connect(m_veil, &AppTween::valueChanged, m_veilView, qOverload<>(&QWidget::update));
    m_badge = new AppBadge({}, AppBadgeTone::neutral, AppBadgeSize::small, this);
    m_more = cardIconButton(storyboardMoreIcon(), QStringLiteral("选中分镜"), 30, 18, kStoryboardMainText, this);
    // The handlers here read m_inputs at the moment of the click, so callbacks replaced by
    // setInputs() take effect without new connections. An unset callback makes the click do
    // nothing.
    connect(m_more, &QAbstractButton::clicked, this, [this] {
        if (m_inputs.onSelect) m_inputs.onSelect(m_inputs.item);
    });
    connect(m_moreOpacity, &AppTween::valueChanged, m_more, qOverload<>(&QWidget::update));
    m_delete = cardIconButton(workbenchIcon(WorkbenchGlyph::deleteOutline), QStringLiteral("删除分镜"), 32, 20,
                              Qt::white, this);
    // Dropping the task object does not stop the coroutine; it runs on by itself, and m_deleting
    // keeps a second one from starting.
    connect(m_delete, &QAbstractButton::clicked, this, [this] { [[maybe_unused]] auto running = runBusyAction(); });
    m_busyOverlay = new BusyOverlay(this);
    auto* busyColumn = new QVBoxLayout(m_busyOverlay);
    busyColumn->setAlignment(Qt::AlignCenter);
    auto* spinner = new AppLoadingIndicator({}, 28, true, m_busyOverlay);
    busyColumn->addWidget(spinner, 0, Qt::AlignHCenter);
    m_busyText = storyboardLabel({}, 12, 600, kStoryboardMainText, m_busyOverlay);
    m_busyText->setAlignment(Qt::AlignCenter);
    busyColumn->addWidget(m_busyText, 0, Qt::AlignHCenter);
    m_cancelPill = new QWidget(this);
    m_cancelPill->setAutoFillBackground(false);
    auto* pillRow = new QHBoxLayout(m_cancelPill);
    pillRow->setContentsMargins(2, 2, 2, 2);
    m_cancel = cardIconButton(AppGlyph::close, QStringLiteral("取消排队"), 28, 16, Qt::white, m_cancelPill);
    pillRow->addWidget(m_cancel);
    connect(m_cancel, &QAbstractButton::clicked, this, [this] {
        if (m_inputs.onCancel) m_inputs.onCancel();
    });

    m_header = storyboardLabel({}, 14, 700, kStoryboardMainText, this);
    m_moreMark = new QLabel(this);
    m_moreMark->setPixmap(storyboardMoreIcon().pixmap(18, 18));
    m_title = storyboardLabel({}, 12, 700, kStoryboardMuted, this);
    m_prompt = new StoryboardCardPromptPreview(this);
    m_actions = new QWidget(this);
    auto* row = new QHBoxLayout(m_actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_editPrompt = cardIconButton(workbenchIcon(WorkbenchGlyph::edit), QStringLiteral("编辑提示词"), 32, 16,
                                  kStoryboardMainText, m_actions);
    m_editDetail = cardIconButton(workbenchIcon(WorkbenchGlyph::tune), QStringLiteral("编辑详情"), 32, 16,
                                  kStoryboardMainText, m_actions);
    m_generate = new StoryboardGenerateVideoButton(m_actions);
    row->addWidget(m_editPrompt);
    row->addWidget(m_editDetail);
    row->addWidget(m_generate, 1);
    connect(m_editPrompt, &QAbstractButton::clicked, this, [this] {
        if (m_inputs.onEditPrompt) m_inputs.onEditPrompt(m_inputs.item);
    });
    connect(m_editDetail, &QAbstractButton::clicked, this, [this] {
        if (m_inputs.onEditDetail) m_inputs.onEditDetail(m_inputs.item);
    });
    connect(static_cast<QAbstractButton*>(m_generate), &QAbstractButton::clicked, this, [this] {
        if (!m_inputs.videoDraft || !m_inputs.videoAction) return;
        // The action is worked out again at the click rather than kept from refresh(), so its
        // enabled flag is the current one when the press is run.
        const StoryboardShotVideoAction action = m_inputs.videoAction(*m_inputs.videoDraft);
        if (action.enabled && action.press) [[maybe_unused]] auto running = action.press();
    });
}

// The old key and need are taken before the move, which overwrites the item they come from. While
// both stay equal, the loaded player is kept and only the widgets are refreshed; otherwise it is
// released and, if an inline preview is needed, loaded anew. A shot that needs none waits for the
// next hover.
void StoryboardCard::setInputs(StoryboardCardInputs inputs) {
    const PlayerSourceKey oldKey = playerSourceKeyOf(m_inputs.item);
    const bool oldNeed = needsInlinePreview(m_inputs.item);
    m_inputs = std::move(inputs);
    const PlayerSourceKey newKey = playerSourceKeyOf(m_inputs.item);
    const bool newNeed = needsInlinePreview(m_inputs.item);
    refresh();
    if (oldKey == newKey && oldNeed == newNeed) return;
    releasePreview();
    if (newNeed) startInlinePreview();
}

void StoryboardCard::startInlinePreview() {
    QPointer self(this);
    const PlayerSourceKey key = playerSourceKeyOf(m_inputs.item);
    // The lambda captures nothing and takes its values as parameters, since a coroutine keeps its
    // parameters in its frame while captures would die with the temporary lambda.
    [[maybe_unused]] auto starting = [](QPointer<StoryboardCard> card, PlayerSourceKey key) -> QCoro::Task<void> {
        auto acquiring = card->acquirePlayerController(key);
        const std::shared_ptr<AppVideoController> controller = co_await std::move(acquiring);
        // The card may be gone or hold another player after the wait. Without hover it stops here,
        // leaving the video loaded but not started.
        if (!card || !controller || card->m_attached != controller || !card->m_hovered) co_return;
        co_await controller->play();
    }(self, key);
}

// A wide card has a fixed info area, any other grows with its text. The 20 taken off the width are
// the two side pads of place(). With a header of 20 and a prompt of 36 the result is 12 + 20 + 4 +
// 36 + 10 = 82; place() then has 42 for the prompt, enough for its 36.
int StoryboardCard::infoHeight() const {
    if (m_inputs.wide) return kWideInfoHeight;
    return 12 + m_header->sizeHint().height() + 4 + m_prompt->heightForWidth(width() - 20) + 10;
}

// Brings the children in line with m_inputs, m_hovered and m_deleting, and can be called as often
// as needed. place() comes after the visibility changes because it lays out by what is hidden.
void StoryboardCard::refresh() {
    const StoryboardItem& item = m_inputs.item;
    const bool wide = m_inputs.wide;
    const bool actions = wide && hasActions();
    // Object names carry the item's id and are set on each refresh, because setInputs() can give
    // the same card another shot.
    setObjectName((m_inputs.selected ? QStringLiteral("storyboard-card-selected-") : QStringLiteral("storyboard-card-")) +
                  item.id);
    setAccessibleName(item.title);
    m_frame->animateTo(wide && (m_hovered || m_inputs.selected) ? 1.0 : 0.0);
    m_veil->animateTo(m_hovered ? 0.0 : 0.36);
    m_moreOpacity->animateTo(m_hovered ? 1.0 : 0.74);

    static_cast<CardPlaceholder*>(m_placeholder)->setShot(item);
    // With no cover address the old image stays in m_cover, but showVideoIfReady() hides it.
    if (!item.coverUrl.isEmpty()) m_cover->setSource(item.coverUrl, item.coverThumbnailUrl);
    const StoryboardStatusStyle style = storyboardStatusStyle(item.status);
    m_badge->setLabel(style.label);
    m_badge->setTone(style.tone);
    m_more->setObjectName(QStringLiteral("storyboard-card-more-") + item.id);
    m_more->setVisible(wide);
    m_delete->setObjectName(QStringLiteral("storyboard-card-delete-") + item.id);
    // Shown on a selected wide card that can delete and is not busy. While a deletion runs it
    // stays in place as a disabled hourglass.
    m_delete->setVisible(wide && m_inputs.selected && m_inputs.onDelete && !m_inputs.busy);
    m_delete->setIcon(m_deleting ? workbenchIcon(WorkbenchGlyph::hourglass) : workbenchIcon(WorkbenchGlyph::deleteOutline));
    m_delete->setTooltip(m_deleting ? QStringLiteral("正在删除") : QStringLiteral("删除分镜"));
    m_delete->setEnabled(!m_deleting);
    m_busyOverlay->setObjectName(QStringLiteral("storyboard-card-loading-") + item.id);
    m_busyOverlay->setVisible(m_inputs.busy);
    m_busyText->setText(storyboardCardBusyText(item));
    m_busyOverlay->setAccessibleName(storyboardCardBusyText(item) + QStringLiteral("，处理中"));
    m_cancelPill->setObjectName(QStringLiteral("storyboard-card-cancel-") + item.id);
    // Depends on the callback alone, not on busy, and place() raises it above the busy overlay so
    // that it can be clicked there.
    m_cancelPill->setVisible(static_cast<bool>(m_inputs.onCancel));

    // With actions the header holds the shot label and the title gets a line of its own; without
    // them the title takes the header and its own line is hidden.
    m_header->setText(actions ? storyboardShotLabel(item.shotNo) : item.title);
    m_moreMark->setVisible(!actions);
    m_title->setText(item.title.trimmed());
    m_title->setVisible(actions && !item.title.trimmed().isEmpty());
    m_prompt->setObjectName(QStringLiteral("storyboard-card-prompt-") + item.id);
    m_prompt->setContent(item, m_inputs.mentionAssets, wide ? 8 : 2);
    m_actions->setObjectName(QStringLiteral("storyboard-card-actions-") + item.id);
    m_actions->setVisible(actions && m_inputs.selected);
    m_editPrompt->setObjectName(QStringLiteral("storyboard-card-edit-prompt-") + item.id);
    m_editPrompt->setEnabled(static_cast<bool>(m_inputs.onEditPrompt));
    m_editDetail->setObjectName(QStringLiteral("storyboard-card-edit-detail-") + item.id);
    m_generate->setObjectName(QStringLiteral("storyboard-card-generate-video-") + item.id);
    std::optional<StoryboardShotVideoAction> video;
    // Without a draft or an action provider the result stays empty: the button keeps its default
    // label and is disabled.
    if (m_inputs.videoDraft && m_inputs.videoAction) video = m_inputs.videoAction(*m_inputs.videoDraft);
    const QString videoLabel = video && !video->label.isEmpty() ? video->label : QStringLiteral("生视频");
    m_generate->setToolTip(videoLabel);
    m_generate->setAccessibleName(videoLabel);
    m_generate->setEnabled(video && video->enabled && video->press);
    showVideoIfReady();
    place();
    update();
}

// Shows one of three things: video, cover or placeholder. A loaded video wins under hover or when
// there is no cover. So a shot with a cover shows the cover at rest and the video under the
// pointer, while one without a cover shows the video all the time once it is loaded.
void StoryboardCard::showVideoIfReady() {
    const StoryboardItem& item = m_inputs.item;
    const bool video = m_attached && m_attached->isInitialized() && (m_hovered || item.coverUrl.isEmpty());
    if (m_surface) m_surface->setVisible(video);
    m_cover->setVisible(!video && !item.coverUrl.isEmpty());
    m_veilView->setVisible(!video && !item.coverUrl.isEmpty() && m_inputs.wide);
    m_placeholder->setVisible(!video && item.coverUrl.isEmpty());
}

void StoryboardCard::place() {
    // Limits the info area to the card, so the preview height does not go negative: a wide card
    // 120 high gives all 120 to the info area and 0 to the preview.
    const int info = std::min(infoHeight(), height());
    const QRect preview(0, 0, width(), height() - info);
    const int inset = m_inputs.wide ? 1 : 1;
    const QRect inner = preview.adjusted(inset, inset, -inset, 0);
    m_placeholder->setGeometry(inner);
    m_cover->setGeometry(inner);
    m_veilView->setGeometry(inner);
    if (m_surface) {
        // The lower bound keeps a ratio of 0 from dividing by zero. The video is fitted whole and
        // centred: in an area of 320 by 100 with ratio 2, the first try of 320 by 160 is too high,
        // so it becomes 200 by 100.
        const double ratio = m_attached ? std::max(0.01, m_attached->aspectRatio()) : 1.0;
        QSize size(inner.width(), static_cast<int>(inner.width() / ratio));
        if (size.height() > inner.height()) size = QSize(static_cast<int>(inner.height() * ratio), inner.height());
        m_surface->setGeometry(QRect(QPoint(0, 0), size).translated(inner.center() - QRect(QPoint(0, 0), size).center()));
    }
    m_busyOverlay->setGeometry(inner);
    const QSize badge = m_badge->sizeHint();
    m_badge->setGeometry(inner.left() + 8, inner.top() + 8, badge.width(), badge.height());
    m_more->setGeometry(inner.right() - 30 - 6, inner.top() + 6, 30, 30);
    m_delete->setGeometry(inner.right() - 32 - 6, inner.bottom() - 32 - 6, 32, 32);
    const QSize pill = m_cancelPill->sizeHint();
    m_cancelPill->setGeometry(inner.right() - pill.width() - 6, inner.top() + 6, pill.width(), pill.height());

    const int pad = 10;
    // QRect::bottom() is the last row inside the rectangle, hence the 1 before the gap of 10. For
    // a wide card 400 high the preview is 232, its bottom is 231 and the header starts at 242.
    int y = preview.bottom() + 1 + 10;
    const int rowWidth = width() - 2 * pad;
    const int headerHeight = m_header->sizeHint().height();
    // Asked of the card, not the screen: a card laid out before it is shown keeps these places.
    const bool mark = !m_moreMark->isHidden() && rowWidth >= 72;
    m_moreMark->setVisible(mark);
    // The mark takes 24 from the header: its own 18 and a gap of 6.
    m_header->setGeometry(pad, y, rowWidth - (mark ? 24 : 0), headerHeight);
    m_moreMark->setGeometry(width() - pad - 18, y + (headerHeight - 18) / 2, 18, 18);
    y += headerHeight + 2;
    if (!m_title->isHidden()) {
        m_title->setGeometry(pad, y, rowWidth, m_title->sizeHint().height());
        y += m_title->sizeHint().height() + 2;
    }
    const int actionsHeight = !m_actions->isHidden() ? 32 + 8 : 0;
    // What is left after the rows above, the action row and the bottom margin of 8. In the wide
    // card 400 high, with a header of 20, no title and the actions shown, y is 264 and 400 - 264 -
    // 40 - 8 = 88 remain. On a low card the result stops at 0.
    const int promptSpace = std::max(0, height() - y - actionsHeight - 8);
    m_prompt->setGeometry(pad, y, rowWidth, std::min(promptSpace, m_prompt->heightForWidth(rowWidth)));
    if (!m_actions->isHidden()) m_actions->setGeometry(pad, height() - 8 - 32, rowWidth, 32);
    // The order matters: the overlay goes above the rest of the preview, then the cancel pill
    // above the overlay, which would otherwise take its clicks.
    m_busyOverlay->raise();
    m_cancelPill->raise();
}

void StoryboardCard::resizeEvent(QResizeEvent*) { place(); }

void StoryboardCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal lit = m_frame->as<qreal>();
    const qreal radius = m_inputs.wide ? 6 : 8;
    // The outline is inset by half the pen width so that the stroke is not cut at the widget's
    // edge. Halfway through the animation, lit is 0.5, the border is 1.125 wide and each colour
    // channel lies midway between the border and accent colours.
    const qreal border = 1.0 + 0.25 * lit;
    const QRectF frame = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    QPainterPath path;
    path.addRoundedRect(frame, radius, radius);
    painter.fillPath(path, kStoryboardCardFill);
    QColor color = kStoryboardBorder;
    color.setRedF(kStoryboardBorder.redF() + (kStoryboardAccent.redF() - kStoryboardBorder.redF()) * lit);
    color.setGreenF(kStoryboardBorder.greenF() + (kStoryboardAccent.greenF() - kStoryboardBorder.greenF()) * lit);
    color.setBlueF(kStoryboardBorder.blueF() + (kStoryboardAccent.blueF() - kStoryboardBorder.blueF()) * lit);
    painter.setPen(QPen(color, border));
    painter.drawPath(path);
}

void StoryboardCard::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    if (!m_inputs.wide) return;
    // Set before playback is asked for, because playPreview() gives up after its wait unless the
    // card is hovered.
    m_hovered = true;
    refresh();
    if (hasPlayableVideo(m_inputs.item)) [[maybe_unused]] auto playing = playPreview();
}

void StoryboardCard::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (!m_inputs.wide || !m_hovered) return;
    // Clearing the flag also stops a playPreview() still waiting for its player from starting it
    // later.
    m_hovered = false;
    refresh();
    if (hasPlayableVideo(m_inputs.item)) pausePreview();
}

void StoryboardCard::mouseReleaseEvent(QMouseEvent* event) {
    // The widget that took the press also gets the release, so the position is tested: a press
    // dragged off the card before release selects nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_inputs.onSelect)
        m_inputs.onSelect(m_inputs.item);
}

// Gives the attached player if its key matches, joins a load already running for the key, or
// starts one. The result is null when there is no video backend, factory or resolver, or when the
// load fails or is outdated.
QCoro::Task<std::shared_ptr<AppVideoController>> StoryboardCard::acquirePlayerController(PlayerSourceKey key) {
    if (m_attached && m_attachedKey == key) co_return std::shared_ptr<AppVideoController>(m_attached);
    std::shared_ptr<PendingLoad> pending = m_pending && m_pending->key == key ? m_pending : nullptr;
    if (!pending) {
        // No player while the layer has no video backend.
        if (!isVideoMediaEnabled() || !m_media.factory || !m_media.resolver) co_return std::shared_ptr<AppVideoController>();
        // A new number outdates any earlier load, whose player loadPreview() then drops instead of
        // attaching.
        const int generation = ++m_generation;
        pending = std::make_shared<PendingLoad>(PendingLoad{.key = key, .done = {}});
        // Stored before the load starts, because loadPreview() may finish without suspending and
        // must find its own entry to clear.
        m_pending = pending;
        [[maybe_unused]] auto loading = loadPreview(QPointer(this), m_media, key, generation, pending, m_lifetime.token());
    }
    // From here on no member of the card is used, so the card may be destroyed during the wait.
    auto done = pending->done;
    std::shared_ptr<AppVideoController> controller = co_await done.wait();
    co_return controller;
}

// Works on its own copies and reaches the card through the QPointer, which turns null if the card
// goes away at one of the waits. Success, outdated result and failure each complete pending->done,
// so callers waiting in acquirePlayerController() are let go.
QCoro::Task<void> StoryboardCard::loadPreview(QPointer<StoryboardCard> card, StoryboardCardMedia media,
                                              PlayerSourceKey key, int generation,
                                              std::shared_ptr<PendingLoad> pending, platform::CancelToken cancel) {
    std::shared_ptr<AppVideoController> controller;
    const auto clearPending = [&card, &pending] {
        // Clears just the entry of this load; a newer load may have taken its place in m_pending.
        if (card && card->m_pending == pending) card->m_pending.reset();
    };
    try {
        const MediaUrlResolver resolver = *media.resolver;
        const QString url = co_await resolver(key.videoUrl);
        const auto platformPlayer = media.factory->createVideoPlayerController(url);
        controller = std::make_shared<AppVideoController>(platformPlayer);
        std::optional<platform::VideoOpenLimit> limit;
        // Without a clock the open runs with no time limit.
        if (media.clock) limit = platform::VideoOpenLimit{.clock = media.clock, .within = 15s};
        co_await controller->initialize(cancel, limit);
        co_await controller->setVolume(0);
        // All three can change during the waits. If the load began as generation 3 and
        // releasePreview() has since raised the count to 4, the player is dropped although it
        // opened well.
        const bool current = card && generation == card->m_generation && playerSourceKeyOf(card->m_inputs.item) == key;
        if (!current) {
            clearPending();
            dropController(std::move(controller));
            pending->done.complete(std::shared_ptr<AppVideoController>());
            co_return;
        }
        clearPending();
        // Attached before the waiters are told, because they compare their controller with
        // m_attached and would give up if it were not set yet.
        card->attach(controller, key);
        pending->done.complete(controller);
        co_return;
    } catch (const std::exception& error) {
        platform::logDebug(kPreviewTag,
                           QStringLiteral("load failed: ") + QString::fromUtf8(error.what()));
    } catch (...) {
    }
    // Reached by failures alone. The controller is still null if the resolver or the factory
    // threw; otherwise it is released here.
    clearPending();
    dropController(std::move(controller));
    pending->done.complete(std::shared_ptr<AppVideoController>());
}

void StoryboardCard::attach(std::shared_ptr<AppVideoController> controller, PlayerSourceKey key) {
    m_attached = std::move(controller);
    m_attachedKey = std::move(key);
    m_surface = m_attached->controller()->createSurface(this);
    m_surface->setObjectName(QStringLiteral("storyboard-card-video-") + m_inputs.item.id);
    m_surface->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A new child starts on top of its siblings. Lowering the surface and then the placeholder
    // leaves the placeholder at the bottom, the video above it, and the cover, veil, badge and
    // buttons over both.
    m_surface->lower();
    m_placeholder->lower();
    showVideoIfReady();
    place();
}

QCoro::Task<void> StoryboardCard::playPreview() {
    if (m_inputs.item.videoUrl.isEmpty()) co_return;
    QPointer self(this);
    const PlayerSourceKey key = playerSourceKeyOf(m_inputs.item);
    auto acquiring = acquirePlayerController(key);
    const std::shared_ptr<AppVideoController> controller = co_await std::move(acquiring);
    // Checks again after the wait, since the pointer may have left or the shot changed while the
    // player was loading. The player then stays as it is, without being started.
    if (!self || !controller || !self->m_hovered || self->m_attached != controller ||
        playerSourceKeyOf(self->m_inputs.item) != key)
        co_return;
    self->showVideoIfReady();
    try {
        co_await controller->play();
    } catch (const std::exception& error) {
        platform::logDebug(kPreviewTag,
                           QStringLiteral("play failed: ") + QString::fromUtf8(error.what()));
    }
}

void StoryboardCard::pausePreview() {
    if (!m_attached) return;
    // The controller is passed as a parameter, so the coroutine shares ownership and the pause can
    // finish even if the card releases its player meanwhile.
    [[maybe_unused]] auto pausing = [](std::shared_ptr<AppVideoController> controller) -> QCoro::Task<void> {
        try {
            co_await controller->pause();
        } catch (...) {
            // A pause refused by a player on its way out leaves nothing to undo.
        }
    }(m_attached);
}

// Can be called with nothing loaded. A running load is forgotten rather than completed: the raised
// generation makes it drop its own player and answer its waiters with null.
void StoryboardCard::releasePreview() {
    ++m_generation;
    m_pending.reset();
    m_attachedKey.reset();
    if (m_surface) {
        m_surface->hide();
        m_surface->deleteLater();
        m_surface = nullptr;
    }
    // The exchange empties m_attached before showVideoIfReady() runs, which then falls back to the
    // cover or the placeholder.
    dropController(std::exchange(m_attached, {}));
    if (m_cover) showVideoIfReady();
}

QCoro::Task<WorkbenchCommandOutcome<>> StoryboardCard::runBusyAction() {
    // A second call during a deletion, or one without a callback, ends as cancelled and does not
    // call onDelete.
    if (m_deleting || !m_inputs.onDelete) co_return WorkbenchCommandOutcome<>::cancelled();
    QPointer self(this);
    m_deleting = true;
    refresh();
    auto deleting = m_inputs.onDelete(m_inputs.item);
    std::exception_ptr failure;
    WorkbenchCommandOutcome<> outcome;
    try {
        WorkbenchCommandOutcome<> ended = co_await std::move(deleting);
        outcome = std::move(ended);
    } catch (...) {
        // The exception is held back so that the flag and the button are reset first, then passed
        // on to whoever awaits the task.
        failure = std::current_exception();
    }
    // A successful deletion may remove this card while the callback is awaited, so its members are
    // touched only if it still exists.
    if (self) {
        self->m_deleting = false;
        self->refresh();
    }
    if (failure) std::rethrow_exception(failure);
    co_return outcome;
}

}  // namespace corvane
