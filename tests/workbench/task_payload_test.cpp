/*
 * Checks freezeTaskPayload, which walks a tree of maps, lists and sets and turns it into JSON, or
 * throws ArgumentError for a tree it cannot represent. The table gives each tree either an
 * expected JSON value or a refusal message. The second test shows what freezing is for: the
 * containers are held by shared pointer and stay changeable, so a payload is cut loose from them
 * by a copy.
 */
#include "app/workbench/core/workbench_task_payload.h"

#include "app/core/app_exceptions.h"

#include <gtest/gtest.h>

#include <functional>

namespace corvane {
namespace {

using Value = WorkbenchTaskPayloadValue;
using nlohmann::json;

std::shared_ptr<WorkbenchTaskPayloadMap> map() { return std::make_shared<WorkbenchTaskPayloadMap>(); }
std::shared_ptr<WorkbenchTaskPayloadList> list() { return std::make_shared<WorkbenchTaskPayloadList>(); }
std::shared_ptr<WorkbenchTaskPayloadSet> set() { return std::make_shared<WorkbenchTaskPayloadSet>(); }

TEST(TaskPayloadTest, FreezesIntoJsonOrRefuses) {
    struct Case {
        const char* name;
        std::function<Value()> build;
        json expected;   // when accepted
        QString refusal;  // the ArgumentError message, empty when accepted
    };
    const std::vector<Case> cases = {
        {"leaves and nested containers",
         [] {
             auto shot = map();
             shot->set("index", 2).set("ratio", 0.5).set("draft", true).set("note", nullptr);
             auto shots = list();
             shots->items = {shot, "raw"};
             auto root = map();
             root->set("shots", shots).set("episode", 3);
             return Value(root);
         },
         json{{"shots", json::array({json{{"index", 2}, {"ratio", 0.5}, {"draft", true}, {"note", nullptr}}, "raw"})},
              {"episode", 3}},
         {}},
        {"the same sub-map twice side by side is no cycle",
         [] {
             // One object reached by two paths is legal and is written out twice. Meeting a
             // container again below itself is what makes a cycle, so refusing everything already
             // visited would be too strict.
             auto style = map();
             style->set("id", 4);
             auto root = map();
             root->set("first", style).set("second", style);
             return Value(root);
         },
         json{{"first", {{"id", 4}}}, {"second", {{"id", 4}}}}, {}},
        {"a set keeps each equal element once",
         [] {
             auto tags = set();
             tags->items = {"a", "b", "a"};
             return Value(tags);
         },
         json::array({"a", "b"}), {}},
        {"a map that contains itself",
         [] {
             auto root = map();
             root->set("self", root);
             return Value(root);
         },
         {}, QStringLiteral("Task payload must not contain identity cycles.")},
        {"a cycle through a list and a set",
         [] {
             // The cycle closes only after passing a list and a set, so the search must carry its
             // path through them.
             auto root = map();
             auto items = list();
             auto inner = set();
             root->set("items", items);
             items->items.push_back(inner);
             inner->items.push_back(root);
             return Value(root);
         },
         {}, QStringLiteral("Task payload must not contain identity cycles.")},
        {"a key that is not a string",
         [] {
             // entries takes a Value as key, so a number can get in there and has to be refused
             // when freezing.
             auto root = map();
             root->entries.emplace_back(Value(3), Value("three"));
             return Value(root);
         },
         {}, QStringLiteral("Nested map keys must be String.")},
        {"a leaf of another type",
         [] {
             auto root = map();
             root->set("widget", Value::Other{std::any(std::make_shared<int>(1))});
             return Value(root);
         },
         {}, QStringLiteral("Unsupported payload leaf type.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Kept outside the try block so that the tree can still be taken apart after a refusal.
        const Value payload = c.build();
        try {
            const json frozen = freezeTaskPayload(payload);
            // Fails when a tree that should be refused is accepted; the reverse fails in the
            // handler, where an empty refusal does not match the message.
            EXPECT_TRUE(c.refusal.isEmpty()) << "accepted: " << frozen.dump();
            EXPECT_EQ(frozen, c.expected);
        } catch (const ArgumentError& error) {
            EXPECT_EQ(error.name(), QStringLiteral("payload"));
            EXPECT_EQ(error.message(), c.refusal);
        }
        // Cycles made on purpose above must not leak.
        if (const auto* root = std::get_if<std::shared_ptr<WorkbenchTaskPayloadMap>>(&payload.storage()))
            (*root)->entries.clear();
    }
}

TEST(TaskPayloadTest, AFrozenPayloadDoesNotFollowTheCallersChanges) {
    auto root = map();
    root->set("prompt", "sea");
    const WorkbenchTaskPayload live{Value(root)};
    EXPECT_FALSE(live.isFrozen());
    // An unfrozen payload has no JSON yet and throws rather than freezing on demand.
    EXPECT_THROW(live.json(), StateError);

    const auto frozen = live.frozen();
    root->set("prompt", "mountain");
    EXPECT_EQ(frozen.json(), (json{{"prompt", "sea"}}));
    EXPECT_EQ(frozen, WorkbenchTaskPayload(json{{"prompt", "sea"}}));
    EXPECT_TRUE(WorkbenchTaskPayload().json().is_null());
}

}  // namespace
}  // namespace corvane
