#pragma once

#include "app/workbench/assets/workbench_style_records.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace corvane {

class ApiClient;

struct WorkbenchStyleCreateRequest final {
    QString name;
    QString prompt;
    QString referenceImageUrl;
    bool generateReferenceImage = false;
    std::optional<std::int64_t> imageModelId;
    QString clientMutationId;

    bool operator==(const WorkbenchStyleCreateRequest&) const = default;
};

// The create request's body, in the service's order; raises ArgumentError for a blank name or
// prompt, and, when generating, a blank client mutation id or a non-positive image model id.
QByteArray workbenchStyleCreateBody(const WorkbenchStyleCreateRequest& request);

// The user's visual styles on the service.
class WorkbenchStyleService {
public:
    static constexpr auto kPath = "/api/mobile/v2/workbench/styles";
    static constexpr auto kUploadPath = "/api/mobile/file/upload";
    static constexpr auto kUploadCategory = "custom_styles";

    explicit WorkbenchStyleService(std::shared_ptr<ApiClient> api);

    QCoro::Task<WorkbenchStyleCatalogue> fetchStyles() const;
    QCoro::Task<WorkbenchStyleCreateResult> createStyle(WorkbenchStyleCreateRequest request) const;
    // The deleted id.
    QCoro::Task<std::int64_t> deleteStyle(std::int64_t styleId) const;
    // The uploaded reference image's URL (category "custom_styles").
    QCoro::Task<QString> uploadReferenceImage(QString fileName, QByteArray bytes) const;

private:
    std::shared_ptr<ApiClient> m_api;
};

}  // namespace corvane
