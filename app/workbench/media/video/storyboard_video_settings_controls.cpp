/*
 * Shows a shot's video model and duration as two selects, or a status line in their place. A
 * choice in a select is queued to chooseModel or chooseDuration, which update the stored selection
 * and then hand the whole of it to the callback. The selects are filled once, in the constructor,
 * so new options appear only when the owner builds the controls again.
 */
#include "app/workbench/media/video/storyboard_video_settings_controls.h"

#include "app/core/app_exceptions.h"
#include "app/ui/app_theme.h"
#include "app/ui/toast/app_toast.h"
#include "app/ui/widgets/app_icon_view.h"
#include "app/ui/widgets/app_label.h"
#include "app/workbench/kit/workbench_picker_fields.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>

#include <algorithm>

namespace corvane {

namespace {

// The pointer leads into the given vector and holds only while that vector is neither changed nor
// destroyed. An id that is not listed gives null.
const WorkbenchModelOption* modelOf(const std::vector<WorkbenchModelOption>& models, std::int64_t id) {
    const auto found = std::find_if(models.begin(), models.end(), [id](const auto& m) { return m.modelId == id; });
    return found == models.end() ? nullptr : &*found;
}

QString secondsText(std::int64_t seconds) { return QString::number(seconds) + QStringLiteral("秒"); }

// Chosen through a queued call: the change rebuilds the panel that holds this select.
void deliverLater(QObject* context, std::function<void()> run) {
    QMetaObject::invokeMethod(context, std::move(run), Qt::QueuedConnection);
}

}  // namespace

StoryboardVideoSettingsControls::StoryboardVideoSettingsControls(
    std::vector<WorkbenchModelOption> models, WorkbenchVideoSelection selection, bool editable,
    StoryboardVideoSettingsControlsLayout layout, std::function<void(const WorkbenchVideoSelection&)> onChange,
    QWidget* parent)
    : QWidget(parent), m_models(std::move(models)), m_selection(std::move(selection)), m_onChange(std::move(onChange)) {
    setObjectName(QStringLiteral("storyboard-video-settings-controls"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(layout == StoryboardVideoSettingsControlsLayout::footer ? 10 : 6);

    AppSelectOptions modelOptions;
    // The ids are stored explicitly as qlonglong because std::int64_t is a plain long on some
    // platforms, and QVariant would then hold a different type from the select's value.
    for (const auto& model : m_models) modelOptions.append({QVariant::fromValue<qlonglong>(model.modelId), model.name});
    QPointer self(this);
    m_model = new WorkbenchPickerSelect(
        {.value = QVariant::fromValue<qlonglong>(m_selection.videoModelId),
         .options = modelOptions,
         .hint = QStringLiteral("视频模型"),
         .menuStyle = true,
         .valuePrefix = QStringLiteral("视频模型："),
         .onChanged =
             [self](const QVariant& value) {
                 // The guard is tested when the select reports and again when the queued call
                 // runs, since the controls may be gone by then. The id is copied out because the
                 // value reference does not outlive this call.
                 if (self) deliverLater(self, [self, id = value.toLongLong()] { if (self) self->chooseModel(id); });
             }},
        this);
    m_model->setObjectName(QStringLiteral("storyboard-video-model-settings"));

    AppSelectOptions durations;
    // When the selected model is not in the list, the duration select is left without options.
    if (const auto* model = modelOf(m_models, m_selection.videoModelId))
        for (const std::int64_t seconds : model->durations)
            durations.append({QVariant::fromValue<qlonglong>(seconds), secondsText(seconds)});
    m_duration = new WorkbenchPickerSelect(
        {.value = QVariant::fromValue<qlonglong>(m_selection.videoDuration),
         .options = durations,
         .hint = QStringLiteral("时长"),
         .menuStyle = true,
         .valuePrefix = QStringLiteral("时长："),
         .onChanged =
             [self](const QVariant& value) {
                 if (self) deliverLater(self, [self, s = value.toLongLong()] { if (self) self->chooseDuration(s); });
             }},
        this);
    m_duration->setObjectName(QStringLiteral("storyboard-video-duration-settings"));
    for (auto* select : {m_model, m_duration}) {
        select->setEnabled(editable);
        row->addWidget(select);
    }
    row->addStretch(1);
}

void StoryboardVideoSettingsControls::chooseModel(std::int64_t modelId) {
    const WorkbenchModelOption* model = modelOf(m_models, modelId);
    // An unlisted id or the current model is ignored, so neither reaches the callback.
    if (!model || modelId == m_selection.videoModelId) return;
    try {
        // If the choice throws, the assignment does not happen: the old selection stays, the user
        // sees the message and the callback is not run.
        m_selection = shotVideoModelChoice(*model, m_selection);
    } catch (const StateError& error) {
        showErrorToast(this, error.message());
        return;
    }
    // The selection is stored before the callback runs, so selection() already answers the new
    // values inside it.
    if (m_onChange) m_onChange(m_selection);
}

void StoryboardVideoSettingsControls::chooseDuration(std::int64_t seconds) {
    // Picking 5 while 5 is set reports nothing, which spares the owner a needless rebuild. A new
    // value is not compared with the model's durations here; the select's options come from them.
    if (seconds == m_selection.videoDuration) return;
    m_selection.videoDuration = seconds;
    if (m_onChange) m_onChange(m_selection);
}

StoryboardVideoSettingsStatus::StoryboardVideoSettingsStatus(const QString& text, bool failure,
                                                             StoryboardVideoSettingsControlsLayout layout,
                                                             QWidget* parent)
    : QWidget(parent), m_text(text) {
    setObjectName(QStringLiteral("storyboard-video-settings-status"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    const QColor colour = appColor(failure ? AppPalette::kError : AppPalette::kMutedText);
    auto* icon = new AppIconView(AppIcon(failure ? AppGlyph::errorOutline : AppGlyph::infoOutline), 16, colour, this);
    row->addWidget(icon);
    if (layout == StoryboardVideoSettingsControlsLayout::footer) {
        row->addWidget(appLabel(text, AppTextStyle{.size = 12, .weight = 500, .color = colour}, this));
    } else {
        setToolTip(text);
        icon->setToolTip(text);
    }
    row->addStretch(1);
}

}  // namespace corvane
