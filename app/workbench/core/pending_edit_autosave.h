#pragma once

#include "platform/clock.h"
#include "platform/completer.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace corvane {

// How the page's pending edits reach the service; the page binds both to its controller.
// Each answers true when its text is saved; a raised error counts as false.
struct PendingEditSaves final {
    std::function<QCoro::Task<bool>(QString title)> saveTitle;
    std::function<QCoro::Task<bool>(QString text)> saveScriptText;
};

// Which save of a flush failed first, and the user-facing text of its app error when it raised
// one (a stale save raises nothing).
struct PendingEditFailure final {
    enum class Field { title, scriptText };
    Field field = Field::title;
    std::optional<QString> errorText;

    bool operator==(const PendingEditFailure&) const = default;
};

// The title and script text the user typed that are not saved yet. One flush runs at a time;
// callers that ask meanwhile share it. The pending values stay after a failed flush, so the next
// flush tries again.
class PendingEditFlusher final : public std::enable_shared_from_this<PendingEditFlusher> {
public:
    static std::shared_ptr<PendingEditFlusher> create(PendingEditSaves saves);

    void setPendingTitle(QString title);
    void setPendingScriptText(QString text);
    const std::optional<QString>& pendingTitle() const { return m_pendingTitle; }
    const std::optional<QString>& pendingScriptText() const { return m_pendingScriptText; }

    // The title, then the script text, whatever the title gave. False when either save failed;
    // otherwise true only when nothing is pending afterwards. False at once after dispose.
    QCoro::Task<bool> flush();

    // The first failed save of the last finished flush; none when it saved everything.
    const std::optional<PendingEditFailure>& lastFailure() const { return m_lastFailure; }
    // Counts the edits set pending, so a caller can tell whether the user typed since.
    std::int64_t editCount() const { return m_editCount; }

    void dispose() { m_disposed = true; }
    bool isDisposed() const { return m_disposed; }

private:
    explicit PendingEditFlusher(PendingEditSaves saves) : m_saves(std::move(saves)) {}
    static QCoro::Task<void> run(std::shared_ptr<PendingEditFlusher> self, platform::Completer<bool> result);

    PendingEditSaves m_saves;
    std::optional<QString> m_pendingTitle;
    std::optional<QString> m_pendingScriptText;
    std::optional<platform::Completer<bool>> m_running;
    std::optional<PendingEditFailure> m_lastFailure;
    std::int64_t m_editCount = 0;
    bool m_disposed = false;
};

// The page's debounced autosave over its flusher: typing in the script text restarts a 1.5 s
// timer, the title handler a 2 s one, and either timer's end flushes at once.
class PendingEditAutosave final {
public:
    static constexpr std::chrono::milliseconds kScriptTextDelay{1500};
    static constexpr std::chrono::milliseconds kTitleDelay{2000};

    // Records a typed text as the page's draft of that field.
    using DraftFieldWriter = std::function<void(const QString& text)>;

    PendingEditAutosave(std::shared_ptr<PendingEditFlusher> flusher, std::shared_ptr<platform::Clock> clock,
                        DraftFieldWriter writeScriptText, DraftFieldWriter writeIdeaText);
    ~PendingEditAutosave();
    PendingEditAutosave(const PendingEditAutosave&) = delete;
    PendingEditAutosave& operator=(const PendingEditAutosave&) = delete;

    void scriptTextChanged(const QString& text);
    // The idea is saved with the generation, not by a timer: only its draft changes.
    void ideaTextChanged(const QString& text);
    void titleChanged(const QString& title);

    // Cancels both timers and flushes; false at once after dispose.
    QCoro::Task<bool> flushNow();

    void dispose();
    bool isDisposed() const { return m_disposed; }
    const std::shared_ptr<PendingEditFlusher>& flusher() const { return m_flusher; }

private:
    void startTimer(platform::ClockTimer& timer, std::chrono::milliseconds delay);

    std::shared_ptr<PendingEditFlusher> m_flusher;
    std::shared_ptr<platform::Clock> m_clock;
    DraftFieldWriter m_writeScriptText;
    DraftFieldWriter m_writeIdeaText;
    QObject m_context;  // the timers' context: none fires after this goes
    platform::ClockTimer m_scriptTimer;
    platform::ClockTimer m_titleTimer;
    bool m_disposed = false;
};

}  // namespace corvane
