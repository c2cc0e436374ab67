/*
 * Shows the video settings form in a modal dialog and returns the chosen values, or nothing when
 * it is dismissed. The body keeps the working choice in m_choice: each field's change handler
 * writes to it, and a change of model replaces it and refills the dependent fields through
 * refreshOffers(). Confirming packs the choice into a QVariantMap that travels through the dialog
 * route and is unpacked by the awaiting coroutine.
 */
#include "app/workbench/kit/workbench_settings_dialog.h"

#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_dialog.h"
#include "app/ui/widgets/app_dialog_route.h"
#include "app/ui/widgets/app_label.h"
#include "app/ui/widgets/app_select_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QVariantMap>

#include <algorithm>

namespace corvane {

namespace {

// The pointer refers into the given vector and holds as long as that vector is not changed; it is
// null when no model has the id.
const WorkbenchModelOption* findModel(const std::vector<WorkbenchModelOption>& models, std::int64_t id) {
    const auto it = std::find_if(models.begin(), models.end(), [id](const auto& m) { return m.modelId == id; });
    return it != models.end() ? &*it : nullptr;
}

// Each text serves as both the value and the label of its option.
AppSelectOptions textOptions(const std::vector<QString>& values) {
    AppSelectOptions options;
    for (const QString& value : values) options.append({value, value});
    return options;
}

// Created without a parent; the field gets one when addRow() puts it into the body's layout.
AppSelectField* field(const QString& label, const QString& key) {
    auto* select = new AppSelectField;
    select->setObjectName(key);
    select->setLabel(label);
    select->setFieldWidth(280);
    return select;
}

void addRow(QVBoxLayout* column, const QString& caption, QWidget* control) {
    column->addWidget(appLabel(caption, AppTextStyle{.size = 12, .weight = 700, .color = appColor(AppPalette::kMutedText)}));
    column->addWidget(control);
}

// The keys must match those in fromMap(): a key missing there reads as 0 or an empty text without
// any error. Naming qlonglong stores the same meta type on platforms where std::int64_t is long
// and where it is long long.
QVariantMap toMap(const WorkbenchSettingsChoice& choice) {
    return {{QStringLiteral("videoModelId"), QVariant::fromValue<qlonglong>(choice.videoModelId)},
            {QStringLiteral("videoDuration"), QVariant::fromValue<qlonglong>(choice.videoDuration)},
            {QStringLiteral("videoRatio"), choice.videoRatio},
            {QStringLiteral("videoResolution"), choice.videoResolution}};
}

WorkbenchSettingsChoice fromMap(const QVariantMap& map) {
    return {.videoModelId = map.value(QStringLiteral("videoModelId")).toLongLong(),
            .videoDuration = map.value(QStringLiteral("videoDuration")).toLongLong(),
            .videoRatio = map.value(QStringLiteral("videoRatio")).toString(),
            .videoResolution = map.value(QStringLiteral("videoResolution")).toString()};
}

}  // namespace

// m_choice is initialised from m_input, not from the moved parameter. This relies on m_input being
// declared before m_choice in the class.
WorkbenchSettingsBody::WorkbenchSettingsBody(WorkbenchSettingsDialogInput input, QWidget* parent)
    : QWidget(parent), m_input(std::move(input)), m_choice(m_input.current) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    setMaximumWidth(kWorkbenchSettingsDialogMaxWidth);
    // The models are filtered first and the choice is fitted to the filtered list second, so that
    // both the model field and findModel() work on the same list the choice was fitted to. The
    // list stays unchanged from here on.
    m_input.videoModels = usableVideoModelOptions(m_input.videoModels);
    m_choice = normaliseVideoSelection(m_input.videoModels, m_choice);
    m_model = field(QStringLiteral("选择视频模型"), QStringLiteral("workbench-video-model-select"));
    m_ratio = field(QStringLiteral("选择视频画面比例"), QStringLiteral("workbench-video-ratio-select"));
    m_resolution = field(QStringLiteral("选择视频清晰度"), QStringLiteral("workbench-video-resolution-select"));
    m_duration = field(QStringLiteral("选择视频时长"), QStringLiteral("workbench-video-duration-select"));
    addRow(column, QStringLiteral("视频模型"), m_model);
    addRow(column, QStringLiteral("画面比例"), m_ratio);
    addRow(column, QStringLiteral("清晰度"), m_resolution);
    addRow(column, QStringLiteral("时长"), m_duration);

    AppSelectOptions models;
    for (const auto& model : m_input.videoModels) models.append({QVariant::fromValue<qlonglong>(model.modelId), model.name});
    m_model->setOptions(models);
    m_model->setValue(QVariant::fromValue<qlonglong>(m_choice.videoModelId));
    // Connected after the initial setValue(), so filling the field cannot run this handler and
    // replace the opening choice with the model's defaults.
    connect(m_model, &AppSelectField::changed, this, [this](const QVariant& value) {
        // A known model replaces the whole choice, since the old ratio, resolution and duration
        // may not be on offer there. An unknown id leaves the choice as it was.
        if (const auto* model = findModel(m_input.videoModels, value.toLongLong())) m_choice = dialogVideoModelChoice(*model);
        refreshOffers();
    });
    connect(m_ratio, &AppSelectField::changed, this, [this](const QVariant& v) { m_choice.videoRatio = v.toString(); });
    connect(m_resolution, &AppSelectField::changed, this,
            [this](const QVariant& v) { m_choice.videoResolution = v.toString(); });
    connect(m_duration, &AppSelectField::changed, this,
            [this](const QVariant& v) { m_choice.videoDuration = v.toLongLong(); });
    // The three dependent fields have no options until this first call.
    refreshOffers();

    column->addSpacing(8);
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    auto* cancel = new AppButton(QStringLiteral("取消"), AppButtonVariant::outline, AppButtonSize::small);
    cancel->setObjectName(QStringLiteral("workbench-video-settings-cancel"));
    auto* confirm = new AppButton(QStringLiteral("确定"), AppButtonVariant::primary, AppButtonSize::small);
    confirm->setObjectName(QStringLiteral("workbench-video-settings-confirm"));
    actions->addWidget(cancel);
    actions->addWidget(confirm);
    column->addLayout(actions);
    // Popping without a value leaves the caller with an empty answer, so edits made in the form
    // are dropped.
    connect(cancel, &QAbstractButton::clicked, this, [this] { AppDialogRoute::popFrom(this); });
    // The result must be a QVariantMap, the type showWorkbenchSettingsDialog() waits for. m_choice
    // is read at the click and so holds the latest edits.
    connect(confirm, &QAbstractButton::clicked, this, [this] { AppDialogRoute::popFrom(this, toMap(m_choice)); });
}

// Sets options and values from m_choice, which must therefore be up to date before the call.
// Without a matching model the three lists are emptied, while m_choice keeps its values.
void WorkbenchSettingsBody::refreshOffers() {
    const WorkbenchModelOption* model = findModel(m_input.videoModels, m_choice.videoModelId);
    m_ratio->setOptions(textOptions(model ? model->aspectRatios : std::vector<QString>{}));
    m_ratio->setValue(m_choice.videoRatio);
    m_resolution->setOptions(textOptions(model ? model->qualities : std::vector<QString>{}));
    m_resolution->setValue(m_choice.videoResolution);
    AppSelectOptions durations;
    // A duration of 5 becomes an option with the value 5 and the label "5秒".
    if (model)
        for (const std::int64_t seconds : model->durations)
            durations.append({QVariant::fromValue<qlonglong>(seconds), QString::number(seconds) + QStringLiteral("秒")});
    m_duration->setOptions(durations);
    m_duration->setValue(QVariant::fromValue<qlonglong>(m_choice.videoDuration));
}

QCoro::Task<std::optional<WorkbenchSettingsChoice>> showWorkbenchSettingsDialog(QWidget* context,
                                                                                WorkbenchSettingsDialogInput input) {
    // The input is moved into the body before the first suspension; after the await the coroutine
    // works on the answer alone and no longer touches the body or the dialog.
    auto* body = new WorkbenchSettingsBody(std::move(input));
    auto* dialog = new AppDialog({.title = QStringLiteral("视频生成设置"), .body = body, .useAppSurface = true});
    const std::optional<QVariantMap> answer = co_await showAppDialog<QVariantMap>(context, dialog);
    if (!answer) co_return std::nullopt;
    co_return fromMap(*answer);
}

}  // namespace corvane
