#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace corvane::platform {

namespace detail {
struct CancelState;
}

// A read-only view of a cancellation signal. A default token is never cancelled.
// Callbacks run once, on the thread that cancels (the UI loop in the app).
class CancelToken {
public:
    CancelToken() = default;

    bool isCancelled() const;
    QString reason() const;

    // Runs callback when cancelled (at once when already cancelled). Returns an id for
    // removeCallback, or 0 when the callback already ran or the token can never cancel.
    int onCancel(std::function<void()> callback) const;
    void removeCallback(int id) const;

    bool canBeCancelled() const { return static_cast<bool>(m_state); }

private:
    friend class CancelSource;
    explicit CancelToken(std::shared_ptr<detail::CancelState> state) : m_state(std::move(state)) {}
    std::shared_ptr<detail::CancelState> m_state;
};

// Owns a cancellation signal; cancel() is idempotent.
class CancelSource {
public:
    CancelSource();

    CancelToken token() const;
    void cancel(const QString& reason = {});
    bool isCancelled() const;

    // A source that is cancelled when any parent is (or by its own cancel()).
    static CancelSource linkedTo(const std::vector<CancelToken>& parents);

private:
    std::shared_ptr<detail::CancelState> m_state;
};

// Removes a callback registration when it goes out of scope.
class CancelRegistration {
public:
    CancelRegistration() = default;
    CancelRegistration(CancelToken token, std::function<void()> callback)
        : m_token(std::move(token)), m_id(m_token.onCancel(std::move(callback))) {}
    ~CancelRegistration() { reset(); }
    CancelRegistration(const CancelRegistration&) = delete;
    CancelRegistration& operator=(const CancelRegistration&) = delete;
    CancelRegistration(CancelRegistration&& other) noexcept : m_token(std::move(other.m_token)), m_id(other.m_id) {
        other.m_id = 0;
    }
    void reset() {
        if (m_id != 0) m_token.removeCallback(m_id);
        m_id = 0;
    }

private:
    CancelToken m_token;
    int m_id = 0;
};

// Raised by waits that end because their token was cancelled.
class OperationCancelled : public std::exception {
public:
    explicit OperationCancelled(QString reason = {}) : m_reason(std::move(reason)), m_what(m_reason.toStdString()) {}
    const char* what() const noexcept override { return m_what.empty() ? "operation cancelled" : m_what.c_str(); }
    const QString& reason() const { return m_reason; }

private:
    QString m_reason;
    std::string m_what;
};

}  // namespace corvane::platform
