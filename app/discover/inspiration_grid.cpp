/*
 * Draws the inspiration works as a grid of cards and opens a work's detail when its card is
 * clicked. InspirationGrid keeps the list and rebuilds its cards when the list or the column count
 * changes. A click on a card runs the callback the grid gave it, which emits openRequested with
 * that work. Opening is a separate step: openInspirationWorkDetail starts a coroutine that loads
 * the detail through the loader, then shows it with the opener, the plain dialog or an error
 * toast.
 */
#include "app/discover/inspiration_grid.h"

#include "app/discover/compact_count.h"
#include "app/ui/app_theme.h"
#include "app/ui/toast/app_toast.h"
#include "app/ui/widgets/app_avatar.h"
#include "app/ui/widgets/app_dialog.h"
#include "app/ui/widgets/app_dialog_route.h"
#include "app/ui/widgets/app_elided_label.h"
#include "app/ui/widgets/app_icon_view.h"
#include "app/ui/widgets/app_image.h"
#include "app/ui/widgets/app_label.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace corvane {

namespace {

const QColor kFaintBorder(255, 255, 255, 26);

// Blends each channel, alpha included, in a straight line: t = 0 gives a, t = 1 gives b. An alpha
// going from 26 to 255 is 140.5 at t = 0.5 and rounds to 141. Keep t between 0 and 1, as QColor
// accepts channels from 0 to 255.
QColor mix(const QColor& a, const QColor& b, qreal t) {
    auto channel = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
    return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()), channel(a.blue(), b.blue()),
                  channel(a.alpha(), b.alpha()));
}

// The box has no parent yet; it gets one when the layout it joins is attached to a widget. The key
// names the box, and the key with "-text" names the number, so both can be found by object name.
QWidget* countLabel(AppGlyph glyph, std::int64_t count, const QString& key) {
    auto* box = new QWidget;
    box->setObjectName(key);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(3);
    const QColor muted = appColor(AppPalette::kMutedText);
    row->addWidget(new AppIconView(AppIcon(glyph), 13, muted));
    auto* text = appLabel(formatCompactCount(count), AppTextStyle{.size = 11, .color = muted});
    text->setObjectName(key + QStringLiteral("-text"));
    row->addWidget(text);
    return box;
}

}  // namespace

QString inspirationBadgeText(const InspirationWork& work) {
    const qint64 durationMs = work.episodes.isEmpty() ? 0 : work.episodes.front().durationMs;
    // Only the first episode's duration is looked at; zero or less counts as unknown.
    if (durationMs < 1) {
        // The labels win over the stored count: 12 labels with an episodeCount of 20 show 12.
        const qint64 episodes = work.episodeLabels.isEmpty() ? work.episodeCount : work.episodeLabels.size();
        return episodes > 0 ? QString::number(episodes) + QStringLiteral("集") : QStringLiteral("详情");
    }
    // Rounds to whole seconds before splitting into minutes, so 59,600 ms becomes 60 s and shows
    // 01:00, not 00:60. 125,400 ms shows 02:05, and 6,000,000 ms shows 100:00.
    const qint64 seconds = std::llround(static_cast<double>(durationMs) / 1000.0);
    return QString::number(seconds / 60).rightJustified(2, u'0') + u':' +
           QString::number(seconds % 60).rightJustified(2, u'0');
}

// Never returns less than 2, which rebuild() relies on when it divides by the column count. A
// larger maximum than 4 would also need the stretch reset there to cover more columns.
int inspirationGridColumns(int width) {
    if (width >= 1100) return 4;
    if (width >= 820) return 3;
    return 2;
}

InspirationFeedCard::InspirationFeedCard(InspirationWork work, std::function<void()> onOpen, QWidget* parent)
    : QWidget(parent), m_work(std::move(work)), m_onOpen(std::move(onOpen)) {
    setObjectName(QStringLiteral("workbench-inspiration-card-") + m_work.id);
    setFixedHeight(kHeight);
    setToolTip(QStringLiteral("打开灵感 ") + m_work.title);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    auto* column = new QVBoxLayout(this);
    // The 1 pixel at the left, top and right keeps the cover off the border that paintEvent draws
    // on the card itself.
    column->setContentsMargins(1, 1, 1, 10);
    column->setSpacing(6);

    auto* cover = new AppImage({.source = m_work.coverUrl, .fit = AppImageFit::cover});
    cover->setFixedHeight(kCoverHeight);
    // Lets presses on the cover and its badge fall through to the card, which does the click
    // handling.
    cover->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* badge = new QLabel(inspirationBadgeText(m_work), cover);
    badge->setObjectName(QStringLiteral("workbench-inspiration-badge-") + m_work.id);
    badge->setFont(AppTextStyle{.size = 10, .weight = 800}.font());
    badge->setStyleSheet(QStringLiteral("QLabel { color: #F4F0E6; background: rgba(23, 21, 18, 190);"
                                        " border-radius: 8px; padding: 1px 7px; }"));
    // The badge is a child of the cover but in no layout, so it has to size itself here;
    // resizeEvent then uses that width to place it.
    badge->adjustSize();
    column->addWidget(cover);
    m_badge = badge;

    auto* body = new QVBoxLayout;
    body->setContentsMargins(11, 2, 11, 0);
    body->setSpacing(4);
    auto* title = new AppElidedLabel(m_work.title, AppTextStyle{.size = 15, .weight = 800, .lineHeight = 1.35,
                                                                .color = appColor(AppPalette::kMainText)},
                                     1);
    auto* description = new AppElidedLabel(m_work.description, AppTextStyle{.size = 11, .lineHeight = 1.45,
                                                                            .color = appColor(AppPalette::kMutedText)},
                                           2);
    body->addWidget(title);
    body->addWidget(description);
    // Takes up the spare height, so the footer stays at the bottom of the fixed-height card when
    // the description is short or empty.
    body->addStretch();
    auto* footer = new QHBoxLayout;
    footer->setSpacing(6);
    auto* avatar = new AppAvatar(m_work.creatorAvatarUrl.isEmpty() ? std::nullopt
                                                                   : std::optional<QString>(m_work.creatorAvatarUrl),
                                 20);
    footer->addWidget(avatar);
    // The stretch of 1 gives the name the width left over and pushes the two counts to the right
    // edge.
    footer->addWidget(new AppElidedLabel(m_work.creatorName,
                                         AppTextStyle{.size = 11, .lineHeight = 1.3,
                                                      .color = appColor(AppPalette::kMutedText)},
                                         1),
                      1);
    footer->addWidget(countLabel(AppGlyph::eye, m_work.viewCount,
                                 QStringLiteral("workbench-inspiration-views-") + m_work.id));
    footer->addWidget(countLabel(AppGlyph::copy, m_work.forkCount,
                                 QStringLiteral("workbench-inspiration-copies-") + m_work.id));
    body->addLayout(footer);
    // body and footer were filled while attached to no widget; joining the card's own layout here
    // is what makes the card the parent of their widgets.
    column->addLayout(body, 1);

    m_animation.setEasingCurve(AppMotion::curve());
    // m_look runs from 0 (at rest) to 1 (hovered), and borderColor() turns it into the colour for
    // the next paint.
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_look = v.toReal();
        update();
    });
}

QColor InspirationFeedCard::borderColor() const { return mix(kFaintBorder, appColor(AppPalette::kAccent), m_look); }

// The fade starts from the current m_look and not from an end point, so a pointer that leaves at
// 0.4 fades from 0.4 back to 0 without a jump. The running fade is stopped first, since in the
// branch without animation it would go on overwriting the value set there.
void InspirationFeedCard::setHovered(bool hovered) {
    if (hovered == m_hovered) return;
    m_hovered = hovered;
    m_animation.stop();
    const int duration = AppMotion::duration(160);
    // AppMotion may give a duration of 0, and then the border takes its final look at once.
    if (duration == 0) {
        m_look = hovered ? 1.0 : 0.0;
        update();
        return;
    }
    m_animation.setStartValue(m_look);
    m_animation.setEndValue(hovered ? 1.0 : 0.0);
    m_animation.setDuration(duration);
    m_animation.start();
}

void InspirationFeedCard::enterEvent(QEnterEvent* event) {
    setHovered(true);
    QWidget::enterEvent(event);
}

void InspirationFeedCard::leaveEvent(QEvent* event) {
    setHovered(false);
    QWidget::leaveEvent(event);
}

// Accepting the press keeps it from going on to the parent widget. A press of another button while
// the left one is down clears the flag, so the release that follows is no tap.
void InspirationFeedCard::mousePressEvent(QMouseEvent* event) {
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void InspirationFeedCard::mouseReleaseEvent(QMouseEvent* event) {
    // A tap needs the press and the release both on this card; dragging off before letting go
    // cancels it.
    const bool tap = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (tap && m_onOpen) m_onOpen();
}

void InspirationFeedCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The badge follows the cover's right edge as the grid resizes the card.
    m_badge->move(width() - 2 - 8 - m_badge->width(), 8);
}

void InspirationFeedCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(borderColor(), 1));
    painter.setBrush(appColor(AppPalette::kSurface));
    // The half pixel inset centres the 1 pixel pen on pixel centres; without it the outer half of
    // the line would fall outside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

InspirationGrid::InspirationGrid(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("workbench-inspiration-grid"));
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(kGap);
    m_grid->setVerticalSpacing(kGap);
    // Stays hidden until setItems() brings works, so an empty grid takes no room in its parent's
    // layout.
    setVisible(false);
}

// The list is replaced before the grid is shown, because showing may deliver a resize event whose
// rebuild reads m_items. The cards are then made anew even if the list is unchanged, so hover and
// press state is lost.
void InspirationGrid::setItems(QList<InspirationWork> items) {
    m_items = std::move(items);
    setVisible(!m_items.isEmpty());
    rebuild();
}

void InspirationGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Going from 900 to 1000 wide keeps 3 columns, and the layout just stretches the cards; from
    // 1099 to 1100 the count becomes 4 and the cards are rebuilt. m_columns starts at 0, so the
    // first resize rebuilds too.
    if (inspirationGridColumns(width()) != m_columns) rebuild();
}

void InspirationGrid::rebuild() {
    // takeAt() hands over the layout item but leaves its widget alive under the grid, so the card
    // and the item are each deleted.
    while (QLayoutItem* item = m_grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // QGridLayout remembers the stretch of columns that are no longer used. Going from 4 columns
    // to 2 without this reset, the two empty ones would still claim half the width.
    for (int c = 0; c < 4; ++c) m_grid->setColumnStretch(c, 0);
    m_columns = inspirationGridColumns(width());
    for (int c = 0; c < m_columns; ++c) m_grid->setColumnStretch(c, 1);
    for (int i = 0; i < m_items.size(); ++i) {
        const InspirationWork work = m_items.at(i);
        // The card and its callback each hold a copy of the work, so neither refers into m_items,
        // which setItems() replaces.
        auto* card = new InspirationFeedCard(work, [this, work] { emit openRequested(work); });
        // Fills row by row: with 3 columns, item 5 lands in row 1, column 2.
        m_grid->addWidget(card, i / m_columns, i % m_columns);
    }
}

void showInspirationWorkDetailDialog(QWidget* context, const InspirationWork& work) {
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("workbench-inspiration-detail"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* cover = new AppImage({.source = work.coverUrl, .fit = AppImageFit::cover});
    cover->setFixedHeight(180);
    column->addWidget(cover);
    auto* description = appLabel(work.description, AppTextStyle{.size = 13, .color = appColor(AppPalette::kMutedText)});
    // Without wrapping, a long description would be laid out as a single line.
    description->setWordWrap(true);
    column->addWidget(description);
    AppDialogRoute::push(context, new AppDialog({.title = work.title, .body = body, .useAppSurface = true}));
}

namespace {

// The arguments are taken by value because they must last through the wait. Holding the loader
// also keeps alive whatever its function object captured while the load is running, and the
// guarded page pointer turns null if the widget is destroyed.
QCoro::Task<void> loadAndOpenWork(QPointer<QWidget> page, std::shared_ptr<InspirationWorkDetailLoader> loader,
                                  InspirationDetailOpener opener, InspirationWork work) {
    // A null pointer and an empty function are both treated as having no loader, and the click
    // then does nothing.
    if (!loader || !*loader) co_return;
    QCoro::Task<AppResult<InspirationWork>> loading = (*loader)(work.ref);
    const AppResult<InspirationWork> result = co_await std::move(loading);
    if (!page) co_return;  // the page went while the detail loaded
    if (const AppFailure* failure = result.failure()) {
        showErrorToast(page, failure->userMessage());
        co_return;
    }
    // Refers into result, which lives until the coroutine ends; an opener that needs the work
    // later has to copy it. What is shown is the loaded detail, as the clicked work supplies only
    // its ref.
    const InspirationWork& detail = result.success()->value;
    if (opener) opener(page, detail);
    else showInspirationWorkDetailDialog(page, detail);
}

}  // namespace

void openInspirationWorkDetail(QWidget* context, std::shared_ptr<InspirationWorkDetailLoader> loader,
                               InspirationDetailOpener opener, InspirationWork work) {
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle, so this function returns to the caller while the detail is still loading.
    loadAndOpenWork(QPointer<QWidget>(context), std::move(loader), std::move(opener), std::move(work));
}

}  // namespace corvane
