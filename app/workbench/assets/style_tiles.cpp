#include "app/workbench/assets/style_tiles.h"

#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_label.h"
#include "app/ui/widgets/app_icon_button.h"
#include "app/ui/widgets/app_icon_view.h"
#include "app/ui/widgets/app_pressable.h"
#include "app/ui/widgets/app_spinner.h"
#include "app/workbench/kit/workbench_asset_image.h"
#include "app/workbench/kit/workbench_icons.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace corvane {
namespace {

QLabel* nameLabel(const QString& name, int size, int weight, QRgb color) {
    auto* label = appLabel(name, {.size = size, .weight = weight, .lineHeight = 1.3, .color = appColor(color)});
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// The black veil at 45 % with a small spinner over a preview that is still being generated.
QWidget* generatingVeil(QWidget* over, const QString& key) {
    auto* veil = new QWidget(over);
    veil->setObjectName(key);
    veil->setAttribute(Qt::WA_StyledBackground);
    veil->setStyleSheet(QStringLiteral("#%1 { background: rgba(0, 0, 0, 115); }").arg(key));
    auto* center = new QVBoxLayout(veil);
    center->addWidget(new AppSpinner, 0, Qt::AlignCenter);
    return veil;
}

AppIconButton* makeDeleteButton(const StyleTileConfig& config, int box, int glyph, QWidget* parent) {
    const QIcon icon = workbenchIcon(config.deleting ? WorkbenchGlyph::hourglass : WorkbenchGlyph::deleteOutline);
    auto* button = new AppIconButton(icon, QStringLiteral("删除风格"), parent);
    button->setObjectName(QStringLiteral("delete-custom-style-") + QString::number(config.entry.styleId));
    button->setSquareSize(box);
    button->setGlyphSize(glyph);
    button->setColor(appColor(AppPalette::kMainText));
    button->setAttribute(Qt::WA_StyledBackground);
    button->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 160); border-radius: %1px;").arg(box / 2));
    button->setEnabled(!config.deleting && config.onDelete);
    if (config.onDelete) QObject::connect(button, &AppIconButton::clicked, button, [on = config.onDelete] { on(); });
    return button;
}

AppPressable* tilePressable(QWidget* content, const StyleTileConfig& config, QWidget* parent) {
    auto* pressable = new AppPressable(content, parent);
    pressable->setSemanticLabel(QStringLiteral("选择风格 ") + config.entry.name);
    pressable->setBorderRadius(8);
    if (config.onChoose) {
        QObject::connect(pressable, &AppPressable::tapped, pressable, [on = config.onChoose] { on(); });
    } else {
        pressable->setTapEnabled(false);
    }
    return pressable;
}

WorkbenchAssetImage* preview(const StylePickerEntry& entry) {
    return new WorkbenchAssetImage({.key = QStringLiteral("style-tile-image-") + QString::number(entry.styleId),
                                    .source = entry.imageUrl,
                                    .fit = AppImageFit::cover,
                                    .use = AppImageUseCase::thumbnail});
}

void paintFrame(QWidget* tile, bool selected, qreal selectedWidth) {
    QPainter painter(tile);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal border = selected ? selectedWidth : 1.0;
    const QRectF frame = QRectF(tile->rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    painter.setBrush(appColor(AppPalette::kSurface));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(frame, 8, 8);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(appColor(selected ? AppPalette::kAccent : AppPalette::kBorder), border));
    painter.drawRoundedRect(frame, 8, 8);
}

void raiseAbovePressable(QWidget* tile, QWidget* pressable) {
    for (auto* above : tile->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (above != pressable) above->raise();
}

}  // namespace

StyleTileFrame::StyleTileFrame(StyleTileConfig config, Look look, QWidget* parent)
    : QWidget(parent), m_config(std::move(config)), m_look(std::move(look)) {
    const QString id = QString::number(m_config.entry.styleId);
    setObjectName(m_look.keyPrefix + QStringLiteral("card-") + id);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(2, 2, 2, m_look.bottomInset);
    column->setSpacing(6);
    m_thumbnail = preview(m_config.entry);
    column->addWidget(m_thumbnail, 1);
    column->addWidget(nameLabel(m_config.entry.name, m_look.nameSize, m_config.selected ? 800 : m_look.nameWeight,
                                m_config.selected ? AppPalette::kAccent : AppPalette::kMainText));
    m_pressable = tilePressable(content, m_config, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pressable);
    if (m_config.generating) m_veil = generatingVeil(this, m_look.keyPrefix + QStringLiteral("veil-") + id);
    if (m_config.deletable) m_delete = makeDeleteButton(m_config, m_look.deleteBox, m_look.deleteGlyph, this);
}

void StyleTileFrame::raiseOverlays() { raiseAbovePressable(this, m_pressable); }

void StyleTileFrame::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_veil) m_veil->setGeometry(m_thumbnail->geometry().translated(m_pressable->pos()));
    if (m_delete) m_delete->move(deleteRight() - m_delete->width(), 8);
}

void StyleTileFrame::paintEvent(QPaintEvent*) { paintFrame(this, m_config.selected, m_look.selectedBorder); }

StyleOptionTile::StyleOptionTile(StyleTileConfig config, QWidget* parent)
    : StyleTileFrame(std::move(config),
                     {.keyPrefix = QStringLiteral("storyboard-desktop-style-"), .nameSize = 13, .nameWeight = 500,
                      .bottomInset = 8, .deleteBox = 28, .deleteGlyph = 16, .selectedBorder = 1.5},
                     parent) {
    if (m_config.selected) {
        m_marker = new QWidget(this);
        m_marker->setObjectName(QStringLiteral("storyboard-desktop-style-marker-") + QString::number(m_config.entry.styleId));
        m_marker->setAttribute(Qt::WA_StyledBackground);
        m_marker->setStyleSheet(QStringLiteral("background: %1; border-radius: 1px;").arg(appColor(AppPalette::kAccent).name()));
    }
    raiseOverlays();
}

void StyleOptionTile::resizeEvent(QResizeEvent* event) {
    StyleTileFrame::resizeEvent(event);
    if (m_marker) m_marker->setGeometry(10, height() - 7, width() - 20, 3);
}

StylePickerItem::StylePickerItem(StyleTileConfig config, QWidget* parent)
    : StyleTileFrame(std::move(config),
                     {.keyPrefix = QStringLiteral("storyboard-mobile-style-"), .nameSize = 15, .nameWeight = 800,
                      .bottomInset = 10, .deleteBox = 36, .deleteGlyph = 18, .selectedBorder = 2.0},
                     parent) {
    if (m_config.selected) {
        m_check = new AppIconView(AppGlyph::check, 16, appColor(AppPalette::kBackground), this);
        m_check->setObjectName(QStringLiteral("storyboard-mobile-style-check-") + QString::number(m_config.entry.styleId));
        m_check->setAttribute(Qt::WA_StyledBackground);
        m_check->setStyleSheet(QStringLiteral("background: %1; border-radius: 12px;").arg(appColor(AppPalette::kAccent).name()));
        m_check->setFixedSize(24, 24);
    }
    raiseOverlays();
}

int StylePickerItem::deleteRight() const { return m_check ? width() - 8 - m_check->width() - 6 : width() - 8; }

void StylePickerItem::resizeEvent(QResizeEvent* event) {
    StyleTileFrame::resizeEvent(event);
    if (m_check) m_check->move(width() - 8 - m_check->width(), 8);
}

StylePickerCreateButton::StylePickerCreateButton(std::function<void()> onCreate, int textSize, QWidget* parent)
    : QWidget(parent) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(8, 8, 8, 8);
    column->addStretch(1);
    column->addWidget(new AppIconView(AppGlyph::add, 28, appColor(AppPalette::kAccent)), 0, Qt::AlignHCenter);
    auto* text = nameLabel(QStringLiteral("点击创建画面风格"), textSize, 500, AppPalette::kMutedText);
    text->setWordWrap(true);
    column->addWidget(text);
    column->addStretch(1);
    m_pressable = new AppPressable(content, this);
    m_pressable->setObjectName(QStringLiteral("create-custom-style-card"));
    m_pressable->setSemanticLabel(QStringLiteral("点击创建画面风格"));
    m_pressable->setBorderRadius(8);
    m_pressable->setAttribute(Qt::WA_StyledBackground);
    m_pressable->setStyleSheet(QStringLiteral("#create-custom-style-card { border: 1px dashed %1; border-radius: 8px; }")
                                   .arg(appColor(AppPalette::kOutlineStrong).name()));
    if (onCreate) {
        connect(m_pressable, &AppPressable::tapped, this, [onCreate] { onCreate(); });
    } else {
        m_pressable->setTapEnabled(false);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pressable);
}

}  // namespace corvane
