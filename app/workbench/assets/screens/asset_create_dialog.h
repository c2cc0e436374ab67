#pragma once

#include "app/ui/widgets/app_dialog_route.h"
#include "app/workbench/core/workbench_asset.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class QLabel;

namespace corvane {

class AppButton;
class AppTextController;

struct AssetCreateDialogInput {
    WorkbenchAssetKind kind = WorkbenchAssetKind::scene;
    int count = 0;  // assets of the kind in the current state
    QString projectTitle;
    std::optional<std::int64_t> projectId;
    std::optional<std::int64_t> scriptCopyId;
    std::optional<std::int64_t> scriptVersion;
};

// The caller's submit: the dialog, the trimmed title and description, and the reference image
// (never given: creating with a reference is not offered). It completes once the asset exists.
using AssetCreateSubmit =
    std::function<QCoro::Task<void>(QWidget* dialog, QString title, QString description, std::optional<QString> reference)>;

// 场景, 角色, 道具.
QString assetCreateKindWord(WorkbenchAssetKind kind);
// The trimmed project title or "未命名短剧", then "，共 " + count + " 个" + kind word.
QString assetCreateDialogTitle(const QString& projectTitle, int count, WorkbenchAssetKind kind);
QString assetCreateSubmitLabel(WorkbenchAssetKind kind, bool submitting);
bool assetCreateSubmitEnabled(const AssetCreateDialogInput& input, bool submitting);

// A title and a description for a new asset of one kind: narrow below 840 wide, else wide with
// the empty history column. It keeps its texts when the form changes.
class AssetCreateDialog : public AppDialogContent {
    Q_OBJECT

public:
    static constexpr int kNarrowBelow = 840;
    static constexpr int kTitleLimit = 50;
    static constexpr int kDescriptionLimit = 300;

    AssetCreateDialog(AssetCreateDialogInput input, AssetCreateSubmit submit, QWidget* parent = nullptr);
    ~AssetCreateDialog() override;

    bool isNarrow() const { return m_narrow.value_or(false); }
    bool isSubmitting() const { return m_submitting; }
    std::optional<QString> errorText() const { return m_error; }
    AppTextController* titleText() const { return m_title; }
    AppTextController* descriptionText() const { return m_description; }
    // The submit button's action; a failing callback's error goes on to the caller.
    QCoro::Task<void> submit();

    QRect layoutIn(const QRect& area) override;

private:
    void build(bool narrow);
    QWidget* header(int height);
    QWidget* formFields();
    QWidget* submitButton();
    void refresh();

    AssetCreateDialogInput m_input;
    AssetCreateSubmit m_submit;
    AppTextController* m_title;
    AppTextController* m_description;
    bool m_submitting = false;
    std::optional<QString> m_error;
    std::optional<bool> m_narrow;
    QWidget* m_content = nullptr;
    QPointer<QLabel> m_errorLabel;
    QPointer<AppButton> m_submitButton;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// Opens the dialog over context's window with a black barrier at 0.82; null without a window.
AssetCreateDialog* showAssetCreateDialog(QWidget* context, AssetCreateDialogInput input, AssetCreateSubmit submit);

}  // namespace corvane
