#pragma once

#include "app/chat/chat_cache_database.h"
#include "app/chat/chat_endpoint.h"
#include "platform/clock.h"
#include "platform/provider_scope.h"

#include <vector>

namespace corvane {

namespace platform {
class Connectivity;
class ServiceRegistry;
}  // namespace platform

class ChatCache;
class ChatConnectionManager;
class ChatSocket;

// The chat's timers (heartbeat, reconnection back-off, cache write batching): Qt timers unless a
// test overrides it with a manual clock.
extern const platform::Provider<platform::Clock> chatClockProvider;
// Whether there is a network; unless start-up binds the registry's service it always says yes.
extern const platform::Provider<platform::Connectivity> chatConnectivityProvider;
// The socket's address, from the loaded environment and this build's port.
extern const platform::Provider<const ChatEndpoint> chatEndpointProvider;

// The one chat socket of the scope; its connection manager disposes it.
extern const platform::Provider<ChatSocket> chatSocketProvider;
// Follows the session's access token for as long as the scope lives; disposed with it.
extern const platform::Provider<ChatConnectionManager> chatConnectionManagerProvider;

// The folders the cache file may live in: the system's unless a test names its own.
extern const platform::Provider<const ChatCacheDirectories> chatCacheDirectoriesProvider;
extern const platform::Provider<ChatCacheDatabase> chatCacheDatabaseProvider;
// Writes only for the signed-in account of the scope.
extern const platform::Provider<ChatCache> chatCacheProvider;

// What start-up binds for the chat at the root scope: the registry's connectivity service.
std::vector<platform::ProviderOverride> chatRootOverrides(platform::ServiceRegistry* services);

}  // namespace corvane
