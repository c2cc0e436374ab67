#pragma once

#include "platform/provider_scope.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace corvane {

class AuthRepo;
class AuthSessionStore;
class TokenRefreshService;

// Where the chat takes the signed-in user's access token from.
class ChatTokenSource : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~ChatTokenSource() override = default;

    // The current session's access token; none when signed out or when it cannot be read.
    virtual QCoro::Task<std::optional<QString>> currentToken() = 0;
    // A newly refreshed access token of the current session; throws when that fails.
    virtual QCoro::Task<QString> freshToken() = 0;
    // The account the tokens belong to, none while nobody (or nobody known yet) is signed in.
    virtual std::optional<QString> subject() const = 0;

signals:
    // Each new access token of the session (sign-in, refresh); none when the session ends.
    void accessTokenChanged(std::optional<QString> token);
};

// The signed-in session's tokens: read through the account repository, refreshed through the
// token refresher, announced by the session store.
class AccountChatTokenSource final : public ChatTokenSource {
    Q_OBJECT

public:
    AccountChatTokenSource(std::shared_ptr<AuthRepo> repo, std::shared_ptr<AuthSessionStore> store,
                           std::shared_ptr<TokenRefreshService> refresher, QObject* parent = nullptr);

    QCoro::Task<std::optional<QString>> currentToken() override;
    QCoro::Task<QString> freshToken() override;
    std::optional<QString> subject() const override;

private:
    std::shared_ptr<AuthRepo> m_repo;
    std::shared_ptr<AuthSessionStore> m_store;
    std::shared_ptr<TokenRefreshService> m_refresher;
};

// The session's tokens of this scope.
extern const platform::Provider<ChatTokenSource> chatTokenSourceProvider;

}  // namespace corvane
