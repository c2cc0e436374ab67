/*
 * Publishes one owner's model catalogue as a Notifier state and lets callers wait for it. Each
 * change of owner and each reload first goes through dropLoad, which retires the running load, and
 * then startLoad, which sets up a fresh cancel source and completer. runLoad carries its own
 * copies of these and compares its generation number with m_generation before it touches the
 * state, so only the latest load publishes.
 */
#include "app/workbench/core/workbench_model_options_store.h"

#include "app/core/app_exceptions.h"

#include <QPointer>

namespace corvane {

WorkbenchModelOptionsStore::WorkbenchModelOptionsStore(Loader loader, QObject* parent)
    : Notifier(WorkbenchModelOptionsLoad{}, parent), m_loader(std::move(loader)) {}

WorkbenchModelOptionsStore::~WorkbenchModelOptionsStore() { dropLoad(QStringLiteral("Model options store disposed")); }

void WorkbenchModelOptionsStore::setOwner(std::optional<OwnerScope> owner) {
    if (owner == m_owner) return;
    m_owner = std::move(owner);
    // Dropping comes before starting: it raises m_generation, and startLoad hands that new number
    // to runLoad.
    dropLoad(QStringLiteral("Model options owner changed"));
    if (m_owner) {
        startLoad();
    } else {
        setState({});
    }
}

void WorkbenchModelOptionsStore::reload() {
    if (!m_owner) return;
    dropLoad(QStringLiteral("Model options reloaded"));
    startLoad();
}

QCoro::Task<WorkbenchModelOptions> WorkbenchModelOptionsStore::options(platform::CancelToken cancel) {
    // m_hasLoad stays true after a load has ended, so a later call still gets its catalogue or its
    // failure.
    if (!m_hasLoad) throw StateError(QStringLiteral("Model options need a signed-in owner"));
    // The copy keeps this waiter on the load it asked for, since startLoad replaces m_result.
    auto result = m_result;
    co_return co_await result.wait(std::move(cancel));
}

void WorkbenchModelOptionsStore::dropLoad(const QString& reason) {
    // With the number raised from 4 to 5, a load started under 4 stops at its check even when its
    // loader ignores the cancellation.
    ++m_generation;
    if (m_cancel) m_cancel->cancel(reason);
    m_cancel.reset();
    // Waiters of a superseded load learn it rather than receive another owner's catalogue.
    if (m_hasLoad) m_result.fail(platform::OperationCancelled(reason));
    m_hasLoad = false;
}

void WorkbenchModelOptionsStore::startLoad() {
    m_cancel.emplace();
    m_result = platform::Completer<WorkbenchModelOptions>();
    m_hasLoad = true;
    setState({.status = WorkbenchModelOptionsLoad::Status::loading});
    runLoad(m_generation, m_cancel->token(), m_result);
}

QCoro::Task<void> WorkbenchModelOptionsStore::runLoad(std::uint64_t generation, platform::CancelToken cancel,
                                                      platform::Completer<WorkbenchModelOptions> result) {
    QPointer self(this);
    // The local copy keeps the callable alive while its task is suspended, even if the store goes.
    auto loader = m_loader;
    std::optional<WorkbenchModelOptions> loaded;
    std::exception_ptr error;
    try {
        loaded = co_await loader(cancel);
    } catch (...) {
        error = std::current_exception();
    }
    // self is tested first because m_generation is a member and cannot be read once the store is
    // gone.
    if (!self || generation != m_generation) co_return;  // gone, or superseded: the new load owns the state
    if (error) {
        setState({.status = WorkbenchModelOptionsLoad::Status::failed, .errorMessage = exceptionText(error)});
        result.fail(error);
    } else {
        // The state takes a copy before the next step moves the catalogue out to the waiters.
        setState({.status = WorkbenchModelOptionsLoad::Status::loaded, .options = loaded});
        result.complete(std::move(*loaded));
    }
}

}  // namespace corvane
