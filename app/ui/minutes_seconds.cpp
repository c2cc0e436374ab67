/*
 * Minutes never roll over into hours: 3725 seconds give "62:05", and -4 gives "00:00".
 */
#include "app/ui/minutes_seconds.h"

#include <algorithm>

namespace corvane {

QString formatMinutesSeconds(qint64 seconds) {
    const qint64 whole = std::max<qint64>(0, seconds);
    return QStringLiteral("%1:%2").arg(whole / 60, 2, 10, QLatin1Char('0')).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace corvane
