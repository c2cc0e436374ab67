#pragma once

#include "platform/notifier.h"

#include <QMetaObject>
#include <QString>

#include <concepts>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

// A provider is declared once, as a value, and names one long-lived service:
//
//     const Provider<AuthRepo> authRepoProvider{u"authRepo"_s, [](ProviderRef& ref) {
//         auto repo = std::make_shared<AuthRepo>(ref.watch(apiClientProvider));
//         ref.onDispose([raw = repo.get()] { raw->close(); });
//         return repo;
//     }};
//
// A ProviderScope creates each provider's value on first read and owns it until the scope
// goes or the provider is invalidated. Everything runs on the UI thread.

namespace corvane::platform {

class ProviderRef;
class ProviderScope;

class ProviderError : public std::runtime_error {
public:
    explicit ProviderError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// A factory that, directly or through others, reads itself.
class ProviderCycleError : public ProviderError {
public:
    using ProviderError::ProviderError;
};

// Replaces a provider's factory in one scope; made by Provider::overrideWith / overrideWithValue.
class ProviderOverride {
public:
    const void* providerId() const { return m_id; }
    const QString& providerName() const { return m_name; }
    // The typed factory; only the provider that made the override knows its type.
    const void* factory() const { return m_factory.get(); }

private:
    template <typename T>
    friend class Provider;
    template <typename T, typename Key>
    friend class FamilyProvider;

    ProviderOverride(std::shared_ptr<const void> owner, QString name, std::shared_ptr<const void> factory)
        : m_id(owner.get()), m_name(std::move(name)), m_owner(std::move(owner)), m_factory(std::move(factory)) {}

    const void* m_id = nullptr;
    QString m_name;
    std::shared_ptr<const void> m_owner;  // keeps the provider's identity from being reused
    std::shared_ptr<const void> m_factory;
};

namespace detail {

struct Slot;

struct Listener {
    std::function<void(void*)> callback;
    QMetaObject::Connection connection;
};

struct Dependent {
    std::weak_ptr<Slot> slot;
    std::uint64_t generation = 0;
};

// One provider (or one key of a family) inside one scope. The slot outlives its values:
// listeners stay attached across invalidations.
struct Slot {
    QString name;
    std::shared_ptr<const void> owner;  // the provider's identity, kept alive while the slot is
    std::function<std::shared_ptr<void>(ProviderRef&)> build;
    NotifierBase* (*notifierOf)(void*) = nullptr;

    std::shared_ptr<void> value;
    bool built = false;
    bool building = false;
    bool everBuilt = false;
    std::uint64_t generation = 0;    // advanced when a build starts and when a value is released
    std::uint64_t createdOrder = 0;  // when the current value finished building
    std::vector<std::function<void()>> disposers;
    std::vector<Dependent> dependents;  // slots whose build watched this one
    std::vector<std::shared_ptr<Listener>> listeners;
    std::function<void()> forget;  // family slots: drop the idle slot from its table
};

struct FamilyTableBase {
    virtual ~FamilyTableBase() = default;
    virtual std::vector<std::shared_ptr<Slot>> allSlots() const = 0;
};

template <typename Key>
struct FamilyTable final : FamilyTableBase {
    std::map<Key, std::shared_ptr<Slot>> entries;

    std::vector<std::shared_ptr<Slot>> allSlots() const override {
        std::vector<std::shared_ptr<Slot>> all;
        all.reserve(entries.size());
        for (const auto& [key, slot] : entries) all.push_back(slot);
        return all;
    }
};

struct ScopeCore : std::enable_shared_from_this<ScopeCore> {
    std::unordered_map<const void*, ProviderOverride> overrides;
    std::unordered_map<const void*, std::shared_ptr<Slot>> plain;
    std::unordered_map<const void*, std::unique_ptr<FamilyTableBase>> families;
    std::vector<Slot*> buildStack;
    std::uint64_t nextOrder = 0;
    bool disposed = false;

    const ProviderOverride* overrideFor(const void* id) const;

    // The slot's value, built first when needed; a dependent (a build that watches) is
    // invalidated together with the slot from now on.
    std::shared_ptr<void> obtain(const std::shared_ptr<Slot>& slot, const std::shared_ptr<Slot>& dependent = {},
                                 std::uint64_t dependentGeneration = 0);
    void invalidate(const std::vector<std::shared_ptr<Slot>>& roots);
    void disposeAll();

    std::shared_ptr<Listener> addListener(const std::shared_ptr<Slot>& slot, std::function<void(void*)> callback);
    static void removeListener(Slot& slot, const std::shared_ptr<Listener>& listener);

private:
    void build(const std::shared_ptr<Slot>& slot);
    void release(Slot& slot);
    QString cycleDescription(const Slot& slot) const;
};

template <typename T>
NotifierBase* notifierOf(void* value) {
    using Plain = std::remove_cv_t<T>;
    if constexpr (std::is_base_of_v<NotifierBase, Plain>) {
        return static_cast<Plain*>(value);
    } else {
        return nullptr;
    }
}

template <typename T>
std::shared_ptr<void> eraseType(std::shared_ptr<T> value) {
    return std::const_pointer_cast<std::remove_cv_t<T>>(std::move(value));
}

template <typename Key>
QString describeKey(const Key& key) {
    if constexpr (std::is_same_v<Key, bool>) {
        return key ? QStringLiteral("true") : QStringLiteral("false");
    } else if constexpr (std::is_arithmetic_v<Key>) {
        return QString::number(key);
    } else if constexpr (std::is_convertible_v<Key, QString>) {
        return QString(key);
    } else if constexpr (std::is_same_v<Key, std::string>) {
        return QString::fromStdString(key);
    } else {
        return QStringLiteral("…");
    }
}

}  // namespace detail

template <typename T>
class Provider {
public:
    using Factory = std::function<std::shared_ptr<T>(ProviderRef&)>;

    Provider(QString name, Factory factory)
        : m_core(std::make_shared<const Core>(Core{std::move(name), std::move(factory)})) {}

    ProviderOverride overrideWith(Factory factory) const {
        return ProviderOverride(m_core, m_core->name, std::make_shared<const Factory>(std::move(factory)));
    }
    ProviderOverride overrideWithValue(std::shared_ptr<T> value) const {
        return overrideWith([value = std::move(value)](ProviderRef&) { return value; });
    }

    const void* id() const { return m_core.get(); }
    const QString& name() const { return m_core->name; }
    const Factory& factory() const { return m_core->factory; }
    std::shared_ptr<const void> identity() const { return m_core; }

private:
    struct Core {
        QString name;
        Factory factory;
    };
    std::shared_ptr<const Core> m_core;
};

// One value per key (one controller per project id). Key needs operator<.
template <typename T, typename Key>
class FamilyProvider {
public:
    using Factory = std::function<std::shared_ptr<T>(ProviderRef&, const Key&)>;

    FamilyProvider(QString name, Factory factory)
        : m_core(std::make_shared<const Core>(Core{std::move(name), std::move(factory)})) {}

    // Replaces the factory for every key.
    ProviderOverride overrideWith(Factory factory) const {
        return ProviderOverride(m_core, m_core->name, std::make_shared<const Factory>(std::move(factory)));
    }

    const void* id() const { return m_core.get(); }
    const QString& name() const { return m_core->name; }
    const Factory& factory() const { return m_core->factory; }
    std::shared_ptr<const void> identity() const { return m_core; }

private:
    struct Core {
        QString name;
        Factory factory;
    };
    std::shared_ptr<const Core> m_core;
};

namespace detail {

template <typename T>
std::shared_ptr<Slot> findSlot(const ScopeCore& core, const Provider<T>& provider) {
    const auto it = core.plain.find(provider.id());
    return it == core.plain.end() ? nullptr : it->second;
}

template <typename T>
std::shared_ptr<Slot> slotOf(ScopeCore& core, const Provider<T>& provider) {
    if (auto existing = findSlot(core, provider)) return existing;
    auto factory = provider.factory();
    if (const auto* replaced = core.overrideFor(provider.id())) {
        factory = *static_cast<const typename Provider<T>::Factory*>(replaced->factory());
    }
    auto slot = std::make_shared<Slot>();
    slot->name = provider.name();
    slot->owner = provider.identity();
    slot->build = [factory = std::move(factory)](ProviderRef& ref) { return eraseType(factory(ref)); };
    slot->notifierOf = &notifierOf<T>;
    core.plain.emplace(provider.id(), slot);
    return slot;
}

template <typename T, typename Key>
FamilyTable<Key>* findTable(const ScopeCore& core, const FamilyProvider<T, Key>& family) {
    const auto it = core.families.find(family.id());
    // The identity fixes the key type, so the downcast cannot go wrong.
    return it == core.families.end() ? nullptr : static_cast<FamilyTable<Key>*>(it->second.get());
}

template <typename T, typename Key>
std::shared_ptr<Slot> findSlot(const ScopeCore& core, const FamilyProvider<T, Key>& family, const Key& key) {
    const auto* table = findTable(core, family);
    if (!table) return nullptr;
    const auto it = table->entries.find(key);
    return it == table->entries.end() ? nullptr : it->second;
}

template <typename T, typename Key>
std::shared_ptr<Slot> slotOf(ScopeCore& core, const FamilyProvider<T, Key>& family, const Key& key) {
    auto* table = findTable(core, family);
    if (!table) {
        auto created = std::make_unique<FamilyTable<Key>>();
        table = created.get();
        core.families.emplace(family.id(), std::move(created));
    }
    if (const auto it = table->entries.find(key); it != table->entries.end()) return it->second;

    auto factory = family.factory();
    if (const auto* replaced = core.overrideFor(family.id())) {
        factory = *static_cast<const typename FamilyProvider<T, Key>::Factory*>(replaced->factory());
    }
    auto slot = std::make_shared<Slot>();
    slot->name = family.name() + u'(' + describeKey(key) + u')';
    slot->owner = family.identity();
    slot->build = [factory = std::move(factory), key](ProviderRef& ref) { return eraseType(factory(ref, key)); };
    slot->notifierOf = &notifierOf<T>;
    slot->forget = [table, key, raw = slot.get()] {
        const auto it = table->entries.find(key);
        if (it != table->entries.end() && it->second.get() == raw) table->entries.erase(it);
    };
    table->entries.emplace(key, slot);
    return slot;
}

template <typename T>
std::function<void(void*)> typedCallback(std::type_identity_t<std::function<void(T&)>> callback) {
    return [callback = std::move(callback)](void* value) { callback(*static_cast<T*>(value)); };
}

}  // namespace detail

// Keeps a listen() callback attached; destroying or reset() detaches it. Safe to outlive the scope.
class ProviderSubscription {
public:
    ProviderSubscription() = default;
    ProviderSubscription(std::weak_ptr<detail::ScopeCore> core, std::weak_ptr<detail::Slot> slot,
                         std::shared_ptr<detail::Listener> listener)
        : m_core(std::move(core)), m_slot(std::move(slot)), m_listener(std::move(listener)) {}
    ProviderSubscription(ProviderSubscription&& other) noexcept = default;
    ProviderSubscription& operator=(ProviderSubscription&& other) noexcept;
    ProviderSubscription(const ProviderSubscription&) = delete;
    ProviderSubscription& operator=(const ProviderSubscription&) = delete;
    ~ProviderSubscription() { reset(); }

    void reset();
    bool isActive() const { return m_listener && !m_core.expired() && !m_slot.expired(); }

private:
    std::weak_ptr<detail::ScopeCore> m_core;
    std::weak_ptr<detail::Slot> m_slot;
    std::shared_ptr<detail::Listener> m_listener;
};

// What a factory gets: reads other providers and registers clean-up for the value it builds.
// A copy may be kept (by a controller, say) and used later; watch() only works while building.
class ProviderRef {
public:
    ProviderRef(std::weak_ptr<detail::ScopeCore> core, std::weak_ptr<detail::Slot> slot, std::uint64_t generation)
        : m_core(std::move(core)), m_slot(std::move(slot)), m_generation(generation) {}

    template <typename T>
    std::shared_ptr<T> read(const Provider<T>& provider) const {
        auto& core = lockCore();
        return std::static_pointer_cast<T>(core.obtain(detail::slotOf(core, provider)));
    }
    template <typename T, typename Key>
    std::shared_ptr<T> read(const FamilyProvider<T, Key>& family, const std::type_identity_t<Key>& key) const {
        auto& core = lockCore();
        return std::static_pointer_cast<T>(core.obtain(detail::slotOf(core, family, key)));
    }

    // Like read, and this provider is invalidated whenever the watched one is.
    template <typename T>
    std::shared_ptr<T> watch(const Provider<T>& provider) const {
        auto& core = lockCore();
        auto self = buildingSlot(provider.name());
        return std::static_pointer_cast<T>(core.obtain(detail::slotOf(core, provider), self, m_generation));
    }
    template <typename T, typename Key>
    std::shared_ptr<T> watch(const FamilyProvider<T, Key>& family, const std::type_identity_t<Key>& key) const {
        auto& core = lockCore();
        auto self = buildingSlot(family.name());
        return std::static_pointer_cast<T>(core.obtain(detail::slotOf(core, family, key), self, m_generation));
    }

    // Runs when this value is disposed (invalidation or scope end), hooks in reverse order of
    // registration. A hook added after the value was already disposed runs at once.
    void onDispose(std::function<void()> hook) const;

    // Listens for as long as this value lives.
    template <typename T>
        requires std::derived_from<std::remove_cv_t<T>, NotifierBase>
    void listen(const Provider<T>& provider, std::type_identity_t<std::function<void(T&)>> callback) const;
    template <typename T, typename Key>
        requires std::derived_from<std::remove_cv_t<T>, NotifierBase>
    void listen(const FamilyProvider<T, Key>& family, const std::type_identity_t<Key>& key,
                std::type_identity_t<std::function<void(T&)>> callback) const;

    template <typename T>
    void invalidate(const Provider<T>& provider) const;
    template <typename T, typename Key>
    void invalidate(const FamilyProvider<T, Key>& family, const std::type_identity_t<Key>& key) const;

    // False once the value this ref built was disposed; late async results check it.
    bool mounted() const;

private:
    detail::ScopeCore& lockCore() const;
    std::shared_ptr<detail::Slot> buildingSlot(const QString& watched) const;

    std::weak_ptr<detail::ScopeCore> m_core;
    std::weak_ptr<detail::Slot> m_slot;
    std::uint64_t m_generation = 0;
};

// Owns every provider value of one app run (or one test). Destroying it disposes the values
// in reverse order of creation.
class ProviderScope {
public:
    // Throws ProviderError when one provider is overridden twice.
    explicit ProviderScope(std::vector<ProviderOverride> overrides = {});
    ~ProviderScope();
    ProviderScope(const ProviderScope&) = delete;
    ProviderScope& operator=(const ProviderScope&) = delete;

    // Creates the value on first read. Throws what the factory throws, ProviderCycleError for a
    // factory that needs itself, ProviderError once the scope is being destroyed.
    template <typename T>
    std::shared_ptr<T> read(const Provider<T>& provider) {
        return std::static_pointer_cast<T>(m_core->obtain(detail::slotOf(*m_core, provider)));
    }
    template <typename T, typename Key>
    std::shared_ptr<T> read(const FamilyProvider<T, Key>& family, const std::type_identity_t<Key>& key) {
        return std::static_pointer_cast<T>(m_core->obtain(detail::slotOf(*m_core, family, key)));
    }

    // Whether the value exists now (was read and not invalidated since).
    template <typename T>
    bool exists(const Provider<T>& provider) const {
        const auto slot = detail::findSlot(*m_core, provider);
        return slot && slot->built;
    }
    template <typename T, typename Key>
    bool exists(const FamilyProvider<T, Key>& family, const std::type_identity_t<Key>& key) const {
        const auto slot = detail::findSlot(*m_core, family, key);
        return slot && slot->built;
    }

    // Calls back on every changed() of the provider's notifier; creates the value when needed.
    // After an invalidation a listened provider is created again at once and the callback hears
    // the new notifier.
    template <typename T>
        requires std::derived_from<std::remove_cv_t<T>, NotifierBase>
    [[nodiscard]] ProviderSubscription listen(const Provider<T>& provider, std::type_identity_t<std::function<void(T&)>> callback) {
        return listenSlot<T>(detail::slotOf(*m_core, provider), std::move(callback));
    }
    template <typename T, typename Key>
        requires std::derived_from<std::remove_cv_t<T>, NotifierBase>
    [[nodiscard]] ProviderSubscription listen(const FamilyProvider<T, Key>& family,
                                              const std::type_identity_t<Key>& key,
                                              std::type_identity_t<std::function<void(T&)>> callback) {
        return listenSlot<T>(detail::slotOf(*m_core, family, key), std::move(callback));
    }

    // Disposes the value (and every value that watched it); the next read creates it again.
    template <typename T>
    void invalidate(const Provider<T>& provider) {
        if (auto slot = detail::findSlot(*m_core, provider)) m_core->invalidate({slot});
    }
    template <typename T, typename Key>
    void invalidate(const FamilyProvider<T, Key>& family, const std::type_identity_t<Key>& key) {
        if (auto slot = detail::findSlot(*m_core, family, key)) m_core->invalidate({slot});
    }
    // Every key of the family.
    template <typename T, typename Key>
    void invalidate(const FamilyProvider<T, Key>& family) {
        if (const auto* table = detail::findTable(*m_core, family)) m_core->invalidate(table->allSlots());
    }

private:
    friend class ProviderRef;

    template <typename T>
    ProviderSubscription listenSlot(std::shared_ptr<detail::Slot> slot, std::type_identity_t<std::function<void(T&)>> callback) {
        m_core->obtain(slot);
        auto listener = m_core->addListener(slot, detail::typedCallback<T>(std::move(callback)));
        return ProviderSubscription(m_core, slot, std::move(listener));
    }

    std::shared_ptr<detail::ScopeCore> m_core;
};

template <typename T>
    requires std::derived_from<std::remove_cv_t<T>, NotifierBase>
void ProviderRef::listen(const Provider<T>& provider, std::type_identity_t<std::function<void(T&)>> callback) const {
    auto& core = lockCore();
    auto slot = detail::slotOf(core, provider);
    core.obtain(slot);
    auto subscription = std::make_shared<ProviderSubscription>(
        core.weak_from_this(), slot, core.addListener(slot, detail::typedCallback<T>(std::move(callback))));
    onDispose([subscription] { subscription->reset(); });
}

template <typename T, typename Key>
    requires std::derived_from<std::remove_cv_t<T>, NotifierBase>
void ProviderRef::listen(const FamilyProvider<T, Key>& family, const std::type_identity_t<Key>& key,
                         std::type_identity_t<std::function<void(T&)>> callback) const {
    auto& core = lockCore();
    auto slot = detail::slotOf(core, family, key);
    core.obtain(slot);
    auto subscription = std::make_shared<ProviderSubscription>(
        core.weak_from_this(), slot, core.addListener(slot, detail::typedCallback<T>(std::move(callback))));
    onDispose([subscription] { subscription->reset(); });
}

template <typename T>
void ProviderRef::invalidate(const Provider<T>& provider) const {
    auto& core = lockCore();
    if (auto slot = detail::findSlot(core, provider)) core.invalidate({slot});
}

template <typename T, typename Key>
void ProviderRef::invalidate(const FamilyProvider<T, Key>& family, const std::type_identity_t<Key>& key) const {
    auto& core = lockCore();
    if (auto slot = detail::findSlot(core, family, key)) core.invalidate({slot});
}

}  // namespace corvane::platform
