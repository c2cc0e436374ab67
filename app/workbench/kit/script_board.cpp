/*
 * Builds the script step out of one state value: a composer with the history and the revision
 * prompt, next to or above a board with the outline, the asset sections and a footer. State flows
 * down through setState(), which recreates the history, the control row and the board's content,
 * while the prompt editor is kept and only reconfigured. User actions flow up through optional
 * handlers that the step body owns and its children borrow by pointer. Work that waits for a
 * result runs in free coroutines holding their own copies, because the widgets that started it may
 * be gone by then.
 */
#include "app/workbench/kit/script_board.h"

#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_elided_label.h"
#include "app/ui/widgets/app_icon_button.h"
#include "app/ui/widgets/app_icon_view.h"
#include "app/ui/widgets/app_label.h"
#include "app/ui/widgets/app_scroll_style.h"
#include "app/ui/widgets/app_select_field.h"
#include "app/ui/widgets/app_text_area.h"
#include "app/ui/widgets/app_text_controller.h"
#include "app/ui/widgets/app_wrap_layout.h"
#include "app/workbench/copy/workbench_asset_records.h"
#include "app/workbench/kit/asset_card.h"
#include "app/workbench/kit/workbench_chips.h"
#include "app/workbench/kit/workbench_icons.h"
#include "app/workbench/kit/prompt_editor.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

namespace corvane {

namespace {

QColor accent() { return appColor(AppPalette::kAccent); }

// The half-pixel inset centres the 1-wide pen on the outermost pixels, so the border is neither
// blurred nor cut off at the widget's edge. A 100 by 40 widget gets a rectangle from (0.5, 0.5) to
// (99.5, 39.5).
void paintPanel(QWidget* widget, int radius, const QColor& border) {
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(border, 1));
    painter.setBrush(appColor(AppPalette::kSurface));
    painter.drawRoundedRect(QRectF(widget->rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

// Returns a pointer into the given vector, valid only while that vector is neither changed nor
// destroyed. An empty id and an unknown id both give null; if an id occurs twice, the first copy
// wins.
const ScriptCopySummary* findCopy(const std::vector<ScriptCopySummary>& copies, std::optional<std::int64_t> id) {
    if (!id) return nullptr;
    const auto it = std::find_if(copies.begin(), copies.end(), [&](const auto& c) { return c.scriptCopyId == *id; });
    return it == copies.end() ? nullptr : &*it;
}

// One card of the history list; a tap switches to its copy unless it is the shown one.
class ScriptHistoryCard : public QWidget {
public:
    // The card keeps its own copy of the item, while the handlers stay borrowed and must outlive
    // it. Selection and target are fixed from here on, so the cursor is set once and a new current
    // copy shows up only when the history is rebuilt.
    ScriptHistoryCard(ScriptHistoryItem item, const ScriptBoardHandlers* handlers, bool busy)
        : m_item(std::move(item)), m_handlers(handlers) {
        setObjectName(m_item.key());
        setCursor(tappable() ? Qt::PointingHandCursor : Qt::ArrowCursor);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(12, 10, 12, 10);
        column->setSpacing(6);
        auto* top = new QHBoxLayout;
        top->setSpacing(8);
        auto* title = new AppElidedLabel(m_item.title(), AppTextStyle{.size = 13, .weight = 800, .lineHeight = 1.35,
                                                                      .color = appColor(AppPalette::kMainText)},
                                         1);
        top->addWidget(title, 1);
        if (m_item.canReplicate()) {
            // The dereference needs canReplicate() to hold only for items with a target copy. The
            // id is captured by value, so the slot does not go back to the item.
            const std::int64_t target = *m_item.targetCopyId;
            auto* replicate = new AppButton(QStringLiteral("复刻"), AppButtonVariant::outline, AppButtonSize::small);
            replicate->setObjectName(QStringLiteral("workbench-script-copy-replicate-") + QString::number(target));
            replicate->setIcon(AppIcon(workbenchIcon(WorkbenchGlyph::copy)));
            replicate->setEnabled(!busy);
            QObject::connect(replicate, &QAbstractButton::clicked, this, [this, target] {
                if (m_handlers->replicateCopy) m_handlers->replicateCopy(target);
            });
            top->addWidget(replicate);
        }
        column->addLayout(top);
        auto* bottom = new QHBoxLayout;
        bottom->setSpacing(8);
        const AppTextStyle small{.size = 11, .color = appColor(AppPalette::kMutedText)};
        auto* time = appLabel(scriptHistoryTimeText(m_item.timeMs), small);
        time->setObjectName(m_item.key() + QStringLiteral("-time"));
        bottom->addWidget(time);
        auto* kind = appLabel(m_item.kindText(), small.withColor(appColor(AppPalette::kLightAccent)));
        kind->setObjectName(m_item.key() + QStringLiteral("-kind"));
        bottom->addWidget(kind);
        bottom->addStretch();
        if (const auto status = m_item.statusText()) {
            // statusText() returns a value only for items with a conversation, which is what makes
            // this dereference valid.
            const bool failed = m_item.conversation->status == ScriptHistoryStatus::failed;
            auto* label = appLabel(*status, small.withWeight(700).withColor(failed ? appColor(AppPalette::kError)
                                                                                    : appColor(AppPalette::kMutedText)));
            label->setObjectName(m_item.key() + QStringLiteral("-status"));
            bottom->addWidget(label);
        }
        column->addLayout(bottom);
        // Selection is otherwise shown by colour and border width alone, so the description makes
        // it available to assistive tools.
        setAccessibleDescription(m_item.selected ? QStringLiteral("已选中") : QString());
    }

    // Decides both the cursor and whether a release switches copies, so the two agree. An item
    // without a target takes no tap, for example a running request that has no resulting copy yet.
    bool tappable() const { return m_item.targetCopyId && !m_item.selected; }

protected:
    // The base class would ignore the press and let it travel on to the parent. Accepting it keeps
    // the press here, and with it the matching release. Only the left button arms the tap.
    void mousePressEvent(QMouseEvent* event) override {
        m_pressed = event->button() == Qt::LeftButton;
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The release must land inside the card, so a user can call off a tap by dragging away
        // before letting go.
        const bool tap = m_pressed && rect().contains(event->position().toPoint());
        m_pressed = false;
        if (tap && tappable() && m_handlers->switchCopy) m_handlers->switchCopy(*m_item.targetCopyId);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(m_item.selected ? accent() : appColor(AppPalette::kBorder), m_item.selected ? 1.5 : 1.0));
        painter.setBrush(m_item.selected ? withOpacity(accent(), 0.12) : appColor(AppPalette::kInputFill));
        painter.drawRoundedRect(box, 10, 10);
    }

private:
    ScriptHistoryItem m_item;
    const ScriptBoardHandlers* m_handlers;
    bool m_pressed = false;
};

// Returns a section without a parent; the layout the caller adds it to takes it over. The count
// and the assets are separate inputs: count feeds the number and the empty notice, assets feed the
// cards. A count of 3 with no assets shows the number 3 with neither notice nor cards, and a count
// of 0 shows the notice even if assets has entries.
QWidget* assetSection(WorkbenchAssetKind kind, const QString& title, const QString& key, std::int64_t count,
                      const std::vector<WorkbenchAsset>& assets, const ScriptBoardState& state,
                      const ScriptBoardHandlers* handlers, bool rows) {
    auto* section = new QWidget;
    section->setObjectName(key);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(8);
    heading->addWidget(new AppIconView(AppIcon(workbenchIcon(WorkbenchGlyph::grid)), 16, appColor(AppPalette::kLightAccent)));
    heading->addWidget(appLabel(title, AppTextStyle{.size = 15, .weight = 800, .color = appColor(AppPalette::kMainText)}));
    auto* number = appLabel(QString::number(count), AppTextStyle{.size = 13, .weight = 700, .color = accent()});
    number->setObjectName(key + QStringLiteral("-count"));
    heading->addWidget(number);
    heading->addStretch();
    if (state.editable) {
        const QString member = assetKindMemberName(kind);
        auto* add = new AppButton(QStringLiteral("新增"), AppButtonVariant::outline, AppButtonSize::small);
        add->setObjectName(QStringLiteral("workbench-assets-section-") + member + QStringLiteral("-add"));
        add->setIcon(AppIcon(AppGlyph::add));
        QObject::connect(add, &QAbstractButton::clicked, add, [handlers, kind] {
            if (handlers->addAsset) handlers->addAsset(kind);
        });
        heading->addWidget(add);
        auto* generate = new AppButton(assets.empty() ? QStringLiteral("当前无资产") : QStringLiteral("一键生成"),
                                       AppButtonVariant::secondary, AppButtonSize::small);
        generate->setObjectName(QStringLiteral("workbench-assets-section-") + member + QStringLiteral("-generate"));
        generate->setIcon(AppIcon(workbenchIcon(WorkbenchGlyph::refresh)));
        // The enum's numeric value is the index here, so the order of the kinds and the order of
        // generateEnabled must agree. The label above depends on whether there are assets, but
        // enabling depends on this flag and on a handler being set, so the two can differ.
        generate->setEnabled(state.generateEnabled.at(static_cast<std::size_t>(kind)) && handlers->generateAll);
        QObject::connect(generate, &QAbstractButton::clicked, generate, [handlers, kind] {
            if (handlers->generateAll) handlers->generateAll(kind);
        });
        heading->addWidget(generate);
    }
    column->addLayout(heading);
    if (count <= 0) {
        auto* empty = appLabel(QStringLiteral("暂无内容"), AppTextStyle{.size = 13, .color = appColor(AppPalette::kMutedText)});
        empty->setObjectName(key + QStringLiteral("-empty"));
        column->addWidget(empty);
        return section;
    }
    if (assets.empty()) return section;
    auto* cards = new QWidget;
    // Narrow boards list the assets as rows; wide ones lay the cards out in runs.
    QLayout* layout = rows ? static_cast<QLayout*>(new QVBoxLayout(cards)) : new AppWrapLayout(cards, 14, 18);
    layout->setContentsMargins(0, 0, 0, 0);
    if (rows) layout->setSpacing(8);
    int position = 0;
    for (const auto& asset : assets) {
        // Each callback captures its own copy of the asset. The vector belongs to the state the
        // section was built from, so a reference into it could not be relied on when a click
        // arrives later.
        AssetCardCallbacks callbacks{
            .open = [handlers, asset] { if (handlers->openAsset) handlers->openAsset(asset); },
            .cancel = [handlers, asset] { if (handlers->cancelQueuedAsset) handlers->cancelQueuedAsset(asset); },
        };
        // Without editing rights, edit and remove stay unset instead of being set to something
        // that does nothing, so the card or row is handed no such action at all. Open and cancel
        // are set in both cases.
        if (state.editable) {
            callbacks.edit = [handlers, asset] { if (handlers->editAsset) handlers->editAsset(asset); };
            callbacks.remove = [handlers, asset] { if (handlers->deleteAsset) handlers->deleteAsset(asset); };
        }
        const bool generating = state.generatingAssetIds.contains(asset.id);
        const bool queued = state.queuedAssetIds.contains(asset.id);
        // The increment comes before the use, so rows are numbered from 1. Cards carry no number.
        // Only one branch runs per asset, which is why both may move the callbacks.
        if (rows) layout->addWidget(new AssetListRow(++position, asset, generating, queued, std::move(callbacks)));
        else layout->addWidget(new AssetCard(asset, generating, queued, std::move(callbacks), state.editable));
    }
    column->addWidget(cards);
    return section;
}

// A free coroutine with its own copies, so a composer rebuilt while it runs takes nothing with it.
QCoro::Task<void> runRegenerate(std::function<QCoro::Task<void>(QString)> run, QString text) {
    // run is a parameter and so lives in the coroutine's frame. If the handler is a coroutine
    // lambda, its captures are reached through that copy until the await below returns; calling
    // the step body's own handler would tie them to the widget's lifetime.
    QCoro::Task<void> running = run(std::move(text));
    co_await std::move(running);
}

}  // namespace

// The copy id depends on how far the request got. A pending request made on copy 7 has no copy id
// until a result is recorded, so its card has no target, whereas a failed one without a result
// gets 7 and its card can lead back to that copy.
ScriptHistoryConversation scriptHistoryConversationOf(const ScriptConversationEntry& entry) {
    ScriptHistoryConversation conversation{.conversationId = entry.taskId, .title = entry.text,
                                           .createdAtMs = entry.createdAtMs};
    switch (entry.status) {
    case WorkbenchScriptConversationStatus::pending:
        conversation.status = ScriptHistoryStatus::generating;
        conversation.copyId = entry.resultScriptCopyId;
        break;
    case WorkbenchScriptConversationStatus::success:
        conversation.status = ScriptHistoryStatus::generated;
        conversation.copyId = entry.resultScriptCopyId;
        break;
    case WorkbenchScriptConversationStatus::failed:
    case WorkbenchScriptConversationStatus::cancelled:
        conversation.status = entry.status == WorkbenchScriptConversationStatus::failed ? ScriptHistoryStatus::failed
                                                                                         : ScriptHistoryStatus::cancelled;
        // An ended request without a result still names the copy it was made on.
        conversation.copyId = entry.resultScriptCopyId ? entry.resultScriptCopyId
                                                       : std::optional<std::int64_t>(entry.sourceScriptCopyId);
        break;
    }
    return conversation;
}

// The conversation comes first even when a copy is attached, so a card keeps its object name
// whether or not its copy is in the list. The card's time, kind and status labels derive their
// names from this key. An item with neither ends in 0.
QString ScriptHistoryItem::key() const {
    if (conversation) return QStringLiteral("workbench-script-conversation-card-") + QString::number(conversation->conversationId);
    return QStringLiteral("workbench-script-copy-card-") + QString::number(copy ? copy->scriptCopyId : 0);
}

QString ScriptHistoryItem::title() const {
    if (conversation) return conversation->title;
    return copy ? copy->scriptCopyName : QString();
}

// An item with a conversation counts as regenerated whatever its copy's number. Without one the
// number decides: copyNo 1 gives the first-generation text and copyNo 2 the regenerated one.
QString ScriptHistoryItem::kindText() const {
    const bool regenerated = conversation || (copy && copy->copyNo > 1);
    return regenerated ? QStringLiteral("重新生成") : QStringLiteral("生成剧本");
}

// Only conversations have a status. A plain copy gives no value, and its card then leaves the
// label out.
std::optional<QString> ScriptHistoryItem::statusText() const {
    if (!conversation) return std::nullopt;
    switch (conversation->status) {
    case ScriptHistoryStatus::generating: return QStringLiteral("生成中");
    case ScriptHistoryStatus::generated: return QStringLiteral("已生成");
    case ScriptHistoryStatus::failed: return QStringLiteral("生成失败");
    case ScriptHistoryStatus::cancelled: return QStringLiteral("已取消");
    }
    return std::nullopt;
}

// Merges copies and requests into one list, oldest first. Copies that no request refers to are
// added first, then the requests with their copy attached if it is listed. After sorting, the last
// pass sets target and selection, which depend on the item itself and the current id but not on
// its position.
std::vector<ScriptHistoryItem> buildScriptHistoryItems(const std::vector<ScriptCopySummary>& copies,
                                                       const std::vector<ScriptHistoryConversation>& conversations,
                                                       std::optional<std::int64_t> currentCopyId) {
    std::vector<ScriptHistoryItem> items;
    for (const auto& copy : copies) {
        // A copy that a request refers to gets no card of its own, since the request's card stands
        // for it. An empty copyId equals no id, so a request without a copy hides nothing.
        const bool referred = std::any_of(conversations.begin(), conversations.end(),
                                          [&](const auto& c) { return c.copyId == copy.scriptCopyId; });
        // Copies are timed in seconds and requests in milliseconds, so the copy's time is scaled
        // before the two are compared: 1700000000 becomes 1700000000000. Unscaled, recent copies
        // would sort ahead of the requests.
        if (!referred) items.push_back({.copy = copy, .timeMs = copy.createdAt * 1000});
    }
    for (const auto& conversation : conversations) {
        ScriptHistoryItem item{.conversation = conversation, .timeMs = conversation.createdAtMs};
        if (const auto* copy = findCopy(copies, conversation.copyId)) item.copy = *copy;
        items.push_back(std::move(item));
    }
    // Stability settles ties by insertion order: a copy and a request that both have the time 5000
    // stay with the copy first, because copies were added first.
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.timeMs < b.timeMs; });
    for (auto& item : items) {
        // A generated request targets its copy id even when that copy is not in the list; the
        // other statuses need the copy to have been found. With copy 9 not listed, a generated
        // request for 9 targets 9, while a failed one gets no target.
        if (item.conversation && item.conversation->status == ScriptHistoryStatus::generated)
            item.targetCopyId = item.conversation->copyId;
        else if (item.copy)
            item.targetCopyId = item.copy->scriptCopyId;
        // When a current id is given, an item without a target cannot match it. Several items can
        // be selected at once, as when two requests lead to the same copy. Without a current id,
        // the copy's own flag decides.
        item.selected = currentCopyId ? item.targetCopyId == currentCopyId : (item.copy && item.copy->current);
    }
    return items;
}

// The time is shown in the machine's own time zone, so one instant can read differently on two
// machines.
QString scriptHistoryTimeText(qint64 msSinceEpoch) {
    return QDateTime::fromMSecsSinceEpoch(msSinceEpoch).toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// Goes by the flag on the copies, not by the state's current id. A flagged copy with copyNo 3 puts
// 3 at the end of the heading; with none flagged, the number is left out. If several are flagged,
// the first counts.
QString scriptBoardHeading(const std::vector<ScriptCopySummary>& copies) {
    const auto it = std::find_if(copies.begin(), copies.end(), [](const auto& c) { return c.current; });
    if (it == copies.end()) return QStringLiteral("已生成");
    return QStringLiteral("已生成 · 副本") + QString::number(it->copyNo);
}

// The editor is created once here, while the history and the control row are thrown away and built
// again on each state. The draft belongs to the caller and must stay alive as long as the composer
// uses it; m_busyText is a child of the composer.
ScriptRevisionComposer::ScriptRevisionComposer(const ScriptBoardHandlers* handlers, AppTextController* draft,
                                               QWidget* parent)
    : QWidget(parent), m_handlers(handlers), m_draft(draft), m_busyText(new AppTextController(QString(), this)) {
    setObjectName(QStringLiteral("workbench-assets-regeneration-composer"));
    setMinimumHeight(236);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(14, 14, 14, 12);
    m_column->setSpacing(10);
    m_history = new QVBoxLayout;
    m_history->setSpacing(8);
    m_column->addLayout(m_history);
    // The candidate loader is taken from the handlers at this point and not again, so it has to be
    // set before the composer is built. The query has no project or copy ids yet; setState()
    // supplies them.
    m_input = new PromptEditor(m_handlers->projectAssetCandidates,
                               {.host = m_draft,
                                .query = {.sourceKind = AssetMentionCandidateSourceKind::projectPromptAssets},
                                .onChanged =
                                    [this](const QString& text, const std::vector<nlohmann::json>& mentions) {
                                        // While busy the editor works on m_busyText, and its
                                        // changes are not the user's revision. setState() stores
                                        // the new state before it swaps the host, so a change
                                        // reported during the swap to m_busyText is already held
                                        // back here.
                                        if (!m_state.busy && m_handlers->revisionTextChanged)
                                            m_handlers->revisionTextChanged(text, mentions);
                                    },
                                .hint = kHint,
                                .minLines = 3,
                                .maxLines = 6},
                               this);
    m_input->field()->setObjectName(QStringLiteral("workbench-assets-regeneration-input"));
    m_column->addWidget(m_input);
    m_controls = new QWidget;
    m_column->addWidget(m_controls);
    rebuildHistory();
    rebuildControls();
}

AppTextArea* ScriptRevisionComposer::input() const { return m_input->field(); }

// The state is stored first because the editor's callback and both rebuild methods read m_state,
// not the parameter. If there is no current copy, the query carries 0 as its copy id.
void ScriptRevisionComposer::setState(const ScriptBoardState& state) {
    m_state = state;
    m_input->setQuery({.sourceKind = AssetMentionCandidateSourceKind::projectPromptAssets,
                       .projectId = state.projectId,
                       .scriptCopyId = state.currentCopyId.value_or(0)});
    // Only a change of busy touches the host and the read-only flag. Setting the host rebuilds the
    // field from its text, which must not happen on every state update while the user is typing.
    if (state.busy != m_shownBusy) {
        m_shownBusy = state.busy;
        // Takes a snapshot of the draft, so the field goes on showing the text from the moment
        // work began even if the draft is changed or cleared meanwhile. When busy ends, the field
        // shows the draft as it then stands.
        if (state.busy) m_busyText->setText(m_draft->text());
        m_input->setHost(state.busy ? m_busyText : m_draft);
        m_input->setReadOnly(state.busy);
    }
    rebuildHistory();
    rebuildControls();
}

void ScriptRevisionComposer::rebuildHistory() {
    // takeAt() gives up only the layout item; the widget is still a child of the composer. It has
    // to be deleted separately, before its item, or the old cards would remain on screen beneath
    // the new ones.
    while (QLayoutItem* item = m_history->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto items = buildScriptHistoryItems(m_state.copies, m_state.conversations, m_state.currentCopyId);
    if (items.empty()) {
        auto* empty = appLabel(kEmptyHistory, AppTextStyle{.size = 12, .color = appColor(AppPalette::kFaintText)});
        empty->setObjectName(QStringLiteral("workbench-assets-history-placeholder"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setMinimumHeight(48);
        m_history->addWidget(empty);
        return;
    }
    for (const auto& item : items) m_history->addWidget(new ScriptHistoryCard(item, m_handlers, m_state.busy));
}

// Builds a complete new row and swaps it in at the end, so m_controls refers to the old row until
// the new one is ready. Enabled flags and captions are computed once, so a changed state shows
// only after another rebuild.
void ScriptRevisionComposer::rebuildControls() {
    auto* controls = new QWidget;
    auto* row = new QHBoxLayout(controls);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    const bool busy = m_state.busy;
    auto* upload = new AppIconButton(AppIcon(workbenchIcon(WorkbenchGlyph::upload)), QStringLiteral("上传剧本文件"));
    upload->setObjectName(QStringLiteral("workbench-assets-add-primary"));
    upload->setVariant(AppIconButtonVariant::compact);
    upload->setEnabled(!busy);
    connect(upload, &QAbstractButton::clicked, this, [this] {
        if (m_handlers->uploadScriptFile) m_handlers->uploadScriptFile();
    });
    row->addWidget(upload);
    // Trimming makes a style name of nothing but spaces count as unset, so the button shows its
    // prompt text instead of a blank caption.
    const QString styleName = m_state.styleName.trimmed();
    auto* style = new AppButton(styleName.isEmpty() ? QStringLiteral("选择画面风格") : styleName,
                                AppButtonVariant::outline, AppButtonSize::small);
    style->setObjectName(QStringLiteral("workbench-assets-style-menu"));
    style->setIcon(AppIcon(workbenchIcon(WorkbenchGlyph::palette)));
    style->setEnabled(!busy);
    // The handler receives the button itself. That pointer is good only until the row is next
    // rebuilt, so it must not be kept.
    connect(style, &QAbstractButton::clicked, this, [this, style] {
        if (m_handlers->openStyleMenu) m_handlers->openStyleMenu(style);
    });
    row->addWidget(style);
    // Without models a chip with no action takes the place of the select field. Both carry the
    // same object name, so code that finds the widget by name must not assume its type.
    if (m_state.imageModels.empty()) {
        auto* chip = new AssetModelMenuChip(QString(), QStringLiteral("图片"), nullptr);
        chip->setObjectName(QStringLiteral("workbench-assets-image-model-menu"));
        row->addWidget(chip);
    } else {
        auto* field = new AppSelectField;
        field->setObjectName(QStringLiteral("workbench-assets-image-model-menu"));
        field->setLabel(QStringLiteral("选择图片模型"));
        field->setFieldWidth(kAppSelectFieldWidth);
        AppSelectOptions options;
        for (const auto& model : m_state.imageModels)
            options.append({QVariant::fromValue<qlonglong>(model.modelId), model.name});
        field->setOptions(options);
        // Without a chosen model the first one is displayed, which is possible because this branch
        // runs only for a non-empty list. changed is connected further down, so filling in this
        // value does not come back as a choice by the user.
        field->setValue(QVariant::fromValue<qlonglong>(m_state.imageModelId.value_or(m_state.imageModels.front().modelId)));
        field->setEnabled(!busy);
        connect(field, &AppSelectField::changed, this, [this](const QVariant& value) {
            // The id is read out now because the QVariant is only a reference and may be gone when
            // the queued call runs. With the composer as context object, the call is dropped if
            // the composer is destroyed first.
            const std::int64_t id = value.toLongLong();
            // The choice may rebuild this row; deliver it once the menu is done.
            QMetaObject::invokeMethod(this, [this, id] {
                if (m_handlers->imageModelChosen) m_handlers->imageModelChosen(id);
            }, Qt::QueuedConnection);
        });
        row->addWidget(field);
    }
    row->addStretch();
    auto* regenerate = new AppButton(QStringLiteral("重新生成"), AppButtonVariant::secondary, AppButtonSize::small);
    regenerate->setObjectName(QStringLiteral("workbench-assets-regenerate-script"));
    regenerate->setIcon(AppIcon(workbenchIcon(WorkbenchGlyph::bolt)));
    regenerate->setEnabled(!busy);
    connect(regenerate, &QAbstractButton::clicked, this, [this] {
        // The text is read at the click and passed by value, so later edits do not alter a request
        // under way. Dropping the returned task does not stop the coroutine; QCoro lets it run to
        // its end on its own.
        if (m_handlers->regenerate) runRegenerate(m_handlers->regenerate, m_input->host()->text());
    });
    row->addWidget(regenerate);
    // replaceWidget() returns the old layout item, which is then the caller's to delete, but it
    // leaves the old widget alive and visible. That widget is hidden at once and deleted later,
    // since this rebuild may have been set off by one of its buttons, which must survive until its
    // signal returns.
    delete m_column->replaceWidget(m_controls, controls);
    m_controls->deleteLater();
    m_controls->hide();
    m_controls = controls;
}

void ScriptRevisionComposer::paintEvent(QPaintEvent*) { paintPanel(this, 16, appColor(AppPalette::kBorder)); }

ScriptResultBoard::ScriptResultBoard(const ScriptBoardHandlers* handlers, QWidget* parent)
    : QWidget(parent), m_handlers(handlers) {
    setObjectName(QStringLiteral("workbench-assets-result-board"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    setState({});
}

// Called on each resize, so the early return keeps a window drag from rebuilding the board at
// every step. It passes m_state to setState(), where parameter and member are then the same
// object; setState() must therefore not clear m_state before reading the parameter.
void ScriptResultBoard::setRows(bool rows) {
    if (rows == m_rows) return;
    m_rows = rows;
    setState(m_state);
}

// Replaces the whole content instead of updating it, so pointers to widgets inside the board do
// not survive a call. What has to last, such as the rows flag and the state, is kept in members.
void ScriptResultBoard::setState(const ScriptBoardState& state) {
    m_state = state;
    delete m_content;
    m_content = new QWidget;
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    auto* heading = appLabel(scriptBoardHeading(state.copies),
                             AppTextStyle{.size = 20, .weight = 800, .color = appColor(AppPalette::kMainText)});
    heading->setObjectName(QStringLiteral("workbench-assets-result-heading"));
    column->addWidget(heading);

    auto* outline = new QWidget;
    outline->setObjectName(QStringLiteral("workbench-assets-outline-card"));
    // The id selector limits the fill and border to the card itself; a rule without a selector
    // would also apply to the labels inside it. It has to match the object name set above.
    outline->setStyleSheet(QStringLiteral("#workbench-assets-outline-card { background: #211F1B; border: 1px solid"
                                          " #3C372E; border-radius: 14px; }"));
    auto* outlineColumn = new QVBoxLayout(outline);
    outlineColumn->setContentsMargins(16, 14, 16, 14);
    outlineColumn->setSpacing(8);
    auto* title = appLabel(state.outlineTitle.isEmpty() ? QStringLiteral("故事大纲") : state.outlineTitle,
                           AppTextStyle{.size = 15, .weight = 800, .color = appColor(AppPalette::kMainText)});
    title->setObjectName(QStringLiteral("workbench-assets-outline-title"));
    outlineColumn->addWidget(title);
    auto* text = appLabel(state.outlineText.isEmpty() ? QStringLiteral("暂无故事大纲") : state.outlineText,
                          AppTextStyle{.size = 13, .lineHeight = 1.6, .color = appColor(AppPalette::kMutedText)});
    text->setObjectName(QStringLiteral("workbench-assets-outline-text"));
    text->setWordWrap(true);
    outlineColumn->addWidget(text);
    if (!state.narratorVoiceName.isEmpty()) {
        auto* voice = new QHBoxLayout;
        voice->addWidget(appLabel(QStringLiteral("旁白声音"), AppTextStyle{.size = 12, .weight = 700, .color = accent()}));
        auto* name = appLabel(state.narratorVoiceName,
                              AppTextStyle{.size = 12, .color = appColor(AppPalette::kMainText)});
        name->setObjectName(QStringLiteral("workbench-assets-narrator-voice"));
        voice->addWidget(name);
        voice->addStretch();
        outlineColumn->addLayout(voice);
    }
    column->addWidget(outline);

    column->addWidget(assetSection(WorkbenchAssetKind::character, QStringLiteral("人物列表"), QStringLiteral("workbench-assets-section-characters"),
                                   state.characterCount, state.characters, state, m_handlers, m_rows));
    column->addWidget(assetSection(WorkbenchAssetKind::scene, QStringLiteral("场景列表"), QStringLiteral("workbench-assets-section-scenes"),
                                   state.sceneCount, state.scenes, state, m_handlers, m_rows));
    column->addWidget(assetSection(WorkbenchAssetKind::prop, QStringLiteral("道具列表"), QStringLiteral("workbench-assets-section-props"),
                                   state.propCount, state.props, state, m_handlers, m_rows));

    auto* footer = new QWidget;
    footer->setObjectName(QStringLiteral("workbench-assets-footer"));
    footer->setMinimumHeight(62);
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(0, 8, 0, 8);
    // Points into the state's list and is used only during this call. An unset or unknown id falls
    // back to the first model: with models 4 and 5 and a chosen id of 9, the chip shows 4. An
    // empty list leaves it null and the name empty.
    const WorkbenchModelOption* video = nullptr;
    for (const auto& model : state.videoModels)
        if (state.videoModelId && model.modelId == *state.videoModelId) video = &model;
    if (!video && !state.videoModels.empty()) video = &state.videoModels.front();
    const bool canOpen = !state.imageModels.empty() && !state.busy;
    auto* menu = new AssetModelMenuChip(video ? video->name : QString(), QStringLiteral("视频"),
                                        canOpen ? std::function<void()>([this] { openVideoSettings(); }) : nullptr);
    menu->setObjectName(QStringLiteral("workbench-assets-footer-model-menu"));
    footerRow->addWidget(menu);
    footerRow->addStretch();
    auto* next = new AppButton(state.nextText, AppButtonVariant::primary, AppButtonSize::small);
    next->setObjectName(QStringLiteral("workbench-assets-next"));
    connect(next, &QAbstractButton::clicked, this, [this] {
        if (m_handlers->next) m_handlers->next();
    });
    footerRow->addWidget(next);
    column->addWidget(footer);
    m_column->addWidget(m_content);
}

namespace {

// The dialog may stay open longer than the board lives, so the input and the handler are held by
// value and the board by QPointer, which turns null on destruction. The test therefore comes after
// the await; a dialog closed without a choice, a vanished board or an unset handler all end
// without a call.
QCoro::Task<void> runBoardVideoSettings(QPointer<QWidget> board, WorkbenchSettingsDialogInput input,
                                        std::function<void(const WorkbenchSettingsChoice&)> handler) {
    QCoro::Task<std::optional<WorkbenchSettingsChoice>> dialog = showWorkbenchSettingsDialog(board.data(), std::move(input));
    const std::optional<WorkbenchSettingsChoice> choice = co_await std::move(dialog);
    if (!choice || !board || !handler) co_return;
    handler(*choice);
}

}  // namespace

// Starts from the stored settings but replaces the video model id: the chosen one if set, else the
// first model's, else 0. The dialog gets copies, so a state arriving while it is open does not
// change what it was given.
void ScriptResultBoard::openVideoSettings() {
    WorkbenchSettingsChoice current = m_state.videoSettings;
    current.videoModelId = m_state.videoModelId.value_or(m_state.videoModels.empty() ? 0 : m_state.videoModels.front().modelId);
    runBoardVideoSettings(QPointer<QWidget>(this),
                          {.videoModels = m_state.videoModels, .imageModelId = m_state.imageModelId.value_or(0),
                           .current = current},
                          m_handlers->videoSettingsChosen);
}

// Composer and board are created once and live as long as the step body. Both get the address of
// m_handlers, which is why the handlers are moved into the member before either child is built.
ScriptBoardStepBody::ScriptBoardStepBody(ScriptBoardState state, ScriptBoardHandlers handlers,
                                         AppTextController* revisionDraft, QWidget* parent)
    : QWidget(parent), m_state(std::move(state)), m_handlers(std::move(handlers)) {
    setObjectName(QStringLiteral("workbench-assets-step-body"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("workbench-assets-scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    m_content = new QWidget;
    scroll->setWidget(m_content);
    applyAppScrollStyle(scroll);
    m_composer = new ScriptRevisionComposer(&m_handlers, revisionDraft, m_content);
    m_board = new ScriptResultBoard(&m_handlers, m_content);
    // Both calls use the composer and the board without a null check, so they must come after the
    // two are created.
    setState(m_state);
    arrange();
}

// Composer and board each store their own copy of the state, so changing m_state here has no
// visible effect until it is passed on again.
void ScriptBoardStepBody::setState(const ScriptBoardState& state) {
    m_state = state;
    m_composer->setState(state);
    m_board->setState(state);
}

void ScriptBoardStepBody::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

// Runs on each resize but replaces the layout only when the mode flips; the rows test is made
// every time. Both limits count towards the wide side: a width equal to kRowsBelow gives cards,
// and one equal to kSideBySideFrom gives two columns.
void ScriptBoardStepBody::arrange() {
    m_board->setRows(width() < kRowsBelow);
    const bool sideBySide = width() >= kSideBySideFrom;
    if (m_sideBySide == sideBySide) return;
    m_sideBySide = sideBySide;
    // Qt does not install a second layout on a widget that still has one, so the old one must go
    // first. Deleting it leaves the composer and the board alive, as they are children of
    // m_content.
    delete m_content->layout();
    QBoxLayout* layout = sideBySide ? static_cast<QBoxLayout*>(new QHBoxLayout(m_content))
                                    : static_cast<QBoxLayout*>(new QVBoxLayout(m_content));
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(20);
    if (sideBySide) {
        m_composer->setFixedWidth(380);
        // The stretch factors leave the composer at 380 and give the board the rest: content 1200
        // wide, less 40 of margins, 20 of spacing and 380, leaves 760. Top alignment keeps the
        // shorter one from being stretched to the height of the other.
        layout->addWidget(m_composer, 0, Qt::AlignTop);
        layout->addWidget(m_board, 1, Qt::AlignTop);
    } else {
        // setFixedWidth() set both the minimum and the maximum, so both are undone here; otherwise
        // the composer would stay 380 wide after the window was narrowed.
        m_composer->setMinimumWidth(0);
        m_composer->setMaximumWidth(QWIDGETSIZE_MAX);
        layout->addWidget(m_composer);
        layout->addWidget(m_board);
        // Takes up spare height, so the composer and the board stay together at the top.
        layout->addStretch();
    }
}

}  // namespace corvane
