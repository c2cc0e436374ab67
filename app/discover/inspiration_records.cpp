/*
 * Maps each source to a fixed text; the return after the switch gives values outside the
 * enumerators the userPublish text.
 */
#include "app/discover/inspiration_records.h"

namespace corvane {

QString toString(InspirationSource source) {
    switch (source) {
    case InspirationSource::official:
        return QStringLiteral("InspirationSource.official");
    case InspirationSource::userPublish:
        return QStringLiteral("InspirationSource.userPublish");
    }
    return QStringLiteral("InspirationSource.userPublish");
}

}  // namespace corvane
