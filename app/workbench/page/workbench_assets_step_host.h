#pragma once

#include "platform/provider_scope.h"

#include <QWidget>

#include <cstdint>
#include <memory>

namespace corvane {

class AppTextController;
class WorkbenchAssetsStepBody;
class WorkbenchController;
class WorkbenchModelOptionsStore;

// The assets step of the workbench page: the copy's script board and its characters, scenes and
// props over the page's controller, following every state it publishes, with its controls bound
// to the page's asset, settings and step commands.
class WorkbenchAssetsStepHost final : public QWidget {
    Q_OBJECT

public:
    WorkbenchAssetsStepHost(platform::ProviderRef ref, std::int64_t sessionKey, QWidget* parent = nullptr);

    WorkbenchAssetsStepBody* body() const { return m_body; }

private:
    void follow();

    std::shared_ptr<WorkbenchController> m_controller;
    std::shared_ptr<WorkbenchModelOptionsStore> m_models;
    AppTextController* m_revision;
    WorkbenchAssetsStepBody* m_body = nullptr;
};

}  // namespace corvane
