#include "app/workbench/assets/style_tiles.h"

#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_icon_view.h"
#include "app/ui/widgets/app_pressable.h"
#include "app/ui/widgets/app_spinner.h"
#include "app/workbench/kit/workbench_asset_image.h"

#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvane {
namespace {

QString labelStyle(QRgb color, int size) {
    return QStringLiteral("color: %1; font-size: %2px;").arg(appColor(color).name()).arg(size);
}

}  // namespace

StyleTile::StyleTile(StyleTileConfig config, QWidget* parent) : QWidget(parent), m_config(std::move(config)) {
    const auto& entry = m_config.entry;
    setObjectName(QStringLiteral("style-tile-") + QString::number(entry.styleId));
    setFixedWidth(kWidth);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(4, 4, 4, 8);
    column->setSpacing(6);
    m_thumbnail = new WorkbenchAssetImage({.key = QStringLiteral("style-tile-image-") + QString::number(entry.styleId),
                                           .source = entry.imageUrl,
                                           .fit = AppImageFit::cover,
                                           .use = AppImageUseCase::thumbnail});
    m_thumbnail->setFixedHeight(kThumbnailHeight);
    column->addWidget(m_thumbnail);
    auto* name = new QLabel(entry.name);
    name->setAlignment(Qt::AlignCenter);
    name->setStyleSheet(labelStyle(m_config.selected ? AppPalette::kAccent : AppPalette::kMainText, 13));
    column->addWidget(name);

    m_pressable = new AppPressable(content, this);
    m_pressable->setSemanticLabel(QStringLiteral("选择风格 ") + entry.name);
    m_pressable->setBorderRadius(10);
    if (m_config.onChoose) {
        connect(m_pressable, &AppPressable::tapped, this, [this] { m_config.onChoose(); });
    } else {
        m_pressable->setTapEnabled(false);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pressable);

    if (m_config.busy) {
        auto* overlay = new QWidget(m_thumbnail);
        overlay->setObjectName(QStringLiteral("style-tile-busy-") + QString::number(entry.styleId));
        overlay->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 120);"));
        auto* center = new QVBoxLayout(overlay);
        center->addWidget(new AppSpinner, 0, Qt::AlignCenter);
        overlay->setGeometry(0, 0, kWidth - 8, kThumbnailHeight);
    }
    if (m_config.selected) {
        auto* check = new AppIconView(AppGlyph::check, 16, appColor(AppPalette::kBackground), this);
        check->setObjectName(QStringLiteral("style-tile-check-") + QString::number(entry.styleId));
        check->setAttribute(Qt::WA_StyledBackground);
        check->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;").arg(appColor(AppPalette::kAccent).name()));
        check->setGeometry(10, 10, 20, 20);
    }
    if (entry.isCustom) {
        m_delete = new QToolButton(this);
        m_delete->setObjectName(QStringLiteral("delete-custom-style-") + QString::number(entry.styleId));
        m_delete->setToolTip(QStringLiteral("删除风格"));
        m_delete->setText(m_config.deleting ? QStringLiteral("⌛") : QStringLiteral("✕"));
        m_delete->setEnabled(!m_config.deleting && m_config.onDelete);
        m_delete->setStyleSheet(QStringLiteral("QToolButton { color: %1; background: rgba(0,0,0,150); border: none;"
                                               " border-radius: 11px; font-size: 12px; }")
                                    .arg(appColor(AppPalette::kMainText).name()));
        m_delete->setGeometry(kWidth - 32, 10, 22, 22);
        if (m_config.onDelete) connect(m_delete, &QToolButton::clicked, this, [this] { m_config.onDelete(); });
    }
    for (auto* above : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (above != m_pressable) above->raise();
}

void StyleTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal border = m_config.selected ? 2.5 : 1.0;
    painter.setPen(QPen(appColor(m_config.selected ? AppPalette::kAccent : AppPalette::kBorder), border));
    painter.setBrush(appColor(AppPalette::kSurface));
    painter.drawRoundedRect(QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2), 10, 10);
}

StyleCreateCard::StyleCreateCard(std::function<void()> onCreate, QWidget* parent) : QWidget(parent) {
    setFixedWidth(StyleTile::kWidth);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(8, 24, 8, 24);
    auto* plus = new AppIconView(AppGlyph::add, 28, appColor(AppPalette::kAccent));
    column->addWidget(plus, 0, Qt::AlignHCenter);
    auto* text = new QLabel(QStringLiteral("点击创建画面风格"));
    text->setAlignment(Qt::AlignCenter);
    text->setStyleSheet(labelStyle(AppPalette::kMutedText, 13));
    column->addWidget(text);
    m_pressable = new AppPressable(content, this);
    m_pressable->setObjectName(QStringLiteral("create-custom-style-card"));
    m_pressable->setSemanticLabel(QStringLiteral("点击创建画面风格"));
    m_pressable->setBorderRadius(10);
    m_pressable->setAttribute(Qt::WA_StyledBackground);
    m_pressable->setStyleSheet(QStringLiteral("#create-custom-style-card { border: 1px dashed %1; border-radius: 10px; }")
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
