#pragma once

#include "platform/provider_scope.h"

#include <QWidget>

#include <cstdint>
#include <memory>

namespace corvane {

class AppTextController;
class WorkbenchAssetsStepBody;
class WorkbenchController;

// The assets step of the workbench page: the copy's script board and its characters, scenes and
// props over the page's controller, following every state it publishes. The asset commands are
// not bound to it yet, so it shows the board read-only and moves on to the storyboard step.
class WorkbenchAssetsStepHost final : public QWidget {
    Q_OBJECT

public:
    WorkbenchAssetsStepHost(platform::ProviderRef ref, std::int64_t sessionKey, QWidget* parent = nullptr);

    WorkbenchAssetsStepBody* body() const { return m_body; }

private:
    void follow();

    std::shared_ptr<WorkbenchController> m_controller;
    AppTextController* m_revision;
    WorkbenchAssetsStepBody* m_body = nullptr;
};

}  // namespace corvane
