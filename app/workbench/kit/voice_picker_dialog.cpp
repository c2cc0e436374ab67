/*
 * Shows a dialog of voices in which one can be heard, picked and confirmed, and hands the picked
 * option back to the awaiting caller. Each tile reports two separate signals to the body: one
 * changes the selection, the other toggles the sample in the shared player. The player's changes
 * and the ticks of one shared animation both arrive in onSample, which refreshes the sample button
 * of each tile. Confirming closes the route with the selected id, which showVoicePicker turns back
 * into an option; cancelling closes it without a value.
 */
#include "app/workbench/kit/voice_picker_dialog.h"

#include "app/core/crash_report_zone.h"
#include "app/ui/app_theme.h"
#include "app/ui/media/voice_sample_player.h"
#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_dialog_route.h"
#include "app/ui/widgets/app_elided_label.h"
#include "app/ui/widgets/app_icon.h"
#include "app/ui/widgets/app_pressable.h"
#include "app/ui/widgets/app_scroll_style.h"
#include "app/workbench/kit/workbench_asset_image.h"
#include "app/workbench/kit/workbench_picker_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace corvane {
namespace {

constexpr int kWideFrom = 600;
constexpr int kAvatar = 44;

// Builds a pill of fixed height with a label and a down arrow. It connects no signal, so it is
// display only, and the caller's layout takes ownership of it.
QWidget* filterChip(const QString& label) {
    auto* chip = new QWidget;
    chip->setObjectName(QStringLiteral("voice-picker-filter-") + label);
    chip->setFixedHeight(28);
    chip->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the border on the chip itself; a rule without a selector would also
    // reach the labels inside it.
    chip->setStyleSheet(QStringLiteral("#%1 { border: 1px solid %2; border-radius: 14px; }")
                            .arg(chip->objectName(), appColor(AppPalette::kBorder).name()));
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(12, 0, 8, 0);
    row->setSpacing(4);
    auto* text = new QLabel(label);
    text->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(appColor(AppPalette::kMutedText).name()));
    row->addWidget(text);
    auto* arrow = new QLabel;
    arrow->setFixedSize(16, 16);
    QPixmap glyph(16, 16);
    // A new pixmap holds undefined pixels, so it is cleared before the glyph is drawn over it.
    glyph.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is handed to the label.
        QPainter painter(&glyph);
        painter.setRenderHint(QPainter::Antialiasing);
        paintGlyph(painter, AppGlyph::chevronDown, QRectF(0, 0, 16, 16), appColor(AppPalette::kMutedText));
    }
    arrow->setPixmap(glyph);
    row->addWidget(arrow);
    chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return chip;
}

}  // namespace

// A 52 px button around a 44 px avatar, which leaves 4 px on each side for the pulse ring to show
// in. The avatar is a child widget, so it paints over whatever the button draws beneath it.
VoiceSampleButton::VoiceSampleButton(const VoiceOption& option, QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("voice-sample-") + option.id);
    setFixedSize(52, 52);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("试听 ") + option.name);
    m_avatar = new WorkbenchAssetImage({.key = QStringLiteral("voice-avatar-") + option.id,
                                        .source = option.avatarUrl.trimmed(),
                                        .fit = AppImageFit::cover,
                                        .use = AppImageUseCase::thumbnail},
                                       this);
    m_avatar->setGeometry((52 - kAvatar) / 2, (52 - kAvatar) / 2, kAvatar, kAvatar);
    // Cuts the square picture to a circle, so the ring stays visible around its corners.
    m_avatar->setMask(QRegion(0, 0, kAvatar, kAvatar, QRegion::Ellipse));
    // The button takes the taps, not the picture under the glyph.
    m_avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void VoiceSampleButton::setPlaying(bool playing, qreal pulse) {
    // qFuzzyCompare is relative to the smaller value and so is of little use near 0, where each
    // pulse starts; adding 1 to both sides moves the comparison away from it.
    if (playing == m_playing && qFuzzyCompare(pulse + 1, m_pulse + 1)) return;
    m_playing = playing;
    m_pulse = pulse;
    update();
}

void VoiceSampleButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    if (m_playing) {
        QColor ring = appColor(AppPalette::kAccent);
        ring.setAlphaF((1.0 - m_pulse) * 0.24);
        // The ring grows from radius 21 to 26, the button's edge, while its opacity falls from
        // 0.24 to 0. The avatar has radius 22, so the ring emerges from behind it once the pulse
        // passes 0.2.
        const qreal radius = (42 + 10 * m_pulse) / 2;
        painter.setPen(Qt::NoPen);
        painter.setBrush(ring);
        painter.drawEllipse(centre, radius, radius);
    }
}

// The glyph over the avatar is drawn by the picture's sibling on top, so it covers the image.
class VoiceSampleGlyph : public QWidget {
public:
    // Must be created after the avatar, since later children stack on top. It ignores the mouse so
    // that clicks reach the button.
    explicit VoiceSampleGlyph(VoiceSampleButton* button) : QWidget(button), m_button(button) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry((52 - kAvatar) / 2, (52 - kAvatar) / 2, kAvatar, kAvatar);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Read from the button at each paint, so the glyph keeps no state of its own. The button's
        // update() also repaints this child, as it lies within the button's area.
        const bool playing = m_button->isPlaying();
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, playing ? 150 : 90));
        painter.drawEllipse(QRectF(rect()));
        const QColor glyph = playing ? appColor(AppPalette::kAccent) : appColor(AppPalette::kWhite);
        if (playing) {
            // An equaliser: four bars of differing height.
            painter.setBrush(glyph);
            const qreal heights[] = {10, 16, 12, 7};
            for (int i = 0; i < 4; ++i) {
                const qreal x = 13 + i * 5;
                // The bars share a baseline at y = 30 and start at x = 13, 18, 23 and 28. The last
                // one ends at 31, which centres the group in the 44 px circle; the tallest bar
                // reaches up to y = 14.
                painter.drawRoundedRect(QRectF(x, 22 + 8 - heights[i], 3, heights[i]), 1, 1);
            }
        } else {
            paintGlyph(painter, AppGlyph::play, QRectF(12, 12, 20, 20), glyph);
        }
    }

private:
    VoiceSampleButton* m_button;
};

// The pressable fills the whole tile through the layout, while the sample button floats above it
// outside any layout and is positioned in resizeEvent. That gives one tile two click areas: the
// button emits sampleTapped and the rest emits chosen.
VoicePickerOptionTile::VoicePickerOptionTile(const VoiceOption& option, QWidget* parent)
    : QWidget(parent), m_option(option) {
    setObjectName(QStringLiteral("asset-voice-option-") + option.id);
    setFixedHeight(kHeight);
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    // The 72 px are the button's 12 px offset, its 52 px width and 8 px of space before the text.
    row->setContentsMargins(72, 8, 12, 8);  // the sample button sits in the first 72 px
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addStretch(1);
    texts->addWidget(new AppElidedLabel(option.name, {.size = 14, .weight = 700, .lineHeight = 1.3,
                                                      .color = appColor(AppPalette::kMainText)}, 2));
    if (!option.description.isEmpty())
        texts->addWidget(new AppElidedLabel(option.description, {.size = 12, .lineHeight = 1.3,
                                                                 .color = appColor(AppPalette::kMutedText)}, 2));
    texts->addStretch(1);
    row->addLayout(texts, 1);
    m_pressable = new AppPressable(content, this);
    m_pressable->setSemanticLabel(QStringLiteral("选择音色 ") + option.name);
    m_pressable->setBorderRadius(10);
    connect(m_pressable, &AppPressable::tapped, this, &VoicePickerOptionTile::chosen);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pressable);
    m_sample = new VoiceSampleButton(option, this);
    // No pointer is kept, because the sample button owns the glyph as its parent.
    new VoiceSampleGlyph(m_sample);
    connect(m_sample, &QAbstractButton::clicked, this, &VoicePickerOptionTile::sampleTapped);
    // Under the pressable the button would get no clicks, and each attempt to hear a voice would
    // choose it instead.
    m_sample->raise();
}

void VoicePickerOptionTile::setSelected(bool selected) {
    if (selected == m_selected) return;
    m_selected = selected;
    update();
}

void VoicePickerOptionTile::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_sample->move(12, (height() - m_sample->height()) / 2);
}

void VoicePickerOptionTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 1 px inset leaves room for the 2 px selection outline, half of which falls outside the
    // rectangle it is drawn on.
    const QRectF frame = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setBrush(appColor(AppPalette::kInputFill));
    painter.setPen(m_selected ? QPen(appColor(AppPalette::kAccent), 2) : Qt::NoPen);
    painter.drawRoundedRect(frame, 10, 10);
}

// Builds the picker around a starting selection. The given id wins if it is among the options;
// otherwise the first option is preselected, so Confirm is unavailable only when the list is
// empty.
VoicePickerBody::VoicePickerBody(std::vector<VoiceOption> options, std::optional<QString> selectedId,
                                 VideoPlayerFactory players, QWidget* parent)
    : QWidget(parent),
      m_options(std::move(options)),
      m_player(std::make_unique<VoiceSamplePlayer>(std::move(players))),
      m_pulse(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("voice-picker"));
    for (const auto& option : m_options)
        if (selectedId && option.id == *selectedId) m_selected = option;
    if (!m_selected && !m_options.empty()) m_selected = m_options.front();
    m_pulse->setStartValue(0.0);
    m_pulse->setEndValue(1.0);
    m_pulse->setDuration(1100);
    // Loops until stopped; onSample starts and stops it along with the player.
    m_pulse->setLoopCount(-1);
    connect(m_pulse, &QVariantAnimation::valueChanged, this, [this] { onSample(); });
    connect(m_player.get(), &VoiceSamplePlayer::changed, this, [this] { onSample(); });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* body = new QWidget;
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(24, 16, 24, 16);
    bodyColumn->setSpacing(10);
    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    chips->addWidget(filterChip(QStringLiteral("性别")));
    chips->addWidget(filterChip(QStringLiteral("年龄")));
    chips->addStretch(1);
    bodyColumn->addLayout(chips);
    if (m_options.empty()) {
        auto* empty = new QLabel(kEmptyText);
        empty->setObjectName(QStringLiteral("voice-picker-empty"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setMinimumHeight(160);
        empty->setStyleSheet(QStringLiteral("color: %1; font-size: 14px;").arg(appColor(AppPalette::kMutedText).name()));
        bodyColumn->addWidget(empty, 1);
    } else {
        auto* scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("voice-picker-grid-scroll"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        applyAppScrollStyle(scroll);
        QPalette surface = scroll->viewport()->palette();
        surface.setColor(QPalette::Window, appColor(AppPalette::kSurface));
        scroll->viewport()->setPalette(surface);
        scroll->viewport()->setAutoFillBackground(true);
        auto* grid = new QWidget;
        grid->setObjectName(QStringLiteral("voice-picker-grid"));
        m_grid = new QGridLayout(grid);
        m_grid->setContentsMargins(0, 0, 0, 0);
        m_grid->setHorizontalSpacing(8);
        m_grid->setVerticalSpacing(10);
        for (const auto& option : m_options) {
            // Created without a parent; the placeTiles call at the end of the constructor puts the
            // tile into the grid, which then owns it.
            auto* tile = new VoicePickerOptionTile(option);
            tile->setSelected(m_selected && m_selected->id == option.id);
            // The option is captured by copy, so the handler does not depend on the loop's
            // reference. Choosing only moves the selection, and the dialog stays open until it is
            // confirmed or cancelled.
            connect(tile, &VoicePickerOptionTile::chosen, this, [this, option] { select(option); });
            connect(tile, &VoicePickerOptionTile::sampleTapped, this, [this, option] {
                runInZone(m_player->toggle(option.id, option.audioUrl));
            });
            m_tiles.push_back(tile);
        }
        scroll->setWidget(grid);
        bodyColumn->addWidget(scroll, 1);
    }
    column->addWidget(body, 1);
    m_actions = new WorkbenchPickerDialogActions(
        {.onCancel = [this] { AppDialogRoute::popFrom(this); },
         .onConfirm = [this] {
             // The id is passed as a QString, the result type showVoicePicker asks showAppDialog
             // for.
             if (m_selected) AppDialogRoute::popFrom(this, QVariant::fromValue(m_selected->id));
         }});
    m_actions->confirmButton()->setEnabled(m_selected.has_value());
    column->addWidget(m_actions);
    setMinimumHeight(m_options.empty() ? 320 : 420);
    // Needed here because the tiles belong to no layout yet; later calls only rearrange them.
    placeTiles();
}

VoicePickerBody::~VoicePickerBody() {
    // Released before the widgets go: no sample plays on after the picker closed.
    m_player->release();
}

bool VoicePickerBody::isPulsing() const { return m_pulse->state() == QAbstractAnimation::Running; }

// Tiles are matched by id, so the previously selected one is cleared in the same pass.
void VoicePickerBody::select(const VoiceOption& option) {
    m_selected = option;
    for (auto* tile : m_tiles) tile->setSelected(tile->option().id == option.id);
    m_actions->confirmButton()->setEnabled(true);
}

// Brings the animation and the buttons in line with the player. The animation's own ticks land
// here too, so it is started or stopped only when its state disagrees with the player's.
void VoicePickerBody::onSample() {
    const auto& playing = m_player->playingVoiceId();
    if (!playing && m_pulse->state() == QAbstractAnimation::Running) m_pulse->stop();
    if (playing && m_pulse->state() != QAbstractAnimation::Running) m_pulse->start();
    const qreal t = m_pulse->currentValue().toReal();
    // Every tile is told, not just the playing one, so that switching from one voice to another
    // clears the first.
    for (auto* tile : m_tiles) tile->sampleButton()->setPlaying(playing && *playing == tile->option().id, t);
}

void VoicePickerBody::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeTiles();
}

void VoicePickerBody::placeTiles() {
    // There is no grid when the list of options is empty.
    if (!m_grid) return;
    // Measured on the whole body, margins included: 600 gives three columns, 599 gives one.
    const int columns = width() >= kWideFrom ? 3 : 1;
    // Resize events come in quick succession, so the grid is rebuilt only when the column count
    // changes.
    if (columns == m_columns) return;
    m_columns = columns;
    // Takes the tiles out of the layout only; they remain children of the grid widget and are
    // added again below. With three columns, tile 4 lands in row 1, column 1.
    for (auto* tile : m_tiles) m_grid->removeWidget(tile);
    for (int i = 0; i < static_cast<int>(m_tiles.size()); ++i)
        m_grid->addWidget(m_tiles[static_cast<std::size_t>(i)], i / columns, i % columns, Qt::AlignTop);
    // Unused columns are reset to 0, or after a change from three columns to one they would still
    // claim a share of the width.
    for (int c = 0; c < 3; ++c) m_grid->setColumnStretch(c, c < columns ? 1 : 0);
    m_grid->setRowStretch(static_cast<int>(m_tiles.size()) / columns + 1, 1);
}

// Completes when the dialog closes, with the confirmed option, or with nullopt if it closed
// without a choice.
QCoro::Task<std::optional<VoiceOption>> showVoicePicker(QWidget* context, std::vector<VoiceOption> options,
                                                        VideoPlayerFactory players, std::optional<QString> selectedId) {
    // Copied before the list is moved into the body, since the lookup after the wait needs it when
    // the body may already be gone.
    const std::vector<VoiceOption> offered = options;
    auto* body = new VoicePickerBody(std::move(options), std::move(selectedId), std::move(players));
    // Turns null if the body is destroyed during the wait, which the check after it relies on.
    QPointer<VoicePickerBody> shown(body);
    auto* dialog = new WorkbenchPickerDialog({.title = QStringLiteral("音色选择"),
                                              .body = body,
                                              .bodyMode = WorkbenchPickerDialogBodyMode::flexible,
                                              .maxWidth = 802,
                                              .maxHeight = 626,
                                              .compactBelowWidth = 600});
    AppDialogRouteOptions route;
    route.barrierColor = QColor(0, 0, 0, qRound(0.64 * 255));
    auto showing = showAppDialog<QString>(context, dialog, route);
    const std::optional<QString> chosen = co_await std::move(showing);
    // Closing stops the sample at once, not when the dialog's widgets go.
    if (shown) shown->samplePlayer().release();
    if (!chosen) co_return std::nullopt;
    for (const auto& option : offered)
        if (option.id == *chosen) co_return option;
    co_return std::nullopt;
}

}  // namespace corvane
