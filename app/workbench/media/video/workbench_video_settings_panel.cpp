#include "app/workbench/media/video/workbench_video_settings_panel.h"

#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_icon.h"
#include "app/ui/widgets/app_label.h"
#include "app/ui/widgets/app_scroll_style.h"
#include "app/ui/widgets/app_text_paint.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {

namespace {

constexpr int kColumnWidth = 250;
constexpr int kModelListMaxHeight = 292;
const QString kNoModels = QStringLiteral("暂无可用视频模型");

enum class RatioShape { none, portrait, landscape, square };

RatioShape shapeOf(const QString& ratio) {
    if (ratio == QStringLiteral("16:9") || ratio == QStringLiteral("21:9")) return RatioShape::landscape;
    if (ratio == QStringLiteral("1:1")) return RatioShape::square;
    return RatioShape::portrait;
}

const WorkbenchModelOption* modelOf(const std::vector<WorkbenchModelOption>& models, std::int64_t id) {
    const auto found = std::find_if(models.begin(), models.end(), [id](const auto& m) { return m.modelId == id; });
    return found == models.end() ? nullptr : &*found;
}

QLabel* caption(const QString& text, QWidget* parent) {
    return appLabel(text, AppTextStyle{.size = 12, .weight = 700, .color = appColor(AppPalette::kMutedText)}, parent);
}

// A chip of a ratio (with the picture's shape) or of a resolution.
class SettingChip final : public QAbstractButton {
public:
    SettingChip(const QString& key, const QString& text, RatioShape shape, bool selected, QWidget* parent)
        : QAbstractButton(parent), m_shape(shape), m_selected(selected) {
        setObjectName(key);
        setText(text);
        setAccessibleName(text);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(32);
    }
    QSize sizeHint() const override {
        const int icon = m_shape == RatioShape::none ? 0 : 20;
        return {static_cast<int>(textWidth(text(), font())) + 24 + icon, 32};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(appColor(m_selected ? AppPalette::kAccent : AppPalette::kBorder), 1));
        p.setBrush(appColor(AppPalette::kInputFill));
        p.drawRoundedRect(box, 8, 8);
        const QColor ink = appColor(m_selected ? AppPalette::kMainText : AppPalette::kMutedText);
        qreal x = 12;
        if (m_shape != RatioShape::none) {
            const QSizeF frame = m_shape == RatioShape::landscape ? QSizeF(14, 9)
                                 : m_shape == RatioShape::square  ? QSizeF(11, 11)
                                                                  : QSizeF(9, 14);
            p.setPen(QPen(ink, 1.4));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(x + (14 - frame.width()) / 2, (height() - frame.height()) / 2, frame.width(),
                                     frame.height()),
                              2, 2);
            x += 20;
        }
        p.setPen(ink);
        p.drawText(QRectF(x, 0, width() - x - 10, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    RatioShape m_shape;
    bool m_selected;
};

// A row of the model list: the name, its description and a check mark on the chosen one.
class ModelRow final : public QAbstractButton {
public:
    ModelRow(const WorkbenchModelOption& model, bool selected, QWidget* parent)
        : QAbstractButton(parent), m_name(model.name), m_selected(selected) {
        setObjectName(QStringLiteral("workbench-video-settings-model-") + QString::number(model.modelId));
        setAccessibleName(QStringLiteral("选择") + model.name);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(64);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (m_selected) {
            p.setPen(Qt::NoPen);
            p.setBrush(appColor(AppPalette::kSurfaceHigh));
            p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 8, 8);
        }
        p.setFont(AppTextStyle{.size = 14, .weight = 700}.font());
        p.setPen(appColor(AppPalette::kMainText));
        p.drawText(QRectF(14, 10, width() - 52, 22), Qt::AlignLeft | Qt::AlignVCenter, m_name);
        p.setFont(AppTextStyle{.size = 12, .weight = 400}.font());
        p.setPen(appColor(AppPalette::kMutedText));
        p.drawText(QRectF(14, 34, width() - 52, 20), Qt::AlignLeft | Qt::AlignVCenter,
                   workbenchVideoModelDescription(m_name));
        if (m_selected) paintGlyph(p, AppGlyph::check, QRectF(width() - 34, (height() - 20) / 2.0, 20, 20),
                                   appColor(AppPalette::kAccent));
    }

private:
    QString m_name;
    bool m_selected;
};

}  // namespace

QString workbenchVideoModelDescription(const QString& modelName) {
    const QString name = modelName.toLower();
    if (name.contains(QStringLiteral("mini"))) return QStringLiteral("通用视频生成，适合快速预览");
    if (name.contains(QStringLiteral("pro"))) return QStringLiteral("更精细可控，画面质量全面提升");
    if (name.contains(QStringLiteral("seedance"))) return QStringLiteral("多镜头叙事，适合短剧与连贯镜头");
    return QStringLiteral("视频生成模型");
}

WorkbenchVideoSettingsPanel::WorkbenchVideoSettingsPanel(std::vector<WorkbenchModelOption> models,
                                                         WorkbenchVideoSelection value, bool enabled,
                                                         std::function<void(const WorkbenchVideoSelection&)> onChanged,
                                                         QWidget* parent)
    : QWidget(parent), m_models(usableVideoModelOptions(models)), m_selection(normaliseVideoSelection(m_models, value)),
      m_enabled(enabled), m_onChanged(std::move(onChanged)) {
    setObjectName(QStringLiteral("workbench-video-settings-panel"));
    setFixedWidth(kWorkbenchVideoSettingsPanelWidth);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

void WorkbenchVideoSettingsPanel::report(const WorkbenchVideoSelection& next, bool model) {
    if (!m_enabled || m_models.empty()) return;
    m_selection = next;
    // Rebuilt after the click that chose it has been handled: the chip pressed belongs to the old content.
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
    if (m_onChanged) m_onChanged(m_selection);
    if (model) emit modelChosen();
}

void WorkbenchVideoSettingsPanel::rebuild() {
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = new QWidget(this);
    auto* row = new QHBoxLayout(m_content);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(16);
    const WorkbenchModelOption* current = modelOf(m_models, m_selection.videoModelId);

    auto* column = new QWidget(m_content);
    column->setFixedWidth(kColumnWidth);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    stack->addWidget(caption(QStringLiteral("视频模型"), column));
    stack->addWidget(appLabel(current ? current->name : kNoModels,
                              AppTextStyle{.size = 15, .weight = 800, .color = appColor(AppPalette::kMainText)}, column));
    const auto chips = [&](const QString& title, const std::vector<QString>& values, const QString& chosen, bool ratio) {
        stack->addWidget(caption(title, column));
        auto* line = new QHBoxLayout;
        line->setSpacing(6);
        for (const QString& value : values) {
            auto* chip = new SettingChip(
                (ratio ? QStringLiteral("workbench-video-settings-ratio-") : QStringLiteral("workbench-video-settings-resolution-")) +
                    value,
                value, ratio ? shapeOf(value) : RatioShape::none, value == chosen, column);
            chip->setEnabled(m_enabled);
            connect(chip, &QAbstractButton::clicked, this, [this, value, ratio] {
                WorkbenchVideoSelection next = m_selection;
                (ratio ? next.videoRatio : next.videoResolution) = value;
                if (next != m_selection) report(next, false);
            });
            line->addWidget(chip);
        }
        line->addStretch(1);
        stack->addLayout(line);
    };
    chips(QStringLiteral("画面比例"), current ? current->aspectRatios : std::vector<QString>{}, m_selection.videoRatio, true);
    chips(QStringLiteral("分辨率"), current ? current->qualities : std::vector<QString>{}, m_selection.videoResolution, false);
    stack->addStretch(1);
    row->addWidget(column);

    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);
    for (const auto& model : m_models) {
        auto* entry = new ModelRow(model, model.modelId == m_selection.videoModelId, list);
        entry->setEnabled(m_enabled);
        connect(entry, &QAbstractButton::clicked, this, [this, model] {
            if (model.modelId != m_selection.videoModelId) report(panelVideoModelChoice(model, m_selection), true);
        });
        rows->addWidget(entry);
    }
    rows->addStretch(1);
    auto* scroll = appVerticalScrollArea(list);
    scroll->setParent(m_content);
    scroll->setObjectName(QStringLiteral("workbench-video-settings-model-list"));
    scroll->setFixedHeight(std::min(kModelListMaxHeight, static_cast<int>(m_models.size()) * 68 + 4));
    row->addWidget(scroll, 1, Qt::AlignTop);
    layout()->addWidget(m_content);
}

namespace {

// The panel floating below its trigger; any press outside closes it.
class VideoSettingsFlyout final : public QWidget {
public:
    explicit VideoSettingsFlyout(QWidget* anchor)
        : QWidget(anchor, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint) {
        setObjectName(QStringLiteral("workbench-video-settings-flyout"));
        setAttribute(Qt::WA_DeleteOnClose);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(appColor(AppPalette::kBorder), 1));
        p.setBrush(appColor(AppPalette::kSurface));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
};

}  // namespace

WorkbenchVideoSettingsTrigger::WorkbenchVideoSettingsTrigger(std::vector<WorkbenchModelOption> models,
                                                             WorkbenchVideoSelection value, bool enabled,
                                                             std::function<void(const WorkbenchVideoSelection&)> onChanged,
                                                             QWidget* parent)
    : QAbstractButton(parent), m_models(usableVideoModelOptions(models)),
      m_selection(normaliseVideoSelection(m_models, value)), m_enabled(enabled), m_onChanged(std::move(onChanged)) {
    setObjectName(QStringLiteral("workbench-video-settings-trigger"));
    setAccessibleName(QStringLiteral("选择视频生成设置"));
    setToolTip(QStringLiteral("选择视频生成设置"));
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    setEnabled(!m_models.empty());
    connect(this, &QAbstractButton::clicked, this, [this] { openFlyout(); });
}

QSize WorkbenchVideoSettingsTrigger::sizeHint() const { return {kWorkbenchVideoSettingsTriggerWidth, 40}; }

QString WorkbenchVideoSettingsTrigger::valueText() const {
    const WorkbenchModelOption* model = modelOf(m_models, m_selection.videoModelId);
    return model ? model->name : kNoModels;
}

WorkbenchVideoSettingsPanel* WorkbenchVideoSettingsTrigger::flyoutPanel() const {
    return m_flyout ? m_flyout->findChild<WorkbenchVideoSettingsPanel*>() : nullptr;
}

void WorkbenchVideoSettingsTrigger::openFlyout() {
    if (m_models.empty() || m_flyout) return;
    auto* flyout = new VideoSettingsFlyout(this);
    auto* fill = new QVBoxLayout(flyout);
    fill->setContentsMargins(0, 0, 0, 0);
    QPointer self(this);
    auto* panel = new WorkbenchVideoSettingsPanel(m_models, m_selection, m_enabled,
                                                  [self](const WorkbenchVideoSelection& chosen) {
                                                      if (!self) return;
                                                      self->m_selection = chosen;
                                                      self->update();
                                                      if (self->m_onChanged) self->m_onChanged(chosen);
                                                  },
                                                  flyout);
    fill->addWidget(panel);
    QPointer<QWidget> shown(flyout);
    connect(panel, &WorkbenchVideoSettingsPanel::modelChosen, flyout, [shown] {
        if (shown) shown->close();
    });
    m_flyout = flyout;
    flyout->adjustSize();
    flyout->move(mapToGlobal(QPoint(0, height() + 6)));
    flyout->show();
}

void WorkbenchVideoSettingsTrigger::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(isEnabled() ? 1.0 : 0.45);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(appColor(AppPalette::kBorder), 1));
    p.setBrush(appColor(AppPalette::kInputFill));
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    const QFont captionFont = AppTextStyle{.size = 10, .weight = 600}.font();
    p.setFont(captionFont);
    p.setPen(appColor(AppPalette::kMutedText));
    const QString label = QStringLiteral("选择视频生成设置");
    const qreal labelWidth = textWidth(label, captionFont);
    p.drawText(QRectF(14, 0, labelWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, label);
    p.setFont(AppTextStyle{.size = 12, .weight = 700}.font());
    p.setPen(appColor(AppPalette::kMainText));
    const int x = static_cast<int>(14 + labelWidth + 8);
    const int room = std::max(0, width() - x - 30);
    p.drawText(QRectF(x, 0, room, height()), Qt::AlignVCenter | Qt::AlignLeft,
               p.fontMetrics().elidedText(valueText(), Qt::ElideRight, room));
    paintGlyph(p, AppGlyph::chevronDown, QRectF(width() - 28, (height() - 16) / 2.0, 16, 16), appColor(AppPalette::kMutedText));
}

}  // namespace corvane
