#pragma once

#include "platform/cancel_token.h"
#include "platform/completer.h"

#include <QCoroTask>

#include <cstddef>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>

namespace corvane::platform {

// One shared operation per key: while a flight for a key is under way, further callers
// await its result (or its exception) instead of starting another. The key is freed as soon
// as the flight settles, before any waiter resumes, so the next call starts afresh.
template <typename Key, typename T>
class SingleFlight {
public:
    SingleFlight() : m_flights(std::make_shared<Flights>()) {}
    SingleFlight(const SingleFlight&) = delete;
    SingleFlight& operator=(const SingleFlight&) = delete;

    // start() returns a QCoro::Task<T> and is called only when no flight for key is under way.
    // cancel ends this caller's wait with OperationCancelled; the flight itself runs on for
    // the others (and to its end even when nobody waits any more).
    template <typename Start>
    QCoro::Task<T> run(Key key, Start start, CancelToken cancel = {}) {
        if (cancel.isCancelled()) throw OperationCancelled(cancel.reason());
        auto flights = m_flights;
        Completer<T> flight;
        if (const auto found = flights->find(key); found != flights->end()) {
            flight = found->second;
        } else {
            flights->emplace(key, flight);
            drive(flights, key, flight, std::move(start));  // runs on by itself
        }
        if constexpr (std::is_void_v<T>) {
            co_await flight.wait(std::move(cancel));
        } else {
            co_return co_await flight.wait(std::move(cancel));
        }
    }

    bool isInFlight(const Key& key) const { return m_flights->contains(key); }
    std::size_t inFlightCount() const { return m_flights->size(); }

private:
    using Flights = std::map<Key, Completer<T>>;
    using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    template <typename Start>
    static QCoro::Task<void> drive(std::shared_ptr<Flights> flights, Key key, Completer<T> flight, Start start) {
        std::optional<Stored> value;
        std::exception_ptr error;
        try {
            if constexpr (std::is_void_v<T>) {
                co_await start();
                value.emplace();
            } else {
                value.emplace(co_await start());
            }
        } catch (...) {
            error = std::current_exception();
        }
        const auto it = flights->find(key);
        if (it != flights->end() && it->second.sharesStateWith(flight)) flights->erase(it);
        if (error) {
            flight.fail(error);
        } else if constexpr (std::is_void_v<T>) {
            flight.complete();
        } else {
            flight.complete(std::move(*value));
        }
    }

    std::shared_ptr<Flights> m_flights;
};

}  // namespace corvane::platform
