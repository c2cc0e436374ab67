#pragma once

#include <QObject>
#include <QString>

namespace corvane {

// The text and caret of a text field, held apart from the widget so that a screen can read,
// set or clear it and hand the same text to another field. A field creates its own controller
// when it is not given one; a caller's controller stays the caller's.
class AppTextController : public QObject {
    Q_OBJECT

public:
    explicit AppTextController(const QString& text = {}, QObject* parent = nullptr);

    QString text() const { return m_text; }
    // Sets the text with the caret at its end.
    void setText(const QString& text);
    int cursorPosition() const { return m_cursor; }
    void setCursorPosition(int position);
    void setValue(const QString& text, int cursorPosition);
    // Empty text, caret at 0.
    void clear();

signals:
    void changed();

private:
    QString m_text;
    int m_cursor = 0;
};

// Empties a text input: no text, the caret at 0 and nothing being composed (the controller keeps
// no composing range, so a clear never leaves half an input-method word behind).
void clearTextInput(AppTextController& controller);

}  // namespace corvane
