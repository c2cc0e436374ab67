#pragma once

#include "app/shell/navigation/customer_service_drawer.h"
#include "platform/provider_scope.h"

namespace corvane {

// The frame's drawer hooks bound to the customer-service chat: opening resumes the session
// controller with the chat panel shown, closing pauses it (and its idle timer disconnects it).
// The chat's providers are first read when the drawer first opens, so nothing connects before.
CustomerServiceChatHooks customerServiceChatHooksFor(platform::ProviderRef ref);

// The root scope's binding of customerServiceChatHooksProvider.
platform::ProviderOverride customerServiceChatHooksOverride();

}  // namespace corvane
