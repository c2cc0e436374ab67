#pragma once

#include "platform/provider_scope.h"

#include <QCoroTask>
#include <QString>

#include <memory>

namespace corvane {

class WorkbenchController;

enum class WorkbenchTitleSaveOutcome {
    local,       // no project yet: the title reaches the service when the project is created
    saved,
    superseded,  // a newer rename of the same project took over; nothing more to do
    notSaved,    // the controller was rebuilt or moved on before the rename was sent
};

// Shows the title at once, then renames the project through its command queue and records the
// title in the saved active session. Failures other than the outcomes above are raised.
QCoro::Task<WorkbenchTitleSaveOutcome> saveProjectTitle(std::shared_ptr<WorkbenchController> controller,
                                                        platform::ProviderRef ref, QString title);

// The rename as the page calls it: true when it is saved, superseded or has no project yet; false
// (the caller keeps its pending title) when it failed or was not sent.
QCoro::Task<bool> saveTitleEdit(std::shared_ptr<WorkbenchController> controller, platform::ProviderRef ref,
                                QString title);
// The same, but a failure is traced and raised, so the page's flusher can tell the user why.
QCoro::Task<bool> saveTitleEditRaising(std::shared_ptr<WorkbenchController> controller, platform::ProviderRef ref,
                                       QString title);

}  // namespace corvane
