#pragma once

#include "platform/link_opener.h"

namespace corvane::runner {

// QDesktopServices, for web and mail links only: a link from the service's rich text must not
// open local files or hand a custom scheme to another program.
class QtLinkOpener : public platform::LinkOpener {
public:
    bool openExternal(const QUrl& url) override;
};

}  // namespace corvane::runner
