#pragma once

#include "app/ui/widgets/app_icon.h"
#include "app/ui/widgets/app_status_view.h"

namespace corvane {

// "暂无订单" and its like: a muted 48 px icon, the title and an optional description.
class AppEmptyState : public AppStatusView {
    Q_OBJECT

public:
    AppEmptyState(const QString& title, const AppIcon& icon, const QString& description = {}, QWidget* parent = nullptr);
};

}  // namespace corvane
