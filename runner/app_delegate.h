#pragma once

namespace corvane::runner {

// What the application delegate adds on macOS: the app takes part in secure state
// restoration. Elsewhere there is nothing to add.
void installAppDelegateBehaviour();

}  // namespace corvane::runner
