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

const WorkbenchModelOption* findModel(const std::vector<WorkbenchModelOption>& models, std::int64_t id) {
    const auto it = std::find_if(models.begin(), models.end(), [id](const auto& m) { return m.modelId == id; });
    if (it != models.end()) return &*it;
    return models.empty() ? nullptr : &models.front();
}

AppSelectOptions textOptions(const std::vector<QString>& values) {
    AppSelectOptions options;
    for (const QString& value : values) options.append({value, value});
    return options;
}

// The offered value when it is one of the offers, else the first offer (or the value itself
// when nothing is offered, so a model without lists keeps what was stored).
QString pickText(const std::vector<QString>& offers, const QString& value) {
    if (offers.empty() || std::find(offers.begin(), offers.end(), value) != offers.end()) return value;
    return offers.front();
}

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

WorkbenchSettingsBody::WorkbenchSettingsBody(WorkbenchSettingsDialogInput input, QWidget* parent)
    : QWidget(parent), m_input(std::move(input)), m_choice(m_input.current) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_model = field(QStringLiteral("选择视频模型"), QStringLiteral("workbench-settings-video-model"));
    m_ratio = field(QStringLiteral("选择画面比例"), QStringLiteral("workbench-settings-video-ratio"));
    m_resolution = field(QStringLiteral("选择清晰度"), QStringLiteral("workbench-settings-video-resolution"));
    m_duration = field(QStringLiteral("选择视频时长"), QStringLiteral("workbench-settings-video-duration"));
    addRow(column, QStringLiteral("视频模型"), m_model);
    addRow(column, QStringLiteral("画面比例"), m_ratio);
    addRow(column, QStringLiteral("清晰度"), m_resolution);
    addRow(column, QStringLiteral("时长"), m_duration);

    AppSelectOptions models;
    for (const auto& model : m_input.videoModels) models.append({QVariant::fromValue<qlonglong>(model.modelId), model.name});
    m_model->setOptions(models);
    if (const auto* model = findModel(m_input.videoModels, m_choice.videoModelId)) m_choice.videoModelId = model->modelId;
    m_model->setValue(QVariant::fromValue<qlonglong>(m_choice.videoModelId));
    connect(m_model, &AppSelectField::changed, this, [this](const QVariant& value) {
        m_choice.videoModelId = value.toLongLong();
        refreshOffers();
    });
    connect(m_ratio, &AppSelectField::changed, this, [this](const QVariant& v) { m_choice.videoRatio = v.toString(); });
    connect(m_resolution, &AppSelectField::changed, this,
            [this](const QVariant& v) { m_choice.videoResolution = v.toString(); });
    connect(m_duration, &AppSelectField::changed, this,
            [this](const QVariant& v) { m_choice.videoDuration = v.toLongLong(); });
    refreshOffers();

    column->addSpacing(8);
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    auto* cancel = new AppButton(QStringLiteral("取消"), AppButtonVariant::outline, AppButtonSize::small);
    cancel->setObjectName(QStringLiteral("workbench-settings-cancel"));
    auto* confirm = new AppButton(QStringLiteral("确定"), AppButtonVariant::primary, AppButtonSize::small);
    confirm->setObjectName(QStringLiteral("workbench-settings-confirm"));
    actions->addWidget(cancel);
    actions->addWidget(confirm);
    column->addLayout(actions);
    connect(cancel, &QAbstractButton::clicked, this, [this] { AppDialogRoute::popFrom(this); });
    connect(confirm, &QAbstractButton::clicked, this, [this] { AppDialogRoute::popFrom(this, toMap(m_choice)); });
}

void WorkbenchSettingsBody::refreshOffers() {
    const WorkbenchModelOption* model = findModel(m_input.videoModels, m_choice.videoModelId);
    const std::vector<QString> ratios = model ? model->aspectRatios : std::vector<QString>{};
    const std::vector<QString> qualities = model ? model->qualities : std::vector<QString>{};
    m_choice.videoRatio = pickText(ratios, m_choice.videoRatio);
    m_choice.videoResolution = pickText(qualities, m_choice.videoResolution);
    m_ratio->setOptions(textOptions(ratios));
    m_ratio->setValue(m_choice.videoRatio);
    m_resolution->setOptions(textOptions(qualities));
    m_resolution->setValue(m_choice.videoResolution);
    AppSelectOptions durations;
    if (model) {
        for (const std::int64_t seconds : model->durations)
            durations.append({QVariant::fromValue<qlonglong>(seconds), QString::number(seconds) + QStringLiteral(" 秒")});
        const bool offered = std::find(model->durations.begin(), model->durations.end(), m_choice.videoDuration) !=
                             model->durations.end();
        if (!offered && !model->durations.empty())
            m_choice.videoDuration = model->defaultDuration.value_or(model->durations.front());
    }
    m_duration->setOptions(durations);
    m_duration->setValue(QVariant::fromValue<qlonglong>(m_choice.videoDuration));
}

QCoro::Task<std::optional<WorkbenchSettingsChoice>> showWorkbenchSettingsDialog(QWidget* context,
                                                                                WorkbenchSettingsDialogInput input) {
    auto* body = new WorkbenchSettingsBody(std::move(input));
    auto* dialog = new AppDialog({.title = QStringLiteral("视频生成设置"), .body = body, .useAppSurface = true});
    const std::optional<QVariantMap> answer = co_await showAppDialog<QVariantMap>(context, dialog);
    if (!answer) co_return std::nullopt;
    co_return fromMap(*answer);
}

}  // namespace corvane
