#pragma once

#include <QUrl>

namespace corvane::platform {

inline constexpr auto kLinkOpenerChannel = "corvane/url_launcher";

// Opens a link in the application the system chooses (the browser for web links).
class LinkOpener {
public:
    virtual ~LinkOpener() = default;
    // True when an application was launched for it.
    virtual bool openExternal(const QUrl& url) = 0;
};

}  // namespace corvane::platform
