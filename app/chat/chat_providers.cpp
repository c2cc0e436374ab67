/*
 * Wires up the chat's services as providers that build each object from the others they read. The
 * clock, connectivity and endpoint feed the socket, and the socket with the token source feeds the
 * connection manager; separately, the directories feed the database, which feeds the cache.
 * Replacing a provider near the start of a chain therefore changes what is built further along.
 * chatRootOverrides supplies such a replacement for connectivity, and its result has to be given
 * to the scope to take effect.
 */
#include "app/chat/chat_providers.h"

#include "app/account/root_scope_providers.h"
#include "app/chat/chat_cache.h"
#include "app/chat/chat_connection_manager.h"
#include "app/chat/chat_socket.h"
#include "app/chat/chat_token_source.h"
#include "platform/connectivity.h"
#include "platform/logger.h"
#include "platform/service_registry.h"

namespace corvane {
namespace {

// Knows nothing of the network, so it never refuses to try.
class UnknownConnectivity final : public platform::Connectivity {
public:
    platform::ConnectivityState state() const override { return platform::ConnectivityState::online; }
};

}  // namespace

const platform::Provider<platform::Clock> chatClockProvider{
    QStringLiteral("chatClock"), [](platform::ProviderRef&) { return std::make_shared<platform::QtClock>(); }};

const platform::Provider<platform::Connectivity> chatConnectivityProvider{
    QStringLiteral("chatConnectivity"), [](platform::ProviderRef&) -> std::shared_ptr<platform::Connectivity> {
        return std::make_shared<UnknownConnectivity>();
    }};

const platform::Provider<const ChatEndpoint> chatEndpointProvider{
    QStringLiteral("chatEndpoint"),
    [](platform::ProviderRef&) { return std::make_shared<const ChatEndpoint>(ChatEndpoint::fromProcessValues()); }};

const platform::Provider<ChatSocket> chatSocketProvider{
    QStringLiteral("chatSocket"), [](platform::ProviderRef& ref) {
        return std::make_shared<ChatSocket>(*ref.read(chatEndpointProvider), ref.read(chatConnectivityProvider),
                                            ref.read(chatClockProvider));
    }};

const platform::Provider<ChatConnectionManager> chatConnectionManagerProvider{
    QStringLiteral("chatConnectionManager"), [](platform::ProviderRef& ref) {
        auto manager = std::make_shared<ChatConnectionManager>(ref.read(chatSocketProvider),
                                                               ref.read(chatTokenSourceProvider));
        // The hook holds a raw pointer and so does not own the manager, which must still exist
        // when the scope runs its dispose hooks.
        ref.onDispose([raw = manager.get()] { raw->dispose(); });
        return manager;
    }};

const platform::Provider<const ChatCacheDirectories> chatCacheDirectoriesProvider{
    QStringLiteral("chatCacheDirectories"), [](platform::ProviderRef&) {
        return std::make_shared<const ChatCacheDirectories>(ChatCacheDirectories::fromSystem());
    }};

// The location comes from chatCacheDirectoriesProvider, so overriding that one is enough to move
// the database elsewhere.
const platform::Provider<ChatCacheDatabase> chatCacheDatabaseProvider{
    QStringLiteral("chatCacheDatabase"),
    [](platform::ProviderRef& ref) { return std::make_shared<ChatCacheDatabase>(*ref.read(chatCacheDirectoriesProvider)); }};

const platform::Provider<ChatCache> chatCacheProvider{
    QStringLiteral("chatCache"), [](platform::ProviderRef& ref) {
        const auto identity = ref.read(sessionIdentityProvider);
        // The cache receives a function and not a fixed identity. It is evaluated at every call,
        // so an account change shows without building the cache anew.
        return std::make_shared<ChatCache>(ref.read(chatCacheDatabaseProvider),
                                           [identity] { return (*identity)(); });
    }};

// With no registry, a failed lookup or a null service the list stays empty, and the default that
// reports being online remains in force.
std::vector<platform::ProviderOverride> chatRootOverrides(platform::ServiceRegistry* services) {
    std::vector<platform::ProviderOverride> overrides;
    if (!services) return overrides;
    std::shared_ptr<platform::Connectivity> connectivity;
    try {
        connectivity = services->get<platform::Connectivity>(QString::fromLatin1(platform::kConnectivityChannel));
    } catch (const platform::ServiceRegistryError& error) {
        // Something else is registered there; the chat then tries whatever the network does.
        platform::logWarning(QStringLiteral("chat_providers"), error.message());
    }
    if (connectivity) overrides.push_back(chatConnectivityProvider.overrideWithValue(connectivity));
    return overrides;
}

}  // namespace corvane
