/*
 * Serves the chat with access tokens by delegating to the account services it shares ownership of.
 * Reading the current token turns a failure into an empty result, while refreshing lets an
 * exception from the store or the refresher reach the caller. Token changes in the store are
 * passed on as this object's own signal.
 */
#include "app/chat/chat_token_source.h"

#include "app/account/auth_repo.h"
#include "app/account/auth_session_store.h"
#include "app/account/token_refresh_service.h"


namespace corvane {

AccountChatTokenSource::AccountChatTokenSource(std::shared_ptr<AuthRepo> repo, std::shared_ptr<AuthSessionStore> store,
                                               std::shared_ptr<TokenRefreshService> refresher, QObject* parent)
    : ChatTokenSource(parent), m_repo(std::move(repo)), m_store(std::move(store)), m_refresher(std::move(refresher)) {
    QObject::connect(m_store.get(), &AuthSessionStore::accessTokenChanged, this,
                     &ChatTokenSource::accessTokenChanged);
}

QCoro::Task<std::optional<QString>> AccountChatTokenSource::currentToken() {
    // The coroutine frame holds its own reference, so the repository outlives the suspension even
    // if this object is destroyed meanwhile.
    const auto repo = m_repo;
    const auto result = co_await repo->getAccessToken();
    // A token that cannot be read counts as none: the chat then stays disconnected.
    if (!result.isSuccess()) co_return std::nullopt;
    co_return std::optional<QString>(result.success()->value);
}

QCoro::Task<QString> AccountChatTokenSource::freshToken() {
    const auto store = m_store;
    const auto refresher = m_refresher;
    // The refresher gets the session as stored at this moment, not one kept from an earlier call.
    const auto snapshot = co_await store->read();
    const QString token = co_await refresher->refresh(snapshot);
    co_return token;
}

std::optional<QString> AccountChatTokenSource::subject() const { return m_store->subject(); }

const platform::Provider<ChatTokenSource> chatTokenSourceProvider{
    QStringLiteral("chatTokenSource"), [](platform::ProviderRef& ref) -> std::shared_ptr<ChatTokenSource> {
        return std::make_shared<AccountChatTokenSource>(ref.read(authRepoProvider), ref.read(authSessionStoreProvider),
                                                        ref.read(tokenRefreshServiceProvider));
    }};

}  // namespace corvane
