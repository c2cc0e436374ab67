/*
 * Builds a one-line text field by translating its smaller config into that of the general field,
 * both at construction and on every later setConfig().
 */
#include "app/ui/widgets/app_input.h"

namespace corvane {

// Copies the caller's choices and fixes the rest: writable, exactly one line, not expanding. A new
// AppInputConfig field has no effect until it is copied here too.
AppTextFieldConfig toTextFieldConfig(const AppInputConfig& config) {
    return AppTextFieldConfig{
        .controller = config.controller,
        .label = config.label,
        .hint = config.hint,
        .helperText = config.helperText,
        .errorText = config.errorText,
        .readOnly = false,
        .autofocus = config.autofocus,
        .keyboardType = config.keyboardType,
        .inputFormatters = config.inputFormatters,
        .maxLength = config.maxLength,
        .counterText = config.counterText,
        .validator = config.validator,
        .textStyle = config.textStyle,
        .size = config.size,
        .variant = config.variant,
        .minLines = 1,
        .maxLines = 1,
        .expands = false,
    };
}

AppInput::AppInput(const AppInputConfig& config, QWidget* parent) : AppTextField(toTextFieldConfig(config), parent) {}

void AppInput::setConfig(const AppInputConfig& config) { AppTextField::setConfig(toTextFieldConfig(config)); }

}  // namespace corvane
