#pragma once

#include "app/workbench/core/workbench_draft_key.h"
#include "platform/provider_scope.h"

#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

namespace corvane {

class AppTextController;
class WorkbenchAssetsStepBody;
class WorkbenchController;
class WorkbenchDraftRegistry;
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
    // The composer shows the current copy's regeneration draft, which the page's draft registry
    // keeps: what was typed stays when the step or the page is built again.
    void followRegenerationDraft();
    void recordRegenerationText(const QString& text);

    platform::ProviderRef m_ref;
    std::shared_ptr<WorkbenchController> m_controller;
    std::shared_ptr<WorkbenchModelOptionsStore> m_models;
    AppTextController* m_revision;
    std::optional<WorkbenchDraftKey> m_draftKey;
    std::shared_ptr<WorkbenchDraftRegistry> m_drafts;
    WorkbenchAssetsStepBody* m_body = nullptr;
};

}  // namespace corvane
