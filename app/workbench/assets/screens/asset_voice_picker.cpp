#include "app/workbench/assets/screens/asset_voice_picker.h"

#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_avatar.h"
#include "app/ui/widgets/app_dialog_route.h"
#include "app/ui/widgets/app_icon_view.h"
#include "app/ui/widgets/app_pressable.h"
#include "app/workbench/kit/workbench_picker_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace corvane {

AssetVoicePickerBody::AssetVoicePickerBody(const std::vector<AssetVoiceOption>& voices, const QString& currentId,
                                           QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(4);
    if (voices.empty()) {
        auto* empty = new QLabel(kEmptyText);
        empty->setAlignment(Qt::AlignCenter);
        empty->setMinimumHeight(96);
        empty->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(appColor(AppPalette::kMutedText).name()));
        column->addWidget(empty);
        return;
    }
    for (std::size_t i = 0; i < voices.size(); ++i) {
        const auto& voice = voices[i];
        auto* content = new QWidget;
        auto* row = new QHBoxLayout(content);
        row->setContentsMargins(12, 8, 16, 8);
        row->setSpacing(12);
        const QString avatar = voice.avatarUrl.trimmed();
        row->addWidget(new AppAvatar(avatar.isEmpty() ? std::nullopt : std::optional(avatar), 36));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* name = new QLabel(voice.name);
        name->setStyleSheet(QStringLiteral("color: %1; font-size: 14px;").arg(appColor(AppPalette::kMainText).name()));
        texts->addWidget(name);
        if (!voice.description.isEmpty()) {
            auto* labels = new QLabel(voice.description);
            labels->setStyleSheet(
                QStringLiteral("color: %1; font-size: 12px;").arg(appColor(AppPalette::kMutedText).name()));
            texts->addWidget(labels);
        }
        row->addLayout(texts, 1);
        if (!currentId.isEmpty() && voice.id == currentId)
            row->addWidget(new AppIconView(AppGlyph::check, 18, appColor(AppPalette::kAccent)));
        auto* pressable = new AppPressable(content);
        pressable->setObjectName(QStringLiteral("asset-voice-option-") + voice.id);
        pressable->setSemanticLabel(voice.name);
        pressable->setBorderRadius(8);
        const auto index = static_cast<qlonglong>(i);
        connect(pressable, &AppPressable::tapped, pressable,
                [pressable, index] { AppDialogRoute::popFrom(pressable, QVariant::fromValue(index)); });
        column->addWidget(pressable);
    }
}

QCoro::Task<std::optional<AssetVoiceOption>> showAssetVoicePicker(QWidget* context, std::vector<AssetVoiceOption> voices,
                                                                  QString currentId) {
    auto* dialog = new WorkbenchPickerDialog({.title = QStringLiteral("选择音色"),
                                              .body = new AssetVoicePickerBody(voices, currentId),
                                              .bodyMode = WorkbenchPickerDialogBodyMode::flexible,
                                              .maxWidth = 420,
                                              .maxHeight = 560,
                                              .scrollBodyWhenCompact = true});
    const auto chosen = co_await showAppDialog<qlonglong>(context, dialog, {.barrierColor = QColor(0, 0, 0, 163)});
    if (!chosen || *chosen < 0 || static_cast<std::size_t>(*chosen) >= voices.size()) co_return std::nullopt;
    co_return voices[static_cast<std::size_t>(*chosen)];
}

QCoro::Task<std::optional<AssetVoiceOption>> openVoicePicker(QWidget* context, std::shared_ptr<AssetStepController> assets,
                                                             std::vector<AssetVoiceOption> fallback, QString currentId) {
    QPointer<QWidget> screen(context);
    std::vector<AssetVoiceOption> voices = fallback;
    if (assets) {
        auto loading = assets->fetchVoicesWithFallback(std::move(fallback));
        std::vector<AssetVoiceOption> loaded = co_await std::move(loading);
        voices = std::move(loaded);
    }
    if (!screen || !screen->isVisible()) co_return std::nullopt;
    auto showing = showAssetVoicePicker(screen, std::move(voices), std::move(currentId));
    std::optional<AssetVoiceOption> chosen = co_await std::move(showing);
    co_return chosen;
}

}  // namespace corvane
