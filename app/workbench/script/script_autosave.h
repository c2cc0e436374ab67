#pragma once

#include "platform/clock.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace corvane {

// The script text's autosave: every change is recorded as the script-text draft at once and
// saved 1.5 s after the last change (or at once on flush). The page owns one and binds record to
// the draft registry and save to ScriptStepController::saveScriptDraft.
class ScriptAutosave {
public:
    static constexpr std::chrono::milliseconds kDebounce{1500};

    using Record = std::function<void(const QString& text)>;
    using Save = std::function<QCoro::Task<bool>(QString text)>;  // true when it saved

    ScriptAutosave(std::shared_ptr<platform::Clock> clock, Record record, Save save);
    ~ScriptAutosave();
    ScriptAutosave(const ScriptAutosave&) = delete;
    ScriptAutosave& operator=(const ScriptAutosave&) = delete;

    // While active: records the text and restarts the debounce; inactive: nothing.
    void onTextChanged(const QString& text);
    // While active: the pending text saved now (its timer cancelled); false when inactive or
    // nothing is pending.
    QCoro::Task<bool> flush();

    void setActive(bool active);
    bool isActive() const;
    bool hasPendingSave() const;
    std::optional<QString> pendingText() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

}  // namespace corvane
