#include "app/workbench/core/workbench_cancellation_token.h"

namespace corvane {

void WorkbenchCancellationToken::cancel(const QString& reason) {
    if (m_source.isCancelled()) return;
    // Callbacks on the platform token run first, in the order they were registered (the
    // governor registers before a body starts), then the waiters of whenCancelled().
    m_source.cancel(reason);
    m_cancelled.complete();
}

platform::CancelToken cancelTokenForPreview(const WorkbenchCancellationToken& token) {
    platform::CancelSource source;
    token.cancelToken().onCancel([source]() mutable { source.cancel(QString::fromLatin1(kWorkbenchPreviewCancelledReason)); });
    return source.token();
}

}  // namespace corvane
