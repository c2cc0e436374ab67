/*
 * Turns the crash-report texts compiled into the binary into checked options. The overload without
 * arguments takes the texts from fromBuild and hands them to the other, which trims both, parses
 * the rate and throws on a bad one; the form of the endpoint is not checked.
 */
#include "app/core/crash_report_options.h"

#include "corvane/build_defines.h"

#include <cmath>
#include <cstdlib>
#include <optional>

namespace corvane {

namespace {

// The whole text as a number, or none; "NaN" and "Infinity" parse (and are refused later).
std::optional<double> parseNumber(const QString& text) {
    // strtod would read "0x1" as 1, so hexadecimal text is turned away first.
    if (text.contains(u'x', Qt::CaseInsensitive)) return std::nullopt;  // no hexadecimal numbers
    const QByteArray bytes = text.toUtf8();
    char* end = nullptr;
    const double value = std::strtod(bytes.constData(), &end);
    // Nothing read, or text left over as in "0.5abc", means no number.
    if (end == bytes.constData() || *end != '\0') return std::nullopt;
    return value;
}

}  // namespace

// m_what is built from the member because message has already been moved from.
BuildDefineFormatError::BuildDefineFormatError(QString message, QString source)
    : m_message(std::move(message)), m_source(std::move(source)), m_what(m_message.toStdString()) {}

CrashReportDefines CrashReportDefines::fromBuild() {
    return {.endpoint = QString::fromUtf8(build::kCrashReportDsn),
            .traceSampleRate = QString::fromUtf8(build::kCrashReportTracesSampleRate)};
}

CrashReportOptions buildCrashReportOptions(const CrashReportDefines& defines) {
    const QString endpoint = defines.endpoint.trimmed();
    const QString rateText = defines.traceSampleRate.trimmed();
    const std::optional<double> rate = rateText.isEmpty() ? kDefaultTraceSampleRate : parseNumber(rateText);
    // NaN compares false with both bounds, so isfinite has to refuse it.
    if (!rate || !std::isfinite(*rate) || *rate < 0.0 || *rate > 1.0) {
        throw BuildDefineFormatError(QString::fromLatin1(kCrashReportSampleRateDefine) +
                                     QStringLiteral(" must be a number between 0 and 1."));
    }
    return {.endpoint = endpoint, .traceSampleRate = *rate};
}

CrashReportOptions buildCrashReportOptions() { return buildCrashReportOptions(CrashReportDefines::fromBuild()); }

}  // namespace corvane
