#include "app/workbench/core/pending_edit_autosave.h"

#include "platform/logger.h"

namespace corvane {

namespace {

QCoro::Task<bool> saveOrFalse(const std::function<QCoro::Task<bool>(QString)>& save, QString text,
                              const QString& what) {
    if (!save) co_return false;
    try {
        auto running = save(std::move(text));
        const bool saved = co_await std::move(running);
        co_return saved;
    } catch (...) {
        platform::logWarning(QStringLiteral("workbench.pending_edit.save_failed"), what);
        co_return false;
    }
}

}  // namespace

std::shared_ptr<PendingEditFlusher> PendingEditFlusher::create(PendingEditSaves saves) {
    return std::shared_ptr<PendingEditFlusher>(new PendingEditFlusher(std::move(saves)));
}

void PendingEditFlusher::setPendingTitle(QString title) {
    if (!m_disposed) m_pendingTitle = std::move(title);
}

void PendingEditFlusher::setPendingScriptText(QString text) {
    if (!m_disposed) m_pendingScriptText = std::move(text);
}

QCoro::Task<bool> PendingEditFlusher::flush() {
    if (m_disposed) co_return false;
    std::optional<platform::Completer<bool>> running = m_running;
    if (!running) {
        platform::Completer<bool> result;
        m_running = result;
        running = result;
        run(shared_from_this(), result);
    }
    const bool flushed = co_await running->wait();
    co_return flushed;
}

QCoro::Task<void> PendingEditFlusher::run(std::shared_ptr<PendingEditFlusher> self, platform::Completer<bool> result) {
    bool failed = false;
    if (const std::optional<QString> title = self->m_pendingTitle) {
        const bool saved = co_await saveOrFalse(self->m_saves.saveTitle, *title, QStringLiteral("title"));
        if (!saved) failed = true;
        // A title typed while the save ran stays pending for the next flush.
        else if (self->m_pendingTitle == title) self->m_pendingTitle.reset();
    }
    if (const std::optional<QString> text = self->m_pendingScriptText) {
        const bool saved = co_await saveOrFalse(self->m_saves.saveScriptText, *text, QStringLiteral("script_text"));
        if (!saved) failed = true;
        else if (self->m_pendingScriptText == text) self->m_pendingScriptText.reset();
    }
    if (self->m_running && self->m_running->sharesStateWith(result)) self->m_running.reset();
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
    m_scriptTimer.cancel();
    m_titleTimer.cancel();
    return m_flusher->flush();
}

void PendingEditAutosave::dispose() {
    m_disposed = true;
    m_scriptTimer.cancel();
    m_titleTimer.cancel();
}

}  // namespace corvane
