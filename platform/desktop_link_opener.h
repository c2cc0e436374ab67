#pragma once

#include "platform/link_opener.h"

namespace corvane::platform {

// Opens links with the desktop's handlers (the default browser for web links).
class DesktopLinkOpener final : public LinkOpener {
public:
    bool openExternal(const QUrl& url) override;
};

}  // namespace corvane::platform
