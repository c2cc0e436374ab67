#pragma once

#include "app/workbench/core/workbench_model_options.h"
#include "app/workbench/kit/workbench_settings_dialog.h"
#include "platform/provider_scope.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace corvane {

class WorkbenchController;
class WorkbenchModelOptionsStore;

// Keeps a page's generation settings in line with the model catalogue. A catalogue that arrives
// or changes while the page is shown, or one already loaded while the page's state has no
// settings (checked after the current frame, also when a new draft replaced the state), gives
// settings derived from it, committed into the page's state through a new ticket; a stale or
// cancelled ticket leaves the state alone.
class WorkbenchSettingsFollower : public QObject {
public:
    WorkbenchSettingsFollower(std::weak_ptr<WorkbenchController> controller,
                              std::shared_ptr<WorkbenchModelOptionsStore> models, QObject* parent);

private:
    void onCatalogue();
    void scheduleWhileUnset();
    void align(const WorkbenchModelOptions& options);

    std::weak_ptr<WorkbenchController> m_controller;
    std::shared_ptr<WorkbenchModelOptionsStore> m_models;
    std::optional<WorkbenchModelOptions> m_seen;  // the catalogue last aligned with
    bool m_scheduled = false;
};

// The pickers' choices of the page's generation settings: kept in the state of a draft, saved in
// the project's context otherwise. A save that fails is told by the state's notice; a raised
// failure by a toast over screen.
struct WorkbenchSettingsChoices {
    std::function<void(std::int64_t modelId)> textModel;
    std::function<void(std::int64_t modelId)> imageModel;
    std::function<void(const WorkbenchSettingsChoice& choice)> video;
};
// The style picker of the page's project (a choice saves the project's style).
std::function<void(QWidget* context)> workbenchStylePickerOpener(platform::ProviderRef ref,
                                                                std::weak_ptr<WorkbenchController> page);

WorkbenchSettingsChoices workbenchSettingsChoices(platform::ProviderRef ref, std::weak_ptr<WorkbenchController> page,
                                                  QPointer<QWidget> screen);

}  // namespace corvane
