#pragma once

#include "app/workbench/assets/style_controller.h"
#include "app/workbench/assets/style_picker_dialog.h"
#include "app/workbench/assets/workbench_style_service.h"
#include "platform/file_dialogs.h"
#include "platform/notifier.h"
#include "platform/provider_scope.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace corvane {

class WorkbenchController;

// Loads the catalogue once when built; a refresh builds it again.
class WorkbenchStyleCatalogueStore : public WorkbenchStyleListNotifier {
public:
    explicit WorkbenchStyleCatalogueStore(std::shared_ptr<const WorkbenchStyleService> service);

private:
    QCoro::Task<void> load();

    std::shared_ptr<const WorkbenchStyleService> m_service;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The user's custom styles, as the catalogue last gave them.
using WorkbenchCustomStylesNotifier = platform::Notifier<std::vector<WorkbenchCustomStyle>>;

extern const platform::Provider<const WorkbenchStyleService> workbenchStyleServiceProvider;
extern const platform::Provider<WorkbenchStyleCatalogueStore> workbenchStyleCatalogueProvider;
extern const platform::Provider<WorkbenchCustomStylesNotifier> workbenchCustomStylesProvider;

// The picker of reference images; the platform's file dialog unless a test overrides it.
extern const platform::Provider<platform::FilePicker> workbenchStyleImagePickerProvider;

// The catalogue as it stands across its reloads: the picker and the custom style dialog watch it.
extern const platform::Provider<WorkbenchStyleListNotifier> workbenchStyleListProvider;

// Both style providers load again.
void refreshWorkbenchStyles(platform::ProviderRef ref);

// The style commands of a workbench page: its tickets, the service, the reference task poll on
// the workbench clock, and a refresh of the styles after a change.
StyleController makeStyleController(platform::ProviderRef ref, WorkbenchController& controller);

// Reloads the styles and opens the picker for the page's current state: applying saves the
// project's style, a custom style may be deleted, and the create card opens the custom style dialog.
QCoro::Task<void> showWorkbenchStylePicker(QWidget* context, platform::ProviderRef ref,
                                           std::shared_ptr<WorkbenchController> controller);
// The custom style dialog over the page's style commands and the reference upload; onSaved runs
// once a style was saved.
void showWorkbenchCustomStyleDialog(QWidget* context, platform::ProviderRef ref,
                                    std::shared_ptr<WorkbenchController> controller,
                                    std::function<void()> onSaved = {});

}  // namespace corvane
