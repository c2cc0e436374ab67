#pragma once

#include "app/ui/widgets/app_dialog_route.h"
#include "app/workbench/assets/screens/asset_detail_form.h"
#include "app/workbench/core/workbench_ai_task_types.h"
#include "app/workbench/core/workbench_asset.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QLabel;

namespace corvane {

class AppTextController;

struct AssetVoiceChoice final {
    QString id;  // decimal
    QString name;
    QString avatarUrl;
};

// What the opener gives the panel; every change on the service goes through these callbacks.
struct AssetDetailPanelCallbacks {
    // generateAssetMainImage; the opener closes the panel first.
    std::function<void(WorkbenchAsset)> generate;
    // A file pick then uploadAssetImage; none when the user cancelled.
    std::function<QCoro::Task<std::optional<WorkbenchAsset>>(WorkbenchAsset, int slot)> upload;
    // The saved file's path.
    std::function<QCoro::Task<QString>(WorkbenchAsset, int slot)> download;
    std::function<QCoro::Task<std::optional<WorkbenchAsset>>(WorkbenchAsset, int slot)> selectVideoReference;
    std::function<QCoro::Task<std::optional<WorkbenchAsset>>(WorkbenchAsset, int slot)> regenerate;
    std::function<void(WorkbenchAsset, int slot)> cancelQueued;
    std::function<QCoro::Task<std::optional<WorkbenchAsset>>(WorkbenchAsset, std::int64_t historyImageId)> restore;
    std::function<QCoro::Task<std::optional<QString>>(WorkbenchAsset)> pickReference;
    std::function<QCoro::Task<std::optional<AssetVoiceChoice>>()> openVoicePicker;  // characters only
    std::function<QCoro::Task<WorkbenchAsset>(WorkbenchAsset)> reload;              // refreshAssetDetail
    std::function<void()> pickImageModel;
};

struct AssetDetailPanelInput {
    WorkbenchAsset asset;
    std::optional<std::int64_t> projectId;
    std::optional<std::int64_t> scriptCopyId;
    std::optional<std::int64_t> scriptVersion;
    std::vector<WorkbenchAsset> siblings;  // the assets of this kind in the copy
    std::vector<WorkbenchAiTaskSnapshot> tasks;
    QString imageModelLabel;
};

// "场景详情", "角色详情", "道具详情"; the form's heading "修改道具", "修改角色" or a scene's name.
QString assetDetailTitle(WorkbenchAssetKind kind);
QString assetDetailHeading(const WorkbenchAsset& asset);

// Wide from 600: compact unless at least 1200 by 800 (margins 12/12, else 56/24), the frame at
// most 1810 by 934. Narrow below 600.
struct AssetDetailLayout final {
    bool narrow = false;
    bool compact = false;
    QRect frame;
};
AssetDetailLayout assetDetailLayout(const QRect& area);

// The switcher's list: the current asset in place of its list record, else first.
std::vector<WorkbenchAsset> assetSwitcherEntries(const WorkbenchAsset& current, const std::vector<WorkbenchAsset>& list);

// One asset of the current copy over a black barrier: its form, its four image slots and its history.
class AssetDetailPanel : public AppDialogContent {
    Q_OBJECT

public:
    enum class Tab { settings, versions };

    AssetDetailPanel(AssetDetailPanelInput input, AssetDetailPanelCallbacks callbacks, QWidget* parent = nullptr);
    ~AssetDetailPanel() override;

    // The opener's newer input: another asset resets the panel as on opening, the same one only
    // refreshes the tasks and the list.
    void setInput(AssetDetailPanelInput input);

    const WorkbenchAsset& currentAsset() const { return m_current; }
    int selectedIndex() const { return m_selected; }
    QString referenceImageUrl() const { return m_reference; }
    std::optional<QString> errorText() const { return m_error; }
    bool historyOpen() const { return m_historyOpen; }
    Tab tab() const { return m_tab; }
    const AssetDetailLayout& layoutChoice() const { return m_layout; }
    AppTextController* nameText() const { return m_name; }
    AppTextController* descriptionText() const { return m_description; }
    AssetDetailForm form() const;
    AssetSlotActivity slotActivity() const;
    const std::set<int>& downloadingSlots() const { return m_downloading; }

    QRect layoutIn(const QRect& area) override;

    // The actions, as the controls run them.
    void generate();
    QCoro::Task<void> selectSlot(int slot);
    QCoro::Task<void> regenerateSlot(int slot);
    QCoro::Task<void> uploadSlot(int slot);
    QCoro::Task<void> downloadSlot(int slot);
    void cancelSlot(int slot);
    QCoro::Task<void> restoreHistory(std::int64_t historyImageId);
    QCoro::Task<void> pickReference();
    QCoro::Task<void> pickVoice();
    QCoro::Task<void> switchTo(WorkbenchAsset asset);
    void chooseImageUrl(const QString& url);
    void close();

private:
    void resetFrom(const WorkbenchAsset& asset);
    void applyWhole(const WorkbenchAsset& asset);
    QString imageAt(int index) const;
    void rebuild();
    QWidget* buildWide();
    QWidget* buildNarrow();
    QWidget* buildReferencePanel();
    QWidget* buildGrid();
    QWidget* buildHistoryColumn();
    QWidget* buildHero();
    QWidget* buildNarrowSettings();
    QWidget* buildVersionPanel();
    QWidget* buildSwitcher();
    void showFullImage(const QString& url);
    void updateCounter();

    AssetDetailPanelInput m_input;
    AssetDetailPanelCallbacks m_callbacks;
    WorkbenchAsset m_current;
    AppTextController* m_name;
    AppTextController* m_description;
    int m_selected = -1;
    QString m_reference;
    std::optional<QString> m_error;
    QString m_voiceName;
    QString m_voiceAvatar;
    QString m_voiceId;
    std::set<int> m_inFlight;
    std::set<int> m_downloading;
    bool m_historyOpen = false;
    Tab m_tab = Tab::settings;
    bool m_switcherOpen = false;
    AssetDetailLayout m_layout;
    QRect m_area;
    QWidget* m_content = nullptr;
    QPointer<QLabel> m_counter;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// Opens the panel over context's window (black barrier at 0.82); null without a window.
AssetDetailPanel* showAssetDetailPanel(QWidget* context, AssetDetailPanelInput input, AssetDetailPanelCallbacks callbacks);

}  // namespace corvane
