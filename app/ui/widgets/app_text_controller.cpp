/*
 * Keeps text and caret together: the setters and clear() end in setValue(), which stores both
 * before it emits changed().
 */
#include "app/ui/widgets/app_text_controller.h"

#include <algorithm>

namespace corvane {

AppTextController::AppTextController(const QString& text, QObject* parent)
    : QObject(parent), m_text(text), m_cursor(static_cast<int>(text.size())) {}

void AppTextController::setText(const QString& text) { setValue(text, static_cast<int>(text.size())); }

void AppTextController::setCursorPosition(int position) { setValue(m_text, position); }

void AppTextController::setValue(const QString& text, int cursorPosition) {
    // Position 9 in a text of 5 becomes 5. A moved caret alone still signals; an equal pair does
    // not.
    const int cursor = std::clamp(cursorPosition, 0, static_cast<int>(text.size()));
    if (text == m_text && cursor == m_cursor) return;
    m_text = text;
    m_cursor = cursor;
    emit changed();
}

void AppTextController::clear() { setValue({}, 0); }

void clearTextInput(AppTextController& controller) { controller.setValue({}, 0); }

}  // namespace corvane
