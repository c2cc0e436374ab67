#pragma once

#include "app/workbench/core/workbench_model_options.h"

#include <QCoroTask>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

namespace corvane {

// The rows of the image model sheet: one per model, keyed "workbench-asset-image-model-" + id,
// the current one checked; a tapped row closes the sheet with its id.
class ImageModelPickerBody : public QWidget {
    Q_OBJECT

public:
    ImageModelPickerBody(const std::vector<WorkbenchModelOption>& models, std::optional<std::int64_t> currentId,
                         QWidget* parent = nullptr);
};

// "选择图片模型", at most 360 wide; none when dismissed.
QCoro::Task<std::optional<std::int64_t>> showImageModelPicker(QWidget* context,
                                                              std::vector<WorkbenchModelOption> models,
                                                              std::optional<std::int64_t> currentId);

}  // namespace corvane
