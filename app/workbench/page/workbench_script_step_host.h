#pragma once

#include "app/workbench/page/workbench_page_bindings.h"
#include "platform/provider_scope.h"

#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

namespace corvane {

class AppTextController;
class ScriptStepBody;
class WorkbenchController;
class WorkbenchModelOptionsStore;

// The script step of the workbench page: the step's body over the page's controller, its
// script commands and the page's autosave; it follows every state the controller publishes.
class WorkbenchScriptStepHost final : public QWidget {
    Q_OBJECT

public:
    WorkbenchScriptStepHost(platform::ProviderRef ref, std::int64_t sessionKey,
                            std::shared_ptr<WorkbenchPageBindings> bindings, QWidget* parent = nullptr);

    ScriptStepBody* body() const { return m_body; }

private:
    void follow();

    platform::ProviderRef m_ref;
    std::int64_t m_key;
    std::shared_ptr<WorkbenchPageBindings> m_bindings;
    std::shared_ptr<WorkbenchController> m_controller;
    AppTextController* m_idea;
    // What the idea mentions since the user edited it; before that, the stored references go.
    std::optional<std::vector<nlohmann::json>> m_ideaMentions;
    AppTextController* m_script;
    std::shared_ptr<WorkbenchModelOptionsStore> m_models;
    ScriptStepBody* m_body = nullptr;
    bool m_pendingGeneration = false;
    QString m_lastStateScript;
};

}  // namespace corvane
