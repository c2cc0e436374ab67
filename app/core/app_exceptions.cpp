/*
 * Builds each error's UTF-8 text once, in its constructor, so what() can return a pointer that
 * stays valid as long as the error does. exceptionText reads that text back; for a stored
 * exception_ptr it must rethrow to reach the object.
 */
#include "app/core/app_exceptions.h"

namespace corvane {

ArgumentError::ArgumentError(QString message) : ArgumentError(QString(), std::move(message)) {}

// m_what comes from toString(), which reads the other three members, so it must stay declared
// after them.
ArgumentError::ArgumentError(QString name, QString message, QVariant invalidValue)
    : m_name(std::move(name)), m_message(std::move(message)), m_invalidValue(std::move(invalidValue)),
      m_what(toString().toStdString()) {}

QString ArgumentError::toString() const {
    QString text = QStringLiteral("Invalid argument");
    if (!m_name.isEmpty()) text += QStringLiteral(" (") + m_name + QLatin1Char(')');
    text += QStringLiteral(": ") + m_message;
    // Only text values are quoted: for name "size" and message "too big", the integer 5 gives
    // Invalid argument (size): too big: 5, the text 5 ends in "5".
    if (m_invalidValue.isValid()) {
        const bool quoted = m_invalidValue.typeId() == QMetaType::QString;
        const QString value = m_invalidValue.toString();
        text += QStringLiteral(": ") + (quoted ? QLatin1Char('"') + value + QLatin1Char('"') : value);
    }
    return text;
}

StateError::StateError(QString message) : m_message(std::move(message)), m_what(m_message.toStdString()) {}

UnsupportedOperationError::UnsupportedOperationError(QString message)
    : m_message(std::move(message)), m_what(m_message.toStdString()) {}

PlainException::PlainException(QString message) : m_message(std::move(message)), m_what(m_message.toStdString()) {}

QString exceptionText(const std::exception& error) { return QString::fromUtf8(error.what()); }

QString exceptionText(const std::exception_ptr& error) {
    if (!error) return QStringLiteral("unknown error");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return exceptionText(e);
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

}  // namespace corvane
