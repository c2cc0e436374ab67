#pragma once

#include <QString>

#include <functional>
#include <mutex>
#include <vector>

namespace corvane::platform {

enum class LogLevel { Debug, Info, Warning, Error };

struct LogLine {
    LogLevel level = LogLevel::Debug;
    QString tag;      // dotted product tag: "AuthRepo.getAccessToken", "api_client.response.error"
    QString message;  // already redacted
};

// One process-wide log. Every line passes the redaction hook before any sink sees it,
// so a token can never reach stderr or a capture in the clear.
class Logger {
public:
    using Sink = std::function<void(const LogLine&)>;
    using Redactor = std::function<QString(const QString&)>;

    static void write(LogLevel level, const QString& tag, const QString& message);

    // Debug lines (diagnostics) reach stderr only when enabled: development builds enable it.
    static void setDebugOutputEnabled(bool enabled);
    static bool debugOutputEnabled();

    // Extra redaction on top of the built-in one; the request logger installs its masking here.
    static void setRedactor(Redactor redactor);

    static int addSink(Sink sink);
    static void removeSink(int id);
};

inline void logDebug(const QString& tag, const QString& message) { Logger::write(LogLevel::Debug, tag, message); }
inline void logInfo(const QString& tag, const QString& message) { Logger::write(LogLevel::Info, tag, message); }
inline void logWarning(const QString& tag, const QString& message) { Logger::write(LogLevel::Warning, tag, message); }
inline void logError(const QString& tag, const QString& message) { Logger::write(LogLevel::Error, tag, message); }

// Collects every line written while it lives; for tests.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogLine> lines() const;
    bool contains(const QString& text) const;  // any line's tag or message holds text
    QString joined() const;                    // "tag | message" per line
    void clear();

private:
    int m_sinkId = 0;
    mutable std::mutex m_mutex;  // stand-in threads log too
    std::vector<LogLine> m_lines;
};

// The built-in masking: bearer tokens in any line.
QString redactBearerTokens(const QString& text);

}  // namespace corvane::platform
