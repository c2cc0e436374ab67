/*
 * Covers a page or a single card while a task runs: it dims the parent, shows a centred indicator
 * and swallows pointer and key input. The constructor fits the overlay to its parent, disables the
 * siblings, then shows itself and takes the focus; the destructor enables those siblings again. An
 * event filter on the parent keeps size and stacking right in between. Deleting the overlay is
 * therefore what ends the block.
 */
#include "app/workbench/page/workbench_task_overlay.h"

#include "app/ui/app_theme.h"
#include "app/ui/brand_wordmark.h"
#include "app/ui/widgets/app_label.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>

#include <algorithm>

namespace corvane {

namespace {

// Kept free at the left, the right and below the subtitle.
constexpr int kSubtitleInset = 24;
const QString kAiTaskSubtitle = QStringLiteral("AI 任务处理中，请勿关闭页面");

}  // namespace

// Has no default case, so a value outside the listed ones falls through to an empty title.
QString workbenchBlockingTaskTitle(WorkbenchBlockingTask task) {
    switch (task) {
        case WorkbenchBlockingTask::scriptGeneration: return QStringLiteral("正在生成剧本");
        case WorkbenchBlockingTask::scriptPolishing: return QStringLiteral("正在润色剧本");
        case WorkbenchBlockingTask::scriptImportParsing: return QStringLiteral("正在导入并解析剧本");
        case WorkbenchBlockingTask::assetExtraction: return QStringLiteral("正在解析场景、角色和道具");
        case WorkbenchBlockingTask::assetRegeneration: return QStringLiteral("正在重新生成素材");
        case WorkbenchBlockingTask::storyboardGeneration: return QStringLiteral("正在生成分镜");
        case WorkbenchBlockingTask::export_: return QStringLiteral("正在导出视频");
    }
    return {};
}

QString workbenchBlockingTaskSubtitle(WorkbenchBlockingTask task) {
    return task == WorkbenchBlockingTask::assetRegeneration ? QStringLiteral("任务完成后将自动刷新素材")
                                                            : kAiTaskSubtitle;
}

WorkbenchTaskOverlay* WorkbenchTaskOverlay::forTask(WorkbenchBlockingTask task, QWidget* parent,
                                                    platform::Clock* clock) {
    return new WorkbenchTaskOverlay(workbenchBlockingTaskTitle(task), workbenchBlockingTaskSubtitle(task), false,
                                    parent, clock);
}

// Passes no subtitle, and card mode creates no label for one. The key replaces the object name set
// by the constructor, so it has to be set afterwards.
WorkbenchTaskOverlay* WorkbenchTaskOverlay::forCard(const QString& title, const QString& key, QWidget* card,
                                                    platform::Clock* clock) {
    auto* overlay = new WorkbenchTaskOverlay(title, {}, true, card, clock);
    overlay->setObjectName(key);
    return overlay;
}

WorkbenchTaskOverlay::WorkbenchTaskOverlay(const QString& title, const QString& subtitle, bool card, QWidget* parent,
                                           platform::Clock* clock)
    : QWidget(parent), m_title(title), m_subtitle(subtitle), m_card(card),
      m_indicator(new BrandWordmark(card, title, clock, this)) {
    installAppAccessibility();
    setObjectName(QString::fromLatin1(kKey));
    // Qt fills no background of its own here, which leaves the parent's content visible through
    // the translucent paint.
    setAttribute(Qt::WA_NoSystemBackground);
    // Taps on the barrier land here and end here: nothing closes it but the task's end.
    setFocusPolicy(Qt::StrongFocus);
    if (!card) {
        m_subtitleLabel = appLabel(subtitle, appTheme().text.smallBody.withColor(appColor(AppPalette::kMutedText)), this);
        m_subtitleLabel->setObjectName(QString::fromLatin1(kSubtitleKey));
        m_subtitleLabel->setAlignment(Qt::AlignCenter);
        m_subtitleLabel->setWordWrap(true);
    }
    // Installed before the first fit, so later resizes of the parent reach follow().
    if (parent) parent->installEventFilter(this);
    follow();
    coverSiblings(true);
    raise();
    show();
    // Comes last: the widget that had the focus may just have been disabled, and the overlay must
    // be visible to take it over.
    setFocus(Qt::OtherFocusReason);
}

WorkbenchTaskOverlay::~WorkbenchTaskOverlay() { coverSiblings(false); }

// New texts can change the sizes, so everything is placed again. A card keeps the subtitle but has
// no label to show it.
void WorkbenchTaskOverlay::setTexts(const QString& title, const QString& subtitle) {
    m_title = title;
    m_subtitle = subtitle;
    m_indicator->setSubtitle(title);
    if (m_subtitleLabel) m_subtitleLabel->setText(subtitle);
    place();
}

// Disabling the siblings also keeps keyboard focus away from them, which the barrier alone would
// not do. Only widgets that were enabled are recorded: of three siblings with one already
// disabled, two are switched off and the same two come back. Separate windows such as dialogs are
// left alone.
void WorkbenchTaskOverlay::coverSiblings(bool cover) {
    if (cover) {
        if (!parentWidget()) return;
        for (QObject* child : parentWidget()->children()) {
            auto* widget = qobject_cast<QWidget*>(child);
            if (!widget || widget == this || widget->isWindow() || !widget->isEnabled()) continue;
            widget->setEnabled(false);
            m_disabled.append(widget);
        }
        return;
    }
    for (const auto& widget : std::as_const(m_disabled)) {
        // A sibling may have been deleted while the task ran; its entry is then null.
        if (widget) widget->setEnabled(true);
    }
    m_disabled.clear();
}

// Uses the parent's rect(), which starts at 0,0, because a child's geometry is in the parent's
// coordinates.
void WorkbenchTaskOverlay::follow() {
    if (parentWidget()) setGeometry(parentWidget()->rect());
}

bool WorkbenchTaskOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize) follow();
        // A widget added later would be stacked above the overlay, so the overlay moves back to
        // the top.
        if (event->type() == QEvent::ChildAdded) raise();
    }
    return QWidget::eventFilter(watched, event);
}

// Accepting stops Qt from passing the event on to the parent. Returning before QWidget::event also
// means that Tab cannot move the focus away.
bool WorkbenchTaskOverlay::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ContextMenu:
            event->accept();
            return true;
        default: return QWidget::event(event);
    }
}

void WorkbenchTaskOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgbF(0, 0, 0, static_cast<float>(barrierOpacity())));
}

void WorkbenchTaskOverlay::resizeEvent(QResizeEvent*) { place(); }

void WorkbenchTaskOverlay::place() {
    QSize hint = m_indicator->sizeHint();
    if (m_card) {
        // The indicator is scaled down to the card: never wider or taller than it.
        hint = hint.boundedTo(size());
    }
    // Moves the box by the difference of the two centres: a 100 by 40 hint in a 400 by 300 overlay
    // lands at 150,130, with equal space on both sides.
    m_indicator->setGeometry(QRect(QPoint(0, 0), hint).translated(rect().center() - QRect(QPoint(0, 0), hint).center()));
    if (m_subtitleLabel) {
        // A 400 wide overlay leaves 352 for the text; one narrower than 48 would give a negative
        // width, so it stops at 0.
        const int w = std::max(0, width() - 2 * kSubtitleInset);
        // heightForWidth can give no positive height, and the size hint is used then. The label's
        // lower edge stays 24 above the bottom, so longer text grows upwards.
        const int h = m_subtitleLabel->heightForWidth(w) > 0 ? m_subtitleLabel->heightForWidth(w)
                                                              : m_subtitleLabel->sizeHint().height();
        m_subtitleLabel->setGeometry(kSubtitleInset, height() - kSubtitleInset - h, w, h);
    }
}

}  // namespace corvane
