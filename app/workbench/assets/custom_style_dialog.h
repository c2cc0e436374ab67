#pragma once

#include "app/workbench/assets/style_picker_dialog.h"

#include <QByteArray>
#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QGraphicsOpacityEffect;
class QLabel;
class QStackedLayout;

namespace corvane {

namespace platform {
class FilePicker;
}

class AppButton;
class AppPressable;
class AppTextArea;
class AppTextField;
class WorkbenchAssetImage;

// The largest reference image the dialog uploads.
inline constexpr qint64 kStyleReferenceMaxBytes = 5 * 1024 * 1024;

struct CustomStyleDialogCallbacks {
    // StyleController::saveStyle: name, prompt, generate the reference image, image model, reference URL.
    std::function<QCoro::Task<bool>(QString, QString, bool, std::optional<std::int64_t>, QString)> save;
    // Uploads the picked image (category "custom_styles"): its URL; throws when the upload fails.
    std::function<QCoro::Task<QString>(QString fileName, QByteArray bytes)> upload;
    std::shared_ptr<platform::FilePicker> picker;
    // The catalogue's limit and image models, watched while the dialog is open.
    std::shared_ptr<WorkbenchStyleListNotifier> settings;
};

// "新建风格": a custom visual style's name (at most 6 characters), its prompt (at most 1000) and
// an uploaded reference image of at most 5 MB; refused at the custom style limit.
class CustomStyleDialog : public QWidget {
    Q_OBJECT

public:
    explicit CustomStyleDialog(CustomStyleDialogCallbacks callbacks, QWidget* parent = nullptr);

    bool isSubmitting() const { return m_submitting; }
    bool isUploading() const { return m_uploading; }
    QString referenceImageUrl() const { return m_referenceUrl; }
    AppButton* submitButton() const { return m_submit; }
    AppButton* cancelButton() const { return m_cancel; }
    AppPressable* referenceArea() const { return m_reference; }
    AppTextField* nameField() const { return m_name; }
    AppTextArea* promptField() const { return m_prompt; }
    // The limit or no-model notice; empty when none is shown.
    QString noticeText() const;

    QSize sizeHint() const override;

    QCoro::Task<void> pickCustomStyleReferenceImage();
    QCoro::Task<void> submit();

private:
    void refresh();
    bool settingsLoaded() const;
    bool atLimit() const;

    CustomStyleDialogCallbacks m_callbacks;
    bool m_submitting = false;
    bool m_uploading = false;
    bool m_settingsSeen = false;  // the settings have loaded once
    QString m_referenceUrl;
    QLabel* m_notice;
    AppTextField* m_name;
    AppTextArea* m_prompt;
    AppPressable* m_reference;
    QWidget* m_emptyReference;
    QLabel* m_uploadText;
    WorkbenchAssetImage* m_preview = nullptr;
    QWidget* m_pictureHost;
    QStackedLayout* m_pictureLayout;
    QStackedLayout* m_referencePages;
    AppButton* m_cancel;
    AppButton* m_submit;
    QGraphicsOpacityEffect* m_submitOpacity;
};

// Opens the dialog over context's window; a saved style closes it.
CustomStyleDialog* showCustomStyleDialog(QWidget* context, CustomStyleDialogCallbacks callbacks);

}  // namespace corvane
