/*
 * Checks when a command ticket may still write to the workbench page. A ticket captures identity
 * values from the page's commit target when it is made, and state() and the commit calls compare
 * them with the values of the moment, answering applied, stale or disposed. The order inside a
 * test therefore matters: the ticket is taken first and the page is changed afterwards, or the
 * ticket would capture the new values. Later tests follow the same answers through command
 * outcomes, stamp tickets, a holder that moves to another project, and a context that tallies its
 * commits.
 */
#include "app/workbench/core/workbench_command_ticket.h"
#include "app/workbench/core/workbench_commit_target.h"
#include "tests/workbench/workbench_page_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace corvane {
namespace {

using testing::TestWorkbenchPage;

// Changes nothing but the notice, so an applied commit leaves one mark to look for and a refused
// one leaves none.
const WorkbenchStateUpdate kSetNotice = [](const WorkbenchState& s) {
    return s.copyWith({.notice = QStringLiteral("已应用")});
};

// The key is built from the page's values at the time of the call. Two calls with no change
// between them give equal keys, which lets the "superseded" case below issue a second operation
// that displaces the first.
WorkbenchOperationKey previewKey(TestWorkbenchPage& page) {
    return {.projectId = page.state.projectId,
            .sessionGeneration = page.target->sessionGeneration(),
            .scope = QStringLiteral("project-preview"),
            .kind = WorkbenchOperationKind::previewLoad};
}

// The operation is issued before the ticket is made from it, so the ticket depends on that
// operation staying the current one for its key, on top of the epoch, generation and sign-in
// checks.
WorkbenchCommandTicket operationTicket(TestWorkbenchPage& page) {
    const auto operation = page.target->operations().issue(previewKey(page), page.target->sessionEpoch());
    return page.target->ticketForOperation(operation);
}

// The version returned by issue() goes into the ticket next to the same key and resource. All
// three have to match the live registration, so a change to either literal must be made in both
// calls.
WorkbenchCommandTicket scopedTicket(TestWorkbenchPage& page) {
    const auto version = page.target->scopes()->issue(QStringLiteral("12:storyboard"), QStringLiteral("ai-task-1"));
    return page.target->newCommandTicket().withScope(QStringLiteral("12:storyboard"), QStringLiteral("ai-task-1"),
                                                     version);
}

TEST(WorkbenchCommandTicketTest, TicketTurnsStaleOrDisposedWhenWhatItCapturedMovesOn) {
    using MakeTicket = std::function<WorkbenchCommandTicket(TestWorkbenchPage&)>;
    // A general ticket follows the newest command stamp, so a later nextCommandStamp() makes it
    // stale.
    const MakeTicket general = [](TestWorkbenchPage& p) { return p.target->newCommandTicket(); };
    // A project ticket is tied to project 12 and the current generation but not to the command
    // stamp. It survives nextCommandStamp(), yet still goes stale on a new epoch or generation.
    const MakeTicket project = [](TestWorkbenchPage& p) {
        return p.target->ticketForProject(12, p.target->sessionGeneration());
    };
    struct Case {
        const char* name;
        MakeTicket make;
        // Runs after make, on the same page, and stands for what happened while a command was
        // under way.
        std::function<void(TestWorkbenchPage&)> change;
        WorkbenchCommitStatus expected;
    };
    // The rows pair a kind of ticket with a single change, so a failure points at one comparison.
    // The "nothing changed", "current" and "still live" rows are the controls: without them, a
    // ticket that refused everything would pass the stale rows.
    const std::vector<Case> cases = {
        {"nothing changed", general, [](TestWorkbenchPage&) {}, WorkbenchCommitStatus::applied},
        {"new build epoch", general, [](TestWorkbenchPage& p) { p.target->beginEpoch(); },
         WorkbenchCommitStatus::stale},
        {"newer command stamp", general, [](TestWorkbenchPage& p) { p.target->nextCommandStamp(); },
         WorkbenchCommitStatus::stale},
        {"project hydrated again (session generation)", general,
         [](TestWorkbenchPage& p) { p.target->advanceSessionGeneration(); }, WorkbenchCommitStatus::stale},
        {"signed out and in again", general, [](TestWorkbenchPage& p) { p.signedIn->sessionEpoch += 1; },
         WorkbenchCommitStatus::stale},
        {"signed out", general, [](TestWorkbenchPage& p) { p.signedIn.reset(); }, WorkbenchCommitStatus::stale},
        {"page switched to another project", general, [](TestWorkbenchPage& p) { p.state.projectId = 13; },
         WorkbenchCommitStatus::stale},
        {"script copy changed", general, [](TestWorkbenchPage& p) { p.state.scriptCopyId = 4; },
         WorkbenchCommitStatus::stale},
        {"controller disposed", general, [](TestWorkbenchPage& p) { p.target->markDisposed(); },
         WorkbenchCommitStatus::disposed},
        {"project ticket outlives a newer stamp", project, [](TestWorkbenchPage& p) { p.target->nextCommandStamp(); },
         WorkbenchCommitStatus::applied},
        {"project ticket after a new epoch", project, [](TestWorkbenchPage& p) { p.target->beginEpoch(); },
         WorkbenchCommitStatus::stale},
        {"project ticket after a new generation", project,
         [](TestWorkbenchPage& p) { p.target->advanceSessionGeneration(); }, WorkbenchCommitStatus::stale},
        {"project ticket disposed", project, [](TestWorkbenchPage& p) { p.target->markDisposed(); },
         WorkbenchCommitStatus::disposed},
        {"operation ticket current", operationTicket, [](TestWorkbenchPage&) {}, WorkbenchCommitStatus::applied},
        {"operation superseded by a newer ticket of its key (creation sequence)", operationTicket,
         [](TestWorkbenchPage& p) { p.target->operations().issue(previewKey(p), p.target->sessionEpoch()); },
         WorkbenchCommitStatus::stale},
        {"operation released", operationTicket, [](TestWorkbenchPage& p) { p.target->operations().clear(); },
         WorkbenchCommitStatus::stale},
        {"operation after a new epoch", operationTicket, [](TestWorkbenchPage& p) { p.target->beginEpoch(); },
         WorkbenchCommitStatus::stale},
        {"operation after a new generation", operationTicket,
         [](TestWorkbenchPage& p) { p.target->advanceSessionGeneration(); }, WorkbenchCommitStatus::stale},
        {"operation signed out", operationTicket, [](TestWorkbenchPage& p) { p.signedIn.reset(); },
         WorkbenchCommitStatus::stale},
        {"operation disposed", operationTicket, [](TestWorkbenchPage& p) { p.target->markDisposed(); },
         WorkbenchCommitStatus::disposed},
        {"scope still live", scopedTicket, [](TestWorkbenchPage&) {}, WorkbenchCommitStatus::applied},
        {"scope registered again with a newer version", scopedTicket,
         [](TestWorkbenchPage& p) {
             // The key and resource are the same as in scopedTicket(), so the version alone tells
             // the old registration from the new one.
             p.target->scopes()->issue(QStringLiteral("12:storyboard"), QStringLiteral("ai-task-1"));
         },
         WorkbenchCommitStatus::stale},
        {"scope released", scopedTicket, [](TestWorkbenchPage& p) { p.target->scopes()->clear(); },
         WorkbenchCommitStatus::stale},
        {"controller shut down", general, [](TestWorkbenchPage& p) { p.target->shutDown(); },
         WorkbenchCommitStatus::disposed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh page for each row, because changes such as markDisposed(), shutDown() and
        // signing out would spill into the rows that follow.
        TestWorkbenchPage page(TestWorkbenchPage::projectState());
        const WorkbenchCommandTicket ticket = c.make(page);
        c.change(page);
        // Taken after the change, since some changes edit page.state themselves. With project 13
        // set by the row, an earlier snapshot would differ even though the commit wrote nothing.
        const WorkbenchState before = page.state;

        // Asking for the state comes before the commit, and both must give the same answer.
        EXPECT_EQ(ticket.state(), c.expected);
        bool updateCalled = false;
        const auto answer = ticket.commit([&](const WorkbenchState& s) {
            updateCalled = true;
            return kSetNotice(s);
        });
        EXPECT_EQ(answer, c.expected);
        // A refused commit must not even call the update, because the update could have side
        // effects or read a state that belongs to another project.
        EXPECT_EQ(updateCalled, c.expected == WorkbenchCommitStatus::applied);
        if (c.expected == WorkbenchCommitStatus::applied) {
            EXPECT_EQ(page.state.notice, QStringLiteral("已应用"));
        } else {
            // Equal states alone would miss a write that put back the same values, so the write
            // counter is checked too.
            EXPECT_EQ(page.state, before);
            EXPECT_EQ(page.writes, 0);
        }
    }
}

// The ticket is made while the page has no script copy, so there is no copy for it to hold on to.
// Choosing copy 4 later leaves it valid, unlike the "script copy changed" row above, where the
// ticket already had one.
TEST(WorkbenchCommandTicketTest, TicketWithoutCopyIgnoresCopySwitches) {
    TestWorkbenchPage page(TestWorkbenchPage::projectState(12, std::nullopt));
    const auto ticket = page.target->newCommandTicket();
    page.state.scriptCopyId = 4;
    EXPECT_EQ(ticket.state(), WorkbenchCommitStatus::applied);
}

TEST(WorkbenchCommandTicketTest, ScopedIdentityWithResourceButNoVersionIsStale) {
    TestWorkbenchPage page(TestWorkbenchPage::projectState());
    const auto base = page.target->newCommandTicket();
    const auto ticket = WorkbenchCommandTicket::withIdentity(
        base,
        base.identity().copyWith({.scopeResource = QStringLiteral("ai-task-1"), .scopeKey = QStringLiteral("k")}));
    // Registers the very key and resource the ticket names. The stale answer then comes from the
    // ticket having no version, not from an absent registration.
    page.target->scopes()->issue(QStringLiteral("k"), QStringLiteral("ai-task-1"));
    EXPECT_EQ(ticket.state(), WorkbenchCommitStatus::stale);
}

TEST(WorkbenchCommandTicketTest, TicketOutlivingItsControllerAnswersDisposed) {
    // Declared outside the block so that the ticket survives the page and its target, which are
    // destroyed at the closing brace.
    std::optional<WorkbenchCommandTicket> ticket;
    {
        TestWorkbenchPage page(TestWorkbenchPage::projectState());
        ticket = page.target->newCommandTicket();
    }
    EXPECT_EQ(ticket->state(), WorkbenchCommitStatus::disposed);
    // Disposed is reported as cancelled in the outcome form, here even though the target itself is
    // gone.
    EXPECT_EQ(ticket->commitOutcome(kSetNotice), WorkbenchCommandOutcome<>::cancelled());
}

TEST(WorkbenchCommandTicketTest, CommitOutcomeMapsTheAnswerAndCommitIfLiveSkipsTheUpdate) {
    struct Case {
        const char* name;
        std::function<void(TestWorkbenchPage&)> change;
        WorkbenchCommandOutcome<> expected;
    };
    const std::vector<Case> cases = {
        {"current", [](TestWorkbenchPage&) {}, WorkbenchCommandOutcome<>::applied()},
        {"stale", [](TestWorkbenchPage& p) { p.target->nextCommandStamp(); }, WorkbenchCommandOutcome<>::stale()},
        {"disposed", [](TestWorkbenchPage& p) { p.target->markDisposed(); }, WorkbenchCommandOutcome<>::cancelled()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorkbenchPage page(TestWorkbenchPage::projectState());
        const auto ticket = page.target->newCommandTicket();
        c.change(page);
        int updates = 0;
        const WorkbenchStateUpdate counted = [&](const WorkbenchState& s) {
            ++updates;
            return kSetNotice(s);
        };
        EXPECT_EQ(ticket.commitIfLive(counted), c.expected);
        EXPECT_EQ(ticket.commitOutcome(counted), c.expected);
        // The counter is shared by both calls: a live ticket runs the update once in each, giving
        // 2, and a refused one gives 0.
        EXPECT_EQ(updates, c.expected.isApplied() ? 2 : 0);
    }
    EXPECT_EQ(WorkbenchCommandOutcome<>::cancelled().reason, WorkbenchCommandReason::cancelled);
}

// One commit has to fill both fields, so the script content and the pasted text cannot drift
// apart.
TEST(WorkbenchCommandTicketTest, CommitScriptTextSetsBothScriptTexts) {
    TestWorkbenchPage page(TestWorkbenchPage::projectState());
    const auto outcome = page.target->newCommandTicket().commitScriptText(QStringLiteral("第一集：雨夜"));
    EXPECT_TRUE(outcome.isApplied());
    EXPECT_EQ(page.state.scriptContent, QStringLiteral("第一集：雨夜"));
    EXPECT_EQ(page.state.pastedScriptText, QStringLiteral("第一集：雨夜"));
}

TEST(WorkbenchCommandTicketTest, TicketForStampOnlyWhileTheStampIsTheNewest) {
    TestWorkbenchPage page(TestWorkbenchPage::projectState());
    const auto older = page.target->nextCommandStamp();
    const auto newest = page.target->nextCommandStamp();
    const auto generation = page.target->sessionGeneration();

    // These three calls each spoil one argument: an older stamp, project 13 instead of 12, and a
    // generation one too high. The call after them passes all three correctly and gets a ticket.
    EXPECT_FALSE(page.target->ticketForStamp(older, 12, generation).has_value());
    EXPECT_FALSE(page.target->ticketForStamp(newest, 13, generation).has_value());
    EXPECT_FALSE(page.target->ticketForStamp(newest, 12, generation + 1).has_value());
    const auto ticket = page.target->ticketForStamp(newest, 12, generation);
    ASSERT_TRUE(ticket.has_value());
    EXPECT_EQ(ticket->identity().sequence, newest.sequence);
    EXPECT_EQ(ticket->state(), WorkbenchCommitStatus::applied);
    // Two nextCommandStamp() calls on a new page bring revision and sequence to 2, while the epoch
    // stays at 1.
    EXPECT_EQ(newest, (WorkbenchCommandStamp{.revision = 2, .epoch = 1, .sequence = 2}));

    // Disposal wins even over a stamp that is still the newest.
    page.target->markDisposed();
    EXPECT_FALSE(page.target->ticketForStamp(newest, 12, generation).has_value());
}

TEST(WorkbenchCommandTicketTest, HolderFollowsItsDraftIntoTheCreatedProject) {
    TestWorkbenchPage page;  // a draft page: no project yet
    WorkbenchTicketHolder holder{page.target->newCommandTicket()};

    // The draft became project 20 and was hydrated with a new generation.
    page.state.projectId = 20;
    const auto generation = page.target->advanceSessionGeneration();
    EXPECT_EQ(holder.ticket.state(), WorkbenchCommitStatus::stale);

    // A ticket for project 20 can be made from the holder although the holder's own ticket is
    // already stale. It keeps the session identity of the draft's ticket.
    const auto projectTicket = WorkbenchCommandTicket::forProject(holder, 20, generation);
    ASSERT_TRUE(projectTicket.has_value());
    EXPECT_EQ(projectTicket->identity().projectId, 20);
    EXPECT_EQ(projectTicket->identity().sessionIdentity, holder.ticket.identity().sessionIdentity);
    EXPECT_EQ(projectTicket->committer().kind(), WorkbenchCommitter::Kind::project);

    // rebase() both replaces the ticket inside the holder and returns it. Code that shares the
    // holder picks up the new project without being handed a new ticket.
    const auto rebased = WorkbenchCommandTicket::rebase(holder, *projectTicket);
    EXPECT_EQ(holder.ticket.identity(), rebased.identity());
    EXPECT_TRUE(WorkbenchCommandTicket::isCurrentFor(holder, 20, generation));
    EXPECT_FALSE(WorkbenchCommandTicket::isCurrentFor(holder, 20, generation + 1));
    EXPECT_EQ(WorkbenchCommandTicket::currentState(holder), page.state);
    // The holder was stale before the rebase and commits now, so work begun on the draft can
    // finish in the project.
    EXPECT_TRUE(holder.ticket.commitOutcome(kSetNotice).isApplied());
}

TEST(WorkbenchCommandTicketTest, ContextRecordsTheFirstRefusalAndCountsAppliedCommits) {
    TestWorkbenchPage page(TestWorkbenchPage::projectState());
    WorkbenchCommandContext context(page.target->newCommandTicket());
    EXPECT_EQ(context.commit(kSetNotice), WorkbenchCommitStatus::applied);
    EXPECT_EQ(context.commit(kSetNotice), WorkbenchCommitStatus::applied);
    page.target->markDisposed();
    EXPECT_EQ(context.commit(kSetNotice), WorkbenchCommitStatus::disposed);
    // Starting an epoch after the disposal turns the answer from disposed to stale. That gives a
    // second, different refusal, needed to show that the context keeps the first.
    page.target->beginEpoch();
    EXPECT_EQ(context.commit(kSetNotice), WorkbenchCommitStatus::stale);
    EXPECT_EQ(context.status, WorkbenchCommitStatus::disposed);
    // Only the two applied commits count; the two refusals leave the number alone.
    EXPECT_EQ(context.commits, 2);
}

}  // namespace
}  // namespace corvane
