/*
 * Lists image models as tappable rows and turns a tap into an awaited id. showImageModelPicker
 * puts the rows into a dialog and suspends until it closes; the tapped row sends its id back as
 * the route's result, so the rows and the waiting function share no state.
 */
#include "app/workbench/assets/image_model_picker_sheet.h"

#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_dialog_route.h"
#include "app/ui/widgets/app_icon_view.h"
#include "app/ui/widgets/app_pressable.h"
#include "app/workbench/kit/workbench_picker_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace corvane {

ImageModelPickerBody::ImageModelPickerBody(const std::vector<WorkbenchModelOption>& models,
                                           std::optional<std::int64_t> currentId, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    for (const auto& model : models) {
        auto* content = new QWidget;
        auto* row = new QHBoxLayout(content);
        row->setContentsMargins(16, 12, 16, 12);
        auto* name = new QLabel(model.name);
        name->setStyleSheet(QStringLiteral("color: %1; font-size: 14px;").arg(appColor(AppPalette::kMainText).name()));
        row->addWidget(name, 1);
        // An empty currentId equals no model id, so no row is checked then.
        if (currentId == model.modelId) {
            row->addWidget(new AppIconView(AppGlyph::check, 18, appColor(AppPalette::kAccent)));
        }
        auto* pressable = new AppPressable(content);
        pressable->setObjectName(QStringLiteral("workbench-asset-image-model-") + QString::number(model.modelId));
        pressable->setSemanticLabel(model.name);
        pressable->setBorderRadius(8);
        // Both ends of the route use qlonglong: the row stores one in the QVariant and
        // showAppDialog asks for one. std::int64_t can be a different type of the same size, hence
        // the casts here and on return.
        const auto id = static_cast<qlonglong>(model.modelId);
        connect(pressable, &AppPressable::tapped, pressable,
                [pressable, id] { AppDialogRoute::popFrom(pressable, QVariant::fromValue(id)); });
        column->addWidget(pressable);
    }
}

QCoro::Task<std::optional<std::int64_t>> showImageModelPicker(QWidget* context,
                                                              std::vector<WorkbenchModelOption> models,
                                                              std::optional<std::int64_t> currentId) {
    auto* dialog = new WorkbenchPickerDialog({.title = QStringLiteral("选择图片模型"),
                                              .body = new ImageModelPickerBody(models, currentId),
                                              .bodyMode = WorkbenchPickerDialogBodyMode::flexible,
                                              .maxWidth = 360,
                                              .maxHeight = 520});
    const auto chosen = co_await showAppDialog<qlonglong>(context, dialog);
    if (!chosen) co_return std::nullopt;
    co_return static_cast<std::int64_t>(*chosen);
}

}  // namespace corvane
