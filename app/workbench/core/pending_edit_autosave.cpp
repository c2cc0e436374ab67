/*
 * Collects unsaved text and sends it to the save functions after a typing pause or on request. The
 * title and script handlers store their text in the flusher and restart that field's timer; the
 * timer or a direct flushNow call leads to flush, which starts run or joins the one in progress.
 * The run works on copies of the pending values and clears a value only if it is unchanged after
 * its save, so typing may go on during a flush.
 */
#include "app/workbench/core/pending_edit_autosave.h"

#include "app/core/app_error.h"
#include "platform/logger.h"

namespace corvane {

namespace {

// A save's answer; a raised app error leaves its user-facing text for the page's message.
struct SaveAnswer {
    bool saved = false;
    std::optional<QString> errorText;
};

// Parameters are taken by value because the coroutine can outlive the call's temporaries once it
// suspends. What the save raises becomes an answer here, so a failed title save cannot stop the
// script text from being tried.
QCoro::Task<SaveAnswer> saveOrFalse(std::function<QCoro::Task<bool>(QString)> save, QString text, QString what) {
    // An unbound save counts as a failure without a text, so its value stays pending.
    if (!save) co_return SaveAnswer{};
    std::optional<QString> errorText;
    try {
        auto running = save(std::move(text));
        const bool saved = co_await std::move(running);
        co_return SaveAnswer{.saved = saved, .errorText = std::nullopt};
    } catch (const AppError& error) {
        errorText = error.userMessage();
    } catch (...) {
    }
    platform::logWarning(QStringLiteral("workbench.pending_edit.save_failed"), what);
    co_return SaveAnswer{.saved = false, .errorText = errorText};
}

}  // namespace

std::shared_ptr<PendingEditFlusher> PendingEditFlusher::create(PendingEditSaves saves) {
    return std::shared_ptr<PendingEditFlusher>(new PendingEditFlusher(std::move(saves)));
}

void PendingEditFlusher::setPendingTitle(QString title) {
    if (m_disposed) return;
    m_pendingTitle = std::move(title);
    ++m_editCount;
}

void PendingEditFlusher::setPendingScriptText(QString text) {
    if (m_disposed) return;
    m_pendingScriptText = std::move(text);
    ++m_editCount;
}

QCoro::Task<bool> PendingEditFlusher::flush() {
    if (m_disposed) co_return false;
    std::optional<platform::Completer<bool>> running = m_running;
    if (!running) {
        platform::Completer<bool> result;
        // Set before run starts, because a QCoro task runs at once and may finish without
        // suspending; stored afterwards, a finished flush would stay here for later callers to
        // join.
        m_running = result;
        running = result;
        run(shared_from_this(), result);
    }
    const bool flushed = co_await running->wait();
    co_return flushed;
}

QCoro::Task<void> PendingEditFlusher::run(std::shared_ptr<PendingEditFlusher> self, platform::Completer<bool> result) {
    std::optional<PendingEditFailure> failure;
    if (const std::optional<QString> title = self->m_pendingTitle) {
        auto saving = saveOrFalse(self->m_saves.saveTitle, *title, QStringLiteral("title"));
        const SaveAnswer answer = co_await std::move(saving);
        if (!answer.saved) failure = PendingEditFailure{.field = PendingEditFailure::Field::title, .errorText = answer.errorText};
        // A title typed while the save ran stays pending for the next flush.
        else if (self->m_pendingTitle == title) self->m_pendingTitle.reset();
    }
    if (const std::optional<QString> text = self->m_pendingScriptText) {
        auto saving = saveOrFalse(self->m_saves.saveScriptText, *text, QStringLiteral("script_text"));
        const SaveAnswer answer = co_await std::move(saving);
        if (!answer.saved && !failure)
            failure = PendingEditFailure{.field = PendingEditFailure::Field::scriptText, .errorText = answer.errorText};
        else if (answer.saved && self->m_pendingScriptText == text) self->m_pendingScriptText.reset();
    }
    const bool failed = failure.has_value();
    // Stored before the completion, so a caller reads the failure of the flush it waited for.
    self->m_lastFailure = std::move(failure);
    if (self->m_running && self->m_running->sharesStateWith(result)) self->m_running.reset();
    // If "A" was saved while the user typed "AB", this gives false although m_lastFailure is
    // empty.
    result.complete(!failed && !self->m_pendingTitle && !self->m_pendingScriptText);
}

PendingEditAutosave::PendingEditAutosave(std::shared_ptr<PendingEditFlusher> flusher,
                                         std::shared_ptr<platform::Clock> clock, DraftFieldWriter writeScriptText,
                                         DraftFieldWriter writeIdeaText)
    : m_flusher(std::move(flusher)),
      m_clock(std::move(clock)),
      m_writeScriptText(std::move(writeScriptText)),
      m_writeIdeaText(std::move(writeIdeaText)) {}

PendingEditAutosave::~PendingEditAutosave() { dispose(); }

void PendingEditAutosave::startTimer(platform::ClockTimer& timer, std::chrono::milliseconds delay) {
    // Restarting makes the delay count from the last edit: script edits at 0 and 1000 ms flush at
    // 2500 ms.
    timer.cancel();
    timer = m_clock->singleShot(delay, &m_context, [this] {
        // The flush outlives the timer: it holds its flusher and ends on its own.
        auto flushing = flushNow();
        Q_UNUSED(flushing);
    });
}

void PendingEditAutosave::scriptTextChanged(const QString& text) {
    if (m_disposed) return;
    if (m_writeScriptText) m_writeScriptText(text);
    m_flusher->setPendingScriptText(text);
    startTimer(m_scriptTimer, kScriptTextDelay);
}

void PendingEditAutosave::ideaTextChanged(const QString& text) {
    if (m_disposed) return;
    if (m_writeIdeaText) m_writeIdeaText(text);
}

void PendingEditAutosave::titleChanged(const QString& title) {
    if (m_disposed) return;
    m_flusher->setPendingTitle(title);
    startTimer(m_titleTimer, kTitleDelay);
}

QCoro::Task<bool> PendingEditAutosave::flushNow() {
    if (m_disposed) return []() -> QCoro::Task<bool> { co_return false; }();
    // One flush covers both fields, so both timers go: a title typed at 0 ms and a script text at
    // 1000 ms are flushed together at 2000 ms.
    m_scriptTimer.cancel();
    m_titleTimer.cancel();
    return m_flusher->flush();
}

// The flusher is left as it is: a flush already running goes on, and unsaved values stay in it.
void PendingEditAutosave::dispose() {
    m_disposed = true;
    m_scriptTimer.cancel();
    m_titleTimer.cancel();
}

}  // namespace corvane
