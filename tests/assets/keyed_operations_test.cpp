/*
 * Checks the registry that keeps an operation from starting twice under one key. Beginning an
 * operation returns a record with a sequence number, or nothing while the key is held, and ending
 * it needs that same record. Keys count as equal only when all their fields match.
 */
#include "app/workbench/copy/keyed_operations.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

WorkbenchOperationKey imageKey(QString asset, std::int64_t generation = 1) {
    return {.projectId = 12, .sessionGeneration = generation, .scope = std::move(asset),
            .kind = WorkbenchOperationKind::assetImage};
}

// Shares project, session and scope with the image key of asset 41, so the two differ in kind and
// in the extra grid number alone.
WorkbenchOperationKey gridKey(std::int64_t grid) {
    return {.projectId = 12, .sessionGeneration = 1, .scope = QStringLiteral("41"),
            .kind = WorkbenchOperationKind::sceneGrid, .extra = grid};
}

TEST(KeyedOperationsTest, ASecondStartWithTheSameKeyIsRefusedUntilTheFirstIsReleased) {
    WorkbenchOperationRegistry registry;
    const auto first = beginKeyedOperation(registry, imageKey(QStringLiteral("41")), 3);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->sequence, 1);
    EXPECT_EQ(first->value, 3);
    EXPECT_FALSE(beginKeyedOperation(registry, imageKey(QStringLiteral("41")), 3));
    EXPECT_EQ(registry.size(), 1u);

    EXPECT_TRUE(endKeyedOperation(registry, *first));
    EXPECT_FALSE(endKeyedOperation(registry, *first));  // released once
    const auto second = beginKeyedOperation(registry, imageKey(QStringLiteral("41")), 3);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->sequence, 2);  // the counter never goes back

    // A record that is no longer the registered one removes nothing.
    registry.clear();
    const auto third = beginKeyedOperation(registry, imageKey(QStringLiteral("41")), 3);
    ASSERT_TRUE(third);
    // The second record has the same key as the third but carries sequence 2 instead of 3.
    // Matching by key alone would release an operation that is still running. The 3 also shows
    // that clearing the registry does not reset the counter.
    EXPECT_FALSE(endKeyedOperation(registry, *second));
    EXPECT_TRUE(registry.holds(imageKey(QStringLiteral("41"))));
    EXPECT_EQ(third->sequence, 3);
}

TEST(KeyedOperationsTest, KeysThatDifferInAnyFieldDoNotBlockEachOther) {
    struct Case {
        const char* name;
        WorkbenchOperationKey key;
    };
    WorkbenchOperationKey otherProject = imageKey(QStringLiteral("41"));
    otherProject.projectId = 13;
    WorkbenchOperationKey scriptSlot{.projectId = 12, .sessionGeneration = 1,
                                     .scope = QStringLiteral("script-input-slot"),
                                     .kind = WorkbenchOperationKind::scriptFile};
    const Case cases[] = {
        {"another asset", imageKey(QStringLiteral("42"))},
        {"another session generation", imageKey(QStringLiteral("41"), 2)},
        {"another project", otherProject},
        {"a grid slot of the asset", gridKey(2)},
        {"another grid slot of the asset", gridKey(3)},
        {"the script file slot", scriptSlot},
    };
    WorkbenchOperationRegistry registry;
    // This key stays held for the whole loop, and so does each key added there. A case must
    // therefore differ from the base key and from all cases before it.
    ASSERT_TRUE(beginKeyedOperation(registry, imageKey(QStringLiteral("41")), 1));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(beginKeyedOperation(registry, c.key, 1));
        // The refusal proves that the key was really registered by the line above.
        EXPECT_FALSE(beginKeyedOperation(registry, c.key, 1));
    }
}

}  // namespace
}  // namespace corvane
