/*
 * Builds the composer's row of model pickers and paints the pill-shaped chip used in it. The
 * constructor chooses one of three rows from the state: a retry chip, disabled placeholders, or
 * the live pickers. The row keeps its own copy of the state but only a pointer to the handlers,
 * which must therefore stay alive as long as the controls can be clicked. Retry and model choices
 * reach the handlers through a queued call, while video settings are delivered once the awaited
 * dialog closes with a choice.
 */
#include "app/workbench/script/script_model_controls.h"

#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_select_field.h"
#include "app/ui/widgets/app_text_paint.h"
#include "app/workbench/kit/workbench_icons.h"

#include <QHBoxLayout>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

constexpr int kChipHeight = 34;

QFont captionFont() { return AppTextStyle{.size = 10, .weight = 600}.font(); }
QFont valueFont() { return AppTextStyle{.size = 12, .weight = 700}.font(); }

// Ids are stored as qlonglong, which lets the changed slot read them back with toLongLong().
AppSelectOptions optionsOf(const std::vector<WorkbenchModelOption>& models) {
    AppSelectOptions options;
    for (const auto& model : models) options.append({QVariant::fromValue<qlonglong>(model.modelId), model.name});
    return options;
}

// Fires the handler through a queued call: a choice may rebuild the controls that made it.
template <typename Handler, typename... Args>
void deliverLater(QObject* context, const Handler& handler, Args... args) {
    // An unset handler stops here, because calling an empty std::function throws.
    if (!handler) return;
    // The lambda copies the handler and its arguments, so the call does not depend on the control
    // that made it. Qt drops the queued call if context is destroyed before it runs.
    QMetaObject::invokeMethod(context, [handler, args...] { handler(args...); }, Qt::QueuedConnection);
}

}  // namespace

ScriptPickerChip::ScriptPickerChip(const AppIcon& icon, QString caption, QString value, int maxWidth, QWidget* parent)
    : QAbstractButton(parent), m_icon(icon), m_caption(std::move(caption)), m_value(std::move(value)),
      m_maxWidth(maxWidth) {
    setFixedHeight(kChipHeight);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(m_caption);
    setToolTip(m_caption);
}

// The width hint depends on the value, so the layout has to be told as well as the painter.
void ScriptPickerChip::setValue(const QString& value) {
    m_value = value;
    updateGeometry();
    update();
}

// The sums mirror paintEvent: 6 between caption and value, 22 for a 16 wide icon and its gap, and
// 26 for 13 of padding at both ends. With an icon, a caption of 60 and a value of 100.3, the width
// is 167 + 22 + 26 = 215, unless m_maxWidth is smaller. Change the two places together, or values
// get cut too early.
QSize ScriptPickerChip::sizeHint() const {
    const qreal text = textWidth(m_caption, captionFont()) + 6 + textWidth(m_value, valueFont());
    const int width = static_cast<int>(std::ceil(text)) + (m_icon.isNull() ? 0 : 22) + 26;
    return {std::min(width, m_maxWidth), kChipHeight};
}

// The value counts as 36 here, so a caption of 60 with an icon needs 102 + 48 = 150. The cap at
// sizeHint() matters for short values: one of 20 has a hint of 86 + 48 = 134, and the minimum must
// not exceed it.
QSize ScriptPickerChip::minimumSizeHint() const {
    constexpr int kShortestValue = 36;  // room for a character and the ellipsis
    const qreal text = textWidth(m_caption, captionFont()) + 6 + kShortestValue;
    const int width = static_cast<int>(std::ceil(text)) + (m_icon.isNull() ? 0 : 22) + 26;
    return {std::min(width, sizeHint().width()), kChipHeight};
}

void ScriptPickerChip::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ScriptPickerChip::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void ScriptPickerChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1.0 : 0.45);
    // The half pixel inset centres the 1 pixel border on the pixel grid and keeps it inside the
    // widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(appColor(m_hovered && isEnabled() ? AppPalette::kAccent : AppPalette::kBorder), 1));
    painter.setBrush(appColor(AppPalette::kInputFill));
    // A radius of half the box height turns both ends into half circles: 16.5 for a box 33 high.
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    // x is the left edge of the next part: 13 at first, 35 after an icon, and 101 after a caption
    // of 60 and its gap.
    qreal x = 13;
    if (!m_icon.isNull()) {
        m_icon.paint(painter, QRectF(x, (height() - 16) / 2.0, 16, 16), appColor(AppPalette::kAccent));
        x += 22;
    }
    painter.setFont(captionFont());
    painter.setPen(appColor(AppPalette::kMutedText));
    const qreal captionWidth = textWidth(m_caption, captionFont());
    painter.drawText(QRectF(x, 0, captionWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, m_caption);
    x += captionWidth + 6;
    painter.setFont(valueFont());
    painter.setPen(appColor(AppPalette::kMainText));
    // At a width of 215 with x at 101, 101 is left for the value, enough for the 100.3 of the
    // sizeHint example. A chip squeezed below its caption gets 0 instead of a negative width.
    const int room = std::max(0, static_cast<int>(width() - x - 13));
    painter.drawText(QRectF(x, 0, room, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     painter.fontMetrics().elidedText(m_value, Qt::ElideRight, room));
}

// The result points into the vector passed in, so it is valid only while that vector lives and is
// not changed.
const WorkbenchModelOption* findPickerOptionById(const std::vector<WorkbenchModelOption>& options, std::int64_t id) {
    const auto it = std::find_if(options.begin(), options.end(), [id](const auto& o) { return o.modelId == id; });
    return it == options.end() ? nullptr : &*it;
}

// The fallback to the first model affects only the text; the selection keeps its id. A model "A"
// with the settings "16:9" and "720p" reads "A · 16:9 · 720p".
QString scriptVideoChipText(const std::vector<WorkbenchModelOption>& videoModels, const ScriptModelSelection& selection) {
    const WorkbenchModelOption* model = findPickerOptionById(videoModels, selection.videoModelId);
    if (!model && !videoModels.empty()) model = &videoModels.front();
    const QString name = model ? model->name : ScriptModelControls::kNoVideoModelText;
    const QString dot = QStringLiteral(" · ");
    return name + dot + selection.videoSetting1 + dot + selection.videoSetting2;
}

ScriptModelControls::ScriptModelControls(ScriptModelControlsForm form, const ScriptStepViewState& state,
                                         const ScriptStepHandlers* handlers, QWidget* parent)
    : QWidget(parent), m_form(form), m_state(state), m_handlers(handlers) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    // Failure is tested before loading, so the retry chip is shown even if the loading flag is
    // also set.
    if (state.modelOptionsFailed) {
        auto* retry = new ScriptPickerChip(AppIcon(AppGlyph::errorOutline), QStringLiteral("模型配置加载失败"),
                                           QStringLiteral("重试"));
        retry->setObjectName(QStringLiteral("workbench-script-model-options-retry"));
        retry->setToolTip(QStringLiteral("模型配置加载失败，重试"));
        connect(retry, &QAbstractButton::clicked, this, [this] { deliverLater(this, m_handlers->retryModelOptions); });
        row->addWidget(retry);
        return;
    }
    // A missing selection counts as still loading, because the code below dereferences it.
    if (state.modelOptionsLoading || !state.selection) {
        // The placeholders carry the same object names as the live controls, so a lookup by name
        // finds a control in either state.
        const std::pair<const char*, QString> placeholders[] = {
            {"workbench-script-text-model-picker", QStringLiteral("文本模型加载中")},
            {"workbench-script-image-model-picker", QStringLiteral("图片模型加载中")},
            {"workbench-script-video-settings-picker", QStringLiteral("视频模型加载中")},
        };
        for (const auto& [key, caption] : placeholders) {
            auto* chip = new ScriptPickerChip({}, caption, QStringLiteral("模型加载中…"));
            chip->setObjectName(QString::fromLatin1(key));
            chip->setEnabled(false);
            row->addWidget(chip);
        }
        return;
    }

    const ScriptModelSelection selection = *state.selection;
    const int fieldWidth = form == ScriptModelControlsForm::wide ? kAppSelectFieldWidth : 200;
    // The outer lambda may capture by reference because it runs only inside this constructor. The
    // slot connected in it runs later, so it copies the models and the member pointer. The handler
    // itself is read from m_handlers at the moment of the choice.
    auto picker = [&](const char* key, const QString& label, const std::vector<WorkbenchModelOption>& models,
                      std::int64_t selected, std::function<void(std::int64_t)> ScriptStepHandlers::*handler) {
        auto* field = new AppSelectField;
        field->setObjectName(QString::fromLatin1(key));
        field->setLabel(label);
        field->setFieldWidth(fieldWidth);
        field->setOptions(optionsOf(models));
        field->setValue(QVariant::fromValue<qlonglong>(selected));
        field->setEnabled(!state.busy);
        connect(field, &AppSelectField::changed, this, [this, models, handler](const QVariant& value) {
            if (m_state.busy) return;
            // A value that matches none of the models reaches no handler.
            if (const auto* option = findPickerOptionById(models, value.toLongLong()))
                deliverLater(this, m_handlers->*handler, option->modelId);
        });
        row->addWidget(field);
    };
    picker("workbench-script-text-model-picker", QStringLiteral("选择文本模型"), state.textModels,
           selection.textModelId, &ScriptStepHandlers::textModelChosen);
    picker("workbench-script-image-model-picker", QStringLiteral("选择图片模型"), state.imageModels,
           selection.imageModelId, &ScriptStepHandlers::imageModelChosen);

    auto* video = new ScriptPickerChip(AppIcon(workbenchIcon(WorkbenchGlyph::motion)), QStringLiteral("选择视频生成设置"),
                                       scriptVideoChipText(state.videoModels, selection),
                                       form == ScriptModelControlsForm::wide ? kAppSelectFieldWidth : 260);
    video->setObjectName(QStringLiteral("workbench-script-video-settings-picker"));
    // With no video models the dialog would have nothing to offer; openVideoSettings tests the
    // same conditions again before opening it.
    video->setEnabled(!state.busy && !state.videoModels.empty());
    connect(video, &QAbstractButton::clicked, this, [this] { openVideoSettings(); });
    row->addWidget(video);
}

namespace {

// The input and the handler are held by value because the dialog may outlast the controls. The
// QPointer turns null when the controls are destroyed, which the check after the await relies on.
QCoro::Task<void> runVideoSettings(QPointer<ScriptModelControls> controls, WorkbenchSettingsDialogInput input,
                                   std::function<void(const WorkbenchSettingsChoice&)> handler) {
    QCoro::Task<std::optional<WorkbenchSettingsChoice>> dialog =
        showWorkbenchSettingsDialog(controls.data(), std::move(input));
    const std::optional<WorkbenchSettingsChoice> choice = co_await std::move(dialog);
    // The composer may have been rebuilt or left while the dialog was open.
    if (!choice || !controls || !controls->isVisible() || !handler) co_return;
    // Nothing touches the controls after this call, so the handler is free to rebuild the row that
    // opened the dialog.
    handler(*choice);
}

}  // namespace

void ScriptModelControls::openVideoSettings() {
    if (m_state.busy || m_state.videoModels.empty() || !m_state.selection) return;
    const ScriptModelSelection& s = *m_state.selection;
    WorkbenchSettingsDialogInput input{
        .videoModels = m_state.videoModels,
        .imageModelId = s.imageModelId,
        .current = {.videoModelId = s.videoModelId, .videoDuration = s.videoDuration, .videoRatio = s.videoSetting1,
                    .videoResolution = s.videoSetting2},
    };
    // The returned task is not kept: a QCoro task starts at once and runs on by itself. The
    // handler is copied out of m_handlers now, not when the dialog closes.
    runVideoSettings(this, std::move(input), m_handlers->videoSettingsChosen);
}

}  // namespace corvane
