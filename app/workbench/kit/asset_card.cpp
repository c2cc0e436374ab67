/*
 * Builds the two clickable views of a workbench asset, a fixed-size card and a list row, together
 * with the image, status and queue controls they share. Children of the card are placed by hand
 * and stacked in creation order, while the row uses layouts. On the card a single hover progress
 * from 0 to 1 drives the veil over the image, the opacity of the action buttons and the border;
 * enter and leave events start the animation, and applyProgress passes each step on. Both views
 * report through optional callbacks and ignore taps while busy.
 */
#include "app/workbench/kit/asset_card.h"

#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_elided_label.h"
#include "app/ui/widgets/app_icon_button.h"
#include "app/ui/widgets/app_icon_view.h"
#include "app/ui/widgets/app_label.h"
#include "app/ui/widgets/app_spinner.h"
#include "app/workbench/kit/workbench_asset_image.h"
#include "app/workbench/kit/workbench_icons.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace corvane {

namespace {

// Opacity of the black veil with the pointer outside the card; it fades to 0 on hover.
constexpr qreal kVeilOutside = 0.36;
// Opacity of the edit and delete buttons at rest. They stay visible without hover and rise to 1
// with it.
constexpr qreal kActionsOutside = 0.74;
constexpr int kRadius = 10;
// Evaluated once during static initialisation, so cards and rows keep using this one value.
const QColor kNeutralBorder = appColor(AppPalette::kBorder);

// A fill of one colour at an opacity the owner moves; never takes the pointer.
class AssetVeil : public QWidget {
public:
    // The veil lies over the image, so without this attribute it would be the target of presses
    // there instead of the card.
    explicit AssetVeil(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
    void setOpacity(qreal opacity) {
        m_opacity = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The cast cuts off the fraction: at 0.36 the alpha is 91 of 255.
        painter.fillRect(rect(), QColor(0, 0, 0, static_cast<int>(m_opacity * 255)));
    }

private:
    qreal m_opacity = kVeilOutside;
};

// The style sheet names %1 twice, for text and border, and the single arg() call fills both.
QLabel* statusPill(const QString& assetId, const AssetStatusChip& chip, QWidget* parent) {
    auto* pill = new QLabel(chip.text, parent);
    pill->setObjectName(QStringLiteral("workbench-asset-status-") + assetId);
    pill->setFont(AppTextStyle{.size = 11, .weight = 800}.font());
    pill->setStyleSheet(QStringLiteral("QLabel { color: %1; background: rgba(23, 21, 18, 200); border: 1px solid %1;"
                                       " border-radius: 9px; padding: 1px 8px; }")
                            .arg(chip.color.name()));
    // The card puts the pill in place with move() and no layout sizes it, so it has to take its
    // size from its text here.
    pill->adjustSize();
    return pill;
}

AppIconButton* smallIconButton(WorkbenchGlyph glyph, const QString& tooltip, const QString& key, QWidget* parent) {
    auto* button = new AppIconButton(workbenchIcon(glyph), tooltip, parent);
    button->setObjectName(key);
    button->setSquareSize(28);
    button->setGlyphSize(16);
    button->setColor(appColor(AppPalette::kMainText));
    return button;
}

AppIconButton* cancelQueuedButton(const QString& assetId, const std::function<void()>& cancel, QWidget* parent) {
    auto* button = new AppIconButton(AppIcon(AppGlyph::close), QStringLiteral("取消排队"), parent);
    button->setObjectName(QStringLiteral("workbench-asset-cancel-queued-") + assetId);
    button->setSquareSize(26);
    button->setGlyphSize(15);
    button->setColor(appColor(AppPalette::kMainText));
    // The lambda owns a copy of the callback, and the button is the context object, so the
    // connection ends with the button. An empty callback makes the click do nothing.
    QObject::connect(button, &QAbstractButton::clicked, button, [cancel] {
        if (cancel) cancel();
    });
    return button;
}

// Chooses the icon by the chip's displayed text. A label reworded where the chip is made must be
// changed here too, or it falls through to the hourglass, which stands for every other state.
AppIcon rowChipIcon(const QString& text) {
    if (text == QStringLiteral("已生成")) return AppIcon(AppGlyph::check);
    if (text == QStringLiteral("生成失败")) return AppIcon(AppGlyph::errorOutline);
    if (text == QStringLiteral("未生成")) return AppIcon(workbenchIcon(WorkbenchGlyph::imageNotAvailable));
    return AppIcon(workbenchIcon(WorkbenchGlyph::hourglass));
}

}  // namespace

QEasingCurve assetCardHoverCurve() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The arguments are the two control points and the end point, which has to be (1, 1) for a
    // complete easing curve. It starts fast and slows towards the end.
    curve.addCubicBezierSegment(QPointF(0.215, 0.61), QPointF(0.355, 1.0), QPointF(1.0, 1.0));
    return curve;
}

AssetGeneratingOverlay::AssetGeneratingOverlay(const QString& assetId, bool compact, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("workbench-asset-generating-") + assetId);
    // Clicks pass through to the card or row below, which decides for itself what a tap does while
    // busy.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(6);
    // This stretch and the one after the label share the spare height, which keeps spinner and
    // label centred vertically.
    layout->addStretch();
    auto* spinner = new AppSpinner(this);
    // The compact form is for the row's 72 by 70 image box, the larger one for the card.
    const int side = compact ? 18 : 24;
    spinner->setDiameter(side);
    spinner->setStrokeWidth(2.0);
    spinner->setColor(appTheme().status.accent());
    spinner->setFixedSize(side, side);
    layout->addWidget(spinner, 0, Qt::AlignHCenter);
    auto* label = appLabel(kText, AppTextStyle{.size = compact ? 9 : 11, .weight = 600,
                                               .color = appColor(AppPalette::kMainText)});
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    layout->addWidget(label);
    layout->addStretch();
    setAccessibleName(kText);
}

void AssetGeneratingOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // A constant dimming of 150 of 255, about 59 %, that does not follow the hover as the veil
    // does. A parent paints before its children, so spinner and label stay bright on top.
    painter.fillRect(rect(), QColor(0, 0, 0, 150));
}

// Shared by card and row. Scenes use the cover fit and the thumbnail use case, every other kind
// the contain fit and the original. The key includes the image address, so a changed image also
// changes the key.
WorkbenchAssetImage* makeAssetCardImage(const WorkbenchAsset& asset, QWidget* parent) {
    const bool scene = asset.kind == WorkbenchAssetKind::scene;
    WorkbenchAssetImageConfig config{
        .key = QStringLiteral("workbench-asset-card-image-") + asset.id + u'-' + asset.imageUrl,
        .source = asset.imageUrl,
        .thumbnailSource = asset.thumbnailUrl.isEmpty() ? std::nullopt : std::optional<QString>(asset.thumbnailUrl),
        .fit = scene ? AppImageFit::cover : AppImageFit::contain,
        .use = scene ? AppImageUseCase::thumbnail : AppImageUseCase::original,
    };
    return new WorkbenchAssetImage(std::move(config), parent);
}

// The chip is computed from m_asset, as the parameter has been moved from by then; m_asset must
// therefore stay declared before m_chip. Later children cover earlier ones, so the order image,
// veil, overlay, pill, buttons is also the stacking order.
AssetCard::AssetCard(WorkbenchAsset asset, bool generating, bool queued, AssetCardCallbacks callbacks, bool editable,
                     QWidget* parent)
    : QWidget(parent),
      m_asset(std::move(asset)),
      m_generating(generating),
      m_queued(queued),
      m_callbacks(std::move(callbacks)),
      m_chip(assetStatusChip(m_asset, generating, queued)) {
    setObjectName(QStringLiteral("workbench-asset-card-") + m_asset.id);
    setFixedSize(kWidth, kHeight);
    setToolTip(QStringLiteral("打开素材 ") + m_asset.name);
    setAttribute(Qt::WA_Hover);
    setCursor(isBusy() ? Qt::ArrowCursor : Qt::PointingHandCursor);

    // Inset by one pixel at the left, top and right so that the image leaves the card's border
    // visible.
    const QRect imageBox(1, 1, kWidth - 2, kImageHeight);
    auto* image = makeAssetCardImage(m_asset, this);
    image->setGeometry(imageBox);
    auto* veil = new AssetVeil(this);
    veil->setGeometry(imageBox);
    // Kept as a plain widget pointer; applyProgress casts it back, so nothing but an AssetVeil may
    // be stored here.
    m_veil = veil;

    if (isBusy()) (new AssetGeneratingOverlay(m_asset.id, false, this))->setGeometry(imageBox);

    auto* pill = statusPill(m_asset.id, m_chip, this);
    pill->move(8, 8);

    if (editable) {
        m_actions = new QWidget(this);
        auto* row = new QHBoxLayout(m_actions);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(2);
        auto* edit = smallIconButton(WorkbenchGlyph::edit, QStringLiteral("编辑素材"),
                                     QStringLiteral("workbench-asset-edit-") + m_asset.id, m_actions);
        auto* remove = smallIconButton(WorkbenchGlyph::deleteOutline, QStringLiteral("删除素材"),
                                       QStringLiteral("workbench-asset-delete-") + m_asset.id, m_actions);
        // A queued asset is locked as well as a busy one. The buttons stay visible but disabled.
        const bool locked = isBusy() || m_queued;
        edit->setEnabled(!locked);
        remove->setEnabled(!locked);
        connect(edit, &QAbstractButton::clicked, this, [this] {
            if (m_callbacks.edit) m_callbacks.edit();
        });
        connect(remove, &QAbstractButton::clicked, this, [this] {
            if (m_callbacks.remove) m_callbacks.remove();
        });
        row->addWidget(edit);
        row->addWidget(remove);
        m_actions->adjustSize();
        // Needs the size set by adjustSize() in the line before: it places the group's right edge
        // 4 px from the card's.
        m_actions->move(kWidth - 4 - m_actions->width(), 4);
        // One effect on the container fades both buttons together. Its opacity is set by the
        // applyProgress() call at the end of the constructor.
        m_actions->setGraphicsEffect(new QGraphicsOpacityEffect(m_actions));
    }

    // Does not depend on the card being editable: a queued asset can be taken out of the queue
    // either way.
    if (m_queued) {
        auto* cancel = cancelQueuedButton(m_asset.id, [this] {
            if (m_callbacks.cancel) m_callbacks.cancel();
        }, this);
        // Starts at y 42 to stay clear of the action buttons, which begin at 4 and, being 28 high,
        // end at 32.
        cancel->move(kWidth - 8 - cancel->width(), 42);
    }

    auto* text = new QWidget(this);
    // Leaves 9 px above and below the text area and 12 px at either side; the 18 in the height is
    // the two vertical gaps together.
    text->setGeometry(12, kImageHeight + 9, kWidth - 24, kHeight - kImageHeight - 18);
    // Keeps presses on name and description going to the card, so the text area opens the asset
    // too.
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* column = new QVBoxLayout(text);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* name = new AppElidedLabel(m_asset.name, AppTextStyle{.size = 14, .weight = 800, .lineHeight = 1.35,
                                                               .color = appColor(AppPalette::kMainText)},
                                    2, text);
    name->setObjectName(QStringLiteral("workbench-asset-name-") + m_asset.id);
    auto* description = new AppElidedLabel(m_asset.description,
                                           AppTextStyle{.size = 11, .lineHeight = 1.45,
                                                        .color = appColor(AppPalette::kMutedText)},
                                           8, text);
    column->addWidget(name);
    column->addWidget(description);
    column->addStretch();

    m_hover.setStartValue(0.0);
    m_hover.setEndValue(1.0);
    m_hover.setEasingCurve(assetCardHoverCurve());
    // Each animation step arrives here. m_progress is the one value the painting and the opacities
    // are derived from.
    connect(&m_hover, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_progress = value.toReal();
        applyProgress();
    });
    // Applies the resting state before the first paint; otherwise the button group would appear
    // with the effect's default opacity instead of 0.74.
    applyProgress();
}

// This and the two methods below interpolate linearly over the progress. At 0.5 the veil stands at
// 0.18, the buttons at 0.87 and the border at 1.125 px.
qreal AssetCard::veilOpacity() const { return kVeilOutside * (1.0 - m_progress); }
qreal AssetCard::actionOpacity() const { return kActionsOutside + (1.0 - kActionsOutside) * m_progress; }
qreal AssetCard::borderWidth() const { return 1.0 + 0.25 * m_progress; }

QColor AssetCard::borderColor() const {
    const QColor from = kNeutralBorder;
    const QColor to = kAssetStatusAccent;
    // Mixes one colour channel and rounds to the nearest integer: from 40 to 200 at progress 0.25
    // gives 80. Alpha is not mixed, so the result is opaque.
    auto mix = [this](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * m_progress)); };
    return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue()));
}

void AssetCard::setHovered(bool hovered) {
    // A repeated event for the same state must not restart a running animation.
    if (hovered == m_hovered) return;
    m_hovered = hovered;
    m_hover.stop();
    const int duration = AppMotion::duration(kAssetCardHoverMs);
    const qreal target = hovered ? 1.0 : 0.0;
    // With a duration of zero the card jumps straight to the target. The animation was stopped
    // above, so no later step can overwrite the value.
    if (duration == 0) {
        m_progress = target;
        applyProgress();
        return;
    }
    // From wherever the hover stands now, so a quick leave turns back smoothly.
    m_hover.setStartValue(m_progress);
    // The full duration applies even to a partial way: leaving at progress 0.4 takes as long to
    // reach 0 as leaving at 1.
    m_hover.setEndValue(target);
    m_hover.setDuration(duration);
    m_hover.start();
}

void AssetCard::applyProgress() {
    // A static cast is needed because AssetVeil declares no Q_OBJECT, which qobject_cast requires.
    // It holds as long as the constructor alone sets m_veil.
    static_cast<AssetVeil*>(m_veil)->setOpacity(veilOpacity());
    // Cards that are not editable have no action group.
    if (m_actions) {
        if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(m_actions->graphicsEffect()))
            effect->setOpacity(actionOpacity());
    }
    // The border is painted by the card itself from the progress, so the card must be repainted as
    // well.
    update();
}

void AssetCard::enterEvent(QEnterEvent* event) {
    setHovered(true);
    QWidget::enterEvent(event);
}

void AssetCard::leaveEvent(QEvent* event) {
    setHovered(false);
    QWidget::leaveEvent(event);
}

void AssetCard::mousePressEvent(QMouseEvent* event) {
    m_pressed = event->button() == Qt::LeftButton;
    // Accepting keeps the press from travelling on to the parent and makes the card the receiver
    // of the matching release.
    event->accept();
}

void AssetCard::mouseReleaseEvent(QMouseEvent* event) {
    // A tap is a left press and a left release that both happen on the card. Dragging off before
    // letting go cancels it.
    const bool tap = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    // The callback comes last, so this handler touches no member after it has run.
    if (tap && !isBusy() && m_callbacks.open) m_callbacks.open();
}

void AssetCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal w = borderWidth();
    // A pen is centred on its path, so the box is inset by half the border's width, 0.5 px at rest
    // and 0.625 px at full hover, to keep the stroke within the widget.
    const QRectF box = QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2);
    painter.setPen(QPen(borderColor(), w));
    painter.setBrush(appColor(AppPalette::kSurface));
    painter.drawRoundedRect(box, kRadius, kRadius);
}

// The queued flag is not stored: it decides on the cancel button and the chip during construction,
// so a change of that state needs a new row.
AssetListRow::AssetListRow(int position, WorkbenchAsset asset, bool generating, bool queued,
                           AssetCardCallbacks callbacks, QWidget* parent)
    : QWidget(parent), m_asset(std::move(asset)), m_generating(generating), m_callbacks(std::move(callbacks)) {
    setObjectName(QStringLiteral("workbench-asset-row-") + m_asset.id);
    setFixedHeight(kHeight);
    setToolTip(QStringLiteral("打开素材 ") + m_asset.name);
    setCursor(isBusy() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 10, 8);
    row->setSpacing(10);

    // A fixed box within the row's layout. Image, overlay and cancel button are placed by hand
    // inside it, in stacking order.
    auto* imageBox = new QWidget(this);
    imageBox->setFixedSize(72, 70);
    makeAssetCardImage(m_asset, imageBox)->setGeometry(0, 0, 72, 70);
    if (isBusy()) (new AssetGeneratingOverlay(m_asset.id, true, imageBox))->setGeometry(0, 0, 72, 70);
    if (queued) {
        auto* cancel = cancelQueuedButton(m_asset.id, [this] {
            if (m_callbacks.cancel) m_callbacks.cancel();
        }, imageBox);
        // Smaller than on the card, to suit the 72 px box; the move below puts the button in its
        // top right corner, at x 50.
        cancel->setSquareSize(22);
        cancel->setGlyphSize(13);
        cancel->move(72 - 22, 0);
    }
    row->addWidget(imageBox);

    const AssetStatusChip chip = assetStatusChip(m_asset, generating, queued);
    auto* middle = new QVBoxLayout;
    middle->setSpacing(2);
    auto* first = new QHBoxLayout;
    auto* number = appLabel(assetRowPosition(position), AppTextStyle{.size = 11, .weight = 800,
                                                                     .color = appColor(AppPalette::kFaintText)});
    number->setObjectName(QStringLiteral("workbench-asset-row-position-") + m_asset.id);
    first->addWidget(number);
    first->addStretch();
    auto* chipIcon = new AppIconView(rowChipIcon(chip.text), 13, chip.color);
    first->addWidget(chipIcon);
    auto* chipText = appLabel(chip.text, AppTextStyle{.size = 11, .weight = 700, .color = chip.color});
    chipText->setObjectName(QStringLiteral("workbench-asset-status-") + m_asset.id);
    first->addWidget(chipText);
    middle->addLayout(first);
    auto* name = new AppElidedLabel(m_asset.name, AppTextStyle{.size = 13, .weight = 800, .lineHeight = 1.3,
                                                               .color = appColor(AppPalette::kMainText)},
                                    2);
    auto* second = new AppElidedLabel(assetRowSecondText(m_asset),
                                      AppTextStyle{.size = 11, .lineHeight = 1.35,
                                                   .color = appColor(AppPalette::kMutedText)},
                                      2);
    second->setObjectName(QStringLiteral("workbench-asset-row-second-") + m_asset.id);
    middle->addWidget(name);
    middle->addWidget(second);
    middle->addStretch();
    // The labels in this column were created without a parent; adding the layout here hands them
    // to the row. The stretch factor gives the column the spare width, so the arrow stays at the
    // right edge.
    row->addLayout(middle, 1);
    row->addWidget(new AppIconView(AppIcon(workbenchIcon(WorkbenchGlyph::chevronRight)), 18,
                                   appColor(AppPalette::kMutedText)));
}

void AssetListRow::mousePressEvent(QMouseEvent* event) {
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void AssetListRow::mouseReleaseEvent(QMouseEvent* event) {
    // The same tap rule as on the card: press and release with the left button, both within the
    // row.
    const bool tap = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (tap && !isBusy() && m_callbacks.open) m_callbacks.open();
}

void AssetListRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kNeutralBorder, 1));
    painter.setBrush(appColor(AppPalette::kSurface));
    // The row has no hover state, so its 1 px border needs a constant inset of half a pixel.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

}  // namespace corvane
