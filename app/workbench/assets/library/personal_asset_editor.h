#pragma once

#include "app/ui/widgets/app_dialog.h"
#include "app/workbench/assets/library/personal_asset_image_controller.h"
#include "app/workbench/assets/library/personal_asset_records.h"

#include <QByteArray>
#include <QPointer>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

namespace corvane {

class AppDropdown;

class AppImage;

// What a save reached: done once everything asked succeeded; saved is the asset as the create or
// update answered it, even when the image upload after it failed.
struct PersonalAssetSaveResult final {
    bool done = false;
    std::optional<PersonalAssetListItem> saved;
};

struct PickedReferenceImage final {
    QString fileName;
    QByteArray bytes;
};

// The page's side of the editor. For a new asset only save and pickImage are given.
struct PersonalAssetEditorActions final {
    std::function<QCoro::Task<PersonalAssetSaveResult>(PersonalAssetDraft draft, std::optional<PersonalAssetListItem> asset,
                                                       std::optional<std::int64_t> expectedRevision, QByteArray bytes,
                                                       QString fileName)>
        save;
    std::function<QCoro::Task<std::optional<PersonalAssetState>>(std::int64_t sourceAssetId)> deleteReferenceImage;
    std::function<QCoro::Task<std::optional<PersonalAssetDeleteImpact>>(std::int64_t sourceAssetId)> deleteImpact;
    std::function<QCoro::Task<bool>(PersonalAssetListItem asset)> remove;
    std::function<QCoro::Task<std::optional<PickedReferenceImage>>(QWidget* parent)> pickImage;
};

struct PersonalAssetEditorInput final {
    std::optional<PersonalAssetListItem> item;   // none: a new asset
    std::optional<PersonalAssetState> state;     // the full state when it could be read
    AssetLibraryAssetType kind = AssetLibraryAssetType::character;
    std::unique_ptr<PersonalAssetImageController> controller;  // existing assets only
    PersonalAssetEditorActions actions;
};

// The personal asset editor: the form (reference image, kind, name, description) beside the
// preview with the main image and its generation. Sized by the window: its width less 48 up to
// 1420, its height less 72 up to 780; the panes stack below 820.
class PersonalAssetEditor : public AppDialogContent {
    Q_OBJECT
public:
    static constexpr char kKey[] = "asset-library-editor-dialog";
    static constexpr int kStackBelow = 820;

    explicit PersonalAssetEditor(PersonalAssetEditorInput input, QWidget* parent = nullptr);
    ~PersonalAssetEditor() override;

    QRect layoutIn(const QRect& area) override;
    bool isStacked() const { return m_stacked; }
    bool isNew() const { return !m_item; }
    bool isSaving() const { return m_saving; }
    bool isImageBusy() const { return m_imageBusy; }
    AssetLibraryAssetType kind() const { return m_kind; }
    const std::optional<PersonalAssetListItem>& item() const { return m_item; }
    const std::optional<PersonalAssetState>& assetState() const { return m_state; }
    const std::optional<PickedReferenceImage>& pickedImage() const { return m_picked; }
    PersonalAssetImageController* controller() const { return m_controller.get(); }
    QString generateText() const;
    bool generateEnabled() const;
    // The delete confirmation's text for the counts, or the warning alone without them.
    static QString deleteMessage(const std::optional<PersonalAssetDeleteImpact>& impact);

    // Adopts the asset's task and starts following it and loading the models.
    void start();
    QCoro::Task<void> save();
    QCoro::Task<void> remove();
    QCoro::Task<void> pickReferenceImage();
    QCoro::Task<void> deleteReferenceImage();
    QCoro::Task<void> generate();
    void setPickedImage(std::optional<PickedReferenceImage> picked);

signals:
    void closeRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<void> observe();
    QCoro::Task<void> reload();
    QCoro::Task<void> loadModels();
    void refresh();
    void setKind(AssetLibraryAssetType kind);
    void close();
    void applyStacking();

    std::optional<PersonalAssetListItem> m_item;
    std::optional<PersonalAssetState> m_state;
    AssetLibraryAssetType m_kind;
    std::unique_ptr<PersonalAssetImageController> m_controller;
    PersonalAssetEditorActions m_actions;
    std::optional<PickedReferenceImage> m_picked;
    bool m_saving = false;
    bool m_imageBusy = false;
    bool m_stacked = false;
    std::shared_ptr<bool> m_mounted = std::make_shared<bool>(true);

    QLabel* m_title = nullptr;
    QLabel* m_source = nullptr;
    QBoxLayout* m_panes = nullptr;
    QWidget* m_form = nullptr;
    QWidget* m_preview = nullptr;
    QPushButton* m_referenceUpload = nullptr;
    QLabel* m_referenceHint = nullptr;
    QPushButton* m_referenceDelete = nullptr;
    QPushButton* m_voice = nullptr;
    QWidget* m_categories = nullptr;
    QList<QPushButton*> m_chips;
    QLabel* m_nameLabel = nullptr;
    QLineEdit* m_name = nullptr;
    QPlainTextEdit* m_description = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_save = nullptr;
    QStackedWidget* m_image = nullptr;
    QLabel* m_pickedView = nullptr;
    AppImage* m_mainImage = nullptr;
    AppDropdown* m_models = nullptr;
    QPushButton* m_previewUpload = nullptr;
    QPushButton* m_generate = nullptr;
};

}  // namespace corvane
