/*
 * Shows the field for the user's change request to the script and swaps in a fixed notice while it
 * is read-only. Prompt and notice live in separate text controllers, so switching back and forth
 * leaves the prompt as it was typed.
 */
#include "app/workbench/page/workbench_script_regeneration_input.h"

#include "app/ui/widgets/app_text_controller.h"
#include "app/ui/widgets/app_text_field.h"

#include <QVBoxLayout>

namespace corvane {

namespace {

AppTextFieldConfig fieldConfig(AppTextController* controller, bool readOnly) {
    return {.controller = controller,
            .hint = QStringLiteral("输入修改意见，重新生成剧本"),
            .readOnly = readOnly,
            .keyboardType = AppKeyboardType::multiline,
            .minLines = 2,
            .maxLines = 4};
}

}  // namespace

// The field is built on the prompt's controller, so m_prompt must be initialised before m_field.
WorkbenchScriptRegenerationInput::WorkbenchScriptRegenerationInput(const QString& prompt,
                                                                   std::function<void(const QString&)> onPromptChanged,
                                                                   QWidget* parent)
    : QWidget(parent), m_prompt(std::make_unique<AppTextController>(prompt)),
      m_notice(std::make_unique<AppTextController>(kReadOnlyNotice)), m_onPromptChanged(std::move(onPromptChanged)),
      m_field(new AppTextField(fieldConfig(m_prompt.get(), false), this)) {
    setObjectName(QString::fromLatin1(kKey));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_field);
    connect(m_field, &AppTextField::changed, this, [this](const QString& text) {
        // While read-only the field holds the notice, which must not be passed on as the user's
        // prompt.
        if (!m_readOnly && m_onPromptChanged) m_onPromptChanged(text);
    });
}

WorkbenchScriptRegenerationInput::~WorkbenchScriptRegenerationInput() {
    // The field lets go of the controllers before they go.
    delete m_field;
}

void WorkbenchScriptRegenerationInput::setReadOnly(bool readOnly) {
    if (m_readOnly == readOnly) return;
    // Set before the controllers are swapped, so the check in the changed handler already applies
    // if the swap reports the notice's text.
    m_readOnly = readOnly;
    m_field->setConfig(fieldConfig(readOnly ? m_notice.get() : m_prompt.get(), readOnly));
}

// Reads the prompt's own controller, so it gives the user's text even while the notice is shown.
QString WorkbenchScriptRegenerationInput::promptText() const { return m_prompt->text(); }

}  // namespace corvane
