#pragma once

#include "platform/link_opener.h"

#include <QList>
#include <QUrl>

#include <stdexcept>

namespace corvane::testing {

// A link opener that notes what it was asked to open and answers as told.
class RecordingLinkOpener : public platform::LinkOpener {
public:
    enum class Answer { launched, declined, throws };

    bool openExternal(const QUrl& url) override {
        opened.append(url);
        if (answer == Answer::throws) throw std::runtime_error("no handler for the link");
        return answer == Answer::launched;
    }

    Answer answer = Answer::launched;
    QList<QUrl> opened;
};

}  // namespace corvane::testing
