#pragma once

#include <QString>

namespace corvane {

// The path with a download token shown as "{token}": the segment after a "download" segment and
// the one after "/workbench/downloads" (not a script copy's "/downloads/episodes"), for every
// text that names a request.
QString maskDownloadToken(const QString& path);

}  // namespace corvane
