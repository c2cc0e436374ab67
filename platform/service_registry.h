#pragma once

#include <QString>
#include <QStringList>

#include <concepts>
#include <map>
#include <memory>
#include <stdexcept>
#include <typeindex>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace corvane::platform {

class ServiceRegistryError : public std::runtime_error {
public:
    explicit ServiceRegistryError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// The native services of this run, each under its channel name ("corvane/secure_storage").
// The runner registers the real ones, tests register fakes; App looks them up by name and
// interface type and never sees the implementation.
class ServiceRegistry {
public:
    ServiceRegistry() = default;
    ServiceRegistry(const ServiceRegistry&) = delete;
    ServiceRegistry& operator=(const ServiceRegistry&) = delete;

    // Registers service as the interface Interface. Throws ServiceRegistryError for a null
    // service or a channel that is taken.
    template <typename Interface, typename Impl>
        requires std::derived_from<Impl, Interface>
    void add(const QString& channel, std::shared_ptr<Impl> service) {
        if (!service) throw ServiceRegistryError(QStringLiteral("Service \"%1\" is null.").arg(channel));
        std::shared_ptr<Interface> asInterface = std::move(service);
        insert(channel, Entry{std::type_index(typeid(Interface)),
                              std::static_pointer_cast<void>(std::const_pointer_cast<std::remove_cv_t<Interface>>(
                                  std::move(asInterface)))});
    }
    template <typename Interface, typename Impl>
        requires std::derived_from<Impl, Interface>
    void add(const QString& channel, std::unique_ptr<Impl> service) {
        add<Interface>(channel, std::shared_ptr<Impl>(std::move(service)));
    }

    // The service under channel, or null when none is registered. Asking for another interface
    // than the one it was registered as throws ServiceRegistryError.
    template <typename Interface>
    std::shared_ptr<Interface> get(const QString& channel) const {
        const auto it = m_services.find(channel);
        if (it == m_services.end()) return nullptr;
        if (it->second.type != std::type_index(typeid(Interface))) {
            throwWrongType(channel, it->second.type, std::type_index(typeid(Interface)));
        }
        return std::static_pointer_cast<Interface>(it->second.service);
    }

    bool contains(const QString& channel) const { return m_services.contains(channel); }
    // True when something was registered under channel.
    bool remove(const QString& channel) { return m_services.erase(channel) > 0; }
    QStringList channels() const;

private:
    struct Entry {
        std::type_index type;
        std::shared_ptr<void> service;
    };

    void insert(const QString& channel, Entry entry);
    [[noreturn]] static void throwWrongType(const QString& channel, std::type_index registered, std::type_index asked);

    std::map<QString, Entry> m_services;
};

}  // namespace corvane::platform
