#pragma once

#include "app/core/value_hash.h"

#include <QString>

#include <exception>
#include <string>

namespace corvane {

// The names under which the build passes the crash-report settings.
inline constexpr char kCrashReportEndpointDefine[] = "CRASH_REPORT_DSN";
inline constexpr char kCrashReportSampleRateDefine[] = "CRASH_REPORT_TRACES_SAMPLE_RATE";

// A build-time define whose text cannot be used: the message says which and why; the source
// is the offending input when it helps (empty for the sample rate).
class BuildDefineFormatError : public std::exception {
public:
    BuildDefineFormatError(QString message, QString source = {});
    const QString& message() const { return m_message; }
    const QString& source() const { return m_source; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    QString m_message;
    QString m_source;
    std::string m_what;
};

struct CrashReportOptions {
    QString endpoint;               // trimmed; empty: no reporting
    double traceSampleRate = 0.1;   // 0 to 1

    bool reportingEnabled() const { return !endpoint.isEmpty(); }

    bool operator==(const CrashReportOptions&) const = default;
    std::size_t hash() const { return hashValues(endpoint, traceSampleRate); }
};

// The define texts; an absent define is empty.
struct CrashReportDefines {
    QString endpoint;
    QString traceSampleRate;

    static CrashReportDefines fromBuild();

    bool operator==(const CrashReportDefines&) const = default;
};

inline constexpr double kDefaultTraceSampleRate = 0.1;

// The options of the defines. A blank sample rate is 0.1; one that is no number, not finite or
// outside 0..1 raises BuildDefineFormatError "CRASH_REPORT_TRACES_SAMPLE_RATE must be a number
// between 0 and 1.".
CrashReportOptions buildCrashReportOptions(const CrashReportDefines& defines);
CrashReportOptions buildCrashReportOptions();

}  // namespace corvane
