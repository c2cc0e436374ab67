#pragma once

#include "app/core/uuid_v4.h"
#include "app/workbench/assets/style_reference_task.h"
#include "app/workbench/assets/workbench_style_service.h"
#include "app/workbench/core/workbench_command_outcome.h"

#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>

namespace corvane {

class WorkbenchCommitTarget;

inline constexpr auto kStyleFormIncompleteMessage = "请填写风格名称和提示词";
inline constexpr auto kStyleServiceUnavailableMessage = "风格服务暂不可用";
inline constexpr auto kStyleSavedGenerationFailedPrefix = "风格已保存，生成失败：";
inline constexpr auto kStyleDeletedMessage = "风格已删除";
inline constexpr auto kStyleDeleteFailedMessage = "删除风格失败，请稍后重试";
inline constexpr int kStyleNameMaxCharacters = 6;
inline constexpr int kStylePromptMaxCharacters = 1000;

using WorkbenchStyleCreateOperation = std::function<QCoro::Task<WorkbenchStyleCreateResult>(WorkbenchStyleCreateRequest)>;
using WorkbenchStyleDeleteOperation = std::function<QCoro::Task<std::int64_t>(std::int64_t styleId)>;

// Sends the create request (a new client mutation id when a reference image is generated) and
// waits for the reference task it started. A task that ends otherwise than in success, or whose
// following stops, raises a business failure that names the saved style.
QCoro::Task<WorkbenchStyleCreateResult> createStyleWithReferenceImage(
    WorkbenchStyleCreateOperation create, bool generateReferenceImage, std::optional<std::int64_t> imageModelId,
    QString name, QString prompt, QString referenceImageUrl, StyleReferenceTaskObserver observer,
    UuidGenerator newClientMutationId = {});

// The user's style commands. Results reach the page as the state's notice and its custom styles;
// the commands never throw to the screens.
class StyleController {
public:
    struct Services {
        std::shared_ptr<WorkbenchCommitTarget> target;
        WorkbenchStyleCreateOperation create;  // none: the style service is unavailable
        WorkbenchStyleDeleteOperation remove;
        StyleReferenceTaskObserver observer;
        std::function<void()> refreshWorkbenchData;
        UuidGenerator newClientMutationId;
    };

    explicit StyleController(Services services);

    // True when the style was saved (even if only its reference image then failed).
    QCoro::Task<bool> saveStyle(QString name, QString prompt, bool generateReferenceImage,
                                std::optional<std::int64_t> imageModelId, QString referenceImageUrl);
    QCoro::Task<bool> deleteStyle(std::int64_t styleId);
    // Delete runs by style id, for the delete buttons' busy look.
    bool isDeleting(std::int64_t styleId) const;

private:
    std::shared_ptr<Services> m_services;
    std::shared_ptr<std::set<std::int64_t>> m_deleting = std::make_shared<std::set<std::int64_t>>();
};

}  // namespace corvane
