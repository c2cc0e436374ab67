/*
 * Checks the value types that identify pieces of workbench work, and the two registries that
 * decide which holder of a key is still current. Keys are compared with == and also looked up in a
 * std::unordered_map, so equality and hashing are exercised together. The registry tests issue
 * under one key more than once or move a ticket to a new key, then show that the replaced holder
 * can neither pass as current nor release the entry. Registries are local to a test, so sequence
 * numbers do not carry over.
 */
#include "app/workbench/core/owner_scope.h"
#include "app/workbench/core/scope_registry.h"
#include "app/workbench/core/workbench_draft_key.h"
#include "app/workbench/core/workbench_operation_key.h"

#include <gtest/gtest.h>

#include <unordered_map>

namespace corvane {
namespace {

// Builds an equal key on each call with the same argument. The tests change one field of it at a
// time, and the registry tests call it twice to land on the same entry.
WorkbenchOperationKey titleKey(std::optional<std::int64_t> extra = std::nullopt) {
    return {.projectId = 12,
            .sessionGeneration = 2,
            .scope = QStringLiteral("title-autosave"),
            .kind = WorkbenchOperationKind::projectTitle,
            .extra = extra};
}

TEST(WorkbenchKeysTest, OperationKeysAreEqualExactlyWhenEveryFieldIs) {
    struct Case {
        const char* name;
        WorkbenchOperationKey other;
        bool equal;
    };
    WorkbenchOperationKey otherScope = titleKey();
    otherScope.scope = QStringLiteral("project-preview");
    WorkbenchOperationKey otherKind = titleKey();
    otherKind.kind = WorkbenchOperationKind::previewLoad;
    WorkbenchOperationKey draft = titleKey();
    draft.projectId.reset();
    const std::vector<Case> cases = {
        {"same fields, extra absent on both sides", titleKey(), true},
        {"extra only on one side", titleKey(3), false},
        {"another project", titleKey().withProject(13, 2), false},
        {"another generation", titleKey().withProject(12, 3), false},
        {"another scope", otherScope, false},
        {"another kind", otherKind, false},
        {"no project", draft, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(titleKey() == c.other, c.equal);
        // The lookup depends on the hash as well as on ==. Two equal keys with different hashes
        // would pass the check above and could still miss each other here.
        std::unordered_map<WorkbenchOperationKey, int> map{{titleKey(), 1}};
        EXPECT_EQ(map.contains(c.other), c.equal);
    }
    EXPECT_EQ(titleKey(3), titleKey(3));
    EXPECT_NE(titleKey(3), titleKey(4));
}

TEST(WorkbenchKeysTest, OperationRegistryLetsTheLatestTicketOfAKeyWin) {
    WorkbenchOperationRegistry registry;
    const auto first = registry.issue(titleKey(), 1);
    // Key and value are the same as for the first ticket, so the sequence, 1 against 2, is all
    // that tells the two apart.
    const auto second = registry.issue(titleKey(), 1);
    EXPECT_EQ(first.sequence, 1);
    EXPECT_EQ(second.sequence, 2);
    EXPECT_FALSE(registry.isCurrent(first));
    // A refused release has to leave the entry alone. If it removed it, work that finishes late
    // would drop the ticket that replaced its own, and the next check would fail.
    EXPECT_FALSE(registry.release(first));
    EXPECT_TRUE(registry.isCurrent(second));
    EXPECT_TRUE(registry.release(second));
    EXPECT_EQ(registry.size(), 0u);
    // The release above already emptied the entry, so a second one with the same ticket reports
    // false instead of succeeding twice.
    EXPECT_FALSE(registry.release(second));
}

TEST(WorkbenchKeysTest, RebindMovesACurrentTicketToTheCreatedProject) {
    WorkbenchOperationRegistry registry;
    WorkbenchOperationKey draftKey = titleKey();
    draftKey.projectId.reset();
    const auto ticket = registry.issue(draftKey, 4);

    // The move swaps the key but keeps value 4 and the sequence, so work begun on the draft can
    // still be matched to its ticket under project 20, generation 5.
    const auto moved = registry.rebind(ticket, 20, 5);
    ASSERT_TRUE(moved.has_value());
    EXPECT_EQ(moved->key, draftKey.withProject(20, 5));
    EXPECT_EQ(moved->value, 4);
    EXPECT_EQ(moved->sequence, ticket.sequence);
    EXPECT_TRUE(registry.isCurrent(*moved));
    EXPECT_FALSE(registry.isCurrent(ticket));
    EXPECT_FALSE(registry.rebind(ticket, 20, 5).has_value());  // no longer current

    // The move freed the draft key, so it can be issued again while the moved ticket stays current
    // under the project key.
    const auto other = registry.issue(draftKey, 4);
    EXPECT_FALSE(registry.rebind(other, 20, 5).has_value());  // another ticket holds the new key
    // A refused rebind changes nothing: the ticket remains current under the key it was issued
    // for.
    EXPECT_TRUE(registry.isCurrent(other));
}

TEST(WorkbenchKeysTest, ScopeRegistryReleasesOnlyTheLiveEntry) {
    ScopeRegistry scopes;
    const QString key = QStringLiteral("12:copy:3:storyboardGeneration:episode:7");
    const auto first = scopes.issue(key, QStringLiteral("ai-task-1"));
    const auto second = scopes.issue(key, QStringLiteral("ai-task-2"));
    EXPECT_GT(second, first);
    EXPECT_FALSE(scopes.isLive(key, QStringLiteral("ai-task-1"), first));
    EXPECT_FALSE(scopes.release(key, QStringLiteral("ai-task-1"), first));
    // Pairs the old task id with the newer number. It is not live, so a matching number is not
    // enough without the matching id.
    EXPECT_FALSE(scopes.isLive(key, QStringLiteral("ai-task-1"), second));
    EXPECT_TRUE(scopes.release(key, QStringLiteral("ai-task-2"), second));
    EXPECT_FALSE(scopes.entry(key).has_value());
}

TEST(WorkbenchKeysTest, DraftKeysCompareByScopeResourceAndKind) {
    const auto persisted = WorkbenchDraftIdentity::of(12, 3);
    EXPECT_EQ(persisted,
              (WorkbenchDraftIdentity{.number = 12, .epoch = 3, .kind = WorkbenchDraftIdentity::Kind::persisted}));
    // Without a project id the epoch decides the number: 0 with epoch 3 gives number 4 and kind
    // draft, while 12 with epoch 3 above keeps 12 and is persisted.
    const auto draft = WorkbenchDraftIdentity::of(0, 3);
    EXPECT_EQ(draft, (WorkbenchDraftIdentity{.number = 4, .epoch = 3, .kind = WorkbenchDraftIdentity::Kind::draft}));
    EXPECT_NE(WorkbenchDraftIdentity::of(0, 3), WorkbenchDraftIdentity::of(0, 4));

    // The scope number and the resource id are both 12 here. The two misses below change just the
    // kind and then just the resource id, so each is shown to count by itself.
    const WorkbenchDraftKey key{.scope = persisted, .resourceId = 12, .kind = WorkbenchDraftKind::scriptText};
    std::unordered_map<WorkbenchDraftKey, QString> drafts{{key, QStringLiteral("正文")}};
    EXPECT_TRUE(drafts.contains(WorkbenchDraftKey{
        .scope = WorkbenchDraftIdentity::of(12, 3), .resourceId = 12, .kind = WorkbenchDraftKind::scriptText}));
    EXPECT_FALSE(drafts.contains(
        WorkbenchDraftKey{.scope = persisted, .resourceId = 12, .kind = WorkbenchDraftKind::scriptIdea}));
    EXPECT_FALSE(drafts.contains(
        WorkbenchDraftKey{.scope = persisted, .resourceId = 3, .kind = WorkbenchDraftKind::scriptText}));
    EXPECT_EQ(key.toString(), QStringLiteral("WorkbenchDraftKey(scope: WorkbenchDraftIdentity(number: 12, epoch: 3, "
                                             "kind: persisted), resourceId: 12, kind: WorkbenchDraftKind.scriptText)"));
}

TEST(WorkbenchKeysTest, OwnerScopeNeedsANonBlankSubject) {
    // Surrounding blanks are trimmed before the scope is built. A subject that is blank after
    // trimming gives no scope at all, just like an absent one.
    EXPECT_EQ(ownerScopeOf(QStringLiteral("  u-7 "), 4),
              (OwnerScope{.userId = QStringLiteral("u-7"), .sessionEpoch = 4}));
    EXPECT_FALSE(ownerScopeOf(QStringLiteral("   "), 4).has_value());
    EXPECT_FALSE(ownerScopeOf(std::nullopt, 4).has_value());
    // The same user in another session epoch is a different owner, so what belongs to epoch 4 does
    // not match epoch 5.
    EXPECT_NE(ownerScopeOf(QStringLiteral("u-7"), 4), ownerScopeOf(QStringLiteral("u-7"), 5));
}

}  // namespace
}  // namespace corvane
