/*
 * Defines the hook as a no-op on platforms other than Apple's.
 */
#include "runner/app_delegate.h"

namespace corvane::runner {

#if !defined(__APPLE__)
void installAppDelegateBehaviour() {}
#endif

}  // namespace corvane::runner
