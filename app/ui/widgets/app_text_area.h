#pragma once

#include "app/ui/widgets/app_text_field.h"

namespace corvane {

struct AppTextAreaConfig {
    AppTextController* controller = nullptr;
    QString initialText;
    QString label;
    QString hint;
    QString helperText;
    bool readOnly = false;
    std::optional<int> maxLength;
    std::optional<QString> counterText;
    std::optional<AppTextStyle> textStyle;
    AppInputVariant variant = AppInputVariant::standard;
    std::optional<int> minLines;  // 3 unless given
    std::optional<int> maxLines;  // 6 unless given
    bool expands = false;         // fill the parent's height; the line counts are then ignored
};

inline constexpr int kAppTextAreaMinLines = 3;
inline constexpr int kAppTextAreaMaxLines = 6;

AppTextFieldConfig toTextFieldConfig(const AppTextAreaConfig& config);

// A text field of several lines (3 to 6 by default), medium size, without error text, prefix,
// suffix, formatters or validator.
class AppTextArea : public AppTextField {
    Q_OBJECT

public:
    explicit AppTextArea(const AppTextAreaConfig& config = {}, QWidget* parent = nullptr);

    void setConfig(const AppTextAreaConfig& config);
    void setConfig(AppTextFieldConfig) = delete;
    void setErrorText(const QString&) = delete;
};

}  // namespace corvane
