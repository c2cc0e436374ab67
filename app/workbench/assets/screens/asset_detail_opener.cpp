/*
 * Opens the detail panel of an asset and connects its actions to the asset controller, the file
 * dialogs and the page. openAssetDetailWithVoice refreshes the record, fills in the voice, shows
 * the panel and then lets followPage keep it up to date. The callbacks are built before the panel
 * exists, so they ask for their widget at the moment they run. The coroutines own their arguments
 * by value and hold widgets through QPointer, because a panel or screen can be destroyed while
 * they wait.
 */
#include "app/workbench/assets/screens/asset_detail_opener.h"

#include "app/core/app_exceptions.h"
#include "app/ui/toast/app_toast.h"
#include "app/ui/widgets/app_dialog_route.h"
#include "app/workbench/assets/asset_image_download.h"
#include "app/workbench/assets/asset_step_controller.h"
#include "app/workbench/assets/asset_step_shared.h"
#include "app/workbench/assets/screens/asset_command_feedback.h"
#include "app/workbench/assets/screens/asset_voice_picker.h"
#include "app/workbench/core/workbench_controller.h"
#include "app/workbench/core/workbench_task_supervisor_state.h"
#include "platform/file_dialogs.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>

namespace corvane {

namespace {

// Takes a fresh snapshot of the page around the given asset. Without a page the project and script
// ids come from a default state, and tasks stay empty unless both a supervisor and a project id
// are present.
AssetDetailPanelInput panelInputOf(const AssetDetailServices& services, const WorkbenchAsset& asset) {
    const WorkbenchState state = services.page ? services.page->currentState() : WorkbenchState{};
    AssetDetailPanelInput input{.asset = asset,
                                .projectId = state.projectId,
                                .scriptCopyId = state.scriptCopyId,
                                .scriptVersion = state.scriptVersion,
                                .siblings = assetsOfKind(state, asset.kind),
                                .tasks = {},
                                .imageModelLabel = services.imageModelLabel ? services.imageModelLabel() : QString()};
    if (services.supervisor && state.projectId) input.tasks = services.supervisor->tasksFor(*state.projectId);
    return input;
}

// The newest record of the panel's asset in the page's lists; the panel's own while it is gone.
WorkbenchAsset currentRecordOf(const AssetDetailServices& services, const WorkbenchAsset& shown) {
    if (!services.page) return shown;
    // The local copy keeps the state alive while its list is searched and the match is copied out.
    const WorkbenchState state = services.page->currentState();
    const auto& list = assetsOfKind(state, shown.kind);
    const auto found = std::find_if(list.begin(), list.end(), [&](const WorkbenchAsset& a) { return a.id == shown.id; });
    return found == list.end() ? shown : *found;
}

// An empty result without an exception covers a missing picker, a cancelled choice, a vanished
// widget and a file over the limit; a file that cannot be read throws StateError instead.
QCoro::Task<std::optional<WorkbenchAsset>> uploadIntoSlot(std::shared_ptr<AssetStepController> assets,
                                                          std::shared_ptr<platform::FilePicker> picker,
                                                          QPointer<QWidget> context, WorkbenchAsset asset, int slot) {
    if (!picker) co_return std::nullopt;
    platform::FilePickRequest request;
    request.title = QStringLiteral("选择图片");
    request.extensions = QStringList{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                     QStringLiteral("webp")};
    request.filterName = QStringLiteral("图片");
    auto picking = picker->pickFiles(request, context.data());
    const std::optional<QStringList> picked = co_await std::move(picking);
    // The context is tested again here because the widget may have been destroyed while the file
    // dialog was open.
    if (!picked || picked->isEmpty() || picked->front().isEmpty() || !context) co_return std::nullopt;
    const QString path = picked->front();
    QFile file(path);
    // Refuses a large file before any of it is loaded. A file that does not exist has size 0,
    // passes this test and fails at open below.
    if (file.size() > kAssetUploadMaxBytes) {
        AppToast::show(context, {.tone = AppFeedbackTone::warning, .message = QStringLiteral("图片不能超过 20MB")});
        co_return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) throw StateError(QStringLiteral("图片读取失败"));
    // Read one byte past the limit: a file that grew since its size was read is still refused.
    const QByteArray bytes = file.read(kAssetUploadMaxBytes + 1);
    // QFile::read returns an empty array on error, so this one test catches a failed read as well
    // as an empty file.
    if (bytes.isEmpty() || bytes.size() > kAssetUploadMaxBytes) throw StateError(QStringLiteral("图片读取失败"));
    auto uploading = assets->uploadAssetImage(std::move(asset), bytes, QFileInfo(path).fileName(), slot);
    std::optional<WorkbenchAsset> uploaded = co_await std::move(uploading);
    co_return uploaded;
}

// An empty path means that nothing was saved. The project test comes before the one for the
// services, so the user is told about a missing project even when the repository or panels are
// absent.
QCoro::Task<QString> downloadSlot(std::shared_ptr<WorkbenchV2AssetRepository> repository,
                                  std::shared_ptr<platform::FilePanels> panels, std::shared_ptr<WorkbenchController> page,
                                  QPointer<QWidget> context, WorkbenchAsset asset, int slot) {
    const auto projectId = page ? page->currentState().projectId : std::nullopt;
    if (!projectId) {
        if (context)
            AppToast::show(context, {.tone = AppFeedbackTone::warning, .message = QStringLiteral("当前项目尚未创建，无法下载图片")});
        co_return QString();
    }
    if (!repository || !panels) co_return QString();
    // panels is passed on as a plain reference; the shared pointer held by this coroutine keeps
    // the object alive until the save has finished.
    auto saving = saveAssetImage(repository, *panels, *projectId, std::move(asset), slot, context.data());
    QString path = co_await std::move(saving);
    co_return path;
}

QCoro::Task<std::optional<WorkbenchAsset>> chooseVideoReference(std::shared_ptr<AssetStepController> assets,
                                                                QPointer<QWidget> context, WorkbenchAsset asset,
                                                                int slot) {
    auto choosing = assets->selectVideoReferenceImage(std::move(asset), slot);
    const WorkbenchCommandOutcome<WorkbenchAsset> outcome = co_await std::move(choosing);
    // Only an applied outcome that carries an asset counts as success. Everything else, including
    // an applied one without a value, goes to the message helper and returns nothing.
    if (outcome.status == WorkbenchCommandStatus::applied && outcome.value) co_return *outcome.value;
    toastCommandOwnMessage(context.data(), outcome);
    co_return std::nullopt;
}

QCoro::Task<std::optional<AssetVoiceChoice>> pickVoiceFor(std::shared_ptr<AssetStepController> assets,
                                                          QPointer<QWidget> context) {
    auto opening = chooseVoice(context, std::move(assets), {});
    const std::optional<VoiceOption> voice = co_await std::move(opening);
    if (!voice) co_return std::nullopt;
    co_return AssetVoiceChoice{.id = voice->id, .name = voice->name, .avatarUrl = voice->avatarUrl};
}

// Keeps an open panel's tasks, list and image model label in step with the page.
void followPage(AssetDetailPanel* panel, const AssetDetailServices& services) {
    QPointer<AssetDetailPanel> guard(panel);
    // Only what the panel shows of the page: a rebuild for every notice would take the focus
    // from the field being typed in.
    auto shown = std::make_shared<AssetDetailPanelInput>(panelInputOf(services, panel->currentAsset()));
    const auto refresh = [guard, services, shown] {
        if (!guard) return;
        // Built around the asset the panel holds now, not the one it was opened with. That asset
        // is left out of the comparison below, which covers only what comes from outside the
        // panel.
        AssetDetailPanelInput next = panelInputOf(services, guard->currentAsset());
        if (next.tasks == shown->tasks && next.siblings == shown->siblings && next.projectId == shown->projectId &&
            next.scriptCopyId == shown->scriptCopyId && next.scriptVersion == shown->scriptVersion &&
            next.imageModelLabel == shown->imageModelLabel)
            return;
        *shown = next;
        // shown is updated first: next is moved away here, and a notice raised during setInput
        // would then find nothing changed and return.
        guard->setInput(std::move(next));
    };
    // With the panel as the receiver, Qt drops this connection when the panel is destroyed.
    if (services.page)
        QObject::connect(services.page.get(), &platform::NotifierBase::changed, panel, [refresh] { refresh(); });
    if (services.supervisor) {
        // The supervisor's listener is not tied to the panel's lifetime, so it is removed by hand
        // when the panel is destroyed. The weak pointer lets that handler do nothing if the
        // supervisor has gone first. A listener number of 0 is treated as not registered.
        const std::weak_ptr<WorkbenchTaskSupervisorState> supervisor = services.supervisor;
        const int listener = services.supervisor->addChangeListener([refresh] { refresh(); });
        if (listener != 0)
            QObject::connect(panel, &QObject::destroyed, [supervisor, listener] {
                if (const auto alive = supervisor.lock()) alive->removeChangeListener(listener);
            });
    }
}

}  // namespace

// Looks up the voice only for a character that has a voice id but lacks its name or avatar; other
// assets come back untouched. A match overwrites both fields, even if only one was blank, and
// without a match they stay as they were.
QCoro::Task<WorkbenchAsset> fillCharacterVoice(std::shared_ptr<AssetStepController> assets, WorkbenchAsset asset) {
    if (asset.kind != WorkbenchAssetKind::character || !asset.voiceId) co_return asset;
    if (!asset.detailText1.trimmed().isEmpty() && !asset.detailText2.trimmed().isEmpty()) co_return asset;
    if (!assets) co_return asset;
    auto loading = assets->fetchVoicesWithFallback({});
    const std::vector<VoiceOption> voices = co_await std::move(loading);
    const auto found = std::find_if(voices.begin(), voices.end(), [&](const VoiceOption& voice) {
        bool ok = false;
        // A voice id that is not a number parses as 0, so without the ok test it would match an
        // asset whose voiceId is 0. The conversion stands on the left so that ok is set before it
        // is read.
        return voice.id.toLongLong(&ok) == *asset.voiceId && ok;
    });
    if (found != voices.end()) {
        asset.detailText1 = found->name;
        asset.detailText2 = found->avatarUrl;
    }
    co_return asset;
}

// services.assets must be set, since the callbacks use it unchecked. They hold the services by
// shared pointer and can therefore outlive the services argument.
AssetDetailPanelCallbacks assetDetailPanelCallbacks(AssetDetailServices services, std::function<QWidget*()> context) {
    const auto assets = services.assets;
    // Calls context anew each time, so a callback sees the current widget, or null once it is
    // gone.
    const auto contextNow = [context] { return QPointer<QWidget>(context ? context() : nullptr); };
    AssetDetailPanelCallbacks callbacks;
    callbacks.generate = [assets, contextNow](WorkbenchAsset asset) {
        QPointer<QWidget> panel = contextNow();
        AppDialogRoute* route = panel ? AppDialogRoute::of(panel) : nullptr;
        // The page shows the progress; a failure is told over the page, not the closed panel.
        QPointer<QWidget> page = route ? route->context() : nullptr;
        if (route) route->pop();
        toldCommandOutcome(assets->generateAssetMainImage(std::move(asset)), page, QStringLiteral("生图失败，请稍后重试"));
    };
    callbacks.upload = [assets, picker = services.imagePicker, contextNow](WorkbenchAsset asset, int slot) {
        return uploadIntoSlot(assets, picker, contextNow(), std::move(asset), slot);
    };
    callbacks.download = [repository = services.repository, panels = services.savePanels, page = services.page,
                          contextNow](WorkbenchAsset asset, int slot) {
        return downloadSlot(repository, panels, page, contextNow(), std::move(asset), slot);
    };
    callbacks.selectVideoReference = [assets, contextNow](WorkbenchAsset asset, int slot) {
        return chooseVideoReference(assets, contextNow(), std::move(asset), slot);
    };
    callbacks.regenerate = [assets](WorkbenchAsset asset, int slot) {
        return assets->regenerateAssetGridSlot(std::move(asset), slot);
    };
    callbacks.cancelQueued = [assets](WorkbenchAsset asset, int slot) { assets->cancelQueuedGridRegeneration(asset, slot); };
    callbacks.restore = [assets](WorkbenchAsset asset, std::int64_t historyImageId) {
        return assets->restoreAssetHistoryImage(std::move(asset), historyImageId);
    };
    callbacks.pickReference = [assets](WorkbenchAsset asset) { return assets->pickAndUploadReferenceImage(asset.id); };
    callbacks.openVoicePicker = [assets, contextNow] { return pickVoiceFor(assets, contextNow()); };
    callbacks.reload = [assets](WorkbenchAsset asset) { return assets->refreshAssetDetail(std::move(asset)); };
    // Without a model picker this callback stays unset, unlike the others, which are assigned in
    // every case.
    if (services.pickImageModel) {
        callbacks.pickImageModel = [pick = services.pickImageModel, contextNow] {
            if (QPointer<QWidget> panel = contextNow()) pick(panel);
        };
    }
    return callbacks;
}

QCoro::Task<void> openAssetDetailWithVoice(QWidget* context, AssetDetailServices services, WorkbenchAsset asset) {
    // Guarded before the first wait, because the raw context pointer may dangle by the time the
    // coroutine resumes.
    QPointer<QWidget> screen(context);
    if (!services.assets) co_return;
    // Begins from the page's newest record, as the asset passed in may be older than the lists.
    auto refreshing = services.assets->refreshAssetDetail(currentRecordOf(services, asset));
    WorkbenchAsset detailed = co_await std::move(refreshing);
    auto filling = fillCharacterVoice(services.assets, std::move(detailed));
    const WorkbenchAsset shown = co_await std::move(filling);
    // Two waits have passed, so the user may have left the screen; a hidden or destroyed one gets
    // no panel.
    if (!screen || !screen->isVisible()) co_return;
    // Breaks the circle between panel and callbacks: the panel needs them to be created, and they
    // need the panel to run. The holder is empty until the panel is stored in it below, and turns
    // null again when the panel is destroyed.
    auto holder = std::make_shared<QPointer<QWidget>>();
    AssetDetailPanelCallbacks callbacks = assetDetailPanelCallbacks(services, [holder] { return holder->data(); });
    // The input is read from the page only now, so siblings and tasks include changes made during
    // the waits.
    AssetDetailPanel* panel = showAssetDetailPanel(screen, panelInputOf(services, shown), std::move(callbacks));
    if (!panel) co_return;
    *holder = panel;
    followPage(panel, services);
}

}  // namespace corvane
