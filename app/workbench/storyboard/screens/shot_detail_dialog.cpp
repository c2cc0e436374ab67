/*
 * Shows one shot in a dialog that takes one of four forms: loading, failed, wide or mobile. Each
 * placement picks the form from the load's status and the width, and a change of form rebuilds the
 * widgets around a title, script panel and footer that are created once and moved. A change of the
 * load brings in history covers and rebuilds; a change of the page refreshes the draft, prompt,
 * title and generate buttons. Starting a video closes the dialog while the submission runs on.
 */
#include "app/workbench/storyboard/screens/shot_detail_dialog.h"

#include "app/core/crash_report_zone.h"
#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_error_state.h"
#include "app/ui/widgets/app_icon_button.h"
#include "app/ui/widgets/app_icon_view.h"
#include "app/ui/widgets/app_loading_indicator.h"
#include "app/ui/widgets/app_scroll_style.h"
#include "app/ui/widgets/app_text_field.h"
#include "app/workbench/core/workbench_controller.h"
#include "app/workbench/kit/workbench_asset_image.h"
#include "app/workbench/kit/workbench_icons.h"
#include "app/workbench/storyboard/records/storyboard_drafts.h"
#include "app/workbench/storyboard/screens/storyboard_screen_parts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {

namespace {

// Bounds of the loading and failed shells; the wide form has its own size and inset.
constexpr int kShellWidth = 1512;
constexpr int kShellHeight = 820;
constexpr int kShellInset = 34;
const QColor kHistoryFirstBorder{245, 165, 36};  // amber: the first version
const QString kTitle = QStringLiteral("分镜详情");
// Serves both to name the error widgets and to find them again in refreshHistoryError, so the two
// uses have to agree.
const QString kHistoryErrorKey = QStringLiteral("storyboard-detail-history-error");

// The share is cut to a whole number before it is clamped: 905 at 0.18 between 128 and 190 gives
// 162, and 600 gives 128.
int clampedShare(int width, double share, int low, int high) {
    return std::clamp(static_cast<int>(width * share), low, high);
}

// Shrinks to fit before centring: 1512 by 820 with inset 34 in an area of 1000 by 700 becomes 932
// by 632 at offset 34, 34. The lower bound of 0 keeps a tiny area from giving a negative size.
QRect centred(const QRect& area, int width, int height, int inset) {
    const int w = std::max(0, std::min(width, area.width() - 2 * inset));
    const int h = std::max(0, std::min(height, area.height() - 2 * inset));
    return {area.left() + (area.width() - w) / 2, area.top() + (area.height() - h) / 2, w, h};
}

QWidget* divider(QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setAttribute(Qt::WA_StyledBackground);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(kStoryboardBorder.name()));
    return line;
}

QString kindBadge(WorkbenchAssetKind kind) {
    switch (kind) {
        case WorkbenchAssetKind::scene: return QStringLiteral("场景");
        case WorkbenchAssetKind::character: return QStringLiteral("人物");
        case WorkbenchAssetKind::prop: return QStringLiteral("道具");
    }
    return {};
}

// A framed picture: the history versions, which restore when pressed, and the referenced assets.
class FramedTile final : public QAbstractButton {
public:
    FramedTile(const QString& key, const QString& url, QColor border, QWidget* parent)
        : QAbstractButton(parent), m_border(border) {
        setObjectName(key);
        // Pressing a tile leaves the keyboard focus where it is, for example in the title field.
        setFocusPolicy(Qt::NoFocus);
        auto* fill = new QVBoxLayout(this);
        // The margin leaves the painted border visible around the picture.
        fill->setContentsMargins(2, 2, 2, 2);
        auto* image = new WorkbenchAssetImage({.key = key + QStringLiteral("-image"), .source = url}, this);
        // The picture covers nearly the whole button, so it lets the mouse through for the button
        // to receive the press.
        image->setAttribute(Qt::WA_TransparentForMouseEvents);
        fill->addWidget(image);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Drawn half a pixel inside the bounds, since a stroke centred on the very edge would lose
        // its outer half to clipping.
        paintStoryboardBox(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, kStoryboardBox, m_border, 1.5);
    }

private:
    QColor m_border;
};

QLabel* badge(const QString& text, QWidget* parent) {
    auto* label = storyboardLabel(text, 10, 700, kStoryboardMainText, parent);
    // Appended to the label's existing style so that what storyboardLabel set there stays in
    // force.
    label->setStyleSheet(label->styleSheet() +
                         QStringLiteral("background: rgba(0, 0, 0, 150); border-radius: 3px; padding: 1px 4px;"));
    // Badges are placed by move() and belong to no layout, so they have to take their size here.
    label->adjustSize();
    return label;
}

// A filled rounded box behind what it holds: the black preview stage, the prompt's surface.
class FilledBox final : public QWidget {
public:
    FilledBox(const QString& key, QColor fill, QColor border, qreal radius, QWidget* parent)
        : QWidget(parent), m_fill(fill), m_border(border), m_radius(radius) {
        setObjectName(key);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintStoryboardBox(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_fill, m_border);
    }

private:
    QColor m_fill;
    QColor m_border;
    qreal m_radius;
};

// The shot as the page holds it now (its versions move with saves and videos), else as opened.
StoryboardItem currentItemOf(const WorkbenchState& state, const StoryboardItem& opened) {
    for (const auto& item : state.storyboardShots)
        if (item.id == opened.id) {
            StoryboardItem current = item;
            // The list parser leaves the covers unset, so they are carried over from the opened
            // item. A shot that the page no longer holds falls back to the opened item as a whole.
            current.historyCoverUrls = opened.historyCoverUrls;
            return current;
        }
    return opened;
}

}  // namespace

// Splits the body width w. In three columns the script gets what preview and history leave, within
// 300 to 630: at 1100 it is 1100 - 440 - 190 = 470, and at 1300 the remaining 670 is capped at
// 630.
ShotDetailColumns shotDetailColumns(int w) {
    const int history = w >= 920 ? 190 : clampedShare(w, 0.18, 128, 190);
    const int preview = w >= 1020 ? 440 : clampedShare(w, 0.4, 300, 440);
    if (w >= kShotDetailThreeColumnMinWidth)
        return {.threeColumns = true,
                .scriptWidth = std::clamp(w - preview - history, 300, 630),
                .previewWidth = preview,
                .historyWidth = history};
    // In the compact shape a width of 800 gives a preview of 320 and a script of 480. The history
    // has no width of its own as it lies below the preview. Below 300 the script width turns
    // negative, which arrangeColumns raises to 0.
    const int compactPreview = clampedShare(w, 0.4, 300, 440);
    return {.threeColumns = false, .scriptWidth = w - compactPreview, .previewWidth = compactPreview, .historyWidth = 0};
}

QString storyboardStatusPlaceholderText(StoryboardStatus status) {
    switch (status) {
        case StoryboardStatus::pending:
        case StoryboardStatus::paused: return QStringLiteral("待生成");
        case StoryboardStatus::generating: return QStringLiteral("生成中");
        case StoryboardStatus::done: return QStringLiteral("已完成");
        case StoryboardStatus::failed: return QStringLiteral("生成失败");
    }
    // Reached only by a value outside the enumerators, as each of them returns above.
    return {};
}

ShotDetailDialog::ShotDetailDialog(StoryboardDetailDialogModel model, ShotDetailDialogServices services, QWidget* parent)
    : AppDialogContent(parent), m_item(std::move(model.item)), m_load(std::move(model.load)),
      m_services(std::move(services)) {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // The dialog is the context object of both connections, so they end with it.
    if (m_load) connect(m_load.get(), &platform::NotifierBase::changed, this, [this] { followLoad(); });
    if (m_services.page)
        connect(m_services.page.get(), &platform::NotifierBase::changed, this, [this] { followPage(); });
    // The load may have finished before the dialog was made, in which case no further change would
    // deliver the covers.
    if (m_load && m_load->state().detail) m_item.historyCoverUrls = m_load->state().detail->historyCoverUrls;
    // The area is the full dialog size plus its inset on both sides. Laying out here gives the
    // dialog a form before its first real placement.
    layoutIn(QRect(0, 0, kShotDetailDialogWidth + 2 * kShotDetailDialogInset,
                   kShotDetailDialogHeight + 2 * kShotDetailDialogInset));
}

ShotDetailDialog::~ShotDetailDialog() = default;

// Both chooses the form and returns the rectangle for it. It can be called again at any placement,
// because setForm returns early while the form stays the same. A dialog without a load counts as
// loaded.
QRect ShotDetailDialog::layoutIn(const QRect& area) {
    const auto status = m_load ? m_load->state().status : StoryboardDetailLoadState::Status::loaded;
    if (status == StoryboardDetailLoadState::Status::loading) {
        setForm(Form::loading);
    } else if (status == StoryboardDetailLoadState::Status::failed) {
        setForm(Form::failed);
    } else {
        setForm(area.width() < kShotDetailWideMinWidth ? Form::mobile : Form::wide);
    }
    switch (m_form) {
        case Form::loading:
        case Form::failed: return centred(area, kShellWidth, kShellHeight, kShellInset);
        case Form::wide: return centred(area, kShotDetailDialogWidth, kShotDetailDialogHeight, kShotDetailDialogInset);
        case Form::mobile: return area;
    }
    return area;
}

// Clearing the built mark forces setForm to rebuild even when the form is unchanged; otherwise new
// history covers would not appear.
void ShotDetailDialog::followLoad() {
    if (m_load && m_load->state().detail) m_item.historyCoverUrls = m_load->state().detail->historyCoverUrls;
    m_formBuilt = false;  // the history and the form follow the load
    if (auto* route = AppDialogRoute::of(this)) {
        route->updatePlacement();
    } else {
        // Without a route around it the dialog lays itself out in its present bounds.
        layoutIn(rect());
    }
}

// Empty when there is no usable page as well as when the page holds no draft for this shot;
// callers treat the cases alike. Disposal is checked before the state is read.
std::optional<ShotPromptDraft> ShotDetailDialog::draft() const {
    if (!m_services.page || m_services.page->isDisposed()) return std::nullopt;
    return storyboardDraftIn(m_services.page->currentState(), m_item.id);
}

void ShotDetailDialog::setForm(Form form) {
    if (m_formBuilt && form == m_form) return;
    m_form = form;
    m_formBuilt = true;
    // The old form is kept until the new one is built, because the title, script panel and footer
    // may still be its children; deleting it first would delete them too.
    QWidget* old = m_formRoot;
    m_formRoot = nullptr;
    // With no body set, bodyWidth gives 0 and arrangeColumns does nothing, so the shells and the
    // mobile form are left alone by the column logic.
    m_body = nullptr;
    m_bodyRow = nullptr;
    // Forgotten so that the next wide form builds its columns anew at its first resize. The column
    // widgets are only dropped from the list, as they go with the old form that owns them.
    m_columns.reset();
    m_columnWidgets.clear();
    switch (form) {
        case Form::loading: buildShell(false); break;
        case Form::failed: buildShell(true); break;
        case Form::wide: buildWide(); break;
        case Form::mobile: buildMobile(); break;
    }
    if (old) {
        // The lasting parts moved into the new form already.
        old->hide();
        // Deletion waits for the event loop, so a handler of the old form that is still running
        // can finish.
        old->deleteLater();
    }
    layout()->addWidget(m_formRoot);
    // Fills the prompt pane, the title and the buttons at once instead of at the page's next
    // change.
    if (form == Form::wide || form == Form::mobile) followPage();
    update();
}

// Loading and failed share this frame, so the dialog can be closed in either. The lasting parts
// are not created here.
void ShotDetailDialog::buildShell(bool failed) {
    setObjectName(QStringLiteral("storyboard-detail-shell"));
    m_formRoot = new QWidget(this);
    auto* column = new QVBoxLayout(m_formRoot);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* head = new QWidget(m_formRoot);
    head->setFixedHeight(62);
    auto* row = new QHBoxLayout(head);
    row->setContentsMargins(24, 0, 12, 0);
    row->addWidget(storyboardLabel(kTitle, 22, 800, kStoryboardMainText, head), 1);
    auto* close = new AppIconButton(AppGlyph::close, QStringLiteral("关闭"), head);
    close->setObjectName(QStringLiteral("storyboard-detail-close"));
    // The explicit this is needed because the local button is also named close.
    connect(close, &QAbstractButton::clicked, this, [this] { this->close(); });
    row->addWidget(close);
    column->addWidget(head);
    column->addWidget(divider(m_formRoot));
    if (failed) {
        column->addWidget(new AppErrorState(QString::fromUtf8(kStoryboardDetailLoadFailedMessage), QStringLiteral("关闭"),
                                            [this] { this->close(); }, m_formRoot),
                          1);
    } else {
        column->addWidget(new AppLoadingIndicator(QStringLiteral("正在加载分镜详情"), 40, false, m_formRoot), 1);
    }
}

// Creates the title, script panel and footer once; m_title marks that it has happened. Later forms
// move the same widgets, so typed text and cursor outlive a switch between wide and mobile.
void ShotDetailDialog::ensurePersistentParts() {
    if (m_title) return;
    // A held draft's title goes before the saved one, so an edit not yet saved shows when the
    // dialog is opened again.
    const auto held = draft();
    m_title = new AppTextField({.initialText = held ? held->title : m_item.title,
                                .hint = QStringLiteral("分镜标题"),
                                .textStyle = AppTextStyle{.size = 18, .weight = 800, .color = kStoryboardMainText},
                                .variant = AppInputVariant::embedded},
                               this);
    m_title->setObjectName(QStringLiteral("storyboard-title-input"));
    connect(m_title, &AppTextField::changed, this, [this](const QString& text) { onTitleEdited(text); });

    m_scriptPanel = new QWidget(this);
    auto* script = new QVBoxLayout(m_scriptPanel);
    script->setContentsMargins(0, 0, 16, 0);
    script->setSpacing(10);
    script->addWidget(storyboardLabel(QStringLiteral("镜头 ") + QString::number(m_item.shotNo), 15, 800,
                                      kStoryboardMainText, m_scriptPanel));
    const std::pair<QString, QString> lines[] = {{QStringLiteral("画面："), m_item.visualDescription},
                                                 {QStringLiteral("运镜："), m_item.camera},
                                                 {QStringLiteral("台词："), m_item.dialogue}};
    // A line whose text is blank is left out along with its caption.
    for (const auto& [caption, text] : lines)
        if (!text.trimmed().isEmpty())
            script->addWidget(storyboardLabel(caption + text, 13, 500, kStoryboardMuted, m_scriptPanel, true));
    auto* prompt = new QWidget(m_scriptPanel);
    prompt->setObjectName(QStringLiteral("storyboard-detail-prompt-layout"));
    auto* promptColumn = new QVBoxLayout(prompt);
    promptColumn->setContentsMargins(0, 0, 0, 0);
    promptColumn->setSpacing(8);
    if (QWidget* references = referenceList(prompt)) promptColumn->addWidget(references);
    auto* surface = new FilledBox(QStringLiteral("storyboard-detail-prompt-surface"), kStoryboardCardFill,
                                  kStoryboardBorder, 4, prompt);
    surface->setMinimumHeight(140);
    auto* surfaceColumn = new QVBoxLayout(surface);
    surfaceColumn->setContentsMargins(6, 6, 6, 6);
    surfaceColumn->setSpacing(6);
    // Left empty here; refreshPromptPane puts in either the editor or the waiting text.
    m_promptPane = new QVBoxLayout;
    m_promptPane->setContentsMargins(0, 0, 0, 0);
    surfaceColumn->addLayout(m_promptPane, 1);
    surfaceColumn->addWidget(generateBar(surface));
    promptColumn->addWidget(surface, 1);
    script->addWidget(prompt, 1);

    m_footer = new QWidget(this);
    m_footer->setObjectName(QStringLiteral("storyboard-detail-footer"));
    auto* footerRow = new QHBoxLayout(m_footer);
    footerRow->setContentsMargins(kShotDetailBodyPadding, 10, kShotDetailBodyPadding, 10);
    footerRow->addWidget(videoSettings(StoryboardVideoSettingsControlsLayout::footer, m_footer), 1);
    // The second of two generate buttons, next to the one in the prompt's bar. Both run press(),
    // and refreshGenerate keeps their state the same.
    m_generate = new AppButton(QStringLiteral("生视频"), AppButtonVariant::primary, AppButtonSize::medium, m_footer);
    m_generate->setObjectName(QStringLiteral("storyboard-detail-generate-video"));
    m_generate->setIcon(AppIcon(AppGlyph::movie));
    connect(m_generate, &QAbstractButton::clicked, this, [this] { runInZone(press()); });
    footerRow->addWidget(m_generate);
    refreshGenerate();
}

// The wide header takes m_title into its row, so ensurePersistentParts has to run before it. On
// mobile the title goes into the scrolling editor and a back button takes its place.
QWidget* ShotDetailDialog::header(bool mobile) {
    auto* head = new QWidget(m_formRoot);
    head->setFixedHeight(mobile ? 56 : 62);
    auto* row = new QHBoxLayout(head);
    row->setContentsMargins(mobile ? 8 : kShotDetailBodyPadding, 0, 12, 0);
    row->setSpacing(8);
    if (mobile) {
        auto* back = new AppButton(QStringLiteral("返回分镜"), AppButtonVariant::text, AppButtonSize::small, head);
        back->setObjectName(QStringLiteral("storyboard-mobile-detail-back"));
        back->setIcon(AppIcon(workbenchIcon(WorkbenchGlyph::arrowBack)));
        connect(back, &QAbstractButton::clicked, this, [this] { close(); });
        row->addWidget(back);
        row->addStretch(1);
    } else {
        row->addWidget(m_title, 1);
    }
    auto* closeButton = new AppIconButton(AppGlyph::close, QStringLiteral("关闭"), head);
    closeButton->setObjectName(QStringLiteral("storyboard-detail-close"));
    connect(closeButton, &QAbstractButton::clicked, this, [this] { close(); });
    row->addWidget(closeButton);
    return head;
}

void ShotDetailDialog::buildWide() {
    setObjectName(QStringLiteral("storyboard-detail-dialog"));
    m_formRoot = new QWidget(this);
    ensurePersistentParts();
    auto* column = new QVBoxLayout(m_formRoot);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header(false));
    column->addWidget(divider(m_formRoot));
    m_body = new QWidget(m_formRoot);
    m_bodyRow = new QHBoxLayout(m_body);
    m_bodyRow->setContentsMargins(kShotDetailBodyPadding, 16, kShotDetailBodyPadding, 16);
    m_bodyRow->setSpacing(0);
    // The body's width is known only once it is laid out, so its resize events drive
    // arrangeColumns through eventFilter.
    m_body->installEventFilter(this);
    // Into the new body at once: the columns are arranged at its first resize, after the old
    // form (which may hold the panel) is gone.
    m_scriptPanel->setParent(m_body);
    m_bodyRow->addWidget(m_scriptPanel);
    column->addWidget(m_body, 1);
    column->addWidget(divider(m_formRoot));
    column->addWidget(m_footer);
    // QWidget::setParent hides a widget, so the moved parts are shown again explicitly.
    m_title->show();
    m_scriptPanel->show();
    m_footer->show();
}

// Stacks preview, history strip and editor in one scrolling column. The footer stays outside the
// scroll area, so its generate button remains in reach.
void ShotDetailDialog::buildMobile() {
    setObjectName(QStringLiteral("storyboard-mobile-detail-layout"));
    m_formRoot = new QWidget(this);
    ensurePersistentParts();
    auto* column = new QVBoxLayout(m_formRoot);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header(true));
    // Created without a parent and handed to the scroll area below.
    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(16, 8, 16, 16);
    stack->setSpacing(12);
    stack->addWidget(previewStage(content, true));
    stack->addWidget(historyStrip(content));
    auto* editor = new QWidget(content);
    editor->setObjectName(QStringLiteral("storyboard-mobile-detail-editor"));
    auto* editorColumn = new QVBoxLayout(editor);
    editorColumn->setContentsMargins(0, 0, 0, 0);
    editorColumn->addWidget(m_title);
    // The wide form's columns fixed its width; here it takes the window's.
    m_scriptPanel->setMinimumWidth(0);
    m_scriptPanel->setMaximumWidth(QWIDGETSIZE_MAX);
    editorColumn->addWidget(m_scriptPanel);
    stack->addWidget(editor, 1);
    auto* scroll = appVerticalScrollArea(content);
    scroll->setParent(m_formRoot);
    column->addWidget(scroll, 1);
    column->addWidget(divider(m_formRoot));
    column->addWidget(m_footer);
    m_title->show();
    m_scriptPanel->show();
    m_footer->show();
}

int ShotDetailDialog::bodyWidth() const { return m_body ? m_body->width() - 2 * kShotDetailBodyPadding : 0; }

bool ShotDetailDialog::eventFilter(QObject* watched, QEvent* event) {
    // Before the body exists or after it is dropped, m_body is null and no watched object matches
    // it.
    if (watched == m_body && event->type() == QEvent::Resize) arrangeColumns(bodyWidth());
    // The stage is made afresh with each mobile form and has no member of its own, so it is
    // recognised by its object name.
    if (event->type() == QEvent::Resize && watched->objectName() == QStringLiteral("storyboard-mobile-detail-preview")) {
        auto* preview = static_cast<QWidget*>(watched);
        // Keeps the preview at 16:9: a width of 320 gives a height of 180. The height depends on
        // the width alone, so a repeat at the same width changes nothing.
        preview->setFixedHeight(preview->width() * 9 / 16);
    }
    return AppDialogContent::eventFilter(watched, event);
}

// Rebuilds the columns only when their number changes; any other resize just sets new widths,
// which keeps the video tile and pictures in place while the window is dragged.
void ShotDetailDialog::arrangeColumns(int width) {
    if (!m_bodyRow || width <= 0) return;
    const ShotDetailColumns shape = shotDetailColumns(width);
    if (!m_columns || m_columns->threeColumns != shape.threeColumns) {
        for (QWidget* gone : m_columnWidgets) {
            gone->hide();
            // This runs inside a resize event, so the old columns are hidden now and deleted once
            // control is back in the event loop.
            gone->deleteLater();
        }
        // Emptied so that positions 0 and 1 below mean the new columns. The loop that follows
        // deletes layout items and not widgets, so the script panel survives to be added again.
        m_columnWidgets.clear();
        while (m_bodyRow->count() > 0) delete m_bodyRow->takeAt(0);
        m_body->setObjectName(shape.threeColumns ? QStringLiteral("storyboard-detail-three-column")
                                                 : QStringLiteral("storyboard-detail-compact-columns"));
        m_scriptPanel->setObjectName(QStringLiteral("storyboard-detail-script-column"));
        m_bodyRow->addWidget(m_scriptPanel);
        if (shape.threeColumns) {
            // Preview first, history second: the widths at the end are assigned by these
            // positions.
            m_columnWidgets.push_back(previewStage(m_body, false));
            m_columnWidgets.push_back(historyColumn(m_body));
        } else {
            auto* previewColumn = new QWidget(m_body);
            previewColumn->setObjectName(QStringLiteral("storyboard-detail-preview-column"));
            auto* stack = new QVBoxLayout(previewColumn);
            stack->setContentsMargins(0, 0, 0, 0);
            stack->setSpacing(10);
            stack->addWidget(previewStage(previewColumn, false), 1);
            stack->addWidget(historyStrip(previewColumn));
            m_columnWidgets.push_back(previewColumn);
        }
        for (QWidget* widget : m_columnWidgets) m_bodyRow->addWidget(widget);
        // Takes the space left over when the script column has reached its greatest width.
        m_bodyRow->addStretch(1);
        m_scriptPanel->show();
    }
    m_columns = shape;
    m_scriptPanel->setFixedWidth(std::max(0, shape.scriptWidth));
    if (!m_columnWidgets.empty()) m_columnWidgets[0]->setFixedWidth(shape.previewWidth);
    if (shape.threeColumns && m_columnWidgets.size() > 1) m_columnWidgets[1]->setFixedWidth(shape.historyWidth);
}

// Shows the first that is available: the video tile, the cover, then a placeholder for the status.
// The tile needs both a video URL and the service that makes it.
QWidget* ShotDetailDialog::previewStage(QWidget* parent, bool mobile) {
    const int radius = mobile ? 16 : 4;
    auto* stage = new FilledBox(mobile ? QStringLiteral("storyboard-mobile-detail-preview")
                                       : QStringLiteral("storyboard-detail-preview-stage"),
                                Qt::black, Qt::transparent, radius, parent);
    // Only the mobile stage is watched, for its 16:9 height; in the wide form the columns set the
    // size.
    if (mobile) stage->installEventFilter(this);
    auto* fill = new QVBoxLayout(stage);
    fill->setContentsMargins(0, 0, 0, 0);
    if (!m_item.videoUrl.isEmpty() && m_services.shotVideoTile) {
        // The service may give no tile, in which case the cover or the placeholder follows.
        if (QWidget* tile = m_services.shotVideoTile(m_item, stage)) {
            fill->addWidget(tile);
            return stage;
        }
    }
    if (!m_item.coverUrl.isEmpty()) {
        fill->addWidget(new WorkbenchAssetImage({.key = QStringLiteral("storyboard-detail-preview-image"),
                                                 .source = m_item.coverUrl,
                                                 .fit = AppImageFit::contain,
                                                 .use = AppImageUseCase::preview},
                                                stage));
        return stage;
    }
    auto* placeholder = new QWidget(stage);
    placeholder->setObjectName(QStringLiteral("storyboard-detail-status-placeholder"));
    auto* column = new QVBoxLayout(placeholder);
    column->addStretch(1);
    const bool failed = m_item.status == StoryboardStatus::failed;
    if (m_item.status == StoryboardStatus::generating) {
        column->addWidget(new AppLoadingIndicator({}, 28, true, placeholder), 0, Qt::AlignHCenter);
    } else {
        column->addWidget(new AppIconView(AppIcon(failed ? AppGlyph::errorOutline : AppGlyph::movie), 28,
                                          failed ? appColor(AppPalette::kError) : kStoryboardMuted, placeholder),
                          0, Qt::AlignHCenter);
    }
    column->addWidget(storyboardLabel(storyboardStatusPlaceholderText(m_item.status), 13, 600, kStoryboardMuted,
                                      placeholder),
                      0, Qt::AlignHCenter);
    column->addStretch(1);
    fill->addWidget(placeholder);
    return stage;
}

// The index counts from 0 while names and labels count from 1, so index 0 becomes "v1" and takes
// the amber border. A width of 0 leaves the width to the layout, as the history column asks with
// {0, 84}.
QWidget* ShotDetailDialog::historyTile(std::size_t index, QSize size, QWidget* parent) {
    auto* tile = new FramedTile(QStringLiteral("storyboard-detail-history-") + QString::number(index + 1),
                                m_item.historyCoverUrls[index], index == 0 ? kHistoryFirstBorder : kStoryboardBorder,
                                parent);
    if (size.width() > 0) tile->setFixedWidth(size.width());
    tile->setFixedHeight(size.height());
    tile->setCursor(Qt::PointingHandCursor);
    tile->setAccessibleName(QStringLiteral("v") + QString::number(index + 1));
    // The index is captured and not the URL; restoreHistory checks it against the covers held at
    // the time of the press.
    connect(tile, &QAbstractButton::clicked, this, [this, index] { restoreHistory(index); });
    return tile;
}

// The low form of the history, used on mobile and below the preview in the compact shape. With a
// height of 36 there is no room for an error text, so it goes into the tooltip of an icon.
QWidget* ShotDetailDialog::historyStrip(QWidget* parent) {
    auto* strip = new QWidget(parent);
    strip->setObjectName(QStringLiteral("storyboard-detail-history-strip"));
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(storyboardLabel(QStringLiteral("历史版本"), 12, 700, kStoryboardMuted, strip));
    for (std::size_t i = 0; i < m_item.historyCoverUrls.size(); ++i) row->addWidget(historyTile(i, {46, 36}, strip));
    // Made even without an error, so that refreshHistoryError finds it when one arrives later.
    auto* error = new AppIconView(AppIcon(AppGlyph::errorOutline), 18, appColor(AppPalette::kError), strip);
    error->setObjectName(kHistoryErrorKey + QStringLiteral("-icon"));
    error->setToolTip(m_error);
    error->setVisible(!m_error.isEmpty());
    row->addWidget(error);
    row->addStretch(1);
    strip->setFixedHeight(36);
    return strip;
}

// The tall form of the history, where the error is written out in full below the versions. As in
// the strip, the error widget exists from the start and is merely hidden.
QWidget* ShotDetailDialog::historyColumn(QWidget* parent) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(12, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(storyboardLabel(QStringLiteral("历史记录"), 14, 800, kStoryboardMainText, content));
    for (std::size_t i = 0; i < m_item.historyCoverUrls.size(); ++i) {
        QWidget* tile = historyTile(i, {0, 84}, content);
        auto* mark = badge(QStringLiteral("v") + QString::number(i + 1), tile);
        mark->setObjectName(QStringLiteral("storyboard-detail-history-badge-") + QString::number(i + 1));
        // Lies over the picture's corner, outside the tile's layout.
        mark->move(6, 6);
        column->addWidget(tile);
    }
    auto* error = storyboardLabel(m_error, 12, 600, appColor(AppPalette::kError), content, true);
    error->setObjectName(kHistoryErrorKey);
    error->setVisible(!m_error.isEmpty());
    column->addWidget(error);
    column->addStretch(1);
    auto* scroll = appVerticalScrollArea(content);
    scroll->setParent(parent);
    scroll->setObjectName(QStringLiteral("storyboard-detail-history-column"));
    return scroll;
}

void ShotDetailDialog::restoreHistory(std::size_t index) {
    // Without the service or a live page a press does nothing and leaves any error shown before in
    // place.
    if (index >= m_item.historyCoverUrls.size() || !m_services.restoreVersion || !m_services.page ||
        m_services.page->isDisposed())
        return;
    // Taken from the page and not from the opened item, so the restore starts from the versions
    // that saves and videos have produced since.
    const StoryboardItem current = currentItemOf(m_services.page->currentState(), m_item);
    // The version as the history holds it: the shot with that version's picture.
    StoryboardItem chosen = current;
    chosen.coverUrl = m_item.historyCoverUrls[index];
    chosen.coverThumbnailUrl = chosen.coverUrl;
    // A history entry is known here by its cover alone, so the current video URL must not be
    // passed on as part of the chosen version.
    chosen.videoUrl.clear();
    const std::optional<QString> refused = m_services.restoreVersion(current, chosen);
    // A returned text is the refusal to show; none means accepted and clears the previous error.
    setError(refused.value_or(QString()));
}

void ShotDetailDialog::setError(const QString& error) {
    if (error == m_error) return;
    m_error = error;
    refreshHistoryError();
}

// The strip and the column are rebuilt with the form and no pointers to them are kept, so the
// error widgets are looked up by name. Whichever of the two is present gets the text.
void ShotDetailDialog::refreshHistoryError() {
    for (auto* label : findChildren<QLabel*>(kHistoryErrorKey)) {
        label->setText(m_error);
        label->setVisible(!m_error.isEmpty());
    }
    for (auto* icon : findChildren<AppIconView*>(kHistoryErrorKey + QStringLiteral("-icon"))) {
        icon->setToolTip(m_error);
        icon->setVisible(!m_error.isEmpty());
    }
}

// Gives null when the shot refers to nothing or there is no page, and the caller then adds no
// empty row. The list is read once, with the script panel, and does not follow later changes of
// the page.
QWidget* ShotDetailDialog::referenceList(QWidget* parent) {
    if (m_item.referencedAssetIds.empty() || !m_services.page) return nullptr;
    // Held as a local because the asset pointers below point into it.
    const WorkbenchState state = m_services.page->currentState();
    auto* list = new QWidget(parent);
    list->setObjectName(QStringLiteral("storyboard-detail-references"));
    list->setFixedHeight(96);
    auto* row = new QHBoxLayout(list);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    for (const QString& id : m_item.referencedAssetIds) {
        const WorkbenchAsset* asset = nullptr;
        // Scenes are searched first, then persons, then props; the first asset with the id wins.
        for (const auto* assets : {&state.sceneAssets, &state.personAssets, &state.propAssets})
            for (const auto& candidate : *assets)
                if (!asset && candidate.id == id) asset = &candidate;
        // An id that the state does not hold leaves no gap in the row.
        if (!asset) continue;
        auto* tile = new FramedTile(QStringLiteral("storyboard-detail-reference-") + id,
                                    asset->thumbnailUrl.isEmpty() ? asset->imageUrl : asset->thumbnailUrl,
                                    kStoryboardBorder, list);
        tile->setFixedSize(82, 67);
        badge(kindBadge(asset->kind), tile)->move(4, 4);
        auto* name = storyboardLabel(asset->name, 11, 600, kStoryboardMainText, list, true);
        name->setFixedWidth(82);
        name->setMaximumHeight(28);
        auto* cell = new QVBoxLayout;
        cell->setSpacing(2);
        cell->addWidget(tile);
        cell->addWidget(name);
        row->addLayout(cell);
    }
    row->addStretch(1);
    return list;
}

// Runs at each change of the page and after a new form is built. Without m_title the lasting parts
// have not been created yet, as in a loading shell, and there is nothing to refresh.
void ShotDetailDialog::followPage() {
    if (!m_title || !m_services.page || m_services.page->isDisposed()) return;
    requestDraftIfMissing();
    refreshPromptPane();
    // While the title has the focus it is left alone, so a change of the page cannot move the
    // cursor or replace text during typing.
    if (const auto held = draft(); held && !m_title->hasFieldFocus()) syncTitle(held->title);
    refreshGenerate();
}

void ShotDetailDialog::requestDraftIfMissing() {
    if (draft() || !m_services.requestDraft) return;
    const QString id = m_item.id.trimmed();
    // The page can change many times before a draft arrives; the set lets one request per shot
    // wait at a time.
    if (!m_requestedDrafts.insert(id).second) return;
    QPointer self(this);
    // Put off to the event loop, so the request does not run inside the page's own change
    // notification.
    QTimer::singleShot(0, this, [self, id] {
        if (!self) return;
        if (self->m_services.requestDraft) self->m_services.requestDraft(self->m_item);
        // Released after the request, so a later change can ask again if the draft is still
        // missing.
        self->m_requestedDrafts.erase(id);
    });
}

void ShotDetailDialog::refreshPromptPane() {
    const bool loaded = draft().has_value();
    const QString key = loaded ? QStringLiteral("storyboard-prompt-loaded-state") : QStringLiteral("storyboard-prompt-empty-state");
    // The object name of the shown widget records which state it stands for. As long as that state
    // holds the editor is kept, since a rebuild at each change would lose its cursor and focus.
    if (m_promptShown && m_promptShown->objectName() == key) return;
    if (m_promptShown) {
        m_promptShown->hide();
        m_promptShown->deleteLater();
    }
    // Parented to the surface that holds the pane, because a layout cannot be a widget's parent.
    m_promptShown = new QWidget(m_promptPane->parentWidget());
    m_promptShown->setObjectName(key);
    auto* column = new QVBoxLayout(m_promptShown);
    column->setContentsMargins(0, 0, 0, 0);
    if (loaded && m_services.promptField) {
        if (QWidget* field = m_services.promptField(m_item.id, m_promptShown)) column->addWidget(field, 1);
    } else {
        column->addWidget(storyboardLabel(QStringLiteral("正在准备分镜编辑"), 13, 500, kStoryboardMuted, m_promptShown));
        column->addStretch(1);
    }
    m_promptPane->addWidget(m_promptShown);
}

void ShotDetailDialog::onTitleEdited(const QString& text) {
    // Text set by syncTitle is no edit of the user and must not be written back to the draft.
    if (m_syncing || !m_services.page) return;
    const auto held = draft();
    // Without a draft there is nothing to change, so the edit is not stored. An equal title is
    // skipped to avoid a needless commit.
    if (!held || held->title == text) return;
    // Copies the draft with just the title replaced, so the prompt and the other fields stay as
    // held.
    storeStoryboardDraft(m_services.page->commitTarget(), m_item.id, copyShotPromptDraft(*held, {.title = text}));
}

void ShotDetailDialog::syncTitle(const QString& text) {
    // Equal text is not set again, which leaves the cursor where it is.
    if (m_title->text() == text) return;
    // Guards against the changed signal that setting the text may send to onTitleEdited.
    m_syncing = true;
    m_title->setText(text);
    if (auto* line = m_title->lineEdit()) line->setCursorPosition(static_cast<int>(text.size()));
    m_syncing = false;
}

// Called twice, for the compact bar and for the footer; both panels work on the same page and shot
// id.
QWidget* ShotDetailDialog::videoSettings(StoryboardVideoSettingsControlsLayout layout, QWidget* parent) {
    return new StoryboardVideoSettingsPanel({.page = m_services.page,
                                             .models = m_services.models,
                                             .storyboardId = m_item.id,
                                             .layout = layout,
                                             .enabled = true,
                                             .bodies = m_services.videoSettingsBodies},
                                            parent);
}

QWidget* ShotDetailDialog::generateBar(QWidget* parent) {
    auto* bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("storyboard-prompt-generate-bar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(videoSettings(StoryboardVideoSettingsControlsLayout::compact, bar), 1);
    m_promptGenerate = new StoryboardGenerateVideoButton(bar);
    m_promptGenerate->setObjectName(QStringLiteral("storyboard-prompt-generate-video"));
    m_promptGenerate->setFixedWidth(72);
    connect(m_promptGenerate, &QAbstractButton::clicked, this, [this] { runInZone(press()); });
    row->addWidget(m_promptGenerate, 0, Qt::AlignVCenter);
    return bar;
}

// Brings both generate buttons to the same state. With no service or page the action stays at its
// default, without a command to press.
void ShotDetailDialog::refreshGenerate() {
    StoryboardShotVideoAction action;
    if (m_services.shotVideoAction && m_services.page && !m_services.page->isDisposed()) {
        const WorkbenchState state = m_services.page->currentState();
        // No context is given because the action is merely inspected here; press() asks for it
        // anew with the route's context.
        action = m_services.shotVideoAction(state.projectId, state.scriptCopyId, currentItemOf(state, m_item), {});
    }
    // Three things are needed: no submission running, an enabled action and a command behind it.
    const bool pressable = !m_submitting && action.enabled && static_cast<bool>(action.press);
    if (m_generate) {
        m_generate->setLabel(m_submitting ? QStringLiteral("提交中...") : QStringLiteral("生视频"));
        m_generate->setLoading(m_submitting);
        m_generate->setEnabled(pressable);
    }
    if (m_promptGenerate) {
        m_promptGenerate->setSubmitting(m_submitting);
        m_promptGenerate->setEnabled(pressable);
        // A missing shot id comes first, then the action's own label, then the general text.
        const QString tip = m_item.id.trimmed().isEmpty() ? QStringLiteral("请先选择分镜")
                            : action.label.isEmpty()      ? QStringLiteral("生视频")
                                                          : action.label;
        m_promptGenerate->setToolTip(tip);
        m_promptGenerate->setAccessibleName(tip);
    }
}

// Starts the video for the shot as the page holds it now. The dialog usually closes before the
// command ends, so the part after the await has to cope with the dialog being gone.
QCoro::Task<void> ShotDetailDialog::press() {
    if (m_submitting || !m_services.shotVideoAction || !m_services.page || m_services.page->isDisposed()) co_return;
    QPointer self(this);
    const AppDialogRoute* route = AppDialogRoute::of(this);
    // Fetched before close(), which takes the dialog off its route. Held weakly, since this widget
    // too may disappear in the meantime.
    QPointer<QWidget> context = route ? route->context() : nullptr;
    const WorkbenchState state = m_services.page->currentState();
    // Asked for again at the press, so it reflects the present state and not that of the last
    // refresh. As a local of the coroutine it also keeps the command's callable alive until the
    // await ends.
    const StoryboardShotVideoAction action =
        m_services.shotVideoAction(state.projectId, state.scriptCopyId, currentItemOf(state, m_item), context);
    if (!action.enabled || !action.press) co_return;
    // Set before the command starts, so a second press is turned away by the check at the top.
    m_submitting = true;
    refreshGenerate();
    auto submitting = action.press();
    // The submission is under way: the dialog goes, the command runs on and tells over the page.
    close();
    const WorkbenchCommandOutcome<> outcome = co_await std::move(submitting);
    (void)outcome;
    // From the await up to here no member may be touched; only the weak pointer tells whether the
    // dialog still exists.
    if (!self) co_return;
    self->m_submitting = false;
    self->refreshGenerate();
}

// Leaves through the dialog route instead of closing as a plain widget would.
void ShotDetailDialog::close() { AppDialogRoute::popFrom(this); }

void ShotDetailDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Mobile fills its whole area and has square corners; the wide form uses 4 and the two shells
    // 16.
    const qreal radius = m_form == Form::mobile ? 0 : (m_form == Form::wide ? 4 : 16);
    paintStoryboardBox(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, appColor(AppPalette::kSurface),
                       kStoryboardBorder);
}

}  // namespace corvane
