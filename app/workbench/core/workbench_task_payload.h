#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <any>
#include <concepts>
#include <cstdint>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

namespace corvane {

struct WorkbenchTaskPayloadMap;
struct WorkbenchTaskPayloadList;
struct WorkbenchTaskPayloadSet;

// A payload as a caller builds it: leaves by value, containers shared and changeable, so one
// sub-map may appear in several places (or, by mistake, inside itself). Submitting a task
// freezes it into JSON; later changes of the caller's containers do not reach the task.
class WorkbenchTaskPayloadValue final {
public:
    using Map = WorkbenchTaskPayloadMap;
    using List = WorkbenchTaskPayloadList;
    using Set = WorkbenchTaskPayloadSet;
    // A value of any other type: refused by the freezer.
    struct Other {
        std::any value;
    };

    WorkbenchTaskPayloadValue() = default;  // null
    WorkbenchTaskPayloadValue(std::nullptr_t) {}
    WorkbenchTaskPayloadValue(bool value) : m_value(value) {}
    template <std::integral Integer>
        requires(!std::same_as<Integer, bool>)
    WorkbenchTaskPayloadValue(Integer value) : m_value(std::int64_t(value)) {}
    WorkbenchTaskPayloadValue(double value) : m_value(value) {}
    WorkbenchTaskPayloadValue(QString value) : m_value(std::move(value)) {}
    WorkbenchTaskPayloadValue(const char* value) : m_value(QString::fromUtf8(value)) {}
    WorkbenchTaskPayloadValue(std::shared_ptr<Map> map) : m_value(std::move(map)) {}
    WorkbenchTaskPayloadValue(std::shared_ptr<List> list) : m_value(std::move(list)) {}
    WorkbenchTaskPayloadValue(std::shared_ptr<Set> set) : m_value(std::move(set)) {}
    WorkbenchTaskPayloadValue(Other other) : m_value(std::move(other)) {}

    // A live copy of a JSON value (fresh containers).
    static WorkbenchTaskPayloadValue fromJson(const nlohmann::json& json);

    using Storage = std::variant<std::monostate, bool, std::int64_t, double, QString, std::shared_ptr<Map>,
                                 std::shared_ptr<List>, std::shared_ptr<Set>, Other>;
    const Storage& storage() const { return m_value; }

private:
    Storage m_value;
};

struct WorkbenchTaskPayloadMap final {
    std::vector<std::pair<WorkbenchTaskPayloadValue, WorkbenchTaskPayloadValue>> entries;  // in insertion order

    // Replaces the value of an equal string key, else appends.
    WorkbenchTaskPayloadMap& set(WorkbenchTaskPayloadValue key, WorkbenchTaskPayloadValue value);
};

struct WorkbenchTaskPayloadList final {
    std::vector<WorkbenchTaskPayloadValue> items;
};

struct WorkbenchTaskPayloadSet final {
    std::vector<WorkbenchTaskPayloadValue> items;  // equal frozen elements count once
};

// The immutable copy of a payload: null, truth values, numbers and strings are kept; maps become
// objects (string keys only), lists and sets arrays (a set keeps the first of equal elements).
// Throws ArgumentError naming "payload": "Nested map keys must be String.", "Unsupported payload
// leaf type." or "Task payload must not contain identity cycles."; a container used twice side by
// side is fine, only one that contains itself is refused.
nlohmann::json freezeTaskPayload(const WorkbenchTaskPayloadValue& payload);

// The payload of a task request: absent, a live value from the caller, or its frozen JSON.
// The scheduler freezes it on submission, so a task body always sees JSON.
class WorkbenchTaskPayload final {
public:
    WorkbenchTaskPayload() = default;
    WorkbenchTaskPayload(nlohmann::json frozen) : m_value(std::move(frozen)) {}
    WorkbenchTaskPayload(WorkbenchTaskPayloadValue live) : m_value(std::move(live)) {}

    bool hasValue() const { return !std::holds_alternative<std::monostate>(m_value); }
    bool isFrozen() const { return !std::holds_alternative<WorkbenchTaskPayloadValue>(m_value); }
    // The frozen JSON; null when absent. A live payload has none yet (StateError).
    const nlohmann::json& json() const;
    // This payload with a live value frozen (see freezeTaskPayload).
    WorkbenchTaskPayload frozen() const;

    // Frozen payloads compare by their JSON; a live one only equals itself.
    bool operator==(const WorkbenchTaskPayload& other) const;

private:
    std::variant<std::monostate, nlohmann::json, WorkbenchTaskPayloadValue> m_value;
};

}  // namespace corvane
