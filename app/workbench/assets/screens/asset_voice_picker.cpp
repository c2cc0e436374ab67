/*
 * Chains two waits in one coroutine, the voice load and then the dialog, checking the host widget
 * between them.
 */
#include "app/workbench/assets/screens/asset_voice_picker.h"

#include "app/workbench/kit/voice_picker_dialog.h"

#include <QPointer>

namespace corvane {

QCoro::Task<std::optional<VoiceOption>> chooseVoice(QWidget* context, std::shared_ptr<AssetStepController> assets,
                                                    std::vector<VoiceOption> fallback, VideoPlayerFactory players) {
    // The widget may be destroyed during the load; this pointer then reads null, where the raw one
    // would dangle.
    QPointer<QWidget> screen(context);
    // With null assets nothing is fetched, and this copy goes to the picker as is.
    std::vector<VoiceOption> voices = fallback;
    if (assets) {
        auto loading = assets->fetchVoicesWithFallback(std::move(fallback));
        std::vector<VoiceOption> loaded = co_await std::move(loading);
        voices = std::move(loaded);
    }
    if (!screen || !screen->isVisible()) co_return std::nullopt;
    auto showing = showVoicePicker(screen, std::move(voices), std::move(players));
    std::optional<VoiceOption> chosen = co_await std::move(showing);
    co_return chosen;
}

}  // namespace corvane
