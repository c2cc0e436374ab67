#pragma once

#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_icon.h"
#include "app/ui/widgets/app_surface_effect.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QHBoxLayout;
class QVBoxLayout;

namespace corvane {

class AppTextController;
class AppTween;

enum class AppInputSize { small, medium, large };
enum class AppInputVariant { standard, embedded };
// What the text is, for the platform's input methods.
enum class AppKeyboardType { text, multiline, number, phone, email, url };

QString toString(AppInputSize size);
QString toString(AppInputVariant variant);

// Rewrites the text after an edit (digits only, upper case, ...).
using AppInputFormatter = std::function<QString(const QString&)>;
// Answers a message when the text is not acceptable, nothing when it is.
using AppTextValidator = std::function<std::optional<QString>(const QString&)>;

struct AppInputMetrics {
    int paddingHorizontal = 12;
    int paddingVertical = 10;
    int textSize = 14;

    bool operator==(const AppInputMetrics&) const = default;
};

AppInputMetrics appInputMetrics(AppInputSize size);

struct AppTextFieldConfig {
    AppTextController* controller = nullptr;  // the caller's; the field makes its own when null
    QString initialText;                      // text of the field's own controller
    QString label;
    QString hint;
    QString helperText;
    QString errorText;  // replaces the helper text
    AppIcon prefixIcon;
    QWidget* suffix = nullptr;  // the field takes ownership
    bool readOnly = false;
    bool autofocus = false;
    std::optional<AppKeyboardType> keyboardType;
    QList<AppInputFormatter> inputFormatters;
    std::optional<int> maxLength;
    std::optional<QString> counterText;  // an empty text hides the length counter
    AppTextValidator validator;
    std::optional<AppTextStyle> textStyle;
    AppInputSize size = AppInputSize::medium;
    AppInputVariant variant = AppInputVariant::standard;
    std::optional<int> minLines = 1;
    std::optional<int> maxLines = 1;
    bool expands = false;                    // fill the parent's height
    std::optional<AppInputTheme> inputTheme;  // a different input look around this field
};

// The core text input. One line (a line edit) when both line counts are 1, else several lines.
// It emits changed(text) after every edit by the user. Inside DesktopStyleScope it renders as
// the desktop-style text box with its label above and helper and error texts below.
class AppTextField : public QWidget {
    Q_OBJECT

public:
    explicit AppTextField(AppTextFieldConfig config = {}, QWidget* parent = nullptr);
    ~AppTextField() override;

    // A new configuration: swaps controllers as needed and keeps the text of the field's own.
    void setConfig(AppTextFieldConfig config);
    const AppTextFieldConfig& config() const { return m_config; }

    void setLabel(const QString& label);
    void setHint(const QString& hint);
    void setHelperText(const QString& text);
    void setErrorText(const QString& text);
    void setReadOnly(bool readOnly);

    // The effective controller: the caller's, else the field's own.
    AppTextController* controller() const;
    QString text() const;
    void setText(const QString& text);

    // Runs the validator and shows its message as the error text; true when the text is accepted.
    bool validate();
    void clearValidation();
    // The error shown under the field: the validator's message, else the configured error text.
    QString shownError() const;
    QString shownHelper() const;
    // The counter under the field ("12/160", the configured text, or empty when hidden).
    QString shownCounter() const;

    bool hasFieldFocus() const { return m_focused; }
    bool isDesktopStyle() const { return m_desktop; }
    bool isMultiLine() const;
    // Whether the focus halo is drawn (focused, standard rendering, window at least 900 px wide).
    bool showsFocusHalo() const;
    QColor fillColor() const;
    QColor textColor() const;
    AppBorderSide borderSide() const;

    // The line edit or plain-text edit that takes the input.
    QWidget* editor() const;
    QLineEdit* lineEdit() const { return m_line; }
    QPlainTextEdit* plainTextEdit() const { return m_plain; }
    // The framed box around the editor.
    QWidget* box() const { return m_box; }

signals:
    void changed(const QString& text);
    void focusChanged(bool focused);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class AppTextFieldBox;

    const AppInputTheme& inputTheme() const;
    AppInputMetrics metrics() const;
    AppTextStyle effectiveTextStyle() const;
    bool hasFloatingLabel() const;
    qreal labelExtraTop() const;
    QRectF borderRect() const;
    void paintBox(QPainter& painter);

    void adoptController(AppTextController* configured, const QString& carriedText);
    void adoptSuffix(QWidget* suffix);
    void buildEditor();
    void refreshRowMargins();
    void applyStyle();
    void applyEditorLook();
    void refreshSupport();
    void refreshFloat();
    void refreshHalo();
    void refreshLineCount();
    void onEditorEdited();
    void onControllerChanged();
    void setFocused(bool focused);
    QString formatted(const QString& previous, const QString& next) const;

    AppTextFieldConfig m_config;
    std::unique_ptr<AppTextController> m_ownController;
    QPointer<AppTextController> m_controller;
    QMetaObject::Connection m_controllerConnection;
    QMetaObject::Connection m_controllerGoneConnection;
    std::optional<QString> m_validationError;
    QString m_lastText;
    bool m_syncing = false;
    bool m_focused = false;
    bool m_hovered = false;
    bool m_desktop = false;
    bool m_built = false;

    QVBoxLayout* m_column;
    QLabel* m_topLabel;
    QWidget* m_box;
    QHBoxLayout* m_boxRow;
    QWidget* m_prefix;
    QPointer<QWidget> m_suffix;
    QLineEdit* m_line = nullptr;
    QPlainTextEdit* m_plain = nullptr;
    QWidget* m_footer;
    QLabel* m_helper;
    QLabel* m_error;
    QLabel* m_counter;
    QPointer<QWidget> m_watchedWindow;
    AppTween* m_float;
    AppTween* m_halo;
    std::unique_ptr<AppSurfaceEffectHost> m_haloEffect;
};

}  // namespace corvane
