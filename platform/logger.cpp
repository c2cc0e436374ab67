/*
 * Masks each message, then hands it to stderr and to the registered sinks. The settings and sinks
 * live in one process-wide state behind a mutex; write copies them under the lock and does the
 * slow or foreign work after releasing it. LogCapture is such a sink, registered for its own
 * lifetime and keeping its lines under a second mutex.
 */
#include "platform/logger.h"

#include <QRegularExpression>

#include <cstdio>
#include <map>
#include <mutex>

namespace corvane::platform {
namespace {

struct LogState {
    std::mutex mutex;  // the stand-in's threads log too
    bool debugEnabled = false;
    Logger::Redactor redactor;
    // Keyed by growing ids, so sinks are called in the order they were added.
    std::map<int, Logger::Sink> sinks;
    int nextId = 1;
};

LogState& state() {
    // Built on first use, so logging also works from the static initialisers of other files.
    static LogState s;
    return s;
}

const char* levelName(LogLevel level) {
    switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    }
    return "?";
}

}  // namespace

// Group 1 keeps the scheme word as it was written, and the token ends at whitespace, a quote, a
// comma or a semicolon: "bearer abc.def, next" becomes "bearer ***, next".
QString redactBearerTokens(const QString& text) {
    static const QRegularExpression bearer(QStringLiteral("(Bearer\\s+)[^\\s\"',;]+"),
                                           QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    out.replace(bearer, QStringLiteral("\\1***"));
    return out;
}

void Logger::write(LogLevel level, const QString& tag, const QString& message) {
    auto& s = state();
    std::vector<Sink> sinks;
    Redactor redactor;
    bool toStderr = false;
    {
        // The mutex is not recursive: a redactor or sink that logs or adds a sink would deadlock
        // if it were called with the lock held.
        std::lock_guard lock(s.mutex);
        redactor = s.redactor;
        // This decides about stderr only; sinks receive debug lines even when debug output is off.
        toStderr = level != LogLevel::Debug || s.debugEnabled;
        for (const auto& [id, sink] : s.sinks) sinks.push_back(sink);
    }
    QString clean = redactBearerTokens(message);
    // The installed redactor works on text whose bearer tokens are already masked.
    if (redactor) clean = redactor(clean);
    const LogLine line{level, tag, clean};
    if (toStderr) {
        const QByteArray text = (tag + QStringLiteral(" | ") + clean).toUtf8();
        std::fprintf(stderr, "[%s] %s\n", levelName(level), text.constData());
    }
    for (const auto& sink : sinks) sink(line);
}

void Logger::setDebugOutputEnabled(bool enabled) {
    std::lock_guard lock(state().mutex);
    state().debugEnabled = enabled;
}

bool Logger::debugOutputEnabled() {
    std::lock_guard lock(state().mutex);
    return state().debugEnabled;
}

void Logger::setRedactor(Redactor redactor) {
    std::lock_guard lock(state().mutex);
    state().redactor = std::move(redactor);
}

int Logger::addSink(Sink sink) {
    std::lock_guard lock(state().mutex);
    // Ids are not reused after removal, so a stale id does not remove a later sink.
    const int id = state().nextId++;
    state().sinks.emplace(id, std::move(sink));
    return id;
}

void Logger::removeSink(int id) {
    std::lock_guard lock(state().mutex);
    state().sinks.erase(id);
}

LogCapture::LogCapture() {
    // The sink captures this, which is why a capture can be neither copied nor moved.
    m_sinkId = Logger::addSink([this](const LogLine& line) {
        std::lock_guard lock(m_mutex);
        m_lines.push_back(line);
    });
}

std::vector<LogLine> LogCapture::lines() const {
    std::lock_guard lock(m_mutex);
    return m_lines;
}

void LogCapture::clear() {
    std::lock_guard lock(m_mutex);
    m_lines.clear();
}

LogCapture::~LogCapture() { Logger::removeSink(m_sinkId); }

bool LogCapture::contains(const QString& text) const {
    std::lock_guard lock(m_mutex);
    for (const auto& l : m_lines) {
        if (l.tag.contains(text) || l.message.contains(text)) return true;
    }
    return false;
}

QString LogCapture::joined() const {
    std::lock_guard lock(m_mutex);
    QString out;
    for (const auto& l : m_lines) out += l.tag + QStringLiteral(" | ") + l.message + QLatin1Char('\n');
    return out;
}

}  // namespace corvane::platform
