#include "app/workbench/assets/style_settings_sheet.h"

#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_pressable.h"
#include "app/ui/widgets/app_scroll_style.h"
#include "app/workbench/kit/workbench_asset_image.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace corvane {
namespace {

QLabel* text(const QString& content, QRgb color, int size, int weight = 400) {
    auto* label = new QLabel(content);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; font-weight: %3;")
                             .arg(appColor(color).name())
                             .arg(size)
                             .arg(weight));
    return label;
}

// The small frame whose proportions follow the ratio.
class RatioFrame : public QWidget {
public:
    RatioFrame(const QString& ratio, QWidget* parent = nullptr) : QWidget(parent), m_ratio(ratio) {
        setFixedSize(28, 28);
    }
    bool selected = false;

protected:
    void paintEvent(QPaintEvent*) override {
        const auto [w, h] = styleRatioProportions(m_ratio);
        const qreal scale = 22.0 / std::max(w, h);
        const QSizeF size(w * scale, h * scale);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(appColor(selected ? AppPalette::kAccent : AppPalette::kMutedText), 1.5));
        painter.drawRoundedRect(QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size), 2, 2);
    }

private:
    QString m_ratio;
};

}  // namespace

const std::vector<StyleRatioOption>& styleRatioOptions() {
    static const std::vector<StyleRatioOption> options{
        {QStringLiteral("9:16"), QStringLiteral("9:16 竖屏")},  {QStringLiteral("16:9"), QStringLiteral("16:9 宽屏")},
        {QStringLiteral("21:9"), QStringLiteral("21:9 电影宽屏")}, {QStringLiteral("4:3"), QStringLiteral("4:3 传统")},
        {QStringLiteral("3:4"), QStringLiteral("3:4 竖屏")},    {QStringLiteral("1:1"), QStringLiteral("1:1 方形")},
    };
    return options;
}

std::pair<int, int> styleRatioProportions(const QString& ratio) {
    const auto parts = ratio.split(u':');
    if (parts.size() != 2) return {1, 1};
    bool okW = false;
    bool okH = false;
    const int w = parts[0].toInt(&okW);
    const int h = parts[1].toInt(&okH);
    if (!okW || !okH || w <= 0 || h <= 0) return {1, 1};
    return {w, h};
}

StyleSettingsSheet::StyleSettingsSheet(StyleSettingsSheetConfig config, QWidget* parent)
    : QWidget(parent), m_config(std::move(config)) {
    setObjectName(QStringLiteral("storyboard-mobile-settings"));
    // A scrolling list above the fixed "保存设置".
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    auto* scroll = appVerticalScrollArea(list);
    scroll->setObjectName(QStringLiteral("storyboard-mobile-settings-list"));
    outer->addWidget(scroll, 1);

    if (m_config.configLoadFailed) {
        auto* warning = new QWidget;
        warning->setObjectName(QStringLiteral("storyboard-mobile-settings-load-warning"));
        auto* row = new QHBoxLayout(warning);
        row->setContentsMargins(12, 6, 6, 6);
        row->addWidget(text(QStringLiteral("配置加载失败，当前显示默认值"), AppPalette::kError, 12), 1);
        auto* retry = new AppButton(QStringLiteral("重试"), AppButtonVariant::text, AppButtonSize::small);
        retry->setObjectName(QStringLiteral("storyboard-mobile-settings-retry"));
        if (m_config.onRetry) connect(retry, &AppButton::clicked, this, [this] { m_config.onRetry(); });
        retry->setEnabled(static_cast<bool>(m_config.onRetry));
        row->addWidget(retry);
        column->addWidget(warning);
    }

    auto* ratioHead = new QHBoxLayout;
    auto* ratioTitle = new QVBoxLayout;
    ratioTitle->setSpacing(2);
    ratioTitle->addWidget(text(QStringLiteral("画面比例"), AppPalette::kMutedText, 12, 600));
    ratioTitle->addWidget(text(QStringLiteral("选择成片尺寸"), AppPalette::kMainText, 21, 800));
    ratioHead->addLayout(ratioTitle, 1);
    m_currentRatio = text(m_config.ratio, AppPalette::kAccent, 20, 800);
    m_currentRatio->setObjectName(QStringLiteral("storyboard-mobile-settings-current-ratio"));
    ratioHead->addWidget(m_currentRatio, 0, Qt::AlignBottom);
    column->addLayout(ratioHead);
    auto* ratioGrid = new QWidget;
    ratioGrid->setObjectName(QStringLiteral("storyboard-mobile-settings-ratio-grid"));
    auto* grid = new QGridLayout(ratioGrid);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(8);
    int index = 0;
    for (const auto& option : styleRatioOptions()) {
        auto* content = new QWidget;
        auto* row = new QHBoxLayout(content);
        row->setContentsMargins(10, 8, 10, 8);
        row->addWidget(new RatioFrame(option.value));
        row->addWidget(text(option.label, AppPalette::kMainText, 12), 1);
        auto* tile = new AppPressable(content);
        tile->setObjectName(QStringLiteral("storyboard-mobile-settings-ratio-") + option.value);
        tile->setSemanticLabel(QStringLiteral("选择 ") + option.value + QStringLiteral(" 画面比例"));
        tile->setBorderRadius(8);
        const QString value = option.value;
        connect(tile, &AppPressable::tapped, this, [this, value] {
            setRatio(value);
            if (m_config.onRatio) m_config.onRatio(value);
        });
        grid->addWidget(tile, index / 3, index % 3);
        ++index;
    }
    column->addWidget(ratioGrid);

    auto* styleHead = new QHBoxLayout;
    auto* styleTitle = new QVBoxLayout;
    styleTitle->setSpacing(2);
    styleTitle->addWidget(text(QStringLiteral("画面风格"), AppPalette::kMutedText, 12, 600));
    styleTitle->addWidget(text(m_config.styleName.value_or(QStringLiteral("选择画面风格")), AppPalette::kMainText, 21, 800));
    styleHead->addLayout(styleTitle, 1);
    auto* all = new AppButton(QStringLiteral("查看全部"), AppButtonVariant::text, AppButtonSize::small);
    all->setObjectName(QStringLiteral("storyboard-mobile-settings-style-all"));
    all->setEnabled(static_cast<bool>(m_config.onOpenStylePicker));
    if (m_config.onOpenStylePicker) connect(all, &AppButton::clicked, this, [this] { m_config.onOpenStylePicker(); });
    styleHead->addWidget(all);
    column->addLayout(styleHead);

    const QString styleName = m_config.styleName.value_or(QString());
    auto* card = new QWidget;
    card->setFixedHeight(92);
    auto* cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(10, 10, 10, 10);
    auto* thumbnail = new WorkbenchAssetImage({.key = QStringLiteral("storyboard-mobile-settings-style-image"),
                                               .source = m_config.styleImageUrl,
                                               .use = AppImageUseCase::thumbnail});
    thumbnail->setFixedSize(76, 76);
    cardRow->addWidget(thumbnail);
    auto* cardText = new QVBoxLayout;
    cardText->addWidget(text(styleName.isEmpty() ? QStringLiteral("选择画面风格") : styleName, AppPalette::kMainText, 18, 800));
    cardText->addWidget(text(QStringLiteral("自然光影 · 电影质感"), AppPalette::kMutedText, 13));
    cardRow->addLayout(cardText, 1);
    cardRow->addWidget(text(QStringLiteral("›"), AppPalette::kMutedText, 22, 400));
    auto* styleCard = new AppPressable(card);
    styleCard->setObjectName(QStringLiteral("storyboard-mobile-settings-style"));
    styleCard->setSemanticLabel(QStringLiteral("选择画面风格 ") + styleName);
    styleCard->setBorderRadius(10);
    styleCard->setAttribute(Qt::WA_StyledBackground);
    styleCard->setStyleSheet(QStringLiteral("#storyboard-mobile-settings-style { background: %1; border-radius: 10px; }")
                                 .arg(appColor(AppPalette::kSurface).name()));
    if (m_config.onOpenStylePicker) {
        connect(styleCard, &AppPressable::tapped, this, [this] { m_config.onOpenStylePicker(); });
    } else {
        styleCard->setTapEnabled(false);
    }
    column->addWidget(styleCard);

    auto* create = new AppButton(QStringLiteral("上传参考图，创建专属风格"), AppButtonVariant::outline);
    create->setObjectName(QStringLiteral("storyboard-mobile-settings-create-style"));
    create->setEnabled(static_cast<bool>(m_config.onCreateStyle));
    if (m_config.onCreateStyle) connect(create, &AppButton::clicked, this, [this] { m_config.onCreateStyle(); });
    column->addWidget(create);

    column->addStretch(1);
    auto* footer = new QWidget(this);
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(16, 8, 16, 16);
    auto* save = new AppButton(QStringLiteral("保存设置"), AppButtonVariant::primary, AppButtonSize::large, footer);
    save->setObjectName(QStringLiteral("storyboard-mobile-settings-save"));
    save->setFixedHeight(48);
    save->setEnabled(static_cast<bool>(m_config.onSave));
    if (m_config.onSave) connect(save, &AppButton::clicked, this, [this] { m_config.onSave(); });
    footerRow->addWidget(save);
    outer->addWidget(footer);
    markRatios();
}

void StyleSettingsSheet::setRatio(const QString& ratio) {
    m_config.ratio = ratio;
    if (m_currentRatio) m_currentRatio->setText(ratio);
    markRatios();
}

void StyleSettingsSheet::markRatios() {
    for (const auto& option : styleRatioOptions()) {
        auto* tile = findChild<AppPressable*>(QStringLiteral("storyboard-mobile-settings-ratio-") + option.value);
        if (!tile) continue;
        const bool selected = option.value == m_config.ratio;
        tile->setProperty("selected", selected);
        tile->setAttribute(Qt::WA_StyledBackground);
        tile->setStyleSheet(QStringLiteral("#%4 { background: %1; border: %2px solid %3; border-radius: 8px; }")
                                .arg(appColor(AppPalette::kSurface).name())
                                .arg(selected ? 2 : 1)
                                .arg(appColor(selected ? AppPalette::kAccent : AppPalette::kBorder).name())
                                .arg(tile->objectName().replace(u':', QStringLiteral("\\:"))));
        for (auto* frame : tile->findChildren<QWidget*>()) {
            if (auto* ratioFrame = dynamic_cast<RatioFrame*>(frame)) {
                ratioFrame->selected = selected;
                ratioFrame->update();
            }
        }
    }
}

}  // namespace corvane
