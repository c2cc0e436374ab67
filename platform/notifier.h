#pragma once

#include <QObject>

#include <concepts>
#include <utility>

namespace corvane::platform {

// The signal half of every notifier; templates cannot carry Q_OBJECT, so Notifier<State> sits on top.
class NotifierBase : public QObject {
    Q_OBJECT

public:
    explicit NotifierBase(QObject* parent = nullptr);
    ~NotifierBase() override;

signals:
    void changed();
};

// Observable state for screens and listeners: setState() replaces the state and emits changed().
// A state equal to the current one emits nothing, so listeners only hear real changes.
template <typename State>
class Notifier : public NotifierBase {
public:
    explicit Notifier(State initial = State{}, QObject* parent = nullptr)
        : NotifierBase(parent), m_state(std::move(initial)) {}

    const State& state() const { return m_state; }

    void setState(State next) {
        if constexpr (std::equality_comparable<State>) {
            if (next == m_state) return;
        }
        m_state = std::move(next);
        emit changed();
    }

private:
    State m_state;
};

}  // namespace corvane::platform
