/*
 * Builds the dialog for creating or editing one personal asset and runs its operations as
 * coroutines on the UI thread. The widgets hold the typed text, while m_item, m_state, m_picked
 * and the controller's state hold the rest; refresh() turns them into labels, visibility and
 * enabled states. A click starts a coroutine that raises m_saving or m_imageBusy, calls refresh(),
 * awaits an injected action or the controller, stores the result and refreshes again. The editor
 * can be destroyed during such a wait, so a coroutine that still needs it afterwards keeps a copy
 * of m_mounted and tests it first. start() is separate from construction and begins following a
 * task and loading the models.
 */
#include "app/workbench/assets/library/personal_asset_editor.h"

#include "app/core/app_exceptions.h"
#include "app/ui/app_theme.h"
#include "app/ui/toast/app_toast.h"
#include "app/ui/widgets/app_confirm_dialog.h"
#include "app/ui/widgets/app_dialog_route.h"
#include "app/ui/widgets/app_dropdown.h"
#include "app/ui/widgets/app_image.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>

namespace corvane {

namespace {

// Qt style sheets write the namespace separator as "--", hence the first selector. The role
// selectors match the dynamic property set by label() and button(). Qt evaluates such selectors
// when a widget is polished, so a role changed later would need the widget to be polished again.
const QString kEditorStyle = QStringLiteral(R"(
corvane--PersonalAssetEditor { background: #211F1B; border: 1px solid #3C372E; border-radius: 12px; }
QLabel { color: #F4F0E6; background: transparent; }
QLabel[role="muted"] { color: #B9B1A3; }
QLabel[role="tag"] { color: #C9A56A; border: 1px solid #C9A56A; border-radius: 4px; padding: 0 4px; }
QLabel[role="title"] { font-size: 20px; font-weight: 700; }
QLineEdit, QPlainTextEdit { background: #28251F; color: #F4F0E6; border: 1px solid #3C372E;
    border-radius: 6px; padding: 6px 8px; }
QPushButton { background: #302C25; color: #F4F0E6; border: 1px solid #3C372E; border-radius: 6px; padding: 7px 14px; }
QPushButton:disabled { color: #837C70; background: #28251F; }
QPushButton[role="primary"] { background: #C9A56A; color: #171512; border: none; font-weight: 700; }
QPushButton[role="primary"]:disabled { background: #565045; color: #B9B1A3; }
QPushButton[role="danger"] { color: #D75A4A; border-color: #D75A4A; }
QPushButton[role="tile"] { border: 1px dashed #565045; min-height: 96px; color: #B9B1A3; }
QPushButton[role="chip"] { border-radius: 14px; padding: 4px 14px; }
QPushButton[role="chip"]:checked { background: #C9A56A; color: #171512; border: none; }
QWidget#asset-library-editor-preview-frame { background: #171512; border-radius: 10px; }
QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; border: none; }
QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }
QScrollBar::handle:vertical { background: #565045; border-radius: 4px; min-height: 24px; }
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }
QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }
)");

// The role is set straight after construction, before the widget is first shown, so the matching
// style rule applies without a repolish. A null role leaves the plain style.
QLabel* label(const QString& text, QWidget* parent, const char* role = nullptr) {
    auto* view = new QLabel(text, parent);
    if (role) view->setProperty("role", QString::fromLatin1(role));
    view->setWordWrap(true);
    return view;
}

QPushButton* button(const QString& text, const QString& key, QWidget* parent, const char* role = nullptr) {
    auto* view = new QPushButton(text, parent);
    view->setObjectName(key);
    if (role) view->setProperty("role", QString::fromLatin1(role));
    view->setCursor(Qt::PointingHandCursor);
    return view;
}

// What to show as the main image: the state's image, else the list item's.
QString mainImageUrl(const std::optional<PersonalAssetState>& state, const std::optional<PersonalAssetListItem>& item) {
    // An empty url counts as absent at each step, so a state without an image falls through to the
    // item's image and then to its preview. An empty result makes refresh() show the placeholder.
    if (state && state->imageUrl && !state->imageUrl->isEmpty()) return *state->imageUrl;
    if (item && !item->imageUrl.isEmpty()) return item->imageUrl;
    if (item && !item->previewUrl.isEmpty()) return item->previewUrl;
    return {};
}

}  // namespace

// The item and the state are both optional; without an item the fields start empty and the kind
// comes from the input. No controller request is made here, that begins in start().
PersonalAssetEditor::PersonalAssetEditor(PersonalAssetEditorInput input, QWidget* parent)
    : AppDialogContent(parent),
      m_item(std::move(input.item)),
      m_state(std::move(input.state)),
      m_kind(input.kind),
      m_controller(std::move(input.controller)),
      m_actions(std::move(input.actions)) {
    setObjectName(QString::fromLatin1(kKey));
    // A QWidget subclass paints the style sheet's background and border by itself only with this
    // attribute.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(kEditorStyle);
    // An existing asset's own kind overrides the one passed in, so the two cannot disagree in the
    // title or in the draft that save() builds.
    if (m_item) m_kind = m_item->kind;

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 20, 24, 20);
    outer->setSpacing(14);

    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    m_title = label({}, this, "title");
    m_title->setObjectName(QStringLiteral("asset-library-editor-title"));
    m_source = label({}, this, "muted");
    m_source->setObjectName(QStringLiteral("asset-library-editor-source"));
    titles->addWidget(m_title);
    titles->addWidget(m_source);
    header->addLayout(titles, 1);
    auto* closeButton = button(QStringLiteral("✕"), QStringLiteral("asset-library-editor-close"), this);
    closeButton->setToolTip(QStringLiteral("关闭"));
    connect(closeButton, &QPushButton::clicked, this, [this] { close(); });
    header->addWidget(closeButton, 0, Qt::AlignTop);
    outer->addLayout(header);

    auto* scroll = new QScrollArea(this);
    // Lets the body grow to the viewport's size, so the panes share the full width and scrolling
    // starts when their minimum height no longer fits. The header lies outside the scroll area and
    // stays in view.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    // A box layout whose direction applyStacking() switches at run time. The form is added before
    // the preview, so it is on the left when side by side and on top when stacked.
    m_panes = new QBoxLayout(QBoxLayout::LeftToRight, body);
    m_panes->setContentsMargins(0, 0, 0, 0);
    m_panes->setSpacing(20);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    // The form pane.
    m_form = new QWidget(body);
    m_form->setObjectName(QStringLiteral("asset-library-editor-form-pane"));
    auto* form = new QVBoxLayout(m_form);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(10);
    auto* referenceRow = new QHBoxLayout;
    referenceRow->addWidget(label(QStringLiteral("参考图"), m_form));
    referenceRow->addWidget(label(QStringLiteral("可选"), m_form, "tag"));
    referenceRow->addStretch(1);
    form->addLayout(referenceRow);
    m_referenceUpload = button(QStringLiteral("＋ 添加参考图"), QStringLiteral("asset-library-editor-reference-upload"), m_form, "tile");
    // The slot is a plain lambda that starts a member coroutine. A QCoro task starts at once and
    // runs on after its Task object is dropped, so the variable merely receives the return value.
    // The other buttons that start coroutines work the same way.
    connect(m_referenceUpload, &QPushButton::clicked, this, [this] { [[maybe_unused]] auto run = pickReferenceImage(); });
    form->addWidget(m_referenceUpload);
    m_referenceHint = label({}, m_form, "muted");
    form->addWidget(m_referenceHint);
    m_referenceDelete = button(QStringLiteral("删除参考图"), QStringLiteral("asset-library-editor-reference-delete"), m_form, "danger");
    connect(m_referenceDelete, &QPushButton::clicked, this, [this] { [[maybe_unused]] auto run = deleteReferenceImage(); });
    form->addWidget(m_referenceDelete, 0, Qt::AlignLeft);
    m_voice = button(QStringLiteral("选择配音"), QStringLiteral("asset-library-editor-voice"), m_form);
    m_voice->setEnabled(false);
    form->addWidget(m_voice, 0, Qt::AlignLeft);

    m_categories = new QWidget(m_form);
    auto* categories = new QVBoxLayout(m_categories);
    categories->setContentsMargins(0, 0, 0, 0);
    categories->addWidget(label(QStringLiteral("资产类型"), m_categories));
    auto* chips = new QHBoxLayout;
    for (auto kind : {AssetLibraryAssetType::character, AssetLibraryAssetType::scene, AssetLibraryAssetType::prop}) {
        auto* chip = button(kindLabel(kind), QStringLiteral("asset-library-editor-category-") + kindName(kind), m_categories, "chip");
        chip->setCheckable(true);
        // A click on a checkable button toggles it before this slot runs, so clicking the chosen
        // chip would uncheck it. setKind() ends in refresh(), which sets each chip from m_kind
        // again and leaves exactly one checked.
        connect(chip, &QPushButton::clicked, this, [this, kind] { setKind(kind); });
        chips->addWidget(chip);
        m_chips.append(chip);
    }
    chips->addStretch(1);
    categories->addLayout(chips);
    form->addWidget(m_categories);

    m_nameLabel = label(QStringLiteral("资产名称 <span style='color:#D75A4A'>•</span>"), m_form);
    m_nameLabel->setTextFormat(Qt::RichText);
    form->addWidget(m_nameLabel);
    m_name = new QLineEdit(m_form);
    m_name->setObjectName(QStringLiteral("asset-library-editor-name"));
    m_name->setText(m_item ? m_item->name : QString());
    // Connected after the initial setText() on purpose: refresh() touches widgets that are created
    // further down, so it must not run until the constructor has built them all.
    connect(m_name, &QLineEdit::textChanged, this, [this] { refresh(); });
    form->addWidget(m_name);
    auto* descriptionLabel = label(QStringLiteral("描述 <span style='color:#D75A4A'>•</span>"), m_form);
    descriptionLabel->setTextFormat(Qt::RichText);
    form->addWidget(descriptionLabel);
    m_description = new QPlainTextEdit(m_form);
    m_description->setObjectName(QStringLiteral("asset-library-editor-description"));
    m_description->setPlaceholderText(QStringLiteral("请输入描述，说明画面内容、造型要求或需要避免的内容"));
    m_description->setPlainText(m_item ? m_item->description : QString());
    m_description->setMinimumHeight(120);
    form->addWidget(m_description, 1);

    auto* footer = new QHBoxLayout;
    m_delete = button(QStringLiteral("删除资产"), QStringLiteral("asset-library-editor-delete"), m_form, "danger");
    connect(m_delete, &QPushButton::clicked, this, [this] { [[maybe_unused]] auto run = remove(); });
    footer->addWidget(m_delete);
    footer->addStretch(1);
    auto* cancel = button(QStringLiteral("取消"), QStringLiteral("asset-library-editor-cancel"), m_form);
    connect(cancel, &QPushButton::clicked, this, [this] { close(); });
    footer->addWidget(cancel);
    m_save = button({}, QStringLiteral("asset-library-editor-save"), m_form, "primary");
    connect(m_save, &QPushButton::clicked, this, [this] { [[maybe_unused]] auto run = save(); });
    footer->addWidget(m_save);
    form->addLayout(footer);

    // The preview pane.
    m_preview = new QWidget(body);
    m_preview->setObjectName(QStringLiteral("asset-library-editor-preview-pane"));
    auto* preview = new QVBoxLayout(m_preview);
    preview->setContentsMargins(0, 0, 0, 0);
    preview->setSpacing(10);
    auto* frame = new QWidget(m_preview);
    frame->setObjectName(QStringLiteral("asset-library-editor-preview-frame"));
    frame->setAttribute(Qt::WA_StyledBackground, true);
    frame->setMinimumHeight(280);
    auto* frameLayout = new QVBoxLayout(frame);
    m_image = new QStackedWidget(frame);
    auto* placeholder = label(QStringLiteral("主视图未生成"), m_image, "muted");
    placeholder->setObjectName(QStringLiteral("asset-library-editor-preview-placeholder"));
    placeholder->setAlignment(Qt::AlignCenter);
    // Must be the first page added, because refresh() selects the placeholder by index 0.
    m_image->addWidget(placeholder);
    m_mainImage = new AppImage({.fit = AppImageFit::contain, .key = QStringLiteral("asset-library-editor-preview-image")}, m_image);
    m_image->addWidget(m_mainImage);
    m_pickedView = new QLabel(m_image);
    m_pickedView->setObjectName(QStringLiteral("asset-library-editor-preview-picked"));
    m_pickedView->setAlignment(Qt::AlignCenter);
    m_image->addWidget(m_pickedView);
    frameLayout->addWidget(m_image);
    preview->addWidget(frame, 1);
    m_models = new AppDropdown(m_preview);
    m_models->setObjectName(QStringLiteral("asset-library-editor-model-dropdown"));
    m_models->setSemanticLabel(QStringLiteral("图片模型"));
    connect(m_models, &AppDropdown::changed, this, [this](const QVariant& value) {
        if (!m_controller) return;
        // A refused choice shows the model still in use again.
        m_controller->selectModel(value.toLongLong());
        refresh();
    });
    preview->addWidget(m_models);
    auto* previewActions = new QHBoxLayout;
    m_previewUpload = button(QStringLiteral("⇪ 上传参考图"), QStringLiteral("asset-library-editor-preview-upload"), m_preview);
    connect(m_previewUpload, &QPushButton::clicked, this, [this] { [[maybe_unused]] auto run = pickReferenceImage(); });
    previewActions->addWidget(m_previewUpload);
    m_generate = button({}, QStringLiteral("asset-library-editor-generate-image"), m_preview, "primary");
    connect(m_generate, &QPushButton::clicked, this, [this] { [[maybe_unused]] auto run = generate(); });
    previewActions->addWidget(m_generate, 1);
    preview->addLayout(previewActions);

    m_panes->addWidget(m_form, 1);
    m_panes->addWidget(m_preview, 1);

    // Connected once every widget exists, for the same reason as the refresh() below: both write
    // to the whole editor. With this as the context object, Qt drops the connection when the
    // editor is destroyed.
    if (m_controller) connect(m_controller.get(), &PersonalAssetImageController::stateChanged, this, [this] { refresh(); });
    refresh();
}

// Tells suspended coroutines that the editor is gone. They hold their own copy of the shared flag,
// so it outlives this object and can be read when they resume, whereas reading m_mounted through
// this could not work then.
PersonalAssetEditor::~PersonalAssetEditor() { *m_mounted = false; }

// Centres the dialog with a margin of at least 24 on the left and right and 36 above and below, up
// to 1420 by 780. An area of 1000 by 700 gives 952 by 628 at offset (24, 36); 1920 by 1080 gives
// 1420 by 780 at offset (250, 150). In a tiny area the size stops at 0 instead of going negative.
QRect PersonalAssetEditor::layoutIn(const QRect& area) {
    const int width = std::max(0, std::min(area.width() - 48, 1420));
    const int height = std::max(0, std::min(area.height() - 72, 780));
    const QRect rect(area.x() + (area.width() - width) / 2, area.y() + (area.height() - height) / 2, width, height);
    // Decided from the width about to be returned, so the panes already have the right direction
    // when the geometry is applied.
    m_stacked = width < kStackBelow;
    applyStacking();
    return rect;
}

void PersonalAssetEditor::resizeEvent(QResizeEvent* event) {
    AppDialogContent::resizeEvent(event);
    // Repeats the decision from the real width, which covers resizes that do not come from
    // layoutIn().
    m_stacked = width() < kStackBelow;
    applyStacking();
}

void PersonalAssetEditor::applyStacking() {
    m_panes->setDirection(m_stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

// Call once after construction; without a controller it does nothing. The state's task is adopted
// first, because the check below reads the controller's task and would otherwise miss it.
void PersonalAssetEditor::start() {
    if (!m_controller) return;
    if (m_state) m_controller->adoptTask(*m_state);
    const auto& task = m_controller->state().task;
    // A failed task is not followed: it waits for the user to press the generate button, which
    // then reloads it. Other statuses, unknown included, are observed.
    if (task && task->taskStatus != PersonalAssetTaskStatus::failed) [[maybe_unused]] auto run = observe();
    // Not awaited, so the models load while observe() may still be waiting for the task.
    [[maybe_unused]] auto models = loadModels();
}

void PersonalAssetEditor::close() {
    emit closeRequested();
    AppDialogRoute::popFrom(this);
}

// The kind can be changed just while the asset is new and no save is running; otherwise the call
// leaves everything as it was.
void PersonalAssetEditor::setKind(AssetLibraryAssetType kind) {
    if (!isNew() || m_saving) return;
    m_kind = kind;
    refresh();
}

// The picked image stays local to the editor until save() passes its bytes on. An empty optional
// discards it, and the view goes back to the stored image or the placeholder.
void PersonalAssetEditor::setPickedImage(std::optional<PickedReferenceImage> picked) {
    m_picked = std::move(picked);
    refresh();
}

// Without an impact the text is the bare warning. With 2 projects and 3 script copies it reads
// "该资产被 2 个项目、3 个剧本副本引用。", then a blank line, then the warning.
QString PersonalAssetEditor::deleteMessage(const std::optional<PersonalAssetDeleteImpact>& impact) {
    const QString warning = QStringLiteral("删除后无法恢复，且后续不能再引用该资产。");
    if (!impact) return warning;
    return QStringLiteral("该资产被 ") + QString::number(impact->projectCount) + QStringLiteral(" 个项目、") +
           QString::number(impact->scriptCopyCount) + QStringLiteral(" 个剧本副本引用。") + QStringLiteral("\n\n") + warning;
}

// The order of the tests is the priority of the labels: a local operation wins over the task, an
// unconfirmed status over a failed one, and a failed one over a running one. Keep it in step with
// generateEnabled() and with generate(), which reloads instead of submitting when the task has
// failed.
QString PersonalAssetEditor::generateText() const {
    if (m_imageBusy) return QStringLiteral("处理中");
    const auto* generation = m_controller ? &m_controller->state() : nullptr;
    if (generation) {
        // Without a task the status is empty, and an empty optional equals none of the statuses
        // compared below.
        const auto status = generation->task ? std::optional(generation->task->taskStatus) : std::nullopt;
        if (status == PersonalAssetTaskStatus::unknown) return QStringLiteral("状态确认中");
        if (generation->phase == PersonalAssetGenerationPhase::awaitingConfirmation) return QStringLiteral("状态确认中");
        if (status == PersonalAssetTaskStatus::failed) return QStringLiteral("重新加载");
    }
    const bool running = generation && generation->phase == PersonalAssetGenerationPhase::running;
    // The asset's own state can report a queued or running generation even when the controller's
    // phase is not running, so both sources are asked.
    const bool copyBusy = m_state && (m_state->generationStatus == PersonalAssetGenerationStatus::queued ||
                                      m_state->generationStatus == PersonalAssetGenerationStatus::running);
    if (!running && !copyBusy) return QStringLiteral("生成图片");
    return QStringLiteral("生成中");
}

bool PersonalAssetEditor::generateEnabled() const {
    if (m_imageBusy || !m_controller || !m_item) return false;
    const auto& generation = m_controller->state();
    // An open or unknown task blocks a second submission. A failed one passes, so that the same
    // button can serve as reload.
    if (generation.task) {
        const auto status = generation.task->taskStatus;
        if (isOpenTaskStatus(status) || status == PersonalAssetTaskStatus::unknown) return false;
    }
    // The phase is tested as well as the task, since a generation may be running or awaiting
    // confirmation while no task is held.
    if (generation.phase == PersonalAssetGenerationPhase::running ||
        generation.phase == PersonalAssetGenerationPhase::awaitingConfirmation)
        return false;
    // Without any model option there is nothing to generate with, so the button stays off until
    // loadModels() has brought some.
    return !generation.options.empty();
}

// Call this after any change to m_kind, m_item, m_state, m_picked, m_saving or m_imageBusy; the
// widgets do not follow those by themselves. It leaves the text in the name and description fields
// alone, so unsaved typing survives a refresh caused by a background task.
void PersonalAssetEditor::refresh() {
    const QString kind = kindLabel(m_kind);
    const QString name = m_name->text().trimmed();
    // The name is trimmed first, so one of spaces alone counts as empty and the title falls back
    // to "未命名" plus the kind's label.
    m_title->setText(name.isEmpty() ? QStringLiteral("未命名") + kind : name);
    m_source->setText(isNew() ? QStringLiteral("来源 用户新增 · 待保存") : QStringLiteral("来源 用户资产 · 可编辑"));
    m_referenceUpload->setEnabled(!m_saving);
    m_referenceHint->setText(QStringLiteral("点击上传一张图片作为参考，帮助补充") + kind + QStringLiteral("的视觉信息。"));
    // A picked but unsaved image counts as a reference too, so the delete button can discard it.
    const bool hasReference = m_picked || (m_state && m_state->referenceImageUrl && !m_state->referenceImageUrl->isEmpty());
    m_referenceDelete->setVisible(hasReference);
    m_referenceDelete->setEnabled(!m_saving);
    if (m_state && m_state->referenceImageUrl && !m_picked) m_referenceUpload->setText(QStringLiteral("✓ 已有参考图，点击更换"));
    else if (m_picked) m_referenceUpload->setText(QStringLiteral("✓ ") + m_picked->fileName);
    else m_referenceUpload->setText(QStringLiteral("＋ 添加参考图"));
    m_voice->setVisible(m_kind == AssetLibraryAssetType::character);
    m_categories->setVisible(isNew());
    for (int i = 0; i < m_chips.size(); ++i) {
        // Matches chips by position, so the enum's values must run 0, 1, 2 in the order the
        // constructor adds them: character, scene, prop. Reordering either side would check the
        // wrong chip.
        m_chips[i]->setChecked(int(m_kind) == i);
        m_chips[i]->setEnabled(!m_saving);
    }
    m_name->setPlaceholderText(QStringLiteral("请输入") + kind + QStringLiteral("名称"));
    m_name->setReadOnly(m_saving);
    m_description->setReadOnly(m_saving);
    m_delete->setVisible(!isNew() && bool(m_actions.remove));
    m_delete->setEnabled(!m_saving);
    m_save->setText(isNew() ? QStringLiteral("保存资产") : QStringLiteral("保存修改"));
    m_save->setEnabled(!m_saving);
    m_previewUpload->setEnabled(!m_saving);

    if (m_picked) {
        QPixmap pixmap;
        pixmap.loadFromData(m_picked->bytes);
        // Scales to fit a 360 by 360 box with the aspect ratio kept, so 1440 by 720 becomes 360 by
        // 180. Bytes that do not decode give an empty pixmap, which clears the view.
        m_pickedView->setPixmap(pixmap.isNull() ? QPixmap()
                                                : pixmap.scaled(QSize(360, 360), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        m_image->setCurrentWidget(m_pickedView);
    } else if (const QString url = mainImageUrl(m_state, m_item); !url.isEmpty()) {
        // refresh() runs on every edit of the name, so the source is set just when the url
        // differs, which spares the image needless resets.
        if (m_mainImage->source() != url) m_mainImage->setSource(url);
        m_image->setCurrentWidget(m_mainImage);
    } else {
        m_image->setCurrentIndex(0);
    }

    // The options must not be empty here, because the fallback below takes the first one.
    const bool withModels = !isNew() && m_controller && !m_controller->state().options.empty();
    m_models->setVisible(withModels);
    if (withModels) {
        const auto& generation = m_controller->state();
        AppSelectOptions options;
        QVariant selected;
        for (const auto& option : generation.options) {
            // The id is stored as qlonglong, which the dropdown's change handler reads back with
            // toLongLong().
            options.append({.value = QVariant::fromValue(qlonglong(option.imageModelId)), .label = option.name});
            if (generation.selectedModelId == option.imageModelId) selected = options.back().value;
        }
        m_models->setItems(options);
        // If the selected model is not among the options, selected stays invalid and the first
        // option is displayed. This changes the display alone; the controller's selection is not
        // touched.
        m_models->setValue(selected.isValid() ? selected : options.front().value);
        m_models->setEnabled(!m_imageBusy);
    }
    m_generate->setVisible(!isNew());
    m_generate->setText((m_imageBusy ? QStringLiteral("◌ ") : QStringLiteral("⟳ ")) + generateText());
    m_generate->setEnabled(generateEnabled());
}

// A blank name, a running operation or a missing action ends this before anything is changed.
// Input is trimmed here, so the draft can differ from what the fields show.
QCoro::Task<void> PersonalAssetEditor::save() {
    const QString name = m_name->text().trimmed();
    if (name.isEmpty() || m_saving || !m_actions.save) co_return;
    auto mounted = m_mounted;
    m_saving = true;
    refresh();
    const PersonalAssetDraft draft{.kind = m_kind, .name = name, .description = m_description->toPlainText().trimmed()};
    std::optional<std::int64_t> expected;
    // Picks the revision the save is based on. The state's is used when it belongs to the same
    // asset: with the state at revision 7 and the item at 5, 7 is sent. With neither state nor
    // item it stays empty, which marks a new asset.
    if (m_state && m_item && m_state->sourceAssetId == m_item->sourceAssetId) expected = m_state->sourceRevision;
    else if (m_item) expected = m_item->sourceRevision;
    const auto action = m_actions.save;  // kept here: the editor may change while it runs
    const std::optional<PersonalAssetListItem> asset = m_item;
    const QByteArray bytes = m_picked ? m_picked->bytes : QByteArray();
    const QString fileName = m_picked ? m_picked->fileName : QString();
    const PersonalAssetSaveResult result = co_await action(draft, asset, expected, bytes, fileName);
    // Must come before any member is touched, since the editor may have been destroyed during the
    // wait.
    if (!*mounted) co_return;
    // Saved and done are separate: a result can carry the saved asset and still keep the dialog
    // open. The new revision is then taken over so the next save builds on it, and a state of
    // another asset is dropped. m_picked is kept, so a further save passes the same bytes again.
    if (result.saved) {
        // The asset exists now: a later save updates it instead of creating another.
        if (m_state && m_state->sourceAssetId == result.saved->sourceAssetId) m_state->sourceRevision = result.saved->sourceRevision;
        else m_state.reset();
        m_item = result.saved;
    }
    m_saving = false;
    refresh();
    if (result.done) close();
}

// Runs in three steps, each of which can end it: fetch the impact, ask the user, delete. m_saving
// is raised for the last step, so the form stays editable until the user has confirmed.
QCoro::Task<void> PersonalAssetEditor::remove() {
    if (!m_item || !m_actions.remove || m_saving) co_return;
    auto mounted = m_mounted;
    std::optional<PersonalAssetDeleteImpact> impact;
    if (m_actions.deleteImpact) {
        const auto action = m_actions.deleteImpact;
        impact = co_await action(m_item->sourceAssetId);
        // An empty impact from an existing action ends the removal without a dialog. When there is
        // no such action, the dialog appears with the bare warning.
        if (!impact || !*mounted) co_return;
    }
    auto* confirm = new AppConfirmDialog({.title = QStringLiteral("删除个人资产？"),
                                          .message = deleteMessage(impact),
                                          .confirmLabel = QStringLiteral("删除"),
                                          .destructive = true});
    confirm->setObjectName(QStringLiteral("asset-library-delete-confirm"));
    const std::optional<bool> answer = co_await showAppDialog<bool>(this, confirm);
    // The answer is optional; a dialog closed without one compares unequal to true and counts as a
    // refusal.
    if (!*mounted || answer != true) co_return;
    m_saving = true;
    refresh();
    const auto action = m_actions.remove;
    const PersonalAssetListItem asset = *m_item;
    const bool removed = co_await action(asset);
    if (!*mounted) co_return;
    m_saving = false;
    refresh();
    if (removed) close();
}

QCoro::Task<void> PersonalAssetEditor::pickReferenceImage() {
    if (m_saving || !m_actions.pickImage) co_return;
    auto mounted = m_mounted;
    const auto action = m_actions.pickImage;
    auto picked = co_await action(this);
    // A cancelled or empty pick keeps the image chosen before.
    if (!*mounted || !picked || picked->bytes.isEmpty()) co_return;
    setPickedImage(std::move(picked));
}

QCoro::Task<void> PersonalAssetEditor::deleteReferenceImage() {
    // A picked image is discarded locally, with no request. If the asset also has a stored
    // reference image, that one shows again and a second press deletes it.
    if (m_picked) {
        setPickedImage(std::nullopt);
        co_return;
    }
    if (!m_item || !m_actions.deleteReferenceImage || m_saving) co_return;
    auto mounted = m_mounted;
    m_saving = true;
    refresh();
    const auto action = m_actions.deleteReferenceImage;
    const auto state = co_await action(m_item->sourceAssetId);
    if (!*mounted) co_return;
    // An empty result leaves the old state in place, so the reference image stays visible.
    if (state) m_state = state;
    m_saving = false;
    refresh();
}

QCoro::Task<void> PersonalAssetEditor::generate() {
    if (!m_controller || m_imageBusy) co_return;
    const auto& task = m_controller->state().task;
    // The task reference points into the controller's state, which may change during a wait, so it
    // is used just before the first suspension.
    if (task && task->taskStatus == PersonalAssetTaskStatus::failed) {
        co_await reload();
        co_return;
    }
    auto mounted = m_mounted;
    m_imageBusy = true;
    refresh();
    // Carries the outcome out of the try block, so the mounted check comes before either toast
    // uses the editor.
    bool submitted = false;
    try {
        co_await m_controller->submitGeneration();
        submitted = true;
    } catch (...) {
    }
    if (!*mounted) co_return;
    if (submitted) {
        showSuccessToast(this, QStringLiteral("出图任务已提交"));
        // Following the task is not awaited: m_imageBusy then covers just the submission, and
        // afterwards the controller's task and phase decide whether the button is enabled.
        [[maybe_unused]] auto follow = observe();
    } else {
        showErrorToast(this, QStringLiteral("出图操作未完成，请稍后重试"));
    }
    m_imageBusy = false;
    refresh();
}

// Waits until the controller stops observing. An exception gives an error toast, an asset replaces
// the local copies, and an empty result without an exception leads to a plain refresh.
QCoro::Task<void> PersonalAssetEditor::observe() {
    if (!m_controller) co_return;
    auto mounted = m_mounted;
    std::optional<PersonalAssetState> asset;
    bool failed = false;
    try {
        asset = co_await m_controller->observeTask();
    } catch (...) {
        failed = true;
    }
    if (!*mounted) co_return;
    if (failed) {
        refresh();
        showErrorToast(this, QStringLiteral("出图任务状态获取失败，请稍后重试"));
        co_return;
    }
    if (asset) {
        // Replacing the state also brings in its revision, which save() sends next when the ids
        // match. The item is rebuilt from the same asset, so both describe the same version.
        m_state = asset;
        if (m_item) m_item = asset->listItem();
        showSuccessToast(this, QStringLiteral("主图生成完成"));
    }
    refresh();
}

// Expects m_controller to be set, which generate() has checked before calling. A finished image is
// applied to the local copies, a task that is open again is followed, and any other status leads
// to a refresh alone.
QCoro::Task<void> PersonalAssetEditor::reload() {
    auto mounted = m_mounted;
    m_imageBusy = true;
    refresh();
    std::optional<PersonalAssetTaskReload> result;
    try {
        result = co_await m_controller->reloadTask();
    } catch (...) {
    }
    if (!*mounted) co_return;
    if (!result) {
        showErrorToast(this, QStringLiteral("任务重新加载失败，请稍后重试"));
    } else if (result->newImageUrl && result->newSourceRevision) {
        // The revision and image go to both the state and the item, since save() and
        // mainImageUrl() may read either. Marking the state as generated also stops generateText()
        // from reporting a queued or running copy.
        if (m_state) {
            m_state->sourceRevision = *result->newSourceRevision;
            m_state->imageUrl = *result->newImageUrl;
            m_state->generationStatus = PersonalAssetGenerationStatus::generated;
            m_state->currentTaskId.reset();
        }
        if (m_item) {
            m_item->sourceRevision = *result->newSourceRevision;
            m_item->imageUrl = m_item->previewUrl = *result->newImageUrl;
        }
    } else if (isOpenTaskStatus(result->taskStatus)) {
        [[maybe_unused]] auto follow = observe();
    }
    m_imageBusy = false;
    refresh();
}

// A failure is silent: if the options stay empty, refresh() hides the dropdown and
// generateEnabled() keeps the button off, while the rest of the editor works on.
QCoro::Task<void> PersonalAssetEditor::loadModels() {
    if (!m_controller) co_return;
    auto mounted = m_mounted;
    try {
        co_await m_controller->loadModels();
    } catch (...) {
    }
    if (*mounted) refresh();
}

}  // namespace corvane
