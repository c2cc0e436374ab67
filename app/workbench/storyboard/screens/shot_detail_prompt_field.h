#pragma once

#include "platform/provider_scope.h"

#include <QString>

#include <cstdint>

class QWidget;

namespace corvane {

// The prompt area of the shot detail dialog (key "storyboard-prompt-editor"), bound to the
// prompt of the shot's draft in the page of sessionKey: what the draft holds is shown, and an
// edit is stored back as a change of its prompt document.
QWidget* createShotDetailPromptField(platform::ProviderRef ref, std::int64_t sessionKey, QString storyboardId,
                                     QWidget* parent);

}  // namespace corvane
