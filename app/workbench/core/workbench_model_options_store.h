#pragma once

#include "app/workbench/core/owner_scope.h"
#include "app/workbench/core/workbench_model_options.h"
#include "platform/cancel_token.h"
#include "platform/completer.h"
#include "platform/notifier.h"

#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace corvane {

// Where the catalogue of the signed-in owner stands.
struct WorkbenchModelOptionsLoad final {
    enum class Status { idle, loading, loaded, failed };

    Status status = Status::idle;
    std::optional<WorkbenchModelOptions> options;  // set while loaded
    QString errorMessage;                          // set while failed (for logs, never shown)

    bool operator==(const WorkbenchModelOptionsLoad&) const = default;
};

// Holds the model catalogue of the signed-in owner: loads it when an owner is set, again when the
// owner changes or on reload(); a load that was superseded meanwhile is dropped. Nobody signed in
// means no catalogue (idle).
class WorkbenchModelOptionsStore : public platform::Notifier<WorkbenchModelOptionsLoad> {
public:
    using Loader = std::function<QCoro::Task<WorkbenchModelOptions>(platform::CancelToken cancel)>;

    explicit WorkbenchModelOptionsStore(Loader loader, QObject* parent = nullptr);
    ~WorkbenchModelOptionsStore() override;

    // A different owner (or none) drops the catalogue; an owner loads it anew.
    void setOwner(std::optional<OwnerScope> owner);
    const std::optional<OwnerScope>& owner() const { return m_owner; }

    // Loads again for the current owner; nothing without one.
    void reload();

    // The loaded catalogue, waiting for the running load; raises the load's failure, StateError
    // without an owner, and OperationCancelled when the load it waited for was superseded.
    QCoro::Task<WorkbenchModelOptions> options(platform::CancelToken cancel = {});

private:
    void startLoad();
    void dropLoad(const QString& reason);
    QCoro::Task<void> runLoad(std::uint64_t generation, platform::CancelToken cancel,
                              platform::Completer<WorkbenchModelOptions> result);

    Loader m_loader;
    std::optional<OwnerScope> m_owner;
    std::uint64_t m_generation = 0;
    std::optional<platform::CancelSource> m_cancel;
    platform::Completer<WorkbenchModelOptions> m_result;
    bool m_hasLoad = false;
};

}  // namespace corvane
