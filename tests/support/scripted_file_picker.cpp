/*
 * Records each request, then finishes without suspending, giving the answer the test set.
 */
#include "tests/support/scripted_file_picker.h"

namespace corvane::testing {

QCoro::Task<std::optional<QStringList>> ScriptedFilePicker::pickFiles(platform::FilePickRequest request, QWidget*) {
    requests.append(request);
    co_return answer;
}

}  // namespace corvane::testing
