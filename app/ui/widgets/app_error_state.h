#pragma once

#include "app/ui/widgets/app_status_view.h"

#include <functional>

namespace corvane {

// A failed load: the error icon in the danger colour, the message as title and, with an action,
// a button such as "重试".
class AppErrorState : public AppStatusView {
    Q_OBJECT

public:
    AppErrorState(const QString& message, const QString& actionLabel = {}, std::function<void()> onAction = {},
                  QWidget* parent = nullptr);
};

}  // namespace corvane
