/*
 * Declares the one-line input and its config, which offers only the settings that a one-line field
 * may vary.
 */
#pragma once

#include "app/ui/widgets/app_text_field.h"

namespace corvane {

// Leaves out read-only, line counts and expansion, because toTextFieldConfig() sets those itself.
struct AppInputConfig {
    AppTextController* controller = nullptr;
    QString label;
    QString hint;
    QString helperText;
    QString errorText;
    bool autofocus = false;
    std::optional<AppKeyboardType> keyboardType;
    QList<AppInputFormatter> inputFormatters;
    std::optional<int> maxLength;
    std::optional<QString> counterText;
    AppTextValidator validator;
    std::optional<AppTextStyle> textStyle;
    AppInputSize size = AppInputSize::medium;
    AppInputVariant variant = AppInputVariant::standard;
};

AppTextFieldConfig toTextFieldConfig(const AppInputConfig& config);

// A one-line text field: never read-only, no prefix, suffix or initial text.
class AppInput : public AppTextField {
    Q_OBJECT

public:
    explicit AppInput(const AppInputConfig& config = {}, QWidget* parent = nullptr);

    void setConfig(const AppInputConfig& config);
    // Deleted so that code holding an AppInput cannot pass a full config, which could ask for
    // several lines or a read-only field.
    void setConfig(AppTextFieldConfig) = delete;
    void setReadOnly(bool) = delete;
};

}  // namespace corvane
