#pragma once

#include "app/workbench/assets/asset_step_controller.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace corvane {

// The rows of the voice picker: avatar, name and labels, keyed "asset-voice-option-" + id, the
// current voice checked; a tapped row closes the picker with that voice's index.
class AssetVoicePickerBody : public QWidget {
    Q_OBJECT

public:
    static inline const QString kEmptyText = QStringLiteral("暂无可选音色");

    AssetVoicePickerBody(const std::vector<AssetVoiceOption>& voices, const QString& currentId, QWidget* parent = nullptr);
};

// "选择音色" over a black barrier at 0.64; none when dismissed.
QCoro::Task<std::optional<AssetVoiceOption>> showAssetVoicePicker(QWidget* context, std::vector<AssetVoiceOption> voices,
                                                                  QString currentId);

// Loads the voices (the fallback on any failure), then, while context is still shown, opens the
// picker; the chosen voice, none when dismissed or once context is gone.
QCoro::Task<std::optional<AssetVoiceOption>> openVoicePicker(QWidget* context, std::shared_ptr<AssetStepController> assets,
                                                             std::vector<AssetVoiceOption> fallback, QString currentId);

}  // namespace corvane
