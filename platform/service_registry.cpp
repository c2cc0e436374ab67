/*
 * The registry's non-template half: it lists channels, inserts entries and words the type mismatch
 * error. The header's templates erase each service to a void pointer, so the type_index stored
 * beside it is what lets get refuse a wrong cast.
 */
#include "platform/service_registry.h"

#if __has_include(<cxxabi.h>)
#include <cxxabi.h>
#endif

#include <cstdlib>

namespace corvane::platform {

namespace {

QString readableTypeName(std::type_index type) {
#if __has_include(<cxxabi.h>)
    int status = 0;
    // The returned buffer comes from malloc, so it is released with std::free once the text is
    // copied.
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    if (status == 0 && demangled) {
        QString name = QString::fromLatin1(demangled);
        std::free(demangled);
        return name;
    }
    std::free(demangled);
#endif
    return QString::fromLatin1(type.name());
}

}  // namespace

QStringList ServiceRegistry::channels() const {
    QStringList names;
    for (const auto& [channel, entry] : m_services) names << channel;
    return names;
}

void ServiceRegistry::insert(const QString& channel, Entry entry) {
    // emplace leaves an existing entry as it was, so a refused duplicate does not disturb the
    // registered service.
    if (!m_services.emplace(channel, std::move(entry)).second) {
        throw ServiceRegistryError(QStringLiteral("Service \"%1\" is already registered.").arg(channel));
    }
}

void ServiceRegistry::throwWrongType(const QString& channel, std::type_index registered, std::type_index asked) {
    throw ServiceRegistryError(QStringLiteral("Service \"%1\" is registered as %2, not as %3.")
                                   .arg(channel, readableTypeName(registered), readableTypeName(asked)));
}

}  // namespace corvane::platform
