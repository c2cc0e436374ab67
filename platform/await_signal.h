#pragma once

#include "platform/cancel_token.h"
#include "platform/completer.h"

#include <QCoroTask>
#include <QMetaObject>
#include <QObject>

#include <concepts>
#include <tuple>
#include <type_traits>
#include <vector>

namespace corvane::platform {

// Reason carried by the OperationCancelled of a wait whose sender was destroyed.
inline constexpr char kSenderDestroyedReason[] = "sender destroyed";

namespace detail {

template <typename... Args>
struct SignalPayload {
    using type = std::tuple<std::decay_t<Args>...>;
};
template <>
struct SignalPayload<> {
    using type = void;
};
template <typename Arg>
struct SignalPayload<Arg> {
    using type = std::decay_t<Arg>;
};

class ScopedConnections {
public:
    ScopedConnections() = default;
    ScopedConnections(const ScopedConnections&) = delete;
    ScopedConnections& operator=(const ScopedConnections&) = delete;
    ~ScopedConnections() {
        for (const auto& connection : m_connections) QObject::disconnect(connection);
    }
    void add(QMetaObject::Connection connection) { m_connections.push_back(std::move(connection)); }

private:
    std::vector<QMetaObject::Connection> m_connections;
};

}  // namespace detail

// Awaits the next emission of a public signal and returns its arguments: nothing for a
// signal without arguments, the value for one, a tuple for more. Unlike a bare await on a
// signal this always resumes: it throws OperationCancelled when cancel fires or when the
// sender is destroyed first (reason kSenderDestroyedReason). The waiter resumes inside the
// emission, so it must not delete the sender directly (deleteLater is fine).
template <typename Sender, typename Base, typename... Args>
    requires std::derived_from<Sender, Base> && std::derived_from<Base, QObject>
QCoro::Task<typename detail::SignalPayload<Args...>::type> awaitSignal(Sender* sender, void (Base::*signal)(Args...),
                                                                    CancelToken cancel = {}) {
    using Payload = typename detail::SignalPayload<Args...>::type;
    if (cancel.isCancelled()) throw OperationCancelled(cancel.reason());
    if (!sender) throw OperationCancelled(QString::fromLatin1(kSenderDestroyedReason));

    Completer<Payload> emitted;
    detail::ScopedConnections connections;
    connections.add(QObject::connect(sender, signal, sender, [emitted](Args... args) mutable {
        if constexpr (sizeof...(Args) == 0) {
            emitted.complete();
        } else {
            emitted.complete(Payload(args...));
        }
    }));
    connections.add(QObject::connect(sender, &QObject::destroyed, [emitted]() mutable {
        emitted.fail(OperationCancelled(QString::fromLatin1(kSenderDestroyedReason)));
    }));
    if constexpr (std::is_void_v<Payload>) {
        co_await emitted.wait(std::move(cancel));
    } else {
        co_return co_await emitted.wait(std::move(cancel));
    }
}

}  // namespace corvane::platform
