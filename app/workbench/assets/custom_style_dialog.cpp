#include "app/workbench/assets/custom_style_dialog.h"

#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_dialog.h"
#include "app/ui/widgets/app_dialog_route.h"
#include "app/ui/widgets/app_text_area.h"
#include "app/ui/widgets/app_text_field.h"
#include "app/workbench/assets/style_controller.h"
#include "app/workbench/kit/workbench_asset_image.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace corvane {

CustomStyleDialog::CustomStyleDialog(CustomStyleDialogCallbacks callbacks, QWidget* parent)
    : QWidget(parent), m_callbacks(std::move(callbacks)) {
    setObjectName(QStringLiteral("custom-style-dialog"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    m_name = new AppTextField({.label = QStringLiteral("风格名称"),
                               .hint = QStringLiteral("最多 6 个字"),
                               .maxLength = kStyleNameMaxCharacters});
    m_name->setObjectName(QStringLiteral("custom-style-name"));
    column->addWidget(m_name);
    m_prompt = new AppTextArea({.label = QStringLiteral("风格提示词"),
                                .hint = QStringLiteral("描述画面的色调、光影与质感"),
                                .maxLength = kStylePromptMaxCharacters});
    m_prompt->setObjectName(QStringLiteral("custom-style-prompt"));
    column->addWidget(m_prompt);

    auto* referenceRow = new QHBoxLayout;
    m_preview = new WorkbenchAssetImage({.key = QStringLiteral("custom-style-reference"),
                                         .use = AppImageUseCase::thumbnail});
    m_preview->setFixedSize(96, 72);
    referenceRow->addWidget(m_preview);
    auto* referenceText = new QVBoxLayout;
    m_upload = new AppButton(QStringLiteral("上传参考图"), AppButtonVariant::outline, AppButtonSize::small);
    m_upload->setObjectName(QStringLiteral("custom-style-upload"));
    referenceText->addWidget(m_upload, 0, Qt::AlignLeft);
    m_hint = new QLabel(QStringLiteral("不上传时将由 AI 生成参考图"));
    m_hint->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(appColor(AppPalette::kMutedText).name()));
    referenceText->addWidget(m_hint);
    referenceRow->addLayout(referenceText, 1);
    column->addLayout(referenceRow);

    m_create = new AppButton(QStringLiteral("创建风格"), AppButtonVariant::primary, AppButtonSize::large);
    m_create->setObjectName(QStringLiteral("custom-style-create"));
    // Half opacity on a holder of the button: the button keeps its own effects.
    auto* createHolder = new QWidget;
    auto* holderLayout = new QVBoxLayout(createHolder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    holderLayout->addWidget(m_create);
    m_createOpacity = new QGraphicsOpacityEffect(createHolder);
    createHolder->setGraphicsEffect(m_createOpacity);
    column->addWidget(createHolder);

    connect(m_name, &AppTextField::changed, this, [this] { refresh(); });
    connect(m_prompt, &AppTextField::changed, this, [this] { refresh(); });
    connect(m_upload, &AppButton::clicked, this, [this] { upload(); });
    connect(m_create, &AppButton::clicked, this, [this] { save(); });
    refresh();
}

bool CustomStyleDialog::isFormComplete() const {
    const auto name = m_name->text().trimmed().toUcs4().size();
    const auto prompt = m_prompt->text().trimmed().toUcs4().size();
    return name >= 1 && name <= kStyleNameMaxCharacters && prompt >= 1 && prompt <= kStylePromptMaxCharacters;
}

void CustomStyleDialog::refresh() {
    const bool ready = isFormComplete() && !m_saving && !m_uploading && m_callbacks.save;
    m_create->setLabel(m_saving ? QStringLiteral("创建中") : QStringLiteral("创建风格"));
    m_create->setEnabled(ready);
    m_createOpacity->setOpacity(isFormComplete() ? 1.0 : 0.5);
    m_upload->setEnabled(!m_saving && !m_uploading && m_callbacks.uploadReference);
    m_upload->setLoading(m_uploading);
    m_hint->setText(m_referenceUrl.isEmpty() ? QStringLiteral("不上传时将由 AI 生成参考图")
                                             : QStringLiteral("已上传参考图"));
}

QCoro::Task<void> CustomStyleDialog::upload() {
    QPointer self(this);
    const auto pick = m_callbacks.uploadReference;
    if (!pick || m_uploading) co_return;
    m_uploading = true;
    refresh();
    const auto url = co_await pick();
    if (!self) co_return;
    m_uploading = false;
    if (url) {
        m_referenceUrl = *url;
        m_preview->setSource(*url);
    }
    refresh();
}

QCoro::Task<void> CustomStyleDialog::save() {
    QPointer self(this);
    const auto saveStyle = m_callbacks.save;
    if (!saveStyle || m_saving || !isFormComplete()) co_return;
    m_saving = true;
    refresh();
    const QString reference = m_referenceUrl;
    // Without an uploaded reference the service generates one.
    const bool saved = co_await saveStyle(m_name->text(), m_prompt->text(), reference.isEmpty(),
                                          m_callbacks.imageModelId, reference);
    if (!self) co_return;
    m_saving = false;
    refresh();
    if (saved) AppDialogRoute::popFrom(this, QVariant(true));
}

CustomStyleDialog* showCustomStyleDialog(QWidget* context, CustomStyleDialogCallbacks callbacks) {
    auto* body = new CustomStyleDialog(std::move(callbacks));
    auto* dialog = new AppDialog({.title = QStringLiteral("创建画面风格"), .body = body, .useAppSurface = true});
    if (!AppDialogRoute::push(context, dialog)) return nullptr;
    return body;
}

}  // namespace corvane
