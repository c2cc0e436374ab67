#pragma once

#include "app/ui/widgets/app_dialog.h"

#include <QCoroTask>

#include <optional>

namespace corvane {

class AppButton;

struct AppConfirmDialogConfig {
    QString title;
    QString message;
    QString confirmLabel;
    bool destructive = false;
};

// A question with "取消" and a confirm button: pops true on confirm, false on cancel.
class AppConfirmDialog : public AppDialog {
    Q_OBJECT

public:
    static constexpr char kCancelKey[] = "app-confirm-dialog-cancel";
    static constexpr char kConfirmKey[] = "app-confirm-dialog-confirm";
    static constexpr char kMessageKey[] = "app-confirm-dialog-message";

    explicit AppConfirmDialog(AppConfirmDialogConfig config, QWidget* parent = nullptr);

    AppButton* cancelButton() const { return m_cancel; }
    AppButton* confirmButton() const { return m_confirm; }

private:
    AppConfirmDialog(const AppConfirmDialogConfig& config, AppButton* cancel, AppButton* confirm, QWidget* parent);

    AppButton* m_cancel;
    AppButton* m_confirm;
};

// Asks over context's window: true for confirm, false for cancel, none when dismissed otherwise.
QCoro::Task<std::optional<bool>> showAppConfirmDialog(QWidget* context, AppConfirmDialogConfig config);

}  // namespace corvane
