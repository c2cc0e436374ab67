#pragma once

#include <QString>
#include <QtGlobal>

namespace corvane {

// "mm:ss" of whole seconds, at least two digits each; a negative value counts as 0.
QString formatMinutesSeconds(qint64 seconds);

}  // namespace corvane
