/*
 * Builds the refresh errors, holding the text of what() as a member so that its pointer stays
 * valid.
 */
#include "app/account/token_refresh_exception.h"

namespace corvane {

// m_message is declared before m_what, so toString() reads a message that is already set.
TokenRefreshException::TokenRefreshException(QString message)
    : m_message(std::move(message)), m_what(toString().toStdString()) {}

AuthSessionChangedException::AuthSessionChangedException() : TokenRefreshException(kAuthSessionChangedMessage) {}

}  // namespace corvane
