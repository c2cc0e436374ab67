#pragma once

#include "app/ui/widgets/app_status_view.h"

namespace corvane {

class AppSpinner;

// A spinner with an optional label; assistive technology hears one node, "加载中" or the label
// followed by "，加载中".
class AppLoadingIndicator : public AppStatusView {
    Q_OBJECT

public:
    static constexpr char kSpinnerKey[] = "app-loading-spinner";

    explicit AppLoadingIndicator(const QString& label = {}, int size = 40, bool shrinkWrap = false,
                                 QWidget* parent = nullptr);

    AppSpinner* spinner() const;
};

QString appLoadingAnnouncement(const QString& label);

}  // namespace corvane
