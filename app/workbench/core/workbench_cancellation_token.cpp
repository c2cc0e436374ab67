#include "app/workbench/core/workbench_cancellation_token.h"

namespace corvane {

void WorkbenchCancellationToken::cancel(const QString& reason) {
    if (m_source.isCancelled()) return;
    // Callbacks on the platform token run first, in the order they were registered (the
    // governor registers before a body starts), then the waiters of whenCancelled().
    m_source.cancel(reason);
    m_cancelled.complete();
}

PreviewCancelToken::PreviewCancelToken(const std::optional<WorkbenchCancellationToken>& workbenchToken)
    : m_forwarded(workbenchToken ? workbenchToken->cancelToken() : platform::CancelToken(),
                  [source = m_source]() mutable { source.cancel(QString::fromLatin1(kWorkbenchPreviewCancelledReason)); }) {}

PreviewCancelToken cancelTokenForPreview(const std::optional<WorkbenchCancellationToken>& workbenchToken) {
    return PreviewCancelToken(workbenchToken);
}

}  // namespace corvane
