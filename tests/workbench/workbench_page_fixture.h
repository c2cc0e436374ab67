#pragma once

#include "app/workbench/core/workbench_commit_target.h"

#include <memory>
#include <optional>

namespace corvane::testing {

// The controller side of command tickets for tests: a page state, the signed-in identity and
// the commit target that reads and writes them.
class TestWorkbenchPage {
public:
    explicit TestWorkbenchPage(WorkbenchState initial = {}) : state(std::move(initial)) {
        target = WorkbenchCommitTarget::create({
            .readState = [this] { return state; },
            .writeState =
                [this](WorkbenchState next) {
                    state = std::move(next);
                    ++writes;
                },
            .readSignedInIdentity = [this] { return signedIn; },
        });
        target->beginEpoch();
        target->advanceSessionGeneration();
    }
    TestWorkbenchPage(const TestWorkbenchPage&) = delete;
    TestWorkbenchPage& operator=(const TestWorkbenchPage&) = delete;
    ~TestWorkbenchPage() { target->shutDown(); }

    // A project page at copy 3, signed in as user "u-1" in session epoch 1.
    static WorkbenchState projectState(std::int64_t projectId = 12, std::optional<std::int64_t> copyId = 3) {
        WorkbenchState s = WorkbenchState{}.copyWith({.projectId = projectId});
        s.scriptCopyId = copyId;
        return s;
    }

    WorkbenchState state;
    std::optional<SessionIdentity> signedIn = SessionIdentity{.subject = QStringLiteral("u-1"), .sessionEpoch = 1};
    int writes = 0;
    std::shared_ptr<WorkbenchCommitTarget> target;
};

}  // namespace corvane::testing
