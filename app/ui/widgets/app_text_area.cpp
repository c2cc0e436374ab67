/*
 * Translates the text area's settings into a text field's; the constructor and setConfig() both go
 * through toTextFieldConfig(), and the base class does the rest.
 */
#include "app/ui/widgets/app_text_area.h"

namespace corvane {

AppTextFieldConfig toTextFieldConfig(const AppTextAreaConfig& config) {
    AppTextFieldConfig out{
        .controller = config.controller,
        .initialText = config.initialText,
        .label = config.label,
        .hint = config.hint,
        .helperText = config.helperText,
        .readOnly = config.readOnly,
        .autofocus = false,
        .keyboardType = AppKeyboardType::multiline,
        .maxLength = config.maxLength,
        .counterText = config.counterText,
        .textStyle = config.textStyle,
        .size = AppInputSize::medium,
        .variant = config.variant,
        .expands = config.expands,
    };
    // A missing count gets its default, so minLines 2 alone gives 2 to 6 lines. A maxLines of 1
    // without expands makes the base class build its single-line editor.
    if (config.expands) {
        out.minLines.reset();
        out.maxLines.reset();
    } else {
        out.minLines = config.minLines.value_or(kAppTextAreaMinLines);
        out.maxLines = config.maxLines.value_or(kAppTextAreaMaxLines);
    }
    return out;
}

AppTextArea::AppTextArea(const AppTextAreaConfig& config, QWidget* parent)
    : AppTextField(toTextFieldConfig(config), parent) {}

void AppTextArea::setConfig(const AppTextAreaConfig& config) { AppTextField::setConfig(toTextFieldConfig(config)); }

}  // namespace corvane
