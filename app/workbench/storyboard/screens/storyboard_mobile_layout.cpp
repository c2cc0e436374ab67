/*
 * Turns the current step view and a selected shot id into a scrolling column of widgets with a
 * fixed footer under it. The constructor makes the parts that last: the scroll column, the
 * project's video settings and the footer. rebuild() replaces what stands above and below those
 * settings, deriving the shots afresh through storyboardMobileShots() and handing the result to
 * the panel and rail builders. setView() and selectShot() change m_view or m_selectedId first and
 * then call rebuild(), so the replaced widgets are not updated in place. Taps leave through the
 * optional callbacks in m_actions, except on the rail, where they come back to selectShot().
 */
#include "app/workbench/storyboard/screens/storyboard_mobile_layout.h"

#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_icon_button.h"
#include "app/ui/widgets/app_scroll_style.h"
#include "app/ui/widgets/app_spinner.h"
#include "app/workbench/kit/workbench_asset_image.h"
#include "app/workbench/kit/workbench_icons.h"
#include "app/workbench/storyboard/screens/storyboard_card_model.h"
#include "app/workbench/storyboard/screens/storyboard_empty_state.h"
#include "app/workbench/storyboard/screens/storyboard_screen_parts.h"
#include "app/workbench/storyboard/storyboard_regeneration_locks.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace corvane {

namespace {

// A framed box: the panel, the chips, the rail items.
class Framed : public QWidget {
public:
    Framed(qreal radius, QColor border, qreal borderWidth, QColor fill, QWidget* parent)
        : QWidget(parent), m_radius(radius), m_border(border), m_width(borderWidth), m_fill(fill) {}
    // Runs on a left release inside the box. A box without it is only painted.
    std::function<void()> tapped;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paintStoryboardBox(painter, rect(), m_radius, m_fill, m_border, m_width);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Qt sends the release to the widget that was pressed, even when the pointer has since
        // been dragged away, so the contains() test lets the user call off a tap by sliding out of
        // the box.
        if (tapped && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) tapped();
    }

private:
    qreal m_radius;
    QColor m_border;
    qreal m_width;
    QColor m_fill;
};

// Keeps its children at 16:9 of its width.
class SixteenByNine final : public QWidget {
public:
    using QWidget::QWidget;
    bool hasHeightForWidth() const override { return true; }
    // Integer division rounds down: a width of 320 gives 180, and 343 gives 192.
    int heightForWidth(int width) const override { return width * 9 / 16; }
    QSize sizeHint() const override { return {320, 180}; }
    // Stretched over the whole area on each resize. It has to be a child of this widget, because
    // rect() is in this widget's coordinates.
    QWidget* content = nullptr;
    std::vector<QWidget*> overlays;  // placed by their own geometry each resize

protected:
    void resizeEvent(QResizeEvent*) override {
        if (content) content->setGeometry(rect());
        // There is no layout inside, so whoever adds children besides content positions them in
        // this callback, and sets it before the first resize.
        if (place) place(size());
    }

public:
    std::function<void(QSize)> place;
};

// A caption on translucent black, readable over a picture. Its layout gives it a size hint, which
// callers use when they place it by hand.
QWidget* chip(const QString& text, QColor color, QWidget* parent) {
    auto* box = new Framed(6, Qt::transparent, 0, QColor(0, 0, 0, 184), parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(8, 3, 8, 3);
    row->addWidget(storyboardLabel(text, 10, 700, color, box));
    return box;
}

// The cover picture, or a plain box when the shot has no cover URL; a thumbnail URL alone does not
// bring up a picture. Both results let the mouse through, so that a tap reaches the widget
// underneath.
QWidget* coverOrBox(const StoryboardItem& item, QWidget* parent) {
    if (item.coverUrl.isEmpty()) {
        auto* box = new Framed(0, Qt::transparent, 0, kStoryboardBox, parent);
        // Framed's release handler would otherwise take the event, and the rail tile holding this
        // box would get no tap.
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
        return box;
    }
    auto* image = new WorkbenchAssetImage({.source = item.coverUrl,
                                           .thumbnailSource = item.coverThumbnailUrl,
                                           .fit = AppImageFit::cover,
                                           .use = AppImageUseCase::thumbnail},
                                          parent);
    image->setAttribute(Qt::WA_TransparentForMouseEvents);
    return image;
}

}  // namespace

// Works only from its arguments and keeps no state. When there is nothing to display, selected
// stays empty and the other fields keep their defaults, so callers test selected before they use
// the rest.
StoryboardMobileShots storyboardMobileShots(const StoryboardStepView& view, const std::optional<QString>& selectedId) {
    StoryboardMobileShots shots;
    const auto stored = applyRegenerationStatuses(view.projectId, view.scriptCopyId, view.storyboards, view.tasks);
    // No expected count comes with a generation, so no placeholders stand in for its shots.
    shots.displayed = pendingStoryboardPlaceholders(view.busy, std::nullopt, stored);
    // The placeholders are already in the list, so the stored shots follow them.
    shots.displayed.insert(shots.displayed.end(), stored.begin(), stored.end());
    // The loop does not stop at a match, so if two items shared an id the later one would be
    // selected.
    for (const auto& item : shots.displayed)
        if (selectedId && item.id == *selectedId) shots.selected = item;
    // Without an id, or with one that matches nothing, the first displayed item stands in. That is
    // a placeholder whenever there are any.
    if (!shots.selected && !shots.displayed.empty()) shots.selected = shots.displayed.front();
    if (!shots.selected) return shots;
    const auto locked = activeStoryboardRegenerationIds(view.tasks, view.projectId, view.scriptCopyId);
    // Either sign is enough: an active regeneration task for the shot, or a status that already
    // says it is generating.
    shots.busy = locked.contains(shots.selected->id) || shots.selected->status == StoryboardStatus::generating;
    const auto queued = queuedRegenerationTaskIds(view.projectId, view.scriptCopyId, view.tasks);
    // Set only when the selected shot has a queued task; the panel shows its cancel button on
    // this.
    if (const auto found = queued.find(shots.selected->id); found != queued.end()) shots.queuedTaskId = found->second;
    // Filtered from the displayed list, so placeholders of the same episode are in the rail and in
    // its count too.
    for (const auto& item : shots.displayed)
        if (item.episodeNo == shots.selected->episodeNo) shots.rail.push_back(item);
    // A set sorts the episode numbers and drops repeats, so the position in it is the episode's
    // rank. With stored shots in episodes 3, 5 and 9, a selected shot of episode 5 is at distance
    // 1 and gets ordinal 2.
    std::set<std::int64_t> episodes;
    for (const auto& item : stored) episodes.insert(item.episodeNo);
    const auto at = episodes.find(shots.selected->episodeNo);
    // A selected placeholder may belong to an episode without stored shots. That episode has no
    // rank, so its own number is shown.
    shots.episodeOrdinal = at != episodes.end() ? static_cast<int>(std::distance(episodes.begin(), at)) + 1
                                                : static_cast<int>(shots.selected->episodeNo);
    return shots;
}

// m_selectedId is still empty here, so the first build shows the first displayed shot while
// selectedId() returns nothing until setView() or selectShot() stores an id.
StoryboardMobileLayout::StoryboardMobileLayout(StoryboardStepView view, StoryboardStepActions actions,
                                               StoryboardCardMedia media, QWidget* parent)
    : QWidget(parent), m_view(std::move(view)), m_actions(std::move(actions)), m_media(std::move(media)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* content = new QWidget;
    m_scrollColumn = new QVBoxLayout(content);
    m_scrollColumn->setContentsMargins(16, 16, 16, 16);
    m_scrollColumn->setSpacing(0);
    auto* scroll = appVerticalScrollArea(content);
    scroll->setParent(this);
    scroll->setObjectName(QStringLiteral("storyboard-mobile-layout"));
    column->addWidget(scroll, 1);
    // Asked for once, with the scrolled content as parent. The callback may be absent or return
    // null; the column then has no settings, and rebuild() picks other margins.
    if (m_actions.projectVideoSettings) m_videoSettings = m_actions.projectVideoSettings(content);
    // Has to be in the column before rebuild() runs, because rebuild() inserts one part at the
    // front and appends the other, which leaves this widget between them.
    if (m_videoSettings) m_scrollColumn->addWidget(m_videoSettings);

    // A child of the layout widget and not of the scrolled content, so the footer stays in view
    // while the shots scroll.
    auto* footer = new Framed(0, Qt::transparent, 0, QColor(23, 21, 18), this);
    footer->setObjectName(QStringLiteral("storyboard-mobile-footer"));
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(16, 10, 16, 12);
    auto* next = new AppButton(QStringLiteral("下一步 · 视频预览"), AppButtonVariant::primary, AppButtonSize::medium, footer);
    next->setObjectName(QStringLiteral("workbench-storyboard-next"));
    next->setIcon(workbenchIcon(WorkbenchGlyph::chevronRight));
    next->setFixedHeight(44);
    // Decided once: m_actions is set in the constructor and the footer is not rebuilt.
    next->setEnabled(static_cast<bool>(m_actions.goToPreview));
    connect(next, &QAbstractButton::clicked, this, [this] {
        if (m_actions.goToPreview) m_actions.goToPreview();
    });
    footerRow->addWidget(next);
    column->addWidget(footer);
    // Comes last because it needs m_scrollColumn and has to know whether there is a video settings
    // widget.
    rebuild();
}

// Keeps the user's selection across updates as long as that shot is still stored. Otherwise the
// first stored shot is selected, or none when the list is empty.
void StoryboardMobileLayout::setView(StoryboardStepView view) {
    m_view = std::move(view);
    // Looks at stored shots only. A selected placeholder is not among them unless a stored shot
    // has its id, so the next update moves the selection to the first stored shot.
    const bool stillThere = m_selectedId && std::any_of(m_view.storyboards.begin(), m_view.storyboards.end(),
                                                        [this](const StoryboardItem& item) { return item.id == *m_selectedId; });
    if (!stillThere)
        m_selectedId = m_view.storyboards.empty() ? std::nullopt : std::optional<QString>(m_view.storyboards.front().id);
    rebuild();
}

// The id is not checked here. One that matches no displayed item makes the build fall back to the
// first displayed shot, while m_selectedId keeps the id until the next setView().
void StoryboardMobileLayout::selectShot(const QString& storyboardId) {
    m_selectedId = storyboardId;
    rebuild();
}

void StoryboardMobileLayout::openSettings() {
    if (m_actions.openSettings) m_actions.openSettings(this);
}

// Replaces m_top and m_body whole and leaves m_videoSettings where it is. Pointers to widgets
// inside the two parts must not be kept across a call.
void StoryboardMobileLayout::rebuild() {
    for (QWidget* old : {m_top, m_body}) {
        if (!old) continue;
        old->hide();
        // The call can come from a tap on a rail tile inside m_body, whose handler is still
        // running. Deleting at once would destroy that tile under its own handler, so the old part
        // is hidden, which takes it out of the layout's space, and is deleted from the event loop.
        old->deleteLater();
    }
    // The header and quick settings above the project's video settings, the shot below them.
    m_top = new QWidget(m_scrollColumn->parentWidget());
    auto* top = new QVBoxLayout(m_top);
    // With video settings the gap is 10 px above them and 14 px below. Without them this margin
    // alone gives the 14 px between the quick settings and the shot.
    top->setContentsMargins(0, 0, 0, m_videoSettings ? 10 : 14);
    top->setSpacing(0);
    top->addWidget(buildHeader(m_top));
    top->addSpacing(14);
    top->addWidget(buildQuickSettings(m_top));
    // Index 0 puts the new part ahead of the video settings, and ahead of an old part still
    // waiting for deletion.
    m_scrollColumn->insertWidget(0, m_top);
    m_body = new QWidget(m_scrollColumn->parentWidget());
    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, m_videoSettings ? 14 : 0, 0, 0);
    column->setSpacing(0);
    const StoryboardMobileShots shots = storyboardMobileShots(m_view, m_selectedId);
    // The builders in the other branch dereference shots.selected, so this test has to come before
    // them.
    if (!shots.selected) {
        column->addWidget(new StoryboardEmptyState(m_actions.generate, true, m_body));
    } else {
        column->addWidget(buildSelectedPanel(shots, m_body));
        column->addSpacing(18);
        column->addWidget(buildRail(shots, m_body));
    }
    // Takes up spare height, so a short body stays at the top of its space.
    column->addStretch(1);
    m_scrollColumn->addWidget(m_body);
}

QWidget* StoryboardMobileLayout::buildHeader(QWidget* parent) {
    auto* header = new QWidget(parent);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(storyboardLabel(QStringLiteral("第 3 / 4 步"), 11, 700, kStoryboardAccent, header));
    texts->addWidget(storyboardLabel(QStringLiteral("组织镜头节奏"), 22, 800, kStoryboardMainText, header));
    texts->addWidget(storyboardLabel(QStringLiteral("检查镜头、配音和节奏，再进入视频预览。"), 12, 400, kStoryboardMuted,
                                     header, true));
    row->addLayout(texts, 1);
    auto* settings = new AppIconButton(workbenchIcon(WorkbenchGlyph::tune), QStringLiteral("分镜生成设置"), header);
    settings->setObjectName(QStringLiteral("storyboard-mobile-settings-button"));
    settings->setColor(kStoryboardAccent);
    // Without a settings callback the button stays visible but disabled.
    settings->setEnabled(static_cast<bool>(m_actions.openSettings));
    connect(settings, &QAbstractButton::clicked, this, [this] { openSettings(); });
    row->addWidget(settings, 0, Qt::AlignTop);
    return header;
}

QWidget* StoryboardMobileLayout::buildQuickSettings(QWidget* parent) {
    auto* quick = new QWidget(parent);
    quick->setObjectName(QStringLiteral("storyboard-mobile-quick-settings"));
    auto* row = new QHBoxLayout(quick);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // Captures by reference, so it may only be called while this function runs. The tap handler is
    // moved into the box and lives as long as the box does.
    const auto quickChip = [&](const QString& key, const AppIcon& icon, const QString& text, std::function<void()> tap) {
        auto* box = new Framed(8, kStoryboardBorder, 1, Qt::transparent, quick);
        box->setObjectName(key);
        box->setFixedHeight(34);
        box->setToolTip(text);
        box->setCursor(Qt::PointingHandCursor);
        box->tapped = std::move(tap);
        auto* chipRow = new QHBoxLayout(box);
        chipRow->setContentsMargins(10, 0, 10, 0);
        chipRow->setSpacing(6);
        auto* mark = new AppIconButton(icon, {}, box);
        mark->setSquareSize(14);
        mark->setGlyphSize(14);
        mark->setColor(kStoryboardAccent);
        // The icon is a button and would swallow the click; letting it through makes the whole
        // chip one tap target.
        mark->setAttribute(Qt::WA_TransparentForMouseEvents);
        chipRow->addWidget(mark);
        chipRow->addWidget(storyboardLabel(text, 11, 500, kStoryboardMainText, box), 1);
        return box;
    };
    // An absent or empty ratio only changes the text shown, to 9:16; nothing is written back to
    // the view.
    const QString ratio = m_view.generationSettings ? m_view.generationSettings->videoRatio : QString();
    // The chips hold plain functions, which Qt does not disconnect when the layout is destroyed as
    // it does for connect() with a context object. The guarded pointer makes a late call do
    // nothing.
    QPointer self(this);
    row->addWidget(quickChip(QStringLiteral("storyboard-mobile-ratio-chip"), AppGlyph::openInFull,
                             ratio.isEmpty() ? QStringLiteral("9:16") : ratio, [self] {
                                 if (self) self->openSettings();
                             }));
    row->addWidget(quickChip(QStringLiteral("storyboard-mobile-style-chip"), workbenchIcon(WorkbenchGlyph::palette),
                             m_view.selectedStyle ? m_view.selectedStyle->name : QStringLiteral("未选择风格"),
                             [self] {
                                 // The chip can be tapped whether or not there is a style picker;
                                 // without one the tap has no effect.
                                 if (self && self->m_actions.openStylePicker) self->m_actions.openStylePicker(self);
                             }),
                   1);
    auto* adjust = new AppButton(QStringLiteral("调整设置"), AppButtonVariant::text, AppButtonSize::medium, quick);
    adjust->setObjectName(QStringLiteral("storyboard-mobile-settings-summary"));
    adjust->setEnabled(static_cast<bool>(m_actions.openSettings));
    connect(adjust, &QAbstractButton::clicked, this, [this] { openSettings(); });
    row->addWidget(adjust);
    return quick;
}

// Requires shots.selected, which rebuild() checks. Inside the preview the stacking follows the
// order of creation: content, chips, busy veil, cancel button.
QWidget* StoryboardMobileLayout::buildSelectedPanel(const StoryboardMobileShots& shots, QWidget* parent) {
    const StoryboardItem& item = *shots.selected;
    auto* panel = new Framed(16, kStoryboardBorder, 1, kStoryboardBox, parent);
    panel->setObjectName(QStringLiteral("storyboard-mobile-selected-shot-") + item.id);
    auto* column = new QVBoxLayout(panel);
    // The 1 px margins at the left, top and right keep the preview off the panel's own border
    // line.
    column->setContentsMargins(1, 1, 1, 12);
    column->setSpacing(12);

    auto* preview = new SixteenByNine(panel);
    // A URL of nothing but spaces counts as no video. The callback has to return a widget, as its
    // name is set straight away.
    if (!item.videoUrl.trimmed().isEmpty() && m_actions.shotVideoTile) {
        preview->content = m_actions.shotVideoTile(item, preview);
        preview->content->setObjectName(QStringLiteral("storyboard-mobile-inline-video-") + item.id);
    } else {
        preview->content = coverOrBox(item, preview);
    }
    auto* shotChip = chip(QStringLiteral("镜头 ") + twoDigits(item.shotNo), Qt::white, preview);
    const StoryboardStatusStyle style = storyboardStatusStyle(item.status);
    auto* statusChip = chip(style.label, style.iconColor, preview);
    statusChip->setObjectName(QStringLiteral("storyboard-mobile-selected-status"));
    QWidget* veil = nullptr;
    if (shots.busy) {
        // Made after the chips, so it dims them as well as the picture. It also lies over the
        // video tile and takes the clicks meant for it while the shot is busy.
        veil = new Framed(0, Qt::transparent, 0, QColor(0, 0, 0, 153), preview);
        veil->setObjectName(QStringLiteral("storyboard-mobile-busy-veil"));
        auto* spin = new AppSpinner(veil);
        spin->setDiameter(28);
        auto* centre = new QVBoxLayout(veil);
        centre->addWidget(spin, 0, Qt::AlignCenter);
    }
    AppButton* cancel = nullptr;
    if (shots.queuedTaskId) {
        cancel = new AppButton(QStringLiteral("取消"), AppButtonVariant::text, AppButtonSize::small, preview);
        cancel->setObjectName(QStringLiteral("storyboard-mobile-cancel-") + item.id);
        cancel->setIcon(AppGlyph::close);
        // Copied for the click handler, because shots is a local of rebuild() and is gone by the
        // time the user clicks.
        const QString taskId = *shots.queuedTaskId;
        connect(cancel, &QAbstractButton::clicked, this, [this, taskId] {
            if (m_actions.cancelQueuedRegeneration) m_actions.cancelQueuedRegeneration(taskId);
        });
    }
    // The captured widgets are children of the preview that holds this function, so the pointers
    // last as long as it does. The veil and the cancel button may be null.
    preview->place = [shotChip, statusChip, veil, cancel](QSize size) {
        shotChip->setGeometry(QRect(QPoint(10, 10), shotChip->sizeHint()));
        const QSize status = statusChip->sizeHint();
        // Right-aligned with a 10 px margin: in a preview 356 px wide, a chip 50 px wide starts at
        // x 296.
        statusChip->setGeometry(size.width() - 10 - status.width(), 10, status.width(), status.height());
        if (veil) veil->setGeometry(QRect(QPoint(0, 0), size));
        if (cancel) {
            const QSize hint = cancel->sizeHint();
            cancel->setGeometry(size.width() - 8 - hint.width(), 40, hint.width(), hint.height());
            // Keeps the button above the veil, so a queued regeneration can be cancelled while the
            // shot is shown as busy.
            cancel->raise();
        }
    };
    column->addWidget(preview);

    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(12, 0, 12, 0);
    auto* titles = new QVBoxLayout;
    titles->addWidget(storyboardLabel(item.title, 16, 700, kStoryboardMainText, panel));
    titles->addWidget(storyboardLabel(item.camera.isEmpty() ? QStringLiteral("镜头待完善") : item.camera, 11, 400,
                                      kStoryboardMuted, panel));
    titleRow->addLayout(titles, 1);
    auto* edit = new AppIconButton(workbenchIcon(WorkbenchGlyph::edit), QStringLiteral("编辑当前分镜"), panel);
    edit->setObjectName(QStringLiteral("storyboard-mobile-edit-") + item.id);
    // item is a reference into shots, but the capture copies the object itself, so the handler
    // passes on the shot as it was when the panel was built.
    connect(edit, &QAbstractButton::clicked, this, [this, item] {
        if (m_actions.openDetail) m_actions.openDetail(this, item);
    });
    titleRow->addWidget(edit);
    column->addLayout(titleRow);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(12, 0, 12, 0);
    auto* dubbing = new AppButton(QStringLiteral("配音字幕"), AppButtonVariant::outline, AppButtonSize::medium, panel);
    dubbing->setObjectName(QStringLiteral("storyboard-mobile-dubbing-") + item.id);
    dubbing->setEnabled(static_cast<bool>(m_actions.openDubbing));
    connect(dubbing, &QAbstractButton::clicked, this, [this, item] {
        if (m_actions.openDubbing) m_actions.openDubbing(this, item);
    });
    auto* regenerate = new AppButton(QStringLiteral("重新生成"), AppButtonVariant::outline, AppButtonSize::medium, panel);
    regenerate->setObjectName(QStringLiteral("storyboard-mobile-regenerate-") + item.id);
    regenerate->setIcon(workbenchIcon(WorkbenchGlyph::refresh));
    // Opens the shot's detail, just like the edit button; the click itself starts no generation.
    connect(regenerate, &QAbstractButton::clicked, this, [this, item] {
        if (m_actions.openDetail) m_actions.openDetail(this, item);
    });
    buttons->addWidget(dubbing, 1);
    buttons->addWidget(regenerate, 1);
    column->addLayout(buttons);
    return panel;
}

// Requires shots.selected, which decides the highlighted tile. Tiles are made anew on each build,
// so a change of selection needs no repainting of old ones.
QWidget* StoryboardMobileLayout::buildRail(const StoryboardMobileShots& shots, QWidget* parent) {
    auto* rail = new QWidget(parent);
    rail->setObjectName(QStringLiteral("storyboard-mobile-shot-rail"));
    auto* column = new QVBoxLayout(rail);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(storyboardLabel(QStringLiteral("镜头列表"), 10, 700, kStoryboardMuted, rail));
    auto* line = storyboardLabel(QStringLiteral("第 ") + QString::number(shots.episodeOrdinal) + QStringLiteral(" 集 · ") +
                                     QString::number(shots.rail.size()) + QStringLiteral(" 个分镜"),
                                 16, 700, kStoryboardMainText, rail);
    line->setObjectName(QStringLiteral("storyboard-mobile-rail-episode"));
    column->addWidget(line);
    auto* strip = new QScrollArea(rail);
    // The tile height and 4 px to spare.
    strip->setFixedHeight(84 + 4);
    strip->setFrameShape(QFrame::NoFrame);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the row fill the strip when there are few tiles; when their fixed widths need more room
    // than that, the strip scrolls sideways.
    strip->setWidgetResizable(true);
    auto* items = new QWidget;
    auto* row = new QHBoxLayout(items);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    QPointer self(this);
    for (const auto& shot : shots.rail) {
        const bool selected = shot.id == shots.selected->id;
        auto* tile = new Framed(12, selected ? kStoryboardAccent : kStoryboardBorder, selected ? 2 : 1, kStoryboardBox, items);
        tile->setObjectName(QStringLiteral("storyboard-mobile-rail-item-") + shot.id);
        // Set before the picture is placed, because that geometry is read from the tile's rect():
        // 86 by 84 less 2 px on each side gives 82 by 80.
        tile->setFixedSize(86, 84);
        tile->setCursor(Qt::PointingHandCursor);
        tile->setToolTip(QStringLiteral("选择镜头 ") + twoDigits(shot.shotNo));
        tile->setAccessibleName(tile->toolTip());
        tile->setProperty("selected", selected);
        auto* picture = coverOrBox(shot, tile);
        // The inset equals the selected tile's 2 px border, which the picture would otherwise
        // cover.
        picture->setGeometry(tile->rect().adjusted(2, 2, -2, -2));
        auto* number = chip(twoDigits(shot.shotNo), Qt::white, tile);
        // The chip is a Framed too and would take the release, leaving a dead spot in the tile.
        number->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Sits 6 px from the left and bottom edges: a chip 22 px high starts at y 56.
        number->setGeometry(QRect(QPoint(6, 84 - 6 - number->sizeHint().height()), number->sizeHint()));
        const QString id = shot.id;
        // selectShot() rebuilds the layout and so retires this very tile; it lasts until the
        // handler returns because rebuild() defers the deletion.
        tile->tapped = [self, id] {
            if (self) self->selectShot(id);
        };
        row->addWidget(tile);
    }
    // Packs the tiles to the left when they do not fill the strip.
    row->addStretch(1);
    strip->setWidget(items);
    strip->viewport()->setAutoFillBackground(false);
    column->addWidget(strip);
    return rail;
}

}  // namespace corvane
