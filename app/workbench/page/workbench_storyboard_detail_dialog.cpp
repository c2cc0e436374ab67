/*
 * Builds the shot detail dialog and connects it to the page of a session key. The override returns
 * a factory that, for each dialog model, reads the page controller and model options and packs
 * them with a set of callbacks into the dialog's services. Through these callbacks the dialog
 * reaches the video command, the draft, the prompt editor and version restoring without looking up
 * providers itself. The video settings are drawn by a separate function, which is passed in as one
 * of the services and turns a body's kind into a widget.
 */
#include "app/workbench/page/workbench_storyboard_detail_dialog.h"

#include "app/workbench/core/workbench_controller.h"
#include "app/workbench/core/workbench_controller_providers.h"
#include "app/workbench/core/workbench_providers.h"
#include "app/workbench/media/video/storyboard_video_settings_controls.h"
#include "app/workbench/page/workbench_storyboard_video_bindings.h"
#include "app/workbench/storyboard/controller/storyboard_controller_providers.h"
#include "app/workbench/storyboard/prompt/shot_prompt_editor.h"
#include "app/workbench/storyboard/screens/shot_detail_dialog.h"
#include "app/workbench/storyboard/storyboard_providers.h"

namespace corvane {

QWidget* storyboardVideoSettingsBodyWidget(const StoryboardVideoSettingsBody& body,
                                           StoryboardVideoSettingsControlsLayout layout,
                                           std::function<void(const WorkbenchVideoSelection&)> onChange,
                                           QWidget* parent) {
    // Only a ready body has models and settings to edit, so onChange is used in that case alone
    // and dropped in the others. The status widgets differ in text and flag, and only the failed
    // kind passes true.
    switch (body.kind) {
        case StoryboardVideoSettingsBodyKind::ready:
            return new StoryboardVideoSettingsControls(body.models, body.settings, body.editable, layout,
                                                       std::move(onChange), parent);
        case StoryboardVideoSettingsBodyKind::loading:
            return new StoryboardVideoSettingsStatus(QString::fromUtf8(kVideoSettingsLoadingText), false, layout, parent);
        case StoryboardVideoSettingsBodyKind::failed:
            return new StoryboardVideoSettingsStatus(QString::fromUtf8(kVideoSettingsFailedText), true, layout, parent);
        case StoryboardVideoSettingsBodyKind::unavailable:
            return new StoryboardVideoSettingsStatus(QString::fromUtf8(kVideoSettingsUnavailableText), false, layout,
                                                     parent);
    }
    // Reached only by a value outside the enumerators; callers then get no widget.
    return nullptr;
}

platform::ProviderOverride storyboardDetailDialogFromSteps() {
    return storyboardDetailDialogContentProvider.overrideWith([](platform::ProviderRef& ref,
                                                                 const std::int64_t& sessionKey) {
        // The factory runs after this callback has returned, so it keeps its own copy of the ref
        // instead of the reference.
        platform::ProviderRef kept = ref;
        return std::make_shared<const StoryboardDetailDialogContent>(
            [kept, sessionKey](StoryboardDetailDialogModel model) -> QWidget* {
                platform::ProviderRef ref = kept;
                // Read each time a dialog is opened, not when the provider is built.
                const auto page = ref.read(workbenchControllerProvider, sessionKey);
                // The video action captures this weak pointer, so that callback does not itself
                // keep the page controller alive.
                const std::weak_ptr<WorkbenchController> weakPage = page;
                ShotDetailDialogServices services{
                    .page = page,
                    .models = ref.read(workbenchModelOptionsProvider),
                    .videoSettingsBodies = storyboardVideoSettingsBodyWidget,
                    .shotVideoAction =
                        [ref, sessionKey, weakPage](std::optional<std::int64_t> projectId,
                                                    std::optional<std::int64_t> copyId, StoryboardItem item,
                                                    QPointer<QWidget> context) {
                            // A fresh binding is made for every call, tied to the widget given
                            // with that call. The widget is resolved through the QPointer only
                            // when it is asked for, so one destroyed in the meantime yields null
                            // instead of a dangling pointer.
                            const auto bound = storyboardShotVideoActionBinding(
                                ref, sessionKey, weakPage, [context]() -> QWidget* { return context.data(); });
                            return bound(projectId, copyId, std::move(item));
                        },
                    .shotVideoTile = storyboardShotVideoTileBinding(ref),
                    .requestDraft =
                        [ref, sessionKey](const StoryboardItem& item) {
                            (void)ref.read(workbenchStoryboardControllerProvider, sessionKey)->ensureStoryboardDraft(item);
                        },
                    .promptField = [ref, sessionKey](const QString& storyboardId, QWidget* parent) -> QWidget* {
                        // The editor is created under the parent the dialog passes in, which then
                        // owns it as a Qt child.
                        return new ShotPromptEditor(ref, sessionKey, storyboardId,
                                                    StoryboardPromptWorkspaceLayout::detailDialog, parent);
                    },
                    .restoreVersion = [ref, sessionKey](const StoryboardItem& current,
                                                        const StoryboardItem& chosen) -> std::optional<QString> {
                        const auto commands = ref.read(storyboardControllerProvider, sessionKey);
                        // The service restores no version: the shot comes back as it was, and the
                        // dialog says why beside the history.
                        if (commands->restoreStoryboardVersion(current, chosen) == current)
                            return QString::fromUtf8(kStoryboardRestoreUnsupportedNotice);
                        return std::nullopt;
                    }};
                // The model and services are moved into the dialog, so the callbacks above live as
                // long as it keeps them. No parent is given here; placing the dialog is left to
                // whoever called the factory.
                return new ShotDetailDialog(std::move(model), std::move(services));
            });
    });
}

}  // namespace corvane
