#pragma once

#include "platform/cancel_token.h"

#include <concepts>
#include <coroutine>
#include <exception>
#include <list>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

namespace corvane::platform {

namespace detail {

// FIFO of suspended coroutines. A node unlinks itself when its awaiter goes away first,
// so resuming the queue never touches a dead frame.
class WaiterList {
public:
    struct Node {
        std::coroutine_handle<> handle;
        bool queued = false;
        std::list<Node*>::iterator position;
    };

    WaiterList() = default;
    WaiterList(const WaiterList&) = delete;
    WaiterList& operator=(const WaiterList&) = delete;

    void push(Node* node);
    void remove(Node* node);
    bool empty() const { return m_nodes.empty(); }

    // Resumes the waiters one at a time in arrival order. Each resumed coroutine runs
    // synchronously and may add or remove waiters; the loop re-reads the front each time.
    void resumeAll();

private:
    std::list<Node*> m_nodes;
};

}  // namespace detail

// A one-shot result that many coroutines can await: set once with a value or an exception,
// later sets are ignored. Copies share the same result. For one thread: waiters resume
// synchronously, in the order they started waiting, inside complete() or fail().
template <typename T = void>
class Completer {
    using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    struct State {
        bool done = false;
        std::optional<Stored> value;
        std::exception_ptr error;
        detail::WaiterList waiters;
    };

public:
    Completer() : m_state(std::make_shared<State>()) {}

    bool isDone() const { return m_state->done; }
    bool sharesStateWith(const Completer& other) const { return m_state == other.m_state; }

    // Returns false when the result was already set.
    template <typename U = T>
        requires(!std::is_void_v<U>)
    bool complete(U value) {
        if (m_state->done) return false;
        m_state->value.emplace(std::move(value));
        return settle();
    }

    template <typename U = T>
        requires std::is_void_v<U>
    bool complete() {
        if (m_state->done) return false;
        m_state->value.emplace();
        return settle();
    }

    bool fail(std::exception_ptr error) {
        if (m_state->done) return false;
        m_state->error = std::move(error);
        return settle();
    }

    template <typename E>
        requires std::derived_from<E, std::exception>
    bool fail(E error) {
        return fail(std::make_exception_ptr(std::move(error)));
    }

    // Awaits the result; each waiter gets its own copy of the value, or the exception.
    // A cancelled token ends this one wait with OperationCancelled and leaves the result
    // to the others. A result that is already set wins over a cancelled token.
    class Awaiter {
    public:
        Awaiter(std::shared_ptr<State> state, CancelToken cancel)
            : m_state(std::move(state)), m_cancel(std::move(cancel)) {}
        // GCC copies awaiters into the coroutine frame before suspending; a copy is a new,
        // unqueued wait on the same result.
        Awaiter(const Awaiter& other) : m_state(other.m_state), m_cancel(other.m_cancel) {}
        Awaiter& operator=(const Awaiter&) = delete;
        ~Awaiter() { detach(); }

        bool await_ready() const noexcept { return m_state->done || m_cancel.isCancelled(); }

        void await_suspend(std::coroutine_handle<> handle) {
            m_node.handle = handle;
            m_state->waiters.push(&m_node);
            m_cancelId = m_cancel.onCancel([this] {
                m_cancelId = 0;
                m_state->waiters.remove(&m_node);
                // Nothing may touch `this` after resume: the frame may be gone.
                m_node.handle.resume();
            });
        }

        T await_resume() {
            detach();
            if (!m_state->done) throw OperationCancelled(m_cancel.reason());
            if (m_state->error) std::rethrow_exception(m_state->error);
            if constexpr (!std::is_void_v<T>) return *m_state->value;
        }

    private:
        void detach() {
            m_state->waiters.remove(&m_node);
            if (m_cancelId != 0) m_cancel.removeCallback(m_cancelId);
            m_cancelId = 0;
        }

        std::shared_ptr<State> m_state;
        CancelToken m_cancel;
        detail::WaiterList::Node m_node;
        int m_cancelId = 0;
    };

    Awaiter wait(CancelToken cancel = {}) const { return Awaiter(m_state, std::move(cancel)); }

private:
    bool settle() {
        m_state->done = true;
        // A resumed waiter may drop the last Completer that refers to the state.
        const auto keep = m_state;
        keep->waiters.resumeAll();
        return true;
    }

    std::shared_ptr<State> m_state;
};

// Set once, awaited by many.
using AsyncEvent = Completer<void>;

}  // namespace corvane::platform
