/*
 * Builds the form for a new custom style and carries its two slow operations, the upload of a
 * reference picture and the save. Both are coroutines that set a flag, call refresh, await a
 * callback and then clear the flag if the dialog stays open. refresh is the one place that derives
 * texts, notice and enabled states from those flags, the reference URL and the watched settings,
 * so a change to any of them has to be followed by a call to it. An uploaded picture reaches the
 * save only as the URL kept in m_referenceUrl.
 */
#include "app/workbench/assets/custom_style_dialog.h"

#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_label.h"
#include "app/ui/toast/app_toast.h"
#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_dialog.h"
#include "app/ui/widgets/app_dialog_route.h"
#include "app/ui/widgets/app_icon_view.h"
#include "app/ui/widgets/app_pressable.h"
#include "app/ui/widgets/app_text_area.h"
#include "app/ui/widgets/app_text_field.h"
#include "app/workbench/assets/style_controller.h"
#include "app/workbench/kit/workbench_asset_image.h"
#include "app/workbench/kit/workbench_icons.h"
#include "platform/file_dialogs.h"

#include <QFile>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace corvane {
namespace {

constexpr int kContentWidth = 460;
constexpr int kReferenceHeight = 108;

QLabel* line(const QString& text, int size, QRgb color, int weight = 400) {
    return appLabel(text, {.size = size, .weight = weight, .lineHeight = 1.3, .color = appColor(color)});
}

}  // namespace

CustomStyleDialog::CustomStyleDialog(CustomStyleDialogCallbacks callbacks, QWidget* parent)
    : QWidget(parent), m_callbacks(std::move(callbacks)) {
    setObjectName(QStringLiteral("custom-style-dialog"));
    // 460 wide where the window allows it; narrower on a narrow window.
    setMaximumWidth(kContentWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(14);

    m_notice = line({}, 13, AppPalette::kMutedText, 600);
    m_notice->setObjectName(QStringLiteral("custom-style-notice"));
    m_notice->setWordWrap(true);
    column->addWidget(m_notice);

    m_name = new AppTextField({.label = QStringLiteral("风格名称"),
                               .hint = QStringLiteral("请输入风格名称"),
                               .helperText = QStringLiteral("最长 6 个字符"),
                               .maxLength = kStyleNameMaxCharacters});
    m_name->setObjectName(QStringLiteral("custom-style-name"));
    column->addWidget(m_name);
    m_prompt = new AppTextArea({.label = QStringLiteral("风格提示词"),
                                .hint = QStringLiteral("描述你想要的画面风格"),
                                .helperText = QStringLiteral("作为 AI 生图 Prompt 的一部分"),
                                .maxLength = kStylePromptMaxCharacters,
                                .minLines = 4,
                                .maxLines = 5});
    m_prompt->setObjectName(QStringLiteral("custom-style-prompt"));
    column->addWidget(m_prompt);

    // The reference area: an upload prompt, or the uploaded picture with its bar.
    auto* area = new QWidget;
    // Two levels of stacking: this one shows either the prompt or the picture host, while the
    // layout inside the host shows its own widgets all at once, the bar over the picture.
    m_referencePages = new QStackedLayout(area);
    m_emptyReference = new QWidget;
    auto* empty = new QVBoxLayout(m_emptyReference);
    empty->setSpacing(4);
    empty->addStretch(1);
    auto* icon = new AppIconView(AppIcon(workbenchIcon(WorkbenchGlyph::upload)), 22, appColor(AppPalette::kAccent));
    empty->addWidget(icon, 0, Qt::AlignHCenter);
    m_uploadText = line(QStringLiteral("上传风格参考图"), 13, AppPalette::kMainText, 600);
    m_uploadText->setAlignment(Qt::AlignCenter);
    empty->addWidget(m_uploadText);
    auto* formats = line(QStringLiteral("支持 jpg / png / webp，≤5MB"), 12, AppPalette::kMutedText);
    formats->setAlignment(Qt::AlignCenter);
    empty->addWidget(formats);
    empty->addStretch(1);
    m_referencePages->addWidget(m_emptyReference);
    m_pictureHost = new QWidget;
    auto* picture = new QStackedLayout(m_pictureHost);
    picture->setStackingMode(QStackedLayout::StackAll);
    auto* barColumn = new QWidget;
    auto* bars = new QVBoxLayout(barColumn);
    bars->setContentsMargins(1, 1, 1, 1);
    bars->addStretch(1);
    auto* bar = line(QStringLiteral("参考图已上传"), 12, AppPalette::kMainText, 600);
    bar->setObjectName(QStringLiteral("custom-style-reference-bar"));
    bar->setAlignment(Qt::AlignCenter);
    bar->setAutoFillBackground(true);
    QPalette barPalette = bar->palette();
    // Black at 150 of 255, about 59 percent, lets the picture show through behind the text. The
    // Window role counts here because autoFillBackground is on.
    barPalette.setColor(QPalette::Window, QColor(0, 0, 0, 150));
    bar->setPalette(barPalette);
    bar->setFixedHeight(24);
    bars->addWidget(bar);
    // Has to stay the first widget of this layout: the upload code fetches it as widget(0) to
    // bring it above the picture.
    picture->addWidget(barColumn);
    m_pictureLayout = picture;
    m_referencePages->addWidget(m_pictureHost);
    m_reference = new AppPressable(area);
    m_reference->setObjectName(QStringLiteral("custom-style-reference"));
    m_reference->setFixedHeight(kReferenceHeight);
    m_reference->setBorderRadius(8);
    m_reference->setAttribute(Qt::WA_StyledBackground);
    // The selector goes by object name, so the dashed border is drawn on this area alone and is
    // not inherited by the widgets inside it.
    m_reference->setStyleSheet(QStringLiteral("#custom-style-reference { border: 1px dashed %1; border-radius: 8px; }")
                                   .arg(appColor(AppPalette::kOutlineStrong).name()));
    column->addWidget(m_reference);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(12);
    actions->addStretch(1);
    m_cancel = new AppButton(QStringLiteral("取消"), AppButtonVariant::secondary, AppButtonSize::medium);
    m_cancel->setObjectName(QStringLiteral("custom-style-cancel"));
    actions->addWidget(m_cancel);
    m_submit = new AppButton(QStringLiteral("创建风格"), AppButtonVariant::primary, AppButtonSize::medium);
    m_submit->setObjectName(QStringLiteral("CustomStyleSubmitButton"));
    m_submit->setMinimumSize(120, 44);
    m_cancel->setMinimumHeight(44);
    // Half opacity on a holder of the button: the button keeps its own effects.
    auto* submitHolder = new QWidget;
    auto* holderLayout = new QVBoxLayout(submitHolder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    holderLayout->addWidget(m_submit);
    submitHolder->setMinimumHeight(44);
    m_submitOpacity = new QGraphicsOpacityEffect(submitHolder);
    submitHolder->setGraphicsEffect(m_submitOpacity);
    actions->addWidget(submitHolder);
    column->addLayout(actions);

    connect(m_reference, &AppPressable::tapped, this, [this] { pickCustomStyleReferenceImage(); });
    connect(m_cancel, &AppButton::clicked, this, [this] { AppDialogRoute::popFrom(this); });
    connect(m_submit, &AppButton::clicked, this, [this] { submit(); });
    // Without settings the form still opens, but settingsLoaded stays false, and with it the
    // submit button stays disabled.
    if (m_callbacks.settings) {
        connect(m_callbacks.settings.get(), &platform::NotifierBase::changed, this, [this] { refresh(); });
    }
    refresh();
}

QSize CustomStyleDialog::sizeHint() const { return {kContentWidth, QWidget::sizeHint().height()}; }

bool CustomStyleDialog::settingsLoaded() const {
    return m_callbacks.settings && m_callbacks.settings->state().status == WorkbenchStyleCatalogueLoad::Status::loaded &&
           m_callbacks.settings->state().catalogue;
}

// Unknown settings do not count as the limit; that case is held back by m_settingsSeen instead.
// With used 10 and max 10 the limit is reached, with 9 it is not.
bool CustomStyleDialog::atLimit() const {
    if (!settingsLoaded()) return false;
    const auto& limit = m_callbacks.settings->state().catalogue->limit;
    return limit.used >= limit.max;
}

// isVisible is also false while a parent is hidden, so the text is empty until the dialog itself
// is on screen.
QString CustomStyleDialog::noticeText() const { return m_notice->isVisible() ? m_notice->text() : QString(); }

void CustomStyleDialog::refresh() {
    // Set once and not cleared: when the settings load again later, the submit button does not
    // fall back to disabled in the meantime.
    if (settingsLoaded()) m_settingsSeen = true;
    QString notice;
    QRgb color = AppPalette::kMutedText;
    // The limit goes first because it blocks the save. A missing image model only changes the
    // notice; the style can still be created, without a generated picture.
    if (atLimit()) {
        notice = QStringLiteral("自定义风格数量已达上限");
        color = AppPalette::kError;
    } else if (settingsLoaded() && m_callbacks.settings->state().catalogue->imageModelOptions.empty()) {
        notice = QStringLiteral("参考图生成暂不可用");
    }
    m_notice->setText(notice);
    QPalette palette = m_notice->palette();
    palette.setColor(QPalette::WindowText, appColor(color));
    m_notice->setPalette(palette);
    m_notice->setVisible(!notice.isEmpty());

    const bool hasImage = !m_referenceUrl.isEmpty();
    m_uploadText->setText(m_uploading ? QStringLiteral("上传中...") : QStringLiteral("上传风格参考图"));
    m_reference->setSemanticLabel(hasImage ? QStringLiteral("更换风格参考图") : QStringLiteral("上传风格参考图"));
    // A tap needs both the picker and the upload callback, and waits for a running upload or save
    // to finish. Cancel is blocked by a save only, so the dialog can be closed during an upload.
    m_reference->setTapEnabled(!m_submitting && !m_uploading && m_callbacks.picker && m_callbacks.upload);
    m_cancel->setEnabled(!m_submitting);
    const bool enabled = !m_submitting && m_settingsSeen && !atLimit() && m_callbacks.save;
    m_submit->setLabel(m_submitting ? QStringLiteral("创建中") : QStringLiteral("创建风格"));
    m_submit->setEnabled(enabled);
    m_submitOpacity->setOpacity(enabled ? 1.0 : 0.5);
}

QCoro::Task<void> CustomStyleDialog::pickCustomStyleReferenceImage() {
    // The dialog can be destroyed while this coroutine is suspended. After each await self is
    // tested before a member is touched.
    QPointer self(this);
    // Local copies live in the coroutine's frame, so the picker and the upload function last
    // through the awaits even when the dialog and its callbacks are gone.
    const auto picker = m_callbacks.picker;
    const auto upload = m_callbacks.upload;
    // Repeats the conditions of the tap area, since this method is public and can be called
    // without a tap.
    if (!picker || !upload || m_submitting || m_uploading) co_return;
    platform::FilePickRequest request{.title = QStringLiteral("上传风格参考图"),
                                      .extensions = {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                                     QStringLiteral("webp")},
                                      .filterName = QStringLiteral("图片")};
    auto picking = picker->pickFiles(request, this);
    const std::optional<QStringList> picked = co_await std::move(picking);
    if (!self || !picked || picked->isEmpty()) co_return;
    // The size is checked before reading: a large file is never read into memory.
    const QFileInfo info(picked->first());
    if (!info.isFile() || info.size() <= 0) co_return;
    // The limit itself is allowed: 5 * 1024 * 1024 is 5242880 bytes, and a file of 5242881 gets
    // the warning.
    if (info.size() > kStyleReferenceMaxBytes) {
        showWarningToast(this, QStringLiteral("参考图需为 jpg / png / webp，且不超过 5MB"));
        co_return;
    }
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly)) co_return;
    // One byte beyond the limit is asked for, so that a file which has grown since the check shows
    // itself: it yields 5242881 bytes and is refused, however large it has become.
    const QByteArray bytes = file.read(kStyleReferenceMaxBytes + 1);
    if (bytes.isEmpty() || bytes.size() > kStyleReferenceMaxBytes) co_return;  // changed since the check
    m_uploading = true;
    refresh();
    QString url;
    try {
        auto uploading = upload(info.fileName(), bytes);
        url = co_await std::move(uploading);
    } catch (...) {
        // The area goes back to its upload prompt; the dialog keeps what was typed.
        url.clear();
    }
    if (!self) co_return;
    m_uploading = false;
    url = url.trimmed();
    // A blank URL is treated like a failed upload. The URL and picture of an earlier upload then
    // stay as they were; only a usable URL replaces them.
    if (!url.isEmpty()) {
        m_referenceUrl = url;
        if (m_preview) m_preview->deleteLater();
        m_preview = new WorkbenchAssetImage({.key = QStringLiteral("style-reference-preview-") + url,
                                             .source = url,
                                             .fit = AppImageFit::cover,
                                             .use = AppImageUseCase::thumbnail});
        m_preview->setAccessibleName(QStringLiteral("参考图已上传"));
        m_pictureLayout->addWidget(m_preview);
        m_pictureLayout->setCurrentWidget(m_preview);
        // Making the preview current raises it over its siblings and would hide the bar, so the
        // bar's column is raised again afterwards. This order matters.
        m_pictureLayout->widget(0)->raise();
        m_referencePages->setCurrentWidget(m_pictureHost);
    }
    refresh();
}

QCoro::Task<void> CustomStyleDialog::submit() {
    QPointer self(this);
    const auto save = m_callbacks.save;
    if (!save || m_submitting) co_return;
    // Set before the await, so a second click while the save runs returns at the guard above.
    m_submitting = true;
    refresh();
    std::optional<std::int64_t> model;
    bool generate = false;
    // The picture is generated only when a model is on offer at this moment. With models 7 and 9
    // the save gets true and 7; with none, or with settings not loaded, it gets false and no
    // model.
    if (settingsLoaded()) {
        // No model of the wire is ever disabled, so the first offered one is the first enabled one.
        const auto& models = m_callbacks.settings->state().catalogue->imageModelOptions;
        generate = !models.empty();
        if (generate) model = models.front().imageModelId;
    }
    auto saving = save(m_name->text(), m_prompt->text(), generate, model, m_referenceUrl);
    const bool saved = co_await std::move(saving);
    if (!self) co_return;
    // Success closes the dialog with true as the route's result, while cancelling closes it
    // without one. A refused save leaves the form open with its input, ready for another try.
    if (saved) {
        AppDialogRoute::popFrom(this, QVariant(true));
        co_return;
    }
    m_submitting = false;
    refresh();
}

// Returns the form inside the dialog, not the dialog, and nullptr when the route does not take it,
// so a caller has to test the result.
CustomStyleDialog* showCustomStyleDialog(QWidget* context, CustomStyleDialogCallbacks callbacks) {
    auto* body = new CustomStyleDialog(std::move(callbacks));
    auto* dialog = new AppDialog({.title = QStringLiteral("新建风格"), .body = body, .useAppSurface = true});
    if (!AppDialogRoute::push(context, dialog)) return nullptr;
    return body;
}

}  // namespace corvane
