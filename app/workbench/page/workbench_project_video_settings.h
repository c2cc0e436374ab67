#pragma once

#include "platform/provider_scope.h"

#include <QWidget>

#include <cstdint>
#include <memory>

namespace corvane {

class WorkbenchController;
class WorkbenchModelOptionsStore;
class WorkbenchVideoSettingsTrigger;

// The project's video model, ratio and resolution in the storyboard step's generation bar: the
// settings trigger over the page's generation settings and the model catalogue, following both.
// A choice is saved in the project's context as the settings dialog saves it, and every shot's
// video settings start from it. While a save runs the trigger keeps the choice just made.
class WorkbenchProjectVideoSettings : public QWidget {
    Q_OBJECT

public:
    WorkbenchProjectVideoSettings(platform::ProviderRef ref, std::int64_t sessionKey, QWidget* parent = nullptr);

    WorkbenchVideoSettingsTrigger* trigger() const { return m_trigger; }

private:
    void follow();

    std::shared_ptr<WorkbenchController> m_controller;
    std::shared_ptr<WorkbenchModelOptionsStore> m_models;
    WorkbenchVideoSettingsTrigger* m_trigger;
};

}  // namespace corvane
