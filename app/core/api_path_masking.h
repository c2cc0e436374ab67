#pragma once

#include <QString>

namespace corvane {

// The path with the segment after a "download" segment (a download token) shown as "{token}",
// for every text that names a request.
QString maskDownloadToken(const QString& path);

}  // namespace corvane
