/*
 * Checks how a task answer from the service becomes typed data. validTask() supplies a JSON object
 * that passes, and the tests change it before handing it to parseWorkbenchTaskRecord, which
 * returns a record or throws a WorkbenchDataException naming one field. A parsed record then feeds
 * a supervisor snapshot, and a snapshot decides how an observation ended. The last two tests cover
 * the grouping of task type texts and the id checks of task targets. Most checks are tables of
 * cases, with a trace naming the case that failed.
 */
#include "app/workbench/core/workbench_task_record.h"
#include "app/workbench/core/workbench_task_snapshot.h"
#include "app/workbench/core/workbench_task_target.h"

#include "app/core/app_error.h"
#include "app/core/app_exceptions.h"

#include <gtest/gtest.h>

#include <functional>

namespace corvane {
namespace {

using nlohmann::json;

// The baseline leaves out pendingCopyId, resultScriptCopyId and errorCode and holds null for
// finishedAt and errorMessage, so absent and null optional fields are both covered by each case
// built on it. It returns a new object per call, which lets callers edit the result freely.
json validTask() {
    return {{"taskId", 91},          {"taskType", "storyboard_gen"}, {"taskStatus", "running"},
            {"stage", "rendering"},  {"progress", 40},               {"projectId", 7},
            {"scriptCopyId", 3},     {"createdAt", 1700000000},      {"finishedAt", nullptr},
            {"errorMessage", nullptr}};
}

TEST(TaskRecordTest, ReadsAValidTask) {
    auto data = validTask();
    // These two keys are missing from the baseline and finishedAt is null there, so filling them
    // shows that optional fields are really read and not just tolerated.
    data["resultScriptCopyId"] = 4;
    data["errorCode"] = "E1";
    data["finishedAt"] = 1700000100;
    const auto record = parseWorkbenchTaskRecord(data);
    EXPECT_EQ(record.taskId, 91);
    EXPECT_EQ(record.taskType, QStringLiteral("storyboard_gen"));
    EXPECT_EQ(record.taskStatus, WorkbenchTaskStatus::running);
    EXPECT_EQ(record.progress, 40);
    EXPECT_EQ(record.projectId, 7);
    EXPECT_EQ(record.scriptCopyId, 3);
    // The key is absent from the JSON here, while errorMessage below is present as null; both must
    // end as an empty optional.
    EXPECT_EQ(record.pendingCopyId, std::nullopt);
    EXPECT_EQ(record.resultScriptCopyId, 4);
    EXPECT_EQ(record.errorCode, QStringLiteral("E1"));
    EXPECT_EQ(record.errorMessage, std::nullopt);
    EXPECT_EQ(record.createdAt, QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
    // QDateTime equality compares the moment and not how it is expressed, so a local time for the
    // same second would pass the line above. The time spec therefore needs its own check.
    EXPECT_EQ(record.createdAt.timeSpec(), Qt::UTC);
    EXPECT_EQ(record.finishedAt, QDateTime::fromSecsSinceEpoch(1700000100, Qt::UTC));
}

TEST(TaskRecordTest, NamesTheFirstBadFieldInCheckingOrder) {
    struct Case {
        const char* name;
        // Edits the object in place and may replace it altogether, as the last case does by
        // turning it into an array.
        std::function<void(json&)> change;
        QString expected;  // empty: accepted
    };
    // Each case but two breaks a single field, so the message must name that field. The bounds
    // differ per field: progress takes integers from 0 side up to 100, projectId may be 0 but not
    // -1, and scriptCopyId may not be 0. 40.0 fails because the JSON library keeps it as a
    // floating-point number, not an integer. The largest 64-bit value is positive yet is still
    // refused as a creation time, with the same message as zero.
    const std::vector<Case> cases = {
        {"progress 100 is accepted", [](json& d) { d["progress"] = 100; }, {}},
        {"project id 0 is accepted", [](json& d) { d["projectId"] = 0; }, {}},
        {"a status outside the five", [](json& d) { d["taskStatus"] = "paused"; },
         "workbench task returned unsupported taskStatus paused"},
        {"a status that is no string", [](json& d) { d["taskStatus"] = 2; },
         "workbench task returned invalid string field taskStatus"},
        {"progress 101", [](json& d) { d["progress"] = 101; }, "workbench task returned invalid progress"},
        {"progress -1", [](json& d) { d["progress"] = -1; }, "workbench task returned invalid progress"},
        {"progress as a real number", [](json& d) { d["progress"] = 40.0; }, "workbench task returned invalid progress"},
        {"progress missing", [](json& d) { d.erase("progress"); }, "workbench task returned invalid progress"},
        {"a stage of spaces", [](json& d) { d["stage"] = "   "; },
         "workbench task returned a blank task type or stage"},
        {"a blank task type", [](json& d) { d["taskType"] = ""; },
         "workbench task returned a blank task type or stage"},
        {"a task type that is no string", [](json& d) { d["taskType"] = nullptr; },
         "workbench task returned invalid string field taskType"},
        {"created time zero", [](json& d) { d["createdAt"] = 0; },
         "workbench task returned invalid positive integer field createdAt"},
        {"created time beyond any calendar", [](json& d) { d["createdAt"] = 9223372036854775807LL; },
         "workbench task returned invalid positive integer field createdAt"},
        {"finished time as text", [](json& d) { d["finishedAt"] = "later"; },
         "workbench task returned invalid optional positive integer field finishedAt"},
        {"task id missing", [](json& d) { d.erase("taskId"); },
         "workbench task returned invalid positive integer field taskId"},
        {"project id -1", [](json& d) { d["projectId"] = -1; },
         "workbench task returned invalid non-negative integer projectId"},
        {"script copy id 0", [](json& d) { d["scriptCopyId"] = 0; },
         "workbench task returned invalid optional positive integer field scriptCopyId"},
        {"pending copy id as text", [](json& d) { d["pendingCopyId"] = "5"; },
         "workbench task returned invalid optional positive integer field pendingCopyId"},
        {"an error code that is no string", [](json& d) { d["errorCode"] = 500; },
         "workbench task returned invalid optional string errorCode"},
        {"status is checked before progress", [](json& d) {
             // Both fields are bad here. Were progress looked at first, the message would be the
             // one about invalid progress, so the expected text fixes the order.
             d["taskStatus"] = "odd";
             d["progress"] = 500;
         },
         "workbench task returned unsupported taskStatus odd"},
        {"not an object at all", [](json& d) { d = json::array(); },
         "workbench task returned invalid string field taskStatus"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new baseline per case keeps one case's damage out of the next.
        auto data = validTask();
        c.change(data);
        // An accepted case has no message to compare, so it only has to parse without throwing.
        if (c.expected.isEmpty()) {
            EXPECT_NO_THROW(parseWorkbenchTaskRecord(data));
            continue;
        }
        try {
            parseWorkbenchTaskRecord(data);
            // Reached only when the parser did not throw. Without it, a bad value that slips
            // through would leave the case green, since the checks sit in the catch block.
            ADD_FAILURE() << "accepted";
        } catch (const WorkbenchDataException& error) {
            EXPECT_EQ(error.message(), c.expected);
            // The kind is the same for every rejected field, so callers can tell malformed data
            // from other errors without reading the text.
            EXPECT_EQ(error.kind(), AppErrorKind::format);
        }
    }
}

// Goes through the parser instead of building a record by hand, so both conversions are covered
// together: "failed" ends as SupervisedTaskStatus::failure and the integer 40 as the real number
// 40.0.
TEST(TaskRecordTest, SnapshotCarriesWhatTheSupervisorNeeds) {
    auto data = validTask();
    data["taskStatus"] = "failed";
    data["errorMessage"] = "quota";
    // Set in the record but absent from the expected snapshot, which has no entry for it;
    // resultScriptCopyId must stay empty and not pick up the 8.
    data["pendingCopyId"] = 8;
    const auto snapshot = SupervisedTaskSnapshot::fromRecord(parseWorkbenchTaskRecord(data));
    EXPECT_EQ(snapshot, (SupervisedTaskSnapshot{.taskId = 91,
                                                .status = SupervisedTaskStatus::failure,
                                                .progress = 40.0,
                                                .stage = QStringLiteral("rendering"),
                                                .projectId = 7,
                                                .scriptCopyId = 3,
                                                .resultScriptCopyId = std::nullopt,
                                                .errorMessage = QStringLiteral("quota")}));
}

// A finished status settles the result before the stage is read: failure with stage "timeout" has
// no stop reason, while unknown with the same stage gives timedOut. For the unfinished statuses a
// known stage decides next. If the stage says nothing, as with "rendering", the status decides
// again: running gives detached, unknown gives unsupportedRemoteStatus.
TEST(TaskRecordTest, ObservationResultFollowsStatusThenStage) {
    using Reason = WorkbenchTaskObservationStopReason;
    struct Case {
        SupervisedTaskStatus status;
        const char* stage;
        std::optional<Reason> expected;  // none: finished
    };
    const std::vector<Case> cases = {
        {SupervisedTaskStatus::success, "done", std::nullopt},
        {SupervisedTaskStatus::failure, "timeout", std::nullopt},
        {SupervisedTaskStatus::cancelled, "whatever", std::nullopt},
        {SupervisedTaskStatus::running, "recovery_timeout", Reason::timedOut},
        {SupervisedTaskStatus::unknown, "timeout", Reason::timedOut},
        {SupervisedTaskStatus::pending, "ownership_mismatch", Reason::ownershipMismatch},
        {SupervisedTaskStatus::unknown, "local_polling_stopped", Reason::detached},
        {SupervisedTaskStatus::running, "recovery_unavailable", Reason::supervisorUnavailable},
        {SupervisedTaskStatus::running, "unsupported_remote_status", Reason::unsupportedRemoteStatus},
        {SupervisedTaskStatus::running, "rendering", Reason::detached},
        {SupervisedTaskStatus::unknown, "rendering", Reason::unsupportedRemoteStatus},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stage) + " / " + toString(c.status).toStdString());
        const SupervisedTaskSnapshot snapshot{.taskId = 1, .status = c.status, .stage = QLatin1String(c.stage)};
        const auto result = TaskObservationResult::fromSnapshot(snapshot);
        EXPECT_EQ(result.stopReason(), c.expected);
        // The snapshot is dereferenced for finished results only, as the table makes no statement
        // about whether a stopped observation carries one.
        if (!c.expected) {
            EXPECT_EQ(*result.snapshot(), snapshot);
        }
    }
}

// The group alone does not tell whether a task can be recovered: "script_gen" and "role_gen" share
// scriptGeneration, but only the first is recoverable. Matching is case-sensitive, so
// "Storyboard_Video" is not recognised and lands in scriptGeneration, unrecoverable.
TEST(TaskRecordTest, GroupsServiceTaskTypes) {
    struct Case {
        const char* text;
        WorkbenchRecoverableTaskType group;
        bool recoverable;
    };
    const std::vector<Case> cases = {
        {"storyboard_video", WorkbenchRecoverableTaskType::storyboardGeneration, true},
        {"shot_dub_regenerate", WorkbenchRecoverableTaskType::storyboardGeneration, true},
        {"batch_main_image_generation", WorkbenchRecoverableTaskType::assetImageGeneration, true},
        {"script_gen", WorkbenchRecoverableTaskType::scriptGeneration, true},
        {"role_gen", WorkbenchRecoverableTaskType::scriptGeneration, false},
        {"Storyboard_Video", WorkbenchRecoverableTaskType::scriptGeneration, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(taskKindGroup(QLatin1String(c.text)), c.group);
        EXPECT_EQ(isRecoverableTaskTypeText(QLatin1String(c.text)), c.recoverable);
    }
}

TEST(TaskRecordTest, TargetsCheckTheirIds) {
    struct Case {
        const char* name;
        // Building is delayed until the loop calls it, because a factory that throws while the
        // table is being filled would end the test before any case ran.
        std::function<WorkbenchTaskTarget()> build;
        QString failingName;  // empty: built
    };
    const std::vector<Case> cases = {
        {"a project", [] { return WorkbenchTaskTarget::project(5); }, {}},
        {"a copy", [] { return WorkbenchTaskTarget::copy(5, 6); }, {}},
        {"a project id of 0", [] { return WorkbenchTaskTarget::project(0); }, "projectId"},
        {"a copy of project -1", [] { return WorkbenchTaskTarget::copy(-1, 6); }, "projectId"},
        {"a copy id of 0", [] { return WorkbenchTaskTarget::copy(5, 0); }, "scriptCopyId"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.build();
            // Runs only if the factory returned, and fails if the case had named an id that should
            // have been refused.
            EXPECT_TRUE(c.failingName.isEmpty());
        } catch (const ArgumentError& error) {
            EXPECT_EQ(error.name(), c.failingName);
            EXPECT_EQ(error.message(), QStringLiteral("must be a positive integer"));
        }
    }
    EXPECT_EQ(WorkbenchTaskTarget::copy(5, 6).scopeKind(), WorkbenchTaskScopeKind::copy);
    // Both targets share project 5, so the comparison must also take the scope or the copy into
    // account.
    EXPECT_NE(WorkbenchTaskTarget::project(5), WorkbenchTaskTarget::copy(5, 6));
    EXPECT_EQ(WorkbenchTaskTarget::user().projectId(), std::nullopt);
}

}  // namespace
}  // namespace corvane
