/*
 * Draws the video settings as a panel of chips and model rows, and opens that panel in a flyout
 * from a pill-shaped button. A click on a chip or row builds a complete new selection and passes
 * it to report, which stores it, queues a rebuild of the widgets and calls the owner's callback.
 * In the flyout that callback first updates the trigger's own selection, then goes on to the
 * trigger's owner, so panel and trigger each hold a copy. The flyout is a child of the window, not
 * of the trigger, so guarded pointers join the two and closing it leads to a deferred deletion.
 * Placement measures the panel, may shorten its model list, and measures again.
 */
#include "app/workbench/media/video/workbench_video_settings_panel.h"

#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_icon.h"
#include "app/ui/widgets/app_label.h"
#include "app/ui/widgets/app_scroll_style.h"
#include "app/ui/widgets/app_text_paint.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {

namespace {

constexpr int kColumnWidth = 250;
constexpr int kModelListMaxHeight = 292;
constexpr int kPanelPadding = 16;
constexpr int kModelRowHeight = 64;
constexpr int kModelRowGap = 4;
constexpr int kCaptionFromWidth = 240;
const QString kNoModels = QStringLiteral("暂无可用视频模型");

enum class RatioShape { none, portrait, landscape, square };

// Every string not listed here, an unknown one included, gets the portrait outline; none is not
// returned, it is what resolution chips pass instead.
RatioShape shapeOf(const QString& ratio) {
    if (ratio == QStringLiteral("16:9") || ratio == QStringLiteral("21:9")) return RatioShape::landscape;
    if (ratio == QStringLiteral("1:1")) return RatioShape::square;
    return RatioShape::portrait;
}

// The result points into the given vector, so it holds only until that vector is changed or
// destroyed. An id that is not in it gives null, which callers turn into the "no models" text and
// empty chip lists.
const WorkbenchModelOption* modelOf(const std::vector<WorkbenchModelOption>& models, std::int64_t id) {
    const auto found = std::find_if(models.begin(), models.end(), [id](const auto& m) { return m.modelId == id; });
    return found == models.end() ? nullptr : &*found;
}

// Each row counts 68 px (64 and its gap) plus one closing gap: 1 row gives 72, 4 rows give 276,
// and 5 rows would give 344 but are cut to 292 and scroll.
int fullListHeight(std::size_t rows) {
    return std::min(kModelListMaxHeight, static_cast<int>(rows) * (kModelRowHeight + kModelRowGap) + kModelRowGap);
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
        // The 24 px cover the 12 px left inset, the 10 px right inset and 2 px of slack, which
        // absorbs the fraction lost when the text width is cut to an int. A ratio chip adds 20 px
        // for its outline, the same amount paintEvent moves the text by.
        return {static_cast<int>(textWidth(text(), font())) + 24 + icon, 32};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset puts the 1 px border on pixel centres, so it stays sharp and inside
        // the widget.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(appColor(m_selected ? AppPalette::kAccent : AppPalette::kBorder), 1));
        p.setBrush(appColor(AppPalette::kInputFill));
        p.drawRoundedRect(box, 8, 8);
        const QColor ink = appColor(m_selected ? AppPalette::kMainText : AppPalette::kMutedText);
        qreal x = 12;
        if (m_shape != RatioShape::none) {
            // Each outline is centred in a slot 14 px wide, so the texts of different ratios start
            // at the same x. A portrait frame is 9 px wide and starts 2.5 px into the slot.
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
        setFixedHeight(kModelRowHeight);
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
        // The text ends 38 px before the right edge and the check mark starts at 34, so a long
        // name cannot run under it. The room is kept on unselected rows too, so text does not move
        // when the choice changes.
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

// The order of the tests decides for names that hold several of the words: "Seedance Pro" matches
// "pro" before "seedance" is tried, and a name with both "mini" and "pro" gets the "mini" line.
QString workbenchVideoModelDescription(const QString& modelName) {
    const QString name = modelName.toLower();
    if (name.contains(QStringLiteral("mini"))) return QStringLiteral("通用视频生成，适合快速预览");
    if (name.contains(QStringLiteral("pro"))) return QStringLiteral("更精细可控，画面质量全面提升");
    if (name.contains(QStringLiteral("seedance"))) return QStringLiteral("多镜头叙事，适合短剧与连贯镜头");
    return QStringLiteral("视频生成模型");
}

// The selection is fitted against m_models, not the raw argument, so m_models has to stay declared
// before m_selection in the class. The outer layout must exist before rebuild, which adds its
// content to layout().
WorkbenchVideoSettingsPanel::WorkbenchVideoSettingsPanel(std::vector<WorkbenchModelOption> models,
                                                         WorkbenchVideoSelection value, bool enabled,
                                                         std::function<void(const WorkbenchVideoSelection&)> onChanged,
                                                         QWidget* parent)
    : QWidget(parent), m_models(usableVideoModelOptions(models)), m_selection(normaliseVideoSelection(m_models, value)),
      m_enabled(enabled), m_onChanged(std::move(onChanged)), m_listLimit(kModelListMaxHeight) {
    setObjectName(QStringLiteral("workbench-video-settings-panel"));
    setFixedWidth(kWorkbenchVideoSettingsPanelWidth);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

void WorkbenchVideoSettingsPanel::fitWithin(int width, int listHeight) {
    const int nextWidth = std::clamp(width, 0, kWorkbenchVideoSettingsPanelWidth);
    // The lower bound keeps one full row visible whatever the caller asks: a request for 30 gives
    // 64, and a negative one does too.
    const int nextLimit = std::clamp(listHeight, kModelRowHeight, kModelListMaxHeight);
    // Equal limits return early, so repeated placements at the same size do not throw the widgets
    // away and build them again.
    if (nextWidth == m_width && nextLimit == m_listLimit) return;
    m_width = nextWidth;
    m_listLimit = nextLimit;
    setFixedWidth(m_width);
    rebuild();
}

int WorkbenchVideoSettingsPanel::modelListHeight() const {
    // A short list stays below the limit: with 2 models it is 140 px high even when 292 are
    // allowed.
    return std::min(m_listLimit, fullListHeight(m_models.size()));
}

// Takes the complete next selection, not a change to it. The flag tells a model choice from a
// ratio or resolution choice, because only the former emits modelChosen.
void WorkbenchVideoSettingsPanel::report(const WorkbenchVideoSelection& next, bool model) {
    if (!m_enabled || m_models.empty()) return;
    // Stored before the callback runs, so an owner that reads selection() from it already sees the
    // new value.
    m_selection = next;
    // Rebuilt after the click that chose it has been handled: the chip pressed belongs to the old content.
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
    if (m_onChanged) m_onChanged(m_selection);
    // Emitted last: the flyout closes on this signal, and by then the owner has received the
    // choice.
    if (model) emit modelChosen();
}

// Builds the whole content anew from m_models, m_selection, m_enabled and the two limits. No state
// lives in the child widgets, so a change to any of these shows up only after another call.
void WorkbenchVideoSettingsPanel::rebuild() {
    if (m_content) {
        // The old content may still be alive for a while after deleteLater; hiding it at once
        // takes it out of the layout's size, so it does not add to the height of the new content.
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = new QWidget(this);
    // Side by side at full width; in less room the column stands above the list, both as wide as the panel.
    const bool stacked = isStacked();
    auto* row = new QBoxLayout(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, m_content);
    row->setContentsMargins(kPanelPadding, kPanelPadding, kPanelPadding, kPanelPadding);
    row->setSpacing(kPanelPadding);
    const WorkbenchModelOption* current = modelOf(m_models, m_selection.videoModelId);

    auto* column = new QWidget(m_content);
    // At 650 px the list is left with 352: 650 less 32 of outer padding, the 250 px column and the
    // 16 px between them.
    if (!stacked) column->setFixedWidth(kColumnWidth);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    stack->addWidget(caption(QStringLiteral("视频模型"), column));
    stack->addWidget(appLabel(current ? current->name : kNoModels,
                              AppTextStyle{.size = 15, .weight = 800, .color = appColor(AppPalette::kMainText)}, column));
    // Adds one captioned line of chips to the column. An empty value list, as when no model is
    // current, leaves the caption with no chips under it.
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
            // The value is captured by copy because the list it comes from may be gone by the time
            // of the click. The selection is read at the click, so the other fields keep their
            // latest values.
            connect(chip, &QAbstractButton::clicked, this, [this, value, ratio] {
                WorkbenchVideoSelection next = m_selection;
                (ratio ? next.videoRatio : next.videoResolution) = value;
                // A click on the chip already chosen changes nothing and is not reported, which
                // also spares the owner a needless callback.
                if (next != m_selection) report(next, false);
            });
            line->addWidget(chip);
        }
        line->addStretch(1);
        stack->addLayout(line);
    };
    chips(QStringLiteral("画面比例"), current ? current->aspectRatios : std::vector<QString>{}, m_selection.videoRatio, true);
    chips(QStringLiteral("分辨率"), current ? current->qualities : std::vector<QString>{}, m_selection.videoResolution, false);
    // Beside the list the column can be taller than its contents, and the stretch keeps them at
    // the top. Stacked, it would only claim empty height.
    if (!stacked) stack->addStretch(1);
    row->addWidget(column);

    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(kModelRowGap);
    for (const auto& model : m_models) {
        auto* entry = new ModelRow(model, model.modelId == m_selection.videoModelId, list);
        entry->setEnabled(m_enabled);
        // The row keeps its own copy of the model, so the click needs no lookup. Choosing the
        // current model again reports nothing, and so leaves an open flyout open.
        connect(entry, &QAbstractButton::clicked, this, [this, model] {
            if (model.modelId != m_selection.videoModelId) report(panelVideoModelChoice(model, m_selection), true);
        });
        rows->addWidget(entry);
    }
    rows->addStretch(1);
    auto* scroll = appVerticalScrollArea(list);
    scroll->setParent(m_content);
    scroll->setObjectName(QStringLiteral("workbench-video-settings-model-list"));
    scroll->setFixedHeight(modelListHeight());
    // Top alignment keeps a short list level with the column when they stand side by side.
    // Stacked, the list has no alignment and fills the width.
    row->addWidget(scroll, 1, stacked ? Qt::Alignment() : Qt::AlignTop);
    layout()->addWidget(m_content);
}

// All sizes come from the panel's size hint after it was fitted, so the order is fit the width,
// measure, pick a side, shorten if needed, measure again. The caller still has to apply the
// returned rectangle.
QRect placeVideoSettingsFlyout(WorkbenchVideoSettingsPanel& panel, const QRect& trigger, const QSize& window) {
    constexpr int margin = kWorkbenchVideoSettingsFlyoutMargin;
    constexpr int gap = kWorkbenchVideoSettingsFlyoutGap;
    const int width = std::max(0, window.width() - 2 * margin);
    // Asking for the full list height first undoes the shortening of an earlier placement, so the
    // panel can grow again when the window does.
    panel.fitWithin(width, kModelListMaxHeight);
    int height = panel.sizeHint().height();
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. For a trigger at y 500
    // and 40 high in a window 600 high, below is 600 - 8 - 546 = 46 and above is 500 - 6 - 8 =
    // 486.
    const int below = window.height() - margin - (trigger.bottom() + 1 + gap);
    const int above = trigger.top() - gap - margin;
    int y = trigger.bottom() + 1 + gap;
    if (height > below) {
        // With those numbers a panel 324 high goes up, to y 500 - 6 - 324 = 170. If neither side
        // fits and both are equally roomy, it stays below.
        const bool up = height <= above || above > below;
        const int room = std::max(0, up ? above : below);
        if (height > room) {
            // The list gives up exactly the missing height: 324 px in a room of 250 turns a 292 px
            // list into 218. fitWithin stops at one row, so the height is measured again rather
            // than taken to be the room.
            panel.fitWithin(width, panel.modelListHeight() - (height - room));
            height = panel.sizeHint().height();
        }
        if (up) y = trigger.top() - gap - height;
    }
    // std::clamp needs its upper bound not to be below the lower one; the inner max ensures that
    // when the panel is higher than the window, and y is then the margin.
    y = std::clamp(y, margin, std::max(margin, window.height() - margin - height));
    // In a window 800 wide a 650 px panel can start at 142 at most, so a trigger at 400 has its
    // flyout moved left to 142.
    const int x = std::clamp(trigger.left(), margin, std::max(margin, window.width() - margin - panel.width()));
    return {x, y, panel.width(), height};
}

namespace {

// The panel over its window near its trigger; Escape, a press or a scroll anywhere else closes
// it, and a press on the trigger only closes it (the click would open it again).
class VideoSettingsFlyout final : public QWidget {
public:
    VideoSettingsFlyout(QWidget* trigger, QWidget* window) : QWidget(window), m_trigger(trigger) {
        setObjectName(QStringLiteral("workbench-video-settings-flyout"));
        setAttribute(Qt::WA_DeleteOnClose);
        setFocusPolicy(Qt::StrongFocus);
        window->installEventFilter(this);
        // The filter on the application is what lets the flyout see presses and wheel turns that
        // go to widgets outside it.
        qApp->installEventFilter(this);
    }

    void setPanel(WorkbenchVideoSettingsPanel* panel) { m_panel = panel; }
    WorkbenchVideoSettingsPanel* panel() const { return m_panel; }

    void place() {
        QWidget* window = parentWidget();
        // The trigger can be destroyed while the flyout still exists, and a queued call can arrive
        // in that state; the guarded pointer is then null and nothing moves.
        if (!window || !m_trigger || !m_panel) return;
        const QRect trigger(m_trigger->mapTo(window, QPoint(0, 0)), m_trigger->size());
        setGeometry(placeVideoSettingsFlyout(*m_panel, trigger, window->size()));
        // The flyout has no layout, so the panel is sized by hand to fill it after each placement.
        m_panel->setGeometry(rect());
        raise();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parentWidget() && event->type() == QEvent::Resize) {
            // Queued so that the window has handled its resize, and its layouts have moved the
            // trigger, before the trigger's position is read. Returning false lets the window
            // receive the event.
            QMetaObject::invokeMethod(this, [this] { place(); }, Qt::QueuedConnection);
            return false;
        }
        const bool press = event->type() == QEvent::MouseButtonPress;
        // After close() the object and its filters live on until the deferred deletion; the
        // visibility test keeps it from reacting in that time.
        if ((!press && event->type() != QEvent::Wheel) || !isVisible()) return false;
        // The application filter also sees events sent to objects that are not widgets, such as
        // the native window object; those are passed on without closing anything.
        auto* target = qobject_cast<QWidget*>(watched);
        if (!target || target == this || isAncestorOf(target)) return false;
        // A scroll elsewhere would carry the trigger away from the panel: it closes too.
        const bool onTrigger = m_trigger && (target == m_trigger || m_trigger->isAncestorOf(target));
        close();
        // A press on the trigger is swallowed, so no click follows. Other presses and every wheel
        // turn still reach their target, so one press both closes the flyout and works on what
        // lies under it.
        return press && onTrigger;
    }
    // The flyout gets the focus when it opens, so Escape arrives here directly; from a focused
    // child it arrives when the child leaves the key unhandled.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) {
            close();
            return;
        }
        QWidget::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(appColor(AppPalette::kBorder), 1));
        p.setBrush(appColor(AppPalette::kSurface));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }

private:
    QPointer<QWidget> m_trigger;
    WorkbenchVideoSettingsPanel* m_panel = nullptr;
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
    setFixedHeight(sizeHint().height());
    setMinimumWidth(kWorkbenchVideoSettingsTriggerMinWidth);
    setMaximumWidth(kWorkbenchVideoSettingsTriggerWidth);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    // Only the lack of models disables the trigger. With m_enabled false it still opens, and the
    // panel shows the settings with its chips and rows disabled.
    setEnabled(!m_models.empty());
    connect(this, &QAbstractButton::clicked, this, [this] { openFlyout(); });
}

WorkbenchVideoSettingsTrigger::~WorkbenchVideoSettingsTrigger() {
    // The flyout belongs to the window, not to the trigger.
    delete m_flyout.data();
}

QSize WorkbenchVideoSettingsTrigger::sizeHint() const { return {kWorkbenchVideoSettingsTriggerWidth, 40}; }

QSize WorkbenchVideoSettingsTrigger::minimumSizeHint() const { return {kWorkbenchVideoSettingsTriggerMinWidth, 40}; }

QString WorkbenchVideoSettingsTrigger::valueText() const {
    if (m_loading) return QStringLiteral("视频模型加载中");
    const WorkbenchModelOption* model = modelOf(m_models, m_selection.videoModelId);
    return model ? model->name : kNoModels;
}

WorkbenchVideoSettingsPanel* WorkbenchVideoSettingsTrigger::flyoutPanel() const {
    // A closed flyout waits for its deletion; it has no panel to offer.
    return m_flyout && m_flyout->isVisible() ? static_cast<VideoSettingsFlyout*>(m_flyout.data())->panel() : nullptr;
}

void WorkbenchVideoSettingsTrigger::setChoices(std::vector<WorkbenchModelOption> models, WorkbenchVideoSelection value,
                                               bool enabled) {
    std::vector<WorkbenchModelOption> usable = usableVideoModelOptions(models);
    // Compared before the move below replaces the old list. Other models close the flyout because
    // its panel works on its own copy of them.
    if (usable != m_models) closeFlyout();
    m_models = std::move(usable);
    // Fitted to the new list, so m_models has to be assigned first. m_onChanged is not called,
    // even when fitting alters the value.
    m_selection = normaliseVideoSelection(m_models, value);
    m_enabled = enabled;
    setEnabled(!m_loading && !m_models.empty());
    update();
}

void WorkbenchVideoSettingsTrigger::setLoading(bool loading) {
    if (loading == m_loading) return;
    m_loading = loading;
    if (loading) closeFlyout();
    // The same condition as in setChoices, so the two calls can come in either order: models that
    // arrive during loading do not enable the trigger until loading ends.
    setEnabled(!m_loading && !m_models.empty());
    update();
}

void WorkbenchVideoSettingsTrigger::closeFlyout() {
    if (m_flyout) m_flyout->close();
}

void WorkbenchVideoSettingsTrigger::hideEvent(QHideEvent* event) {
    QAbstractButton::hideEvent(event);
    // Closed after the hide: nothing is deleted while Qt walks the hidden widgets.
    QMetaObject::invokeMethod(this, [this] { if (!isVisible()) closeFlyout(); }, Qt::QueuedConnection);
}

void WorkbenchVideoSettingsTrigger::openFlyout() {
    // A closed flyout that still awaits deletion does not block a new one; m_flyout simply moves
    // on to the new flyout.
    if (m_models.empty() || m_loading || (m_flyout && m_flyout->isVisible()) || !window()) return;
    auto* flyout = new VideoSettingsFlyout(this, window());
    QPointer self(this);
    auto* panel = new WorkbenchVideoSettingsPanel(m_models, m_selection, m_enabled,
                                                  [self](const WorkbenchVideoSelection& chosen) {
                                                      // The flyout is owned by the window, so the panel
                                                      // can call back after the trigger is gone.
                                                      if (!self) return;
                                                      self->m_selection = chosen;
                                                      self->update();
                                                      if (self->m_onChanged) self->m_onChanged(chosen);
                                                  },
                                                  flyout);
    flyout->setPanel(panel);
    QPointer<QWidget> shown(flyout);
    // Ratio and resolution choices do not emit this signal, so several can be made in one opening.
    // The close defers deletion, so the panel is still alive when its emit returns.
    connect(panel, &WorkbenchVideoSettingsPanel::modelChosen, flyout, [shown] {
        if (shown) shown->close();
    });
    m_flyout = flyout;
    // Placed after setPanel, without which place() returns early, and before show, so that it
    // first appears at its final position.
    flyout->place();
    flyout->show();
    flyout->setFocus(Qt::PopupFocusReason);
}

void WorkbenchVideoSettingsTrigger::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(isEnabled() ? 1.0 : 0.45);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(appColor(AppPalette::kBorder), 1));
    p.setBrush(appColor(AppPalette::kInputFill));
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    int x = 14;
    // Narrowed by a crowded bar it shows the value alone; the caption stays its tooltip.
    if (width() >= kCaptionFromWidth) {
        const QFont captionFont = AppTextStyle{.size = 10, .weight = 600}.font();
        p.setFont(captionFont);
        p.setPen(appColor(AppPalette::kMutedText));
        const QString label = QStringLiteral("选择视频生成设置");
        const qreal labelWidth = textWidth(label, captionFont);
        p.drawText(QRectF(14, 0, labelWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, label);
        x = static_cast<int>(14 + labelWidth + 8);
    }
    p.setFont(AppTextStyle{.size = 12, .weight = 700}.font());
    p.setPen(appColor(AppPalette::kMainText));
    // The 30 px keep the text 2 px clear of the arrow, which starts 28 px from the right. At the
    // minimum width of 180 without a caption, 180 - 14 - 30 = 136 px remain, and a longer name is
    // elided.
    const int room = std::max(0, width() - x - 30);
    p.drawText(QRectF(x, 0, room, height()), Qt::AlignVCenter | Qt::AlignLeft,
               p.fontMetrics().elidedText(valueText(), Qt::ElideRight, room));
    paintGlyph(p, AppGlyph::chevronDown, QRectF(width() - 28, (height() - 16) / 2.0, 16, 16), appColor(AppPalette::kMutedText));
}

}  // namespace corvane
