#pragma once

#include "app/ui/widgets/app_button.h"
#include "app/workbench/core/workbench_command_outcome.h"
#include "app/workbench/core/workbench_state.h"
#include "app/workbench/export/workbench_export_port.h"
#include "platform/notifier.h"
#include "platform/provider_scope.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace corvane {

class AppDialogRoute;
class AppTween;

inline constexpr char kExportDialogKey[] = "workbench-export-dialog";
inline constexpr char kExportFullScreenKey[] = "export-mobile-full-screen";
inline constexpr char kExportSelectAllKey[] = "workbench-export-select-all";
inline constexpr char kExportConfirmKey[] = "workbench-export-confirm";
inline constexpr char kExportCancelKey[] = "workbench-export-cancel";
inline constexpr char kExportSubmitFailed[] = "导出提交失败，请稍后重试";

// True while a submission of one selection runs: the key is the project with its selected
// positive episode ids, so a dialog reopened on the same selection shows it submitting.
class ExportSubmissionFlag final : public platform::Notifier<bool> {};
extern const platform::FamilyProvider<ExportSubmissionFlag, QString> exportSubmissionFlagProvider;

// The flag's key: "<project id>|" and the export's operation key; none without a positive
// project id or a selected positive episode id.
std::optional<QString> exportSubmissionKey(std::optional<std::int64_t> projectId,
                                           const std::vector<ExportEpisodeCandidate>& candidates);

// What the dialog is opened with, fixed while it is open: the page's state (its project and the
// candidates offered), the mirrors of its ticks, and the submission.
struct ExportDialogInputs {
    WorkbenchState state;
    std::function<void(bool selected)> onSelectAll;
    std::function<void(std::int64_t episodeNo, bool selected)> onToggle;
    std::function<QCoro::Task<WorkbenchCommandOutcome<>>(ExportDialogResult)> submit;
};

// One tickable episode: a 38 px row with a 16 × 16 box (the wide dialog), or a taller tile with
// the box before the label (the narrow form, in the desktop look where the page gives its
// theme). A tap on an enabled row asks for the other value; the owner sets the tick.
class ExportEpisodeCheckboxRow final : public QAbstractButton {
    Q_OBJECT

public:
    enum class Look { row, tile, desktopTile };
    static constexpr int kRowHeight = 38;
    static constexpr int kTileHeight = 48;
    static constexpr int kBoxSize = 16;
    static constexpr int kAnimationMs = 140;

    ExportEpisodeCheckboxRow(const QString& label, Look look, std::function<void(bool)> onChange,
                             QWidget* parent = nullptr);

    void setTicked(bool ticked);
    bool isTicked() const { return isChecked(); }
    QString label() const { return text(); }
    Look look() const { return m_look; }

    QSize sizeHint() const override;

protected:
    void nextCheckState() override {}
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void animate();

    Look m_look;
    std::function<void(bool)> m_onChange;
    bool m_hovered = false;
    AppTween* m_tint;  // 0..1: the accent tint of the background
    AppTween* m_tick;  // 0..1: the box filled
};

// "导出内容确认" and the rule of the merge, beside an info icon.
class ExportRuleNotice final : public QWidget {
    Q_OBJECT

public:
    explicit ExportRuleNotice(bool narrow, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The export dialog's content: the select-all row, one row per candidate, the rule and the
// actions it hands to the frame. Every tick is mirrored through the inputs; confirm starts the
// submission guarded by the selection's flag and closes the dialog at once.
class ExportDialogBody final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWideWidth = 540;

    ExportDialogBody(platform::ProviderRef ref, ExportDialogInputs inputs, bool narrow, bool desktopTiles,
                     QWidget* toastContext, QWidget* parent = nullptr);

    AppButton* cancelButton() const { return m_cancel; }
    AppButton* confirmButton() const { return m_confirm; }
    ExportEpisodeCheckboxRow* selectAllRow() const { return m_selectAll; }
    const std::vector<ExportEpisodeCheckboxRow*>& rows() const { return m_rows; }
    const std::vector<ExportEpisodeCandidate>& candidates() const { return m_candidates; }
    bool isNarrow() const { return m_narrow; }
    bool isSubmitting() const;

    QSize sizeHint() const override;

private:
    void toggle(std::int64_t episodeNo, bool selected);
    void selectAll(bool selected);
    void confirm();
    void watchFlag();
    void refresh();

    platform::ProviderRef m_ref;
    ExportDialogInputs m_inputs;
    std::vector<ExportEpisodeCandidate> m_candidates;
    bool m_narrow;
    QPointer<QWidget> m_toastContext;
    std::optional<QString> m_watchedKey;
    std::shared_ptr<ExportSubmissionFlag> m_flag;
    QMetaObject::Connection m_flagConnection;
    ExportEpisodeCheckboxRow* m_selectAll = nullptr;
    std::vector<ExportEpisodeCheckboxRow*> m_rows;
    QPointer<AppButton> m_cancel;
    QPointer<AppButton> m_confirm;
};

// Opens the export dialog over context's window: the wide dialog from 600 px, the full-screen
// form below. Null when context is in no window.
AppDialogRoute* showExportDialog(QWidget* context, platform::ProviderRef ref, ExportDialogInputs inputs);

}  // namespace corvane
