#pragma once

#include "platform/cancel_token.h"
#include "platform/completer.h"

#include <QString>

#include <functional>
#include <optional>

namespace corvane {

// A one-shot cancellation signal: cancelled once, tested, awaited. Copies share the signal.
// It converts to platform::CancelToken, so a task body hands it straight to Clock::sleep
// and to HTTP calls, which then end with OperationCancelled as soon as it fires.
class WorkbenchCancellationToken final {
public:
    WorkbenchCancellationToken() = default;

    // The first call wins; later calls do nothing. The reason reaches OperationCancelled.
    void cancel(const QString& reason = {});
    bool isCancelled() const { return m_source.isCancelled(); }
    QString reason() const { return m_source.token().reason(); }

    // Resumes the awaiting coroutine once cancelled (at once when it already is).
    platform::AsyncEvent::Awaiter whenCancelled() const { return m_cancelled.wait(); }

    platform::CancelToken cancelToken() const { return m_source.token(); }
    operator platform::CancelToken() const { return cancelToken(); }  // NOLINT: meant to convert

private:
    platform::CancelSource m_source;
    platform::AsyncEvent m_cancelled;
};

inline constexpr char kWorkbenchPreviewCancelledReason[] = "workbench preview cancelled";

// The HTTP cancel token of one request: fired with "workbench preview cancelled" as soon as the
// workbench token fires, or at once when it already has. The forwarding ends with this object,
// so keep it for as long as the request runs.
class PreviewCancelToken final {
public:
    explicit PreviewCancelToken(const std::optional<WorkbenchCancellationToken>& workbenchToken);
    platform::CancelToken token() const { return m_source.token(); }

private:
    platform::CancelSource m_source;
    platform::CancelRegistration m_forwarded;
};

// Without a workbench token the request cannot be cancelled this way.
PreviewCancelToken cancelTokenForPreview(const std::optional<WorkbenchCancellationToken>& workbenchToken);

}  // namespace corvane
