#include "app/workbench/script/script_autosave.h"

namespace corvane {

struct ScriptAutosave::State {
    std::shared_ptr<platform::Clock> clock;
    Record record;
    Save save;
    bool active = true;
    std::optional<QString> pending;
    platform::ClockTimer timer;
};

namespace {

// A free coroutine over the shared state, so a save that is under way when the autosave goes
// away finishes on its own copy of what it needs.
QCoro::Task<bool> saveNow(std::shared_ptr<ScriptAutosave::State> state) {
    state->timer.cancel();
    if (!state->active || !state->pending || !state->save) co_return false;
    const QString text = *state->pending;
    state->pending.reset();
    QCoro::Task<bool> saving = state->save(text);
    const bool saved = co_await std::move(saving);
    co_return saved;
}

QCoro::Task<void> saveQuietly(std::shared_ptr<ScriptAutosave::State> state) {
    // The save reports its own failure (the step's save failure text); nothing is left to do here.
    QCoro::Task<bool> saving = saveNow(std::move(state));
    co_await std::move(saving);
}

}  // namespace

ScriptAutosave::ScriptAutosave(std::shared_ptr<platform::Clock> clock, Record record, Save save)
    : m_state(std::make_shared<State>()) {
    m_state->clock = std::move(clock);
    m_state->record = std::move(record);
    m_state->save = std::move(save);
}

ScriptAutosave::~ScriptAutosave() { m_state->timer.cancel(); }

void ScriptAutosave::onTextChanged(const QString& text) {
    if (!m_state->active) return;
    if (m_state->record) m_state->record(text);
    m_state->pending = text;
    std::weak_ptr<State> weak = m_state;
    m_state->timer = m_state->clock->singleShot(kDebounce, nullptr, [weak] {
        if (auto state = weak.lock()) saveQuietly(state);
    });
}

QCoro::Task<bool> ScriptAutosave::flush() { return saveNow(m_state); }

void ScriptAutosave::setActive(bool active) {
    m_state->active = active;
    if (!active) {
        m_state->timer.cancel();
        m_state->pending.reset();
    }
}

bool ScriptAutosave::isActive() const { return m_state->active; }
bool ScriptAutosave::hasPendingSave() const { return m_state->timer.isActive(); }
std::optional<QString> ScriptAutosave::pendingText() const { return m_state->pending; }

}  // namespace corvane
