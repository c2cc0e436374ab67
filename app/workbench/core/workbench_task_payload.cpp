/*
 * Converts payload values that callers build into plain JSON, and JSON back into live values.
 * Freezing walks the value recursively with a fresh Freezer, which remembers the containers on the
 * current path so that one holding itself is refused instead of recursing forever. The payload
 * wrapper holds either form, and its JSON can be read only when it is frozen or absent.
 */
#include "app/workbench/core/workbench_task_payload.h"

#include "app/core/app_exceptions.h"

#include <unordered_set>

namespace corvane {
namespace {

const QString kPayload = QStringLiteral("payload");

[[noreturn]] void refuse(const char* message) { throw ArgumentError(kPayload, QLatin1String(message)); }

class Freezer {
public:
    nlohmann::json freeze(const WorkbenchTaskPayloadValue& value) {
        return std::visit([this](const auto& v) { return freezeOne(v); }, value.storage());
    }

private:
    nlohmann::json freezeOne(std::monostate) { return nullptr; }
    nlohmann::json freezeOne(bool v) { return v; }
    nlohmann::json freezeOne(std::int64_t v) { return v; }
    nlohmann::json freezeOne(double v) { return v; }
    nlohmann::json freezeOne(const QString& v) { return v.toStdString(); }
    nlohmann::json freezeOne(const WorkbenchTaskPayloadValue::Other&) { refuse("Unsupported payload leaf type."); }

    nlohmann::json freezeOne(const std::shared_ptr<WorkbenchTaskPayloadMap>& map) {
        // A null pointer freezes to JSON null, not to an empty object; lists and sets do the same.
        if (!map) return nullptr;
        // The guard takes the address off the path when this call returns or throws, so the same
        // map met again as a sibling is simply copied a second time.
        const PathEntry entry(*this, map.get());
        auto object = nlohmann::json::object();
        for (const auto& [key, value] : map->entries) {
            const auto* text = std::get_if<QString>(&key.storage());
            if (!text) refuse("Nested map keys must be String.");
            // Entries pushed straight into the vector may repeat a key; the last one wins here.
            object[text->toStdString()] = freeze(value);
        }
        return object;
    }

    nlohmann::json freezeOne(const std::shared_ptr<WorkbenchTaskPayloadList>& list) {
        if (!list) return nullptr;
        const PathEntry entry(*this, list.get());
        auto array = nlohmann::json::array();
        for (const auto& item : list->items) array.push_back(freeze(item));
        return array;
    }

    nlohmann::json freezeOne(const std::shared_ptr<WorkbenchTaskPayloadSet>& set) {
        if (!set) return nullptr;
        const PathEntry entry(*this, set.get());
        auto array = nlohmann::json::array();
        for (const auto& item : set->items) {
            auto frozen = freeze(item);
            // Elements are compared after freezing, so two separate lists with equal contents
            // collapse into one. Numbers compare by value in nlohmann::json, so 1 followed by 1.0
            // leaves only the 1. The linear search makes large sets slow.
            if (std::find(array.begin(), array.end(), frozen) == array.end()) array.push_back(std::move(frozen));
        }
        return array;
    }

    // Marks a container as being on the current path while its elements are copied.
    class PathEntry {
    public:
        PathEntry(Freezer& freezer, const void* container) : m_freezer(freezer), m_container(container) {
            // When this throws, the destructor does not run, so the address stays until the outer
            // guard that inserted it removes it.
            if (!m_freezer.m_path.insert(container).second)
                throw ArgumentError(kPayload, QStringLiteral("Task payload must not contain identity cycles."));
        }
        ~PathEntry() { m_freezer.m_path.erase(m_container); }
        PathEntry(const PathEntry&) = delete;
        PathEntry& operator=(const PathEntry&) = delete;

    private:
        Freezer& m_freezer;
        const void* m_container;
    };

    std::unordered_set<const void*> m_path;
};

}  // namespace

WorkbenchTaskPayloadValue WorkbenchTaskPayloadValue::fromJson(const nlohmann::json& json) {
    switch (json.type()) {
    case nlohmann::json::value_t::boolean: return json.get<bool>();
    case nlohmann::json::value_t::number_integer: return json.get<std::int64_t>();
    case nlohmann::json::value_t::number_unsigned:
        // An unsigned number above 9223372036854775807 does not fit the int64 leaf and becomes a
        // double, which may lose digits: 18446744073709551615 turns into about
        // 1.8446744073709552e19.
        return json.get<std::uint64_t>() <= std::uint64_t(INT64_MAX) ? WorkbenchTaskPayloadValue(json.get<std::int64_t>())
                                                                      : WorkbenchTaskPayloadValue(json.get<double>());
    case nlohmann::json::value_t::number_float: return json.get<double>();
    case nlohmann::json::value_t::string: return QString::fromStdString(json.get_ref<const std::string&>());
    case nlohmann::json::value_t::array: {
        auto list = std::make_shared<WorkbenchTaskPayloadList>();
        for (const auto& item : json) list->items.push_back(fromJson(item));
        return list;
    }
    case nlohmann::json::value_t::object: {
        auto map = std::make_shared<WorkbenchTaskPayloadMap>();
        for (const auto& [key, item] : json.items()) map->entries.emplace_back(QString::fromStdString(key), fromJson(item));
        return map;
    }
    // Null ends up here, and so do binary and discarded values; they all become the null leaf.
    default: return {};
    }
}

WorkbenchTaskPayloadMap& WorkbenchTaskPayloadMap::set(WorkbenchTaskPayloadValue key, WorkbenchTaskPayloadValue value) {
    // Only string keys are searched for. Any other key is appended without a comparison and makes
    // the freezer throw later.
    if (const auto* text = std::get_if<QString>(&key.storage())) {
        for (auto& [existing, slot] : entries) {
            const auto* other = std::get_if<QString>(&existing.storage());
            if (other && *other == *text) {
                slot = std::move(value);
                return *this;
            }
        }
    }
    entries.emplace_back(std::move(key), std::move(value));
    return *this;
}

nlohmann::json freezeTaskPayload(const WorkbenchTaskPayloadValue& payload) { return Freezer().freeze(payload); }

const nlohmann::json& WorkbenchTaskPayload::json() const {
    static const nlohmann::json kNull;
    if (const auto* frozen = std::get_if<nlohmann::json>(&m_value)) return *frozen;
    // An absent payload counts as frozen, so only a live one throws here.
    if (!isFrozen()) throw StateError(QStringLiteral("Task payload has not been frozen yet."));
    return kNull;
}

WorkbenchTaskPayload WorkbenchTaskPayload::frozen() const {
    if (const auto* live = std::get_if<WorkbenchTaskPayloadValue>(&m_value)) return freezeTaskPayload(*live);
    return *this;
}

bool WorkbenchTaskPayload::operator==(const WorkbenchTaskPayload& other) const {
    if (m_value.index() != other.m_value.index()) return false;
    if (const auto* frozen = std::get_if<nlohmann::json>(&m_value)) return *frozen == std::get<nlohmann::json>(other.m_value);
    if (std::holds_alternative<std::monostate>(m_value)) return true;
    // Both are live here. Their containers can still change, so identity is compared instead of
    // contents.
    return this == &other;
}

}  // namespace corvane
