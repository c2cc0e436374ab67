#pragma once

#include "app/core/value_hash.h"
#include "app/workbench/core/workbench_project_record.h"
#include "app/workbench/core/workbench_records.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace corvane {

// The first-step input of a project (or of one script copy): the idea, the assets it refers to,
// the uploaded script file and the generation context, with the input's own version.
struct WorkbenchProjectInput final {
    std::int64_t projectId = 0;
    std::optional<std::int64_t> scriptCopyId;  // none for the project's own first-step input
    std::int64_t inputVersion = 0;
    QString ideaText;
    // Normalised: `sourceAssetId` and/or `assetId`, `kind`, and `nameSnapshot`, `imageUrl`,
    // `tokenId` when given. The same objects go back in a generation request.
    std::vector<nlohmann::json> referencedAssets;
    bool canUploadNewFile = true;
    std::optional<WorkbenchInputFile> file;
    std::optional<WorkbenchProjectContext> context;

    bool operator==(const WorkbenchProjectInput&) const = default;
    std::size_t hash() const {
        return hashValues(projectId, scriptCopyId, inputVersion, ideaText, referencedAssets, canUploadNewFile, file,
                          context);
    }
};

using WorkbenchInput = WorkbenchProjectInput;

// The input data object, label "workbench input"; the first missing or mistyped field raises
// WorkbenchDataException naming it.
WorkbenchProjectInput parseWorkbenchInput(const nlohmann::json& data);

// The envelope checked as parseApiEnvelope does under label, then its data object read as the input.
WorkbenchProjectInput parseWorkbenchInputResponse(const nlohmann::json& body, const QString& label);

// One referenced asset, checked and normalised under its own label
// ("workbench input referencedAssets[3]").
nlohmann::json normaliseReferencedAsset(const nlohmann::json& element, const QString& label);

// The uploaded file object, label "workbench input file".
WorkbenchInputFile parseWorkbenchInputFile(const nlohmann::json& object);

}  // namespace corvane
