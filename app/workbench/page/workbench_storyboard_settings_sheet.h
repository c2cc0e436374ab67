#pragma once

#include "platform/provider_scope.h"

#include <memory>

class QWidget;

namespace corvane {

class WorkbenchController;

// The narrow storyboard step's settings sheet over context's window: 82 % of its height from the
// bottom, "分镜生成设置" over the picture ratio and style of the page's project. A ratio takes
// effect when tapped; "保存设置" and "关闭" close the sheet.
QWidget* showStoryboardSettingsSheet(QWidget* context, platform::ProviderRef ref, std::weak_ptr<WorkbenchController> page);

}  // namespace corvane
