/*
 * Connects the drawer's hooks to the chat session and its panel. One shared binding links the
 * three callbacks: buildPanel creates the host and records it, then resume and pause tell that
 * host whether it is open before they act on the controller.
 */
#include "app/shell/navigation/customer_service_chat_binding.h"

#include "app/chat/chat_session_controller.h"
#include "app/chat/customer_service_panel.h"

#include <QPointer>

#include <memory>

namespace corvane {

namespace {

// The shared pointer is taken by value, so the controller stays alive until its resume has
// finished.
QCoro::Task<void> resumeChat(std::shared_ptr<ChatSessionController> controller) {
    auto resuming = controller->resume();
    co_await std::move(resuming);
}

}  // namespace

CustomerServiceChatHooks customerServiceChatHooksFor(platform::ProviderRef ref) {
    struct Binding {
        platform::ProviderRef ref;
        // Null until buildPanel has run, and again once the host is destroyed; resume and pause
        // then still reach the controller.
        QPointer<CustomerServiceChatHost> host;
        std::shared_ptr<ChatSessionController> controller() const { return ref.read(chatSessionControllerProvider); }
    };
    auto binding = std::make_shared<Binding>(Binding{.ref = ref});
    return {
        .resume = [binding] {
            if (binding->host) binding->host->setOpen(true);
            return resumeChat(binding->controller());
        },
        .pause =
            [binding] {
                if (binding->host) binding->host->setOpen(false);
                binding->controller()->pause();
            },
        .buildPanel =
            [binding](QWidget* parent) {
                auto* host = new CustomerServiceChatHost(binding->ref, parent);
                // A second call makes the newer host the one that resume and pause address.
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
