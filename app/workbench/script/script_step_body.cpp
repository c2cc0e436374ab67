/*
 * Builds the script step's interface in two layouts, picked by width: a scrolling idea page around
 * a wide composer, or a compact column with tabs, an upload zone and a script editor.
 * ScriptStepBody owns the handlers and the latest view state, and hands the composers a pointer to
 * the former and a copy or reference of the latter. User actions leave through the handler
 * callbacks, and results come back through setViewState, which rebuilds the state-dependent
 * controls. The idea and script texts live in controllers passed in from outside, so they outlast
 * a layout change. A composer needs one setViewState call after construction before its
 * state-dependent controls exist.
 */
#include "app/workbench/script/script_step_body.h"

#include "app/ui/app_theme.h"
#include "app/ui/toast/app_toast.h"
#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_dialog.h"
#include "app/ui/widgets/app_dialog_route.h"
#include "app/ui/widgets/app_elided_label.h"
#include "app/ui/widgets/app_icon_button.h"
#include "app/ui/widgets/app_image.h"
#include "app/ui/widgets/app_label.h"
#include "app/ui/widgets/app_scroll_style.h"
#include "app/ui/widgets/app_text_area.h"
#include "app/ui/widgets/app_text_controller.h"
#include "app/ui/widgets/fullscreen_layer.h"
#include "app/workbench/kit/prompt_editor.h"
#include "app/workbench/kit/workbench_icons.h"
#include "app/workbench/script/script_model_controls.h"
#include "platform/file_dialogs.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace corvane {

namespace {

const QString kScriptHint = QStringLiteral("在此粘贴已有剧本内容，AI 将自动解析并渲染为统一格式...");

// With a resizable widget, a row narrower than the viewport is stretched to fill it, while a row
// whose minimum width is larger overflows and scrolls. setScrollRow sets that minimum. The fixed
// height holds one line of controls, so vertical scrolling stays off.
QScrollArea* sidewaysScroll(QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setFixedHeight(48);
    applyAppScrollStyle(scroll);
    return scroll;
}

// The content follows the viewport's width and grows only downwards, which is why the horizontal
// bar can stay off. The key becomes the scroll area's object name.
QScrollArea* verticalScroll(const QString& key, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(key);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    applyAppScrollStyle(scroll);
    return scroll;
}

QWidget* transparentBox() { return new QWidget; }

// A row inside a sideways scroll keeps its natural width, so its controls scroll instead of
// being squeezed.
void setScrollRow(QScrollArea* scroll, QWidget* row) {
    // The row scrolls only once its chips are cut to their shortest.
    row->setMinimumWidth(row->minimumSizeHint().width());
    // takeWidget hands ownership of the previous row back to the caller, so it has to be deleted
    // here. On the first call there is no row and the delete of null does nothing. The old
    // controls are gone at once, so no plain pointer to one of them may be kept across an update.
    delete scroll->takeWidget();
    scroll->setWidget(row);
    applyAppScrollStyle(scroll);
}

// A rounded surface behind a group of controls.
class ScriptCard : public QWidget {
public:
    explicit ScriptCard(const QString& key, QWidget* parent = nullptr) : QWidget(parent) { setObjectName(key); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(appColor(AppPalette::kBorder), 1));
        painter.setBrush(appColor(AppPalette::kSurface));
        // A 1-wide pen is centred on its path, so the half-unit inset keeps the whole stroke
        // inside the widget. For a width of 100 the path runs from 0.5 to 99.5 and the stroke
        // covers 0 to 1 and 99 to 100; without the inset, half of the border would be clipped.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    }
};

// The idea takes @-mentions of the user's own assets: the library alone, as no copy exists yet.
QWidget* ideaInput(AppTextController* idea, const QString& hint, const ScriptStepHandlers* handlers,
                   QWidget* parent) {
    // The editor writes into the caller's controller, so the typed idea remains when this widget
    // is rebuilt. The references are not in that controller: they start from
    // handlers->ideaReferences and are reported on each change next to the text. The callback
    // keeps the handlers pointer, which must therefore stay valid as long as the editor can report
    // changes.
    auto* editor = new PromptEditor(
        handlers->personalAssetCandidates,
        {.host = idea,
         .initialReferences = handlers->ideaReferences,
         .query = {.sourceKind = AssetMentionCandidateSourceKind::personalAssets},
         .onChanged =
             [handlers](const QString& text, const std::vector<nlohmann::json>& references) {
                 if (handlers->ideaTextChanged) handlers->ideaTextChanged(text);
                 if (handlers->ideaMentionsChanged) handlers->ideaMentionsChanged(references);
             },
         .hint = hint,
         .minLines = 4,
         .maxLines = 8},
        parent);
    editor->field()->setObjectName(QStringLiteral("workbench-idea-input"));
    return editor;
}

// Shared by the compact editor card and the immersive editor. Both edit the same controller and
// report through scriptTextChanged. With expands set, the surrounding layout decides the height,
// so the fixed minimum below is left out.
AppTextArea* scriptInput(AppTextController* script, const ScriptStepHandlers* handlers, bool expands,
                         QWidget* parent) {
    AppTextAreaConfig config{.controller = script, .hint = kScriptHint, .minLines = 9, .maxLines = 14};
    config.expands = expands;
    auto* input = new AppTextArea(config, parent);
    input->setObjectName(QStringLiteral("workbench-script-input"));
    if (!expands) input->setMinimumHeight(208);
    // The input is also the context object, so the connection ends with it. The handler is looked
    // up at the time of the change, and an unset one is skipped.
    QObject::connect(input, &AppTextField::changed, input, [handlers](const QString& text) {
        if (handlers->scriptTextChanged) handlers->scriptTextChanged(text);
    });
    return input;
}

// The callable is taken by value so that the coroutine frame holds its own copy while generate()
// is suspended; a reference could dangle once the button or its composer is rebuilt. An empty
// callable ends the task at once.
QCoro::Task<void> runGenerate(std::function<QCoro::Task<void>()> generate) {
    if (!generate) co_return;
    QCoro::Task<void> running = generate();
    co_await std::move(running);
}

// Used both for a new button and to update one in place. The label changes only while generating,
// but the loading mark also covers a pending generation: with pendingGeneration alone set, the
// button shows the mark and still reads "生成剧本". Enabling depends on canGenerate only.
void refreshGenerateButton(AppButton* button, const ScriptStepViewState& state) {
    button->setLabel(state.generating ? QStringLiteral("生成中…") : QStringLiteral("生成剧本"));
    button->setLoading(state.generating || state.pendingGeneration);
    button->setEnabled(state.canGenerate);
}

// The button is created without a parent; the layout it is added to gives it one.
AppButton* generateButton(const ScriptStepViewState& state, const ScriptStepHandlers* handlers, AppButtonVariant variant,
                          AppButtonSize size) {
    auto* button = new AppButton(QString(), variant, size);
    button->setObjectName(QStringLiteral("workbench-generate-script"));
    button->setIcon(AppIcon(workbenchIcon(WorkbenchGlyph::bolt)));
    button->setLoadingKey(QStringLiteral("workbench-script-generation-loading"));
    refreshGenerateButton(button, state);
    // The returned task is dropped on purpose: a QCoro task starts running when called and goes on
    // after its Task object is destroyed. Progress is shown through later view states, not through
    // this call.
    QObject::connect(button, &QAbstractButton::clicked, button, [handlers] { runGenerate(handlers->generate); });
    return button;
}

// The style name is fixed at construction, so a new style shows only because the callers build a
// new chip on each state update. The click passes the chip itself to the handler.
ScriptPickerChip* styleChip(const ScriptStepViewState& state, const ScriptStepHandlers* handlers) {
    auto* chip = new ScriptPickerChip(AppIcon(workbenchIcon(WorkbenchGlyph::palette)), QStringLiteral("选择画面风格"),
                                      state.styleName, 280);
    chip->setObjectName(QStringLiteral("workbench-script-style-picker"));
    chip->setEnabled(!state.busy);
    QObject::connect(chip, &QAbstractButton::clicked, chip, [chip, handlers] {
        if (handlers->openStylePicker) handlers->openStylePicker(chip);
    });
    return chip;
}

void goToAssets(const ScriptStepHandlers* handlers) {
    if (handlers->goToStep) handlers->goToStep(WorkbenchStep::assets);
}

}  // namespace

// The arguments are by value because the callers discard the task and may be destroyed while the
// picker is open. The frame then keeps its own copy of the handlers, and the QPointer turns null
// if the composer goes away.
QCoro::Task<void> importScriptFileAsProject(QPointer<QWidget> composer, bool requireShown, ScriptStepHandlers handlers) {
    // Both callbacks are needed: without an import handler a picked file would have nowhere to go,
    // so the picker is not even opened.
    if (!handlers.filePicker || !handlers.importScriptFile) co_return;
    std::shared_ptr<platform::FilePicker> picker = handlers.filePicker;
    QWidget* parent = composer.data();
    QCoro::Task<std::optional<PickedScriptFile>> picking = pickScriptFile(picker, parent);
    const std::optional<PickedScriptFile> picked = co_await std::move(picking);
    if (!picked) co_return;
    // The composer has to be checked again after the wait. If the window is narrowed below 600
    // while the wide composer's picker is open, the page and its card are deleted, the QPointer is
    // null and the file is dropped. The compact composer passes false, so its import goes on even
    // if it was replaced meanwhile. The null test must come before isVisible().
    if (requireShown && (!composer || !composer->isVisible())) co_return;
    // The picked result is const and cannot be moved from, so a copy is made and that one is moved
    // into the handler.
    PickedScriptFile file = *picked;
    QCoro::Task<void> importing = handlers.importScriptFile(std::move(file));
    co_await std::move(importing);
}

// The idea input is made once here and takes the spare height. The control row stays empty until
// the first setViewState.
ScriptComposerCard::ScriptComposerCard(const ScriptStepHandlers* handlers, AppTextController* idea, QWidget* parent)
    : QWidget(parent), m_handlers(handlers) {
    setObjectName(QStringLiteral("workbench-script-reference-composer"));
    setMaximumWidth(kMaxWidth);
    setMinimumHeight(kMinHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 14);
    column->setSpacing(12);
    column->addWidget(ideaInput(idea, kIdeaHint, handlers, this), 1);
    m_controlsScroll = sidewaysScroll(this);
    column->addWidget(m_controlsScroll);
}

// Replaces the whole control row on each call rather than updating single controls. The idea input
// is outside that row, so typing keeps its focus and cursor when the state changes.
void ScriptComposerCard::setViewState(const ScriptStepViewState& state) {
    auto* row = transparentBox();
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(8);
    // The row starts with either the upload button or a chip with the uploaded file's name, chosen
    // by whether the optional name is set.
    if (!state.uploadedFileName) {
        auto* upload = new AppButton(QStringLiteral("上传剧本文件"), AppButtonVariant::outline, AppButtonSize::small);
        upload->setObjectName(QStringLiteral("workbench-script-upload"));
        upload->setIcon(AppIcon(workbenchIcon(WorkbenchGlyph::uploadFile)));
        upload->setEnabled(state.canGenerate);
        upload->setSizePolicy(QSizePolicy::Fixed, upload->sizePolicy().verticalPolicy());
        connect(upload, &QAbstractButton::clicked, this, [this] {
            // The handlers are copied into the task here, so an import in progress does not depend
            // on this card. Passing true drops the file if the card is no longer visible when the
            // picker closes.
            importScriptFileAsProject(QPointer<QWidget>(this), true, *m_handlers);
        });
        layout->addWidget(upload);
    } else {
        auto* chip = new QWidget;
        chip->setObjectName(QStringLiteral("workbench-script-uploaded-file"));
        // The rule selects by object name so that the fill and border apply to the chip alone and
        // are not inherited as a box around the label and button inside it.
        chip->setStyleSheet(QStringLiteral("#workbench-script-uploaded-file { background: #28251F; border: 1px solid"
                                           " #3C372E; border-radius: 16px; }"));
        auto* chipRow = new QHBoxLayout(chip);
        chipRow->setContentsMargins(12, 2, 4, 2);
        chipRow->setSpacing(4);
        auto* name = new AppElidedLabel(*state.uploadedFileName,
                                        AppTextStyle{.size = 12, .weight = 600, .lineHeight = 1.3,
                                                     .color = appColor(AppPalette::kMainText)},
                                        1);
        name->setMaximumWidth(130);
        // Keeps short names whole and caps long ones: a name needing 80 gets a minimum of 80,
        // while one needing 300 gets 130, equal to the maximum, and is elided. Without a minimum,
        // the row could squeeze the name away before it starts to scroll.
        name->setMinimumWidth(std::min(130, name->sizeHint().width()));
        chipRow->addWidget(name);
        auto* remove = new AppIconButton(AppIcon(AppGlyph::close), QStringLiteral("移除已上传剧本"));
        remove->setSquareSize(26);
        remove->setGlyphSize(14);
        // The file cannot be removed while it is still being processed.
        remove->setEnabled(!state.uploadProcessing);
        connect(remove, &QAbstractButton::clicked, this, [this] {
            if (m_handlers->removeUploadedFile) m_handlers->removeUploadedFile();
        });
        chipRow->addWidget(remove);
        layout->addWidget(chip);
    }
    layout->addWidget(styleChip(state, m_handlers));
    layout->addWidget(new ScriptModelControls(ScriptModelControlsForm::wide, state, m_handlers));
    layout->addStretch();
    auto* generate = generateButton(state, m_handlers, AppButtonVariant::secondary, AppButtonSize::small);
    // The row's primary action stays whole; the chips before it give way first.
    generate->setSizePolicy(QSizePolicy::Fixed, generate->sizePolicy().verticalPolicy());
    layout->addWidget(generate);
    // Must come after the last control is added, because setScrollRow measures the row's minimum
    // width from its contents.
    setScrollRow(m_controlsScroll, row);
}

void ScriptComposerCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(appColor(AppPalette::kBorder), 1));
    painter.setBrush(appColor(AppPalette::kSurface));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

// Builds the parts that do not depend on the state: headings, script editor card and bottom bar.
// The tabs, model row and entry are only placeholders until setViewState runs rebuildDynamic.
ScriptCompactComposer::ScriptCompactComposer(const ScriptStepHandlers* handlers, AppTextController* idea,
                                             AppTextController* script, QWidget* parent)
    : QWidget(parent), m_handlers(handlers), m_idea(idea), m_script(script) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* scroll = verticalScroll(QStringLiteral("workbench-script-mobile-scroll"), this);
    outer->addWidget(scroll, 1);
    auto* content = transparentBox();
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(16, 16, 16, 20);
    m_column->setSpacing(12);
    scroll->setWidget(content);
    applyAppScrollStyle(scroll);

    const QColor muted = appColor(AppPalette::kMutedText);
    m_column->addWidget(appLabel(QStringLiteral("第 1 / 4 步"), AppTextStyle{.size = 12, .weight = 700,
                                                                           .color = appColor(AppPalette::kAccent)}));
    m_column->addWidget(appLabel(QStringLiteral("把故事变成剧本"), AppTextStyle{.size = 22, .weight = 800,
                                                                               .color = appColor(AppPalette::kMainText)}));
    m_column->addWidget(appLabel(QStringLiteral("从一句想法开始，或导入已有剧本。"),
                                 AppTextStyle{.size = 13, .color = muted}));
    // The tabs, model row and entry are rebuilt from the state; they sit at fixed places.
    m_tabs = new QWidget;
    m_column->addWidget(m_tabs);
    m_modelRow = sidewaysScroll(content);
    m_modelRow->setObjectName(QStringLiteral("workbench-script-mobile-model-controls"));
    m_column->addWidget(m_modelRow);
    // An empty widget that holds the position in the column. rebuildDynamic swaps widgets with
    // replaceWidget, which needs one already in the layout; the same goes for m_tabs.
    m_entry = new QWidget;
    m_column->addWidget(m_entry);

    auto* editor = new ScriptCard(QStringLiteral("workbench-script-mobile-editor-card"));
    auto* editorColumn = new QVBoxLayout(editor);
    editorColumn->setContentsMargins(14, 10, 14, 14);
    editorColumn->setSpacing(8);
    auto* tools = new QHBoxLayout;
    tools->addWidget(appLabel(QStringLiteral("剧本"), AppTextStyle{.size = 14, .weight = 800,
                                                                   .color = appColor(AppPalette::kMainText)}));
    tools->addStretch();
    // Adds one icon button to the tools row. Without a glyph size the button keeps its default.
    // The lambda captures locals by reference and so may only be used inside this constructor.
    auto tool = [&](WorkbenchGlyph glyph, const QString& tip, const QString& key, std::optional<int> glyphSize) {
        auto* button = new AppIconButton(AppIcon(workbenchIcon(glyph)), tip);
        button->setObjectName(key);
        button->setVariant(AppIconButtonVariant::compact);
        if (glyphSize) button->setGlyphSize(*glyphSize);
        tools->addWidget(button);
        return button;
    };
    auto* edit = tool(WorkbenchGlyph::openInFull, QStringLiteral("进入沉浸编辑"), QStringLiteral("workbench-script-edit"), 22);
    auto* copy = tool(WorkbenchGlyph::copy, QStringLiteral("复制剧本"), QStringLiteral("workbench-script-copy"), {});
    auto* clear = tool(WorkbenchGlyph::clearAll, QStringLiteral("清空剧本"), QStringLiteral("workbench-script-clear"), {});
    connect(edit, &QAbstractButton::clicked, this, [this] { openScriptImmersiveEditor(this, m_handlers, m_script); });
    connect(copy, &QAbstractButton::clicked, this, [this] { QGuiApplication::clipboard()->setText(m_script->text()); });
    connect(clear, &QAbstractButton::clicked, this, [this] {
        clearTextInput(*m_script);
        // The clear is an edit like any other: the autosave records it.
        if (m_handlers->scriptTextChanged) m_handlers->scriptTextChanged(QString());
    });
    editorColumn->addLayout(tools);
    editorColumn->addWidget(scriptInput(m_script, m_handlers, false, editor));
    m_polish = new AppButton(QStringLiteral("AI 润色当前剧本"), AppButtonVariant::secondary, AppButtonSize::medium);
    m_polish->setObjectName(QStringLiteral("workbench-script-polish"));
    m_polish->setIcon(AppIcon(workbenchIcon(WorkbenchGlyph::magicWand)));
    connect(m_polish, &QAbstractButton::clicked, this, [this] {
        if (m_handlers->polish) m_handlers->polish();
    });
    editorColumn->addWidget(m_polish);
    m_column->addWidget(editor);
    m_column->addStretch();

    // The bar is added to the outer layout, not to the scrolled column, so it stays in view at the
    // bottom while the content scrolls.
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("workbench-script-mobile-bottom-bar"));
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(16, 8, 16, 12);
    auto* next = new AppButton(QStringLiteral("下一步 · 场景生成"), AppButtonVariant::primary, AppButtonSize::medium);
    next->setObjectName(QStringLiteral("workbench-script-next"));
    next->setIcon(AppIcon(workbenchIcon(WorkbenchGlyph::chevronRight)));
    next->setFixedHeight(44);
    next->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(next, &QAbstractButton::clicked, this, [this] { goToAssets(m_handlers); });
    barRow->addWidget(next);
    outer->addWidget(bar);
}

void ScriptCompactComposer::setViewState(const ScriptStepViewState& state) {
    // The copy is needed because setEntryMode rebuilds the same parts later without being given a
    // state.
    m_state = state;
    rebuildDynamic();
}

void ScriptCompactComposer::setEntryMode(EntryMode mode) {
    // Choosing the tab that is already selected changes nothing, so neither the tab row nor the
    // entry is rebuilt.
    if (mode == m_mode) return;
    m_mode = mode;
    rebuildDynamic();
}

// The selected look is fixed when the buttons are built, so the row has to be built again whenever
// m_mode changes.
QWidget* ScriptCompactComposer::buildTabs() {
    auto* tabs = new QWidget;
    auto* tabRow = new QHBoxLayout(tabs);
    tabRow->setContentsMargins(0, 0, 0, 0);
    tabRow->setSpacing(8);
    auto tab = [&](const QString& label, WorkbenchGlyph glyph, EntryMode mode, const QString& key) {
        const bool selected = m_mode == mode;
        auto* button = new AppButton(label, selected ? AppButtonVariant::primary : AppButtonVariant::outline,
                                     AppButtonSize::medium);
        button->setObjectName(key);
        button->setIcon(AppIcon(workbenchIcon(glyph)));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setAccessibleDescription(selected ? QStringLiteral("已选中") : QString());
        connect(button, &QAbstractButton::clicked, this, [this, mode] {
            // Switching the mode replaces the tab row that holds the clicked button. The queued
            // call lets the click finish first, and it is dropped if the composer is destroyed
            // before it runs.
            QMetaObject::invokeMethod(this, [this, mode] { setEntryMode(mode); }, Qt::QueuedConnection);
        });
        tabRow->addWidget(button, 1);
    };
    tab(QStringLiteral("灵感生成"), WorkbenchGlyph::sparkle, EntryMode::idea, QStringLiteral("workbench-script-mobile-tab-idea"));
    tab(QStringLiteral("导入剧本"), WorkbenchGlyph::uploadFile, EntryMode::import,
        QStringLiteral("workbench-script-mobile-tab-import"));
    return tabs;
}

// Brings three parts in line with m_state and m_mode: the tabs only when the mode changed, the
// model row on each call, and the entry unless the idea card can be kept.
void ScriptCompactComposer::rebuildDynamic() {
    const ScriptStepViewState& state = m_state;
    auto replace = [this](QWidget*& slot, QWidget* next) {
        // replaceWidget returns the old layout item, which then belongs to the caller, but leaves
        // the old widget alive. That widget may contain the button whose click led here, so it is
        // deleted later and hidden until then. The slot is a reference to the member and is
        // updated last, since the lines before still need the old widget.
        delete m_column->replaceWidget(slot, next);
        slot->deleteLater();
        slot->hide();
        slot = next;
    };

    // m_builtTabs starts empty and an empty optional differs from each mode, so the first call
    // builds the tabs.
    if (m_builtTabs != m_mode) {
        m_builtTabs = m_mode;
        replace(m_tabs, buildTabs());
    }

    auto* models = transparentBox();
    auto* modelRow = new QHBoxLayout(models);
    modelRow->setContentsMargins(0, 2, 0, 2);
    modelRow->setSpacing(8);
    modelRow->addWidget(styleChip(state, m_handlers));
    modelRow->addWidget(new ScriptModelControls(ScriptModelControlsForm::compact, state, m_handlers));
    modelRow->addStretch();
    setScrollRow(m_modelRow, models);

    // The idea card stays while the mode does, so typing keeps its focus as the state follows.
    if (m_mode == EntryMode::idea && m_builtEntry == EntryMode::idea && m_generate) {
        // With the idea card kept, only these two buttons still depend on the state. This path
        // needs the card to have been built for idea mode and its button to be alive, so returning
        // from the import tab builds a new card.
        refreshGenerateButton(m_generate, state);
        m_polish->setEnabled(state.canGenerate);
        return;
    }
    m_builtEntry = m_mode;
    // The old button is only deleted later, so the QPointer would not clear itself yet. Resetting
    // it here leaves it null in import mode, where there is no generate button.
    m_generate = nullptr;
    QWidget* entry = nullptr;
    if (m_mode == EntryMode::idea) {
        auto* card = new ScriptCard(QStringLiteral("workbench-script-mobile-idea-card"));
        auto* column = new QVBoxLayout(card);
        column->setContentsMargins(14, 14, 14, 14);
        column->setSpacing(10);
        column->addWidget(ideaInput(m_idea, kIdeaHint, m_handlers, card));
        m_generate = generateButton(state, m_handlers, AppButtonVariant::outline, AppButtonSize::medium);
        m_generate->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        column->addWidget(m_generate);
        entry = card;
    } else {
        // Unlike the idea card, the upload zone is built anew on each state update, which is how
        // it moves between the upload button, the processing label and the file name.
        auto* zone = new ScriptCard(QStringLiteral("workbench-script-mobile-upload-zone"));
        auto* column = new QVBoxLayout(zone);
        column->setContentsMargins(14, 14, 14, 14);
        column->setSpacing(10);
        if (!state.uploadedFileName) {
            auto* pick = new AppButton(QStringLiteral("上传 TXT 或 Markdown 剧本"), AppButtonVariant::text,
                                       AppButtonSize::large);
            pick->setObjectName(QStringLiteral("workbench-script-mobile-upload"));
            pick->setIcon(AppIcon(workbenchIcon(WorkbenchGlyph::upload)));
            pick->setMinimumHeight(96);
            pick->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            pick->setEnabled(state.canGenerate);
            connect(pick, &QAbstractButton::clicked, this, [this] {
                importScriptFileAsProject(QPointer<QWidget>(this), false, *m_handlers);
            });
            column->addWidget(pick);
        } else {
            auto* name = new AppElidedLabel(*state.uploadedFileName,
                                            AppTextStyle{.size = 13, .weight = 700, .lineHeight = 1.4,
                                                         .color = appColor(AppPalette::kMainText)},
                                            1);
            name->setObjectName(QStringLiteral("workbench-script-mobile-file-name"));
            column->addWidget(name);
            auto* remove = new AppButton(state.uploadProcessing ? QStringLiteral("处理中…") : QStringLiteral("移除文件"),
                                         AppButtonVariant::outline, AppButtonSize::small);
            remove->setObjectName(QStringLiteral("workbench-script-mobile-remove-file"));
            remove->setLoading(state.uploadProcessing);
            remove->setEnabled(!state.uploadProcessing);
            connect(remove, &QAbstractButton::clicked, this, [this] {
                if (m_handlers->removeUploadedFile) m_handlers->removeUploadedFile();
            });
            column->addWidget(remove, 0, Qt::AlignLeft);
        }
        entry = zone;
    }
    replace(m_entry, entry);
    // The polish button belongs to the fixed editor card, so it is updated here as well as on the
    // early return above.
    m_polish->setEnabled(state.canGenerate);
}

// Edits the caller's controller directly, so closing has nothing to save and both buttons do the
// same. The handlers and the controller must stay valid while the page is open.
ScriptImmersiveEditor::ScriptImmersiveEditor(const ScriptStepHandlers* handlers, AppTextController* script,
                                             QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("workbench-script-editor-page"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 10, 20, 20);
    column->setSpacing(10);
    auto* bar = new QHBoxLayout;
    auto* back = new AppIconButton(AppIcon(workbenchIcon(WorkbenchGlyph::arrowBack)), QStringLiteral("返回剧本概览"));
    back->setObjectName(QStringLiteral("workbench-script-editor-back"));
    back->setSquareSize(44);
    back->setGlyphSize(19);
    auto* done = new AppButton(QStringLiteral("完成"), AppButtonVariant::text, AppButtonSize::small);
    done->setObjectName(QStringLiteral("workbench-script-editor-done"));
    bar->addWidget(back);
    bar->addStretch();
    bar->addWidget(done);
    column->addLayout(bar);
    auto close = [this] { AppDialogRoute::popFrom(this); };
    connect(back, &QAbstractButton::clicked, this, close);
    connect(done, &QAbstractButton::clicked, this, close);
    column->addWidget(appLabel(QStringLiteral("编辑剧本"), AppTextStyle{.size = 22, .weight = 800,
                                                                       .color = appColor(AppPalette::kMainText)}));
    column->addWidget(appLabel(QStringLiteral("输入内容会实时保留在当前项目中"),
                               AppTextStyle{.size = 12, .color = appColor(AppPalette::kMutedText)}));
    // The text area expands and has the only stretch in the column, so it takes the height left
    // below the headings.
    column->addWidget(scriptInput(script, handlers, true, this), 1);
}

void openScriptImmersiveEditor(QWidget* context, const ScriptStepHandlers* handlers, AppTextController* script) {
    auto* layer = new FullscreenLayer(new ScriptImmersiveEditor(handlers, script), appColor(AppPalette::kBackground));
    AppDialogRoute::push(context, layer);
}

// Takes over the composer it is given and places it between the heading and the optional section.
ScriptIdeaPage::ScriptIdeaPage(QWidget* composer, ScriptIdeaPageHooks hooks, QWidget* parent)
    : QWidget(parent), m_hooks(std::move(hooks)) {
    setObjectName(QStringLiteral("workbench-script-target-layout"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = verticalScroll(QStringLiteral("workbench-script-target-scroll"), this);
    outer->addWidget(m_scroll);
    auto* content = transparentBox();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(32, 40, 32, 32);
    column->setSpacing(22);
    auto* heading = appLabel(kHeading, AppTextStyle{.size = 34, .weight = 800, .lineHeight = 1.25,
                                                    .color = appColor(AppPalette::kMainText)});
    heading->setObjectName(QStringLiteral("workbench-script-target-heading"));
    heading->setAlignment(Qt::AlignHCenter);
    column->addWidget(heading);
    // From here the page's content owns the composer, so deleting the page deletes the composer
    // too.
    composer->setParent(content);
    // Centred and as wide as the page allows, up to the composer's own maximum.
    auto* composerRow = new QHBoxLayout;
    composerRow->addStretch(1);
    // The weights 1, 100 and 1 give the composer nearly all the width until its maximum is
    // reached. With 636 to share it gets roughly 620; with 1936 it stops at 980 and the two sides
    // split the remaining 956 evenly, which centres it.
    composerRow->addWidget(composer, 100);
    composerRow->addStretch(1);
    composer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    column->addLayout(composerRow);
    // The section is optional in two ways: the hook may be unset, or it may return null. In both
    // cases nothing is added below the composer.
    m_section = m_hooks.inspirationSection ? m_hooks.inspirationSection(content) : nullptr;
    if (m_section) column->addWidget(m_section);
    column->addStretch();
    m_scroll->setWidget(content);
    applyAppScrollStyle(m_scroll);
    if (m_hooks.scrolledNearEnd) {
        auto* bar = m_scroll->verticalScrollBar();
        // Tests the distance left to scroll: with a maximum of 2000, the hook is called from value
        // 1480 on. It is called for each value change inside that range, not once, so the hook has
        // to cope with repeated calls.
        auto check = [this, bar] {
            if (bar->maximum() - bar->value() <= kLoadMoreWithin && m_hooks.scrolledNearEnd) m_hooks.scrolledNearEnd();
        };
        connect(bar, &QScrollBar::valueChanged, this, check);
    }
}

// Both callbacks are empty in the default value, so a page built from it adds no section and
// connects no scroll check.
const platform::Provider<const ScriptIdeaPageHooks> scriptIdeaPageHooksProvider{
    QStringLiteral("scriptIdeaPageHooks"),
    [](platform::ProviderRef&) { return std::make_shared<const ScriptIdeaPageHooks>(); }};

ScriptStepBody::ScriptStepBody(ScriptStepViewState state, ScriptStepHandlers handlers, AppTextController* idea,
                               AppTextController* script, ScriptIdeaPageHooks hooks, QWidget* parent)
    : QWidget(parent), m_state(std::move(state)), m_handlers(std::move(handlers)), m_idea(idea), m_script(script),
      m_hooks(std::move(hooks)) {
    setObjectName(QStringLiteral("workbench-script-step-body"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    // The width at this point is just the widget's initial one. If the real width falls on the
    // other side of the limit, resizeEvent builds the other layout.
    relayout(width() < kCompactBelow);
}

// The state is stored first because relayout applies it to the composer it builds next. At most
// one of the two composers exists, and the null QPointer skips the other.
void ScriptStepBody::setViewState(const ScriptStepViewState& state) {
    m_state = state;
    if (m_compact) m_compact->setViewState(m_state);
    if (m_card) m_card->setViewState(m_state);
}

void ScriptStepBody::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The limit itself counts as wide: 599 gives the compact layout and 600 the idea page.
    // Resizing within one side keeps the existing widgets, and with them the focus and entry mode.
    const bool compact = width() < kCompactBelow;
    if (compact != isCompact()) relayout(compact);
}

void ScriptStepBody::relayout(bool compact) {
    // isCompact() is also false before anything is built, so without m_built a first call for the
    // wide layout would return here and leave the body empty.
    if (m_built && compact == isCompact()) return;
    m_built = true;
    // A new layout starts afresh: the compact one in idea mode.
    delete m_compact;
    // The card is a child of the page and is deleted with it. The QPointers turn null on their
    // own, so isCompact() and setViewState do not see the old widgets.
    delete m_page;
    if (compact) {
        m_compact = new ScriptCompactComposer(&m_handlers, m_idea, m_script, this);
        m_compact->setViewState(m_state);
        m_layout->addWidget(m_compact);
    } else {
        // Created without a parent, as ScriptIdeaPage adopts it two lines below.
        m_card = new ScriptComposerCard(&m_handlers, m_idea);
        m_card->setViewState(m_state);
        // The page gets a copy of the hooks; the body keeps its own for the next time the wide
        // layout is built.
        m_page = new ScriptIdeaPage(m_card, m_hooks, this);
        m_layout->addWidget(m_page);
    }
}

}  // namespace corvane
