#include "app/shell/navigation/customer_service_chat_binding.h"

#include "app/chat/chat_session_controller.h"
#include "app/chat/customer_service_panel.h"

#include <QPointer>

#include <memory>

namespace corvane {

CustomerServiceChatHooks customerServiceChatHooksFor(platform::ProviderRef ref) {
    struct Binding {
        platform::ProviderRef ref;
        QPointer<CustomerServiceChatHost> host;
        bool visible = false;
        ChatSessionController& controller() const { return *ref.read(chatSessionControllerProvider); }
    };
    auto binding = std::make_shared<Binding>(Binding{.ref = ref});
    return {
        .setPanelVisible =
            [binding](bool visible) {
                binding->visible = visible;
                binding->controller().setActive(visible);
                if (binding->host) binding->host->setOpen(visible);
            },
        .isPanelVisible = [binding] { return binding->visible; },
        .needsConnection = [binding] { return binding->controller().needsConnection(); },
        .initialize = [binding] { return binding->controller().initialize(); },
        .reenterCurrentSession = [binding]() -> QCoro::Task<void> {
            binding->controller().reenterCurrentSession();
            co_return;
        },
        .leaveSession = [binding] { binding->controller().leaveSession(); },
        .disconnect = [binding] { binding->controller().disconnectIdle(); },
        .isDisposed = [binding] { return binding->controller().isDisposed(); },
        .buildPanel =
            [binding](QWidget* parent) {
                auto* host = new CustomerServiceChatHost(binding->ref, parent);
                binding->host = host;
                return static_cast<QWidget*>(host);
            },
    };
}

platform::ProviderOverride customerServiceChatHooksOverride() {
    return customerServiceChatHooksProvider.overrideWith([](platform::ProviderRef& ref) {
        return std::make_shared<const CustomerServiceChatHooks>(customerServiceChatHooksFor(ref));
    });
}

}  // namespace corvane
