/*
 * Builds provider values on first read, caches them in slots and releases them newest first. A
 * read made on behalf of another provider records it as a dependent, and invalidate follows those
 * records to release everything built on the old value, then rebuilds what has listeners. A slot's
 * generation rises with each build and release, which separates live references from stale ones.
 * Listeners belong to the slot, not the value, so they are connected again after each build.
 */
#include "platform/provider_scope.h"

#include "platform/logger.h"

#include <QStringList>

#include <algorithm>
#include <exception>
#include <unordered_set>

namespace corvane::platform {

namespace {

const QString kTag = QStringLiteral("ProviderScope");

// Must be called from inside a catch block: the bare throw ends the program when no exception is
// being handled.
QString describeCurrentException() {
    try {
        throw;
    } catch (const std::exception& error) {
        return QString::fromStdString(error.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// Hooks run newest first. A failing hook must not keep the others (or the rest of the scope)
// from being released, so its error is logged and the next one runs.
void runDisposers(const QString& name, std::vector<std::function<void()>> hooks) {
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) {
        try {
            (*it)();
        } catch (...) {
            logError(kTag, QStringLiteral("Dispose hook of \"%1\" failed: %2").arg(name, describeCurrentException()));
        }
    }
}

// Reports a rebuilt value as if it had changed. Values without a notifier are passed over.
void notifyListeners(const detail::Slot& slot) {
    if (!slot.value || !slot.notifierOf || !slot.notifierOf(slot.value.get())) return;
    const auto listeners = slot.listeners;  // a callback may unsubscribe
    for (const auto& listener : listeners) {
        try {
            listener->callback(slot.value.get());
        } catch (...) {
            logError(kTag, QStringLiteral("Listener of \"%1\" failed: %2").arg(slot.name, describeCurrentException()));
        }
    }
}

void connectListener(const detail::Slot& slot, const std::shared_ptr<detail::Listener>& listener) {
    // Drops the old connection first, so that connecting again cannot leave two. A listener of an
    // unbuilt slot stays unconnected until build gets here.
    QObject::disconnect(listener->connection);
    listener->connection = {};
    if (!slot.built || !slot.value || !slot.notifierOf) return;
    NotifierBase* notifier = slot.notifierOf(slot.value.get());
    if (!notifier) return;
    void* raw = slot.value.get();
    std::weak_ptr<detail::Listener> weak = listener;
    // The notifier is the context: the connection dies with it.
    listener->connection = QObject::connect(notifier, &NotifierBase::changed, notifier, [weak, raw] {
        // The lock keeps the listener alive through its callback, even if it unsubscribes itself
        // there.
        if (const auto alive = weak.lock()) alive->callback(raw);
    });
}

}  // namespace

namespace detail {

const ProviderOverride* ScopeCore::overrideFor(const void* id) const {
    const auto it = overrides.find(id);
    return it == overrides.end() ? nullptr : &it->second;
}

std::shared_ptr<void> ScopeCore::obtain(const std::shared_ptr<Slot>& slot, const std::shared_ptr<Slot>& dependent,
                                        std::uint64_t dependentGeneration) {
    if (disposed) {
        throw ProviderError(QStringLiteral("Provider scope is disposed; cannot read \"%1\".").arg(slot->name));
    }
    // A read of a slot that is still building can only come from its own build, directly or
    // through other providers.
    if (slot->building) throw ProviderCycleError(cycleDescription(*slot));
    if (!slot->built) build(slot);
    if (dependent) {
        auto& dependents = slot->dependents;
        // Entries of values that were rebuilt or released since are dead weight.
        std::erase_if(dependents, [](const Dependent& entry) {
            const auto alive = entry.slot.lock();
            return !alive || alive->generation != entry.generation;
        });
        // A provider that watches the same value twice in one build is recorded once.
        const bool known = std::any_of(dependents.begin(), dependents.end(), [&](const Dependent& entry) {
            return entry.slot.lock() == dependent && entry.generation == dependentGeneration;
        });
        if (!known) dependents.push_back({dependent, dependentGeneration});
    }
    return slot->value;
}

void ScopeCore::build(const std::shared_ptr<Slot>& slot) {
    slot->building = true;
    // The first build gives generation 1, a release 2 and the next build 3, so a ref or dependent
    // entry holding 1 no longer matches.
    const auto generation = ++slot->generation;
    buildStack.push_back(slot.get());
    ProviderRef ref(weak_from_this(), slot, generation);
    std::shared_ptr<void> value;
    try {
        value = slot->build(ref);
    } catch (...) {
        buildStack.pop_back();
        slot->building = false;
        // A ref kept from the failed build becomes stale here, before the hooks it registered are
        // run. The slot stays unbuilt, so a later read tries again.
        ++slot->generation;
        runDisposers(slot->name, std::exchange(slot->disposers, {}));
        throw;
    }
    buildStack.pop_back();
    slot->building = false;
    slot->value = std::move(value);
    slot->built = true;
    // Numbered when the build ends, so a provider read during the build has a lower number than
    // its reader.
    slot->createdOrder = ++nextOrder;
    const bool rebuilt = slot->everBuilt;
    slot->everBuilt = true;
    for (const auto& listener : slot->listeners) connectListener(*slot, listener);
    // A first build is not announced; only a value that replaces an earlier one is.
    if (rebuilt) notifyListeners(*slot);
}

// Empties the slot before running foreign code, so a hook that comes back to it finds it unbuilt
// and of a newer generation. The value itself is destroyed after the hooks, which may still use
// it.
void ScopeCore::release(Slot& slot) {
    for (const auto& listener : slot.listeners) {
        QObject::disconnect(listener->connection);
        listener->connection = {};
    }
    auto hooks = std::exchange(slot.disposers, {});
    auto value = std::exchange(slot.value, {});
    slot.built = false;
    ++slot.generation;
    slot.dependents.clear();
    runDisposers(slot.name, std::move(hooks));
    value.reset();
}

void ScopeCore::invalidate(const std::vector<std::shared_ptr<Slot>>& roots) {
    if (disposed) return;
    // All roots are checked before anything is released, so a refusal leaves the scope as it was.
    for (const auto& root : roots) {
        if (root->building) {
            throw ProviderError(QStringLiteral("Cannot invalidate \"%1\" while it is being created.").arg(root->name));
        }
    }

    // The roots and, transitively, every value built while watching one of them.
    std::vector<std::shared_ptr<Slot>> doomed;
    std::unordered_set<const Slot*> seen;
    std::vector<std::shared_ptr<Slot>> pending(roots.begin(), roots.end());
    while (!pending.empty()) {
        auto slot = std::move(pending.back());
        pending.pop_back();
        // With B and C both watching A, and D watching B and C, D is reached twice but released
        // once.
        if (!slot->built || !seen.insert(slot.get()).second) continue;
        for (const auto& entry : slot->dependents) {
            auto dependent = entry.slot.lock();
            // A different generation means the dependent was released or rebuilt since, and the
            // new value may not watch this slot at all.
            if (dependent && dependent->built && dependent->generation == entry.generation) {
                pending.push_back(std::move(dependent));
            }
        }
        doomed.push_back(std::move(slot));
    }

    // Newest first releases a watcher before what it watches: if A's build reads B, B gets order 1
    // and A order 2, so A goes first.
    std::sort(doomed.begin(), doomed.end(),
              [](const auto& a, const auto& b) { return a->createdOrder > b->createdOrder; });
    for (const auto& slot : doomed) release(*slot);

    // Someone listens: build again now, oldest first, so the listener hears the new value.
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) {
        const auto& slot = *it;
        // A slot may already be built again as a dependency of an earlier one, and code run by a
        // rebuild may have disposed the scope.
        if (slot->built || slot->listeners.empty() || disposed) continue;
        try {
            obtain(slot);
        } catch (...) {
            // The listener stays attached and hears the value once a later read builds it.
            logError(kTag, QStringLiteral("Rebuilding \"%1\" after invalidation failed: %2")
                               .arg(slot->name, describeCurrentException()));
        }
    }
    for (const auto& slot : doomed) {
        if (!slot->built && !slot->building && slot->listeners.empty() && slot->forget) slot->forget();
    }
}

void ScopeCore::disposeAll() {
    // Set first, so that a hook reading a provider during the teardown gets a ProviderError
    // instead of building a new value.
    disposed = true;
    // Collects shared pointers first, so that hooks run while neither table is being walked.
    std::vector<std::shared_ptr<Slot>> all;
    for (const auto& [id, slot] : plain) all.push_back(slot);
    for (const auto& [id, table] : families) {
        const auto tableSlots = table->allSlots();
        all.insert(all.end(), tableSlots.begin(), tableSlots.end());
    }
    std::erase_if(all, [](const auto& slot) { return !slot->built; });
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a->createdOrder > b->createdOrder; });
    for (const auto& slot : all) release(*slot);
}

// Does not build the value: on an unbuilt slot the listener waits, and build connects it.
std::shared_ptr<Listener> ScopeCore::addListener(const std::shared_ptr<Slot>& slot,
                                                 std::function<void(void*)> callback) {
    auto listener = std::make_shared<Listener>();
    listener->callback = std::move(callback);
    slot->listeners.push_back(listener);
    connectListener(*slot, listener);
    return listener;
}

void ScopeCore::removeListener(Slot& slot, const std::shared_ptr<Listener>& listener) {
    QObject::disconnect(listener->connection);
    listener->connection = {};
    std::erase(slot.listeners, listener);
    // A slot with neither a value nor a listener has nothing left to keep, so its forget hook, if
    // set, is called.
    if (!slot.built && !slot.building && slot.listeners.empty() && slot.forget) slot.forget();
}

QString ScopeCore::cycleDescription(const Slot& slot) const {
    QStringList chain;
    // Providers below the repeated one on the stack are not part of the loop: with X, A, B
    // building and B reading A, the text is "A -> B -> A".
    const auto start = std::find(buildStack.begin(), buildStack.end(), &slot);
    for (auto it = start; it != buildStack.end(); ++it) chain << (*it)->name;
    chain << slot.name;
    return QStringLiteral("Provider cycle: %1").arg(chain.join(QStringLiteral(" -> ")));
}

}  // namespace detail

ProviderSubscription& ProviderSubscription::operator=(ProviderSubscription&& other) noexcept {
    // Without this test, moving a subscription onto itself would cancel it. Otherwise the current
    // subscription ends before the other is taken over.
    if (this != &other) {
        reset();
        m_core = std::move(other.m_core);
        m_slot = std::move(other.m_slot);
        m_listener = std::move(other.m_listener);
    }
    return *this;
}

void ProviderSubscription::reset() {
    // Emptying the member first makes a second or nested reset return at once.
    auto listener = std::exchange(m_listener, {});
    if (!listener) return;
    const auto core = m_core.lock();
    const auto slot = m_slot.lock();
    if (core && slot) {
        detail::ScopeCore::removeListener(*slot, listener);
    } else {
        // With the scope or slot gone there is no list to leave; only the signal connection may
        // remain.
        QObject::disconnect(listener->connection);
    }
    m_core.reset();
    m_slot.reset();
}

void ProviderRef::onDispose(std::function<void()> hook) const {
    const auto slot = m_slot.lock();
    // A hook is kept only for the value this ref was made for. If that value is already released,
    // the hook runs at once below, so what it frees is not leaked.
    if (slot && slot->generation == m_generation && (slot->building || slot->built) && !m_core.expired()) {
        slot->disposers.push_back(std::move(hook));
        return;
    }
    hook();
}

bool ProviderRef::mounted() const {
    const auto slot = m_slot.lock();
    const auto core = m_core.lock();
    // Also true during the build itself, before the value exists.
    return slot && core && !core->disposed && slot->generation == m_generation && (slot->building || slot->built);
}

detail::ScopeCore& ProviderRef::lockCore() const {
    const auto core = m_core.lock();
    if (!core) throw ProviderError(QStringLiteral("Provider scope is gone."));
    // The scope object owns the core; it cannot die while one of its calls runs on this thread.
    return *core;
}

std::shared_ptr<detail::Slot> ProviderRef::buildingSlot(const QString& watched) const {
    auto slot = m_slot.lock();
    // The generation test also turns away a ref from an earlier build while a new build of the
    // same slot is running.
    if (!slot || !slot->building || slot->generation != m_generation) {
        throw ProviderError(
            QStringLiteral("watch(\"%1\") is only allowed while the provider that watches is being created; use read.")
                .arg(watched));
    }
    return slot;
}

ProviderScope::ProviderScope(std::vector<ProviderOverride> overrides) : m_core(std::make_shared<detail::ScopeCore>()) {
    for (auto& replacement : overrides) {
        // Id and name are read before the move, because the error below still needs the name.
        const auto id = replacement.providerId();
        const auto name = replacement.providerName();
        if (!m_core->overrides.emplace(id, std::move(replacement)).second) {
            throw ProviderError(QStringLiteral("Provider \"%1\" is overridden twice.").arg(name));
        }
    }
}

// Disposing explicitly runs the hooks and keeps the newest-first order, which destroying the
// tables alone would not do.
ProviderScope::~ProviderScope() { m_core->disposeAll(); }

}  // namespace corvane::platform
