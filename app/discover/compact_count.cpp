/*
 * Shortens numbers for display by unit: 1500 gives "1.5K", 1000000 gives "1M", and negative counts
 * stay plain because they are below 1000.
 */
#include "app/discover/compact_count.h"

namespace corvane {

QString formatCompactDecimal(double value) {
    QString text = QString::number(value, 'f', 1);
    if (text.endsWith(QStringLiteral(".0"))) text.chop(2);
    return text;
}

QString formatCompactCount(std::int64_t count) {
    if (count < 1000) return QString::number(count);
    if (count > 999999) return formatCompactDecimal(static_cast<double>(count) / 1000000.0) + u'M';
    return formatCompactDecimal(static_cast<double>(count) / 1000.0) + u'K';
}

}  // namespace corvane
