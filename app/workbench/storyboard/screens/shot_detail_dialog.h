#pragma once

#include "app/ui/widgets/app_dialog_route.h"
#include "app/workbench/core/workbench_records.h"
#include "app/workbench/storyboard/screens/storyboard_step_actions.h"
#include "app/workbench/storyboard/screens/storyboard_video_settings_panel.h"
#include "app/workbench/storyboard/workbench_storyboard_controller.h"

#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>

class QBoxLayout;
class QVBoxLayout;

namespace corvane {

class AppButton;
class AppTextField;
class StoryboardGenerateVideoButton;
class WorkbenchController;
class WorkbenchModelOptionsStore;

inline constexpr int kShotDetailDialogWidth = 1260;
inline constexpr int kShotDetailDialogHeight = 752;
inline constexpr int kShotDetailDialogInset = 21;
inline constexpr int kShotDetailBodyPadding = 20;  // each side of the body's columns
inline constexpr int kShotDetailThreeColumnMinWidth = 1100;
inline constexpr int kShotDetailWideMinWidth = 600;

// How the body's width w is split: the history column 190 from 920 (else 0.18 w within
// 128..190), the preview 440 from 1020 (else 0.4 w within 300..440), the script column the rest
// within 300..630. From 1100 three columns; below, the script column and the preview with the
// history strip under it.
struct ShotDetailColumns final {
    bool threeColumns = false;
    int scriptWidth = 0;
    int previewWidth = 0;
    int historyWidth = 0;  // 0 in two columns

    bool operator==(const ShotDetailColumns&) const = default;
};
ShotDetailColumns shotDetailColumns(int bodyWidth);

// The placeholder text of a shot without a picture: "待生成", "生成中", "已完成", "生成失败".
QString storyboardStatusPlaceholderText(StoryboardStatus status);

// What the dialog reaches of the page; the page binds each.
struct ShotDetailDialogServices {
    std::shared_ptr<WorkbenchController> page;
    std::shared_ptr<WorkbenchModelOptionsStore> models;
    StoryboardVideoSettingsBodyFactory videoSettingsBodies;
    // The shot's "生视频" as the page's shot video command; toasts show over context.
    std::function<StoryboardShotVideoAction(std::optional<std::int64_t> projectId,
                                            std::optional<std::int64_t> scriptCopyId, StoryboardItem item,
                                            QPointer<QWidget> context)>
        shotVideoAction;
    // The shot's own video; unbound: its cover.
    std::function<QWidget*(const StoryboardItem& item, QWidget* parent)> shotVideoTile;
    // Makes the shot's draft from the stored shot and stores it in the page.
    std::function<void(const StoryboardItem& item)> requestDraft;
    // The prompt area bound to the shot's draft.
    std::function<QWidget*(const QString& storyboardId, QWidget* parent)> promptField;
    // Restores the chosen earlier version of the shot: none when it was restored, else why it
    // was not, which the dialog shows beside the history.
    std::function<std::optional<QString>(const StoryboardItem& current, const StoryboardItem& chosen)> restoreVersion;
};

// The shot detail dialog: its loading and failure forms while the detail load has no shot, then
// the shot with its script and prompt, its preview and its history, and a footer with the shot's
// video settings and "生视频". The prompt has a generate bar of its own with the compact settings;
// both "生视频" share one press and one submitting flag. A history version pressed is handed to
// the restore; what it answers stays beside the history. From 600 px of window width a
// 1260 x 752 dialog, below it the whole window. The title field is kept in step with the
// shot's draft.
class ShotDetailDialog : public AppDialogContent {
    Q_OBJECT

public:
    enum class Form { loading, failed, wide, mobile };

    ShotDetailDialog(StoryboardDetailDialogModel model, ShotDetailDialogServices services, QWidget* parent = nullptr);
    ~ShotDetailDialog() override;

    QRect layoutIn(const QRect& area) override;

    Form form() const { return m_form; }
    const StoryboardItem& item() const { return m_item; }
    // The body's width and how it is split, in the wide form.
    int bodyWidth() const;
    std::optional<ShotDetailColumns> columns() const { return m_columns; }
    bool isSubmitting() const { return m_submitting; }
    AppTextField* titleField() const { return m_title; }
    // What the last history restore answered; empty when nothing went wrong.
    const QString& error() const { return m_error; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followLoad();
    void followPage();
    void setForm(Form form);
    void buildShell(bool failed);
    void buildWide();
    void buildMobile();
    void arrangeColumns(int bodyWidth);
    void ensurePersistentParts();
    void refreshPromptPane();
    void refreshGenerate();
    void requestDraftIfMissing();
    void syncTitle(const QString& text);
    void onTitleEdited(const QString& text);
    void close();
    QCoro::Task<void> press();
    void restoreHistory(std::size_t index);
    void setError(const QString& error);
    void refreshHistoryError();

    QWidget* header(bool mobile);
    QWidget* previewStage(QWidget* parent, bool mobile);
    QWidget* historyStrip(QWidget* parent);
    QWidget* historyColumn(QWidget* parent);
    QWidget* historyTile(std::size_t index, QSize size, QWidget* parent);
    QWidget* generateBar(QWidget* parent);
    QWidget* videoSettings(StoryboardVideoSettingsControlsLayout layout, QWidget* parent);
    QWidget* referenceList(QWidget* parent);

    std::optional<ShotPromptDraft> draft() const;

    StoryboardItem m_item;
    std::shared_ptr<StoryboardDetailLoad> m_load;
    ShotDetailDialogServices m_services;
    Form m_form = Form::loading;
    bool m_formBuilt = false;
    bool m_syncing = false;
    bool m_submitting = false;
    QString m_error;
    std::set<QString> m_requestedDrafts;

    QWidget* m_formRoot = nullptr;  // the current form's widgets; the parts below outlive it
    QWidget* m_body = nullptr;
    QBoxLayout* m_bodyRow = nullptr;
    std::optional<ShotDetailColumns> m_columns;
    std::vector<QWidget*> m_columnWidgets;

    AppTextField* m_title = nullptr;
    QWidget* m_scriptPanel = nullptr;
    QVBoxLayout* m_promptPane = nullptr;
    QWidget* m_promptShown = nullptr;
    QWidget* m_footer = nullptr;
    AppButton* m_generate = nullptr;
    StoryboardGenerateVideoButton* m_promptGenerate = nullptr;
};

}  // namespace corvane
