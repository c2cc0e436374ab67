#include "app/workbench/copy/workbench_v2_script_copy_repository.h"

#include "app/core/app_error.h"
#include "app/core/app_exceptions.h"
#include "standin/fault.h"
#include "tests/script/script_test_support.h"

#include <gtest/gtest.h>

#include <functional>

namespace corvane {
namespace {

using corvane::testing::argumentErrorOf;
using corvane::testing::awaitTask;
using corvane::testing::failureOf;
using corvane::testing::messageOf;
using corvane::testing::ScriptCopyFixture;
using nlohmann::json;

const std::string kReplicatePattern = std::string(ScriptCopyFixture::kCopyPattern) + "/replicate";
const std::string kGeneratePattern = std::string(ScriptCopyFixture::kCopiesPattern) + "/generate";
const std::string kSwitchPattern = "/api/mobile/v2/workbench/projects/{id}/current-script-copy";

class ScriptCopyRepositoryTest : public ScriptCopyFixture {
public:
    // m_copyIds is looked up from m_projectId, so the two fields must keep their order of
    // declaration.
    ScriptCopyRepositoryTest() : m_projectId(seedScriptProject(2)), m_copyIds(copyIdsOf(m_projectId)) {}

    // Read from the store at each call, so a request carries the project's present context version
    // instead of a number fixed in the test.
    std::int64_t contextVersion() { return storedProject(m_projectId).context.contextVersion; }

    // Builds a valid create request through checked(), which also trims the operation id. Tests
    // pass their own id when they need a second task or a repeated one.
    ScriptTaskRequest createRequest(QString operationId = QStringLiteral("gen-1")) {
        return ScriptTaskRequest::checked({.projectId = m_projectId,
                                           .taskMode = WorkbenchV2ScriptTaskMode::create,
                                           .ideaText = QStringLiteral("雨夜，一封信"),
                                           .referencedAssets = {json{{"sourceAssetId", 4}, {"kind", "person"}}},
                                           .projectContextVersion = contextVersion(),
                                           .operationId = std::move(operationId)});
    }

    std::int64_t m_projectId;
    std::vector<std::int64_t> m_copyIds;
};

// The edges are chosen one step outside the allowed range: 0 for ids and versions, and 65
// characters where 64 are allowed. An id of blanks counts as empty.
TEST_F(ScriptCopyRepositoryTest, BadArgumentsAreRefusedBeforeAnythingIsSent) {
    const std::int64_t p = m_projectId;
    const std::int64_t c = m_copyIds.front();
    // Built directly and not through checked(), which would throw on these requests first, before
    // the repository's own checks could run. The mode is left at its default, which acts as
    // create.
    const ScriptTaskRequest create{.projectId = p, .projectContextVersion = 1, .operationId = QStringLiteral("op")};
    // Changes a copy of the valid request and returns it, so each row has just the fault it names.
    auto with = [create](const std::function<void(ScriptTaskRequest&)>& change) {
        ScriptTaskRequest request = create;
        change(request);
        return request;
    };
    struct Case {
        const char* name;
        // The call is stored and not made while the table is built, so it runs inside its own
        // row's trace.
        std::function<std::exception_ptr()> call;
        QString argument;
        QString message;
    };
    // A local copy of the member lets the lambdas capture the repository by value, without
    // capturing this.
    auto repo = m_copies;
    const std::vector<Case> cases = {
        {"list of project 0", [repo] { return failureOf(repo->fetchCopies(0)); }, "projectId", "must be positive"},
        {"detail of copy 0", [repo, p] { return failureOf(repo->fetchCopy(p, 0)); }, "scriptCopyId", "must be positive"},
        {"replication of project -1", [repo, c] { return failureOf(repo->replicateCopy(-1, c, QStringLiteral("m"))); },
         "projectId", "must be positive"},
        {"replication of source 0", [repo, p] { return failureOf(repo->replicateCopy(p, 0, QStringLiteral("m"))); },
         "sourceScriptCopyId", "must be positive"},
        {"replication with a blank id", [repo, p, c] { return failureOf(repo->replicateCopy(p, c, QStringLiteral("  "))); },
         "clientMutationId", "must not be blank"},
        {"replication with 65 characters",
         [repo, p, c] { return failureOf(repo->replicateCopy(p, c, QString(65, u'm'))); }, "clientMutationId",
         "must not exceed 64 characters"},
        {"switch to copy 0", [repo, p] { return failureOf(repo->selectCopy(p, 0)); }, "scriptCopyId", "must be positive"},
        {"generation of project 0",
         [repo, with] { return failureOf(repo->generateScript(with([](auto& r) { r.projectId = 0; }))); }, "projectId",
         "must be positive"},
        {"generation with file 0",
         [repo, with] { return failureOf(repo->generateScript(with([](auto& r) { r.uploadFileId = 0; }))); },
         "uploadFileId", "must be positive"},
        {"generation in an unknown mode",
         [repo, with] {
             // The cast yields a value that is neither create nor regenerate, to reach the branch
             // for unknown modes.
             return failureOf(repo->generateScript(with([](auto& r) { r.taskMode = static_cast<WorkbenchV2ScriptTaskMode>(7); })));
         },
         "taskMode", "must be supported"},
        {"create mode with a source copy",
         [repo, with, c] { return failureOf(repo->generateScript(with([c](auto& r) { r.scriptCopyId = c; }))); }, "",
         "Create mode cannot include a source copy"},
        {"regenerate without a version",
         [repo, with, c] {
             // A copy id without a version is refused with the text about a missing source copy:
             // the two fields count as one source and must come together.
             return failureOf(repo->generateScript(with([c](auto& r) {
                 r.taskMode = WorkbenchV2ScriptTaskMode::regenerate;
                 r.scriptCopyId = c;
             })));
         },
         "", "Regenerate mode requires a source copy"},
        {"regenerate from copy 0",
         [repo, with] {
             // Both source fields are present here, so the request passes the check for a complete
             // source and fails on the range of the copy id, which is why this row names an
             // argument and the one before does not.
             return failureOf(repo->generateScript(with([](auto& r) {
                 r.taskMode = WorkbenchV2ScriptTaskMode::regenerate;
                 r.scriptCopyId = 0;
                 r.sourceScriptVersion = 1;
             })));
         },
         "scriptCopyId", "must be positive"},
        {"context version 0",
         [repo, with] { return failureOf(repo->generateScript(with([](auto& r) { r.projectContextVersion = 0; }))); },
         "projectContextVersion", "must be positive"},
        {"generation with a blank id",
         [repo, with] {
             return failureOf(repo->generateScript(with([](auto& r) { r.operationId = QStringLiteral(" "); })));
         },
         "clientMutationId", "must not be blank"},
    };
    // Inside the loop c is the row and hides the copy id of the same name, which the lambdas have
    // already captured.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto error = c.call();
        try {
            std::rethrow_exception(error);
        } catch (const ArgumentError& argument) {
            // The name is empty where a rule concerns a combination of fields and not a single
            // argument.
            EXPECT_EQ(argument.name(), c.argument);
            EXPECT_EQ(argument.message(), c.message);
        } catch (...) {
            ADD_FAILURE() << "not an argument error: " << messageOf(error).toStdString();
        }
    }
    // Covers the whole table at once: a single request from any row would show up here.
    EXPECT_TRUE(workbenchRequests().empty());
}

// Needs no fixture, because checked() works on the request alone and talks to no service.
TEST(ScriptTaskRequestTest, ARequestHoldsOnlyIdsThatFitItsMode) {
    const ScriptTaskRequest create{.projectId = 3, .projectContextVersion = 2, .operationId = QStringLiteral("  op-1 ")};
    // The id is trimmed and the trimmed form is kept in the result, so "  op-1 " becomes "op-1".
    EXPECT_EQ(ScriptTaskRequest::checked(create).operationId, QStringLiteral("op-1"));
    ScriptTaskRequest regenerate = create;
    regenerate.taskMode = WorkbenchV2ScriptTaskMode::regenerate;
    regenerate.scriptCopyId = 8;
    regenerate.sourceScriptVersion = 4;
    // Regenerate needs both source fields, here copy 8 and version 4; the table below leaves one
    // out or sets it to 0.
    EXPECT_NO_THROW(ScriptTaskRequest::checked(regenerate));

    struct Case {
        const char* name;
        std::function<void(ScriptTaskRequest&)> change;
        QString argument;
        QString message;
    };
    // Faults in ids, versions and modes share this general text with an empty argument name. The
    // repository is more specific about the same fault: project 0 gives "projectId" and "must be
    // positive" there.
    const QString invalid = QStringLiteral("Invalid V2 script task request");
    // Only the operation id has a name and a text of its own. Three blanks trim to length 0 and 65
    // characters are one too many, so both fall outside the range of 1 to 64.
    const Case cases[] = {
        {"no project", [](auto& r) { r.projectId = 0; }, "", invalid},
        {"no context version", [](auto& r) { r.projectContextVersion = 0; }, "", invalid},
        {"file 0", [](auto& r) { r.uploadFileId = 0; }, "", invalid},
        {"create with a version", [](auto& r) { r.sourceScriptVersion = 2; }, "", invalid},
        {"regenerate without a copy", [](auto& r) { r.taskMode = WorkbenchV2ScriptTaskMode::regenerate; r.sourceScriptVersion = 2; },
         "", invalid},
        {"regenerate with version 0",
         [](auto& r) { r.taskMode = WorkbenchV2ScriptTaskMode::regenerate; r.scriptCopyId = 1; r.sourceScriptVersion = 0; }, "",
         invalid},
        {"blank operation", [](auto& r) { r.operationId = QStringLiteral("   "); }, "operationId",
         "must contain between 1 and 64 characters"},
        {"65-character operation", [](auto& r) { r.operationId = QString(65, u'o'); }, "operationId",
         "must contain between 1 and 64 characters"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptTaskRequest request = create;
        c.change(request);
        try {
            ScriptTaskRequest::checked(request);
            // Reached when checked() does not throw, which would otherwise let the row pass
            // unnoticed.
            ADD_FAILURE() << "accepted";
        } catch (const ArgumentError& error) {
            EXPECT_EQ(error.name(), c.argument);
            EXPECT_EQ(error.message(), c.message);
        }
    }
}

// The order is part of the contract: the oldest seeded copy comes first and the second has copyNo
// 2. Being current is a flag and does not move a copy to the front.
TEST_F(ScriptCopyRepositoryTest, CopiesAreListedAsTheServiceOrdersThem) {
    const auto copies = awaitTask(m_copies->fetchCopies(m_projectId));
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[0].scriptCopyId, m_copyIds[0]);
    EXPECT_TRUE(copies[0].current);
    EXPECT_EQ(copies[1].copyNo, 2);
    EXPECT_FALSE(copies[1].current);

    // Under the result guard a business failure keeps its code, and a project of another user
    // is not found.
    standin().injectFault("GET", kCopiesPattern, standin::Fault::business("project_archived", "已归档"));
    // The injected fault is used up by this one request; otherwise the read by the other user
    // below would fail with the same business error.
    const auto archived = failureOf(m_copies->fetchCopies(m_projectId));
    try {
        std::rethrow_exception(archived);
    } catch (const BusinessRuleError& business) {
        EXPECT_EQ(business.businessCode(), QStringLiteral("project_archived"));
    } catch (...) {
        ADD_FAILURE() << messageOf(archived).toStdString();
    }
    // A second repository on the same queues, but with another user's client, so that ownership is
    // the one thing that differs.
    const auto other = std::make_shared<WorkbenchV2ScriptCopyRepository>(clientFor("7002"), m_queues);
    const auto foreign = failureOf(other->fetchCopies(m_projectId));
    try {
        std::rethrow_exception(foreign);
    } catch (const NotFoundError&) {
    } catch (...) {
        ADD_FAILURE() << messageOf(foreign).toStdString();
    }
}

TEST_F(ScriptCopyRepositoryTest, ReplicationMakesTheNewCopyCurrentAndARepeatedIdAnswersTheSameCopy) {
    // 64 characters is the longest id allowed.
    const QString id(64, u'r');
    // With two blanks before and one after, 67 characters are passed in. The call succeeds because
    // the id is trimmed before its length is checked.
    const auto replication = awaitTask(m_copies->replicateCopy(m_projectId, m_copyIds[0], QStringLiteral("  ") + id + u' '));
    EXPECT_EQ(replication.projectId, m_projectId);
    EXPECT_EQ(replication.sourceScriptCopyId, m_copyIds[0]);
    EXPECT_EQ(replication.progressStep, 2);
    EXPECT_EQ(replication.resumeStep, 2);
    EXPECT_FALSE(replication.copyName.isEmpty());
    const auto sent = standin().requestsMatching("POST", kReplicatePattern);
    ASSERT_EQ(sent.size(), 1u);
    // Compares the whole body, so an extra key or an untrimmed id would fail.
    EXPECT_EQ(json::parse(sent[0].body), (json{{"clientMutationId", id.toStdString()}}));

    const auto copies = awaitTask(m_copies->fetchCopies(m_projectId));
    ASSERT_EQ(copies.size(), 3u);
    // The new copy is added at the end of the list and takes over the current flag.
    EXPECT_EQ(copies[2].scriptCopyId, replication.scriptCopyId);
    EXPECT_TRUE(copies[2].current);
    EXPECT_EQ(storedProject(m_projectId).resumeStep, 2);

    // The id is passed without blanks this time and still counts as the same one, since the
    // trimmed form was sent before. The answer must be equal in full, and the store must still
    // hold three copies.
    const auto again = awaitTask(m_copies->replicateCopy(m_projectId, m_copyIds[0], id));
    EXPECT_EQ(again, replication);
    EXPECT_EQ(copyIdsOf(m_projectId).size(), 3u);
}

// A well-formed success can still belong to something else. The repository compares the answer's
// project and source with what it asked for, then checks the new copy's values.
TEST_F(ScriptCopyRepositoryTest, AReplicationAnswerOfAnotherCopyOrStepIsRefused) {
    // Copy 900 exists in this answer alone. The blanks around the name are there for the last
    // check of the test.
    const json good{{"projectId", m_projectId}, {"sourceScriptCopyId", m_copyIds[0]}, {"scriptCopyId", 900},
                    {"copyName", " 副本 "},     {"scriptVersion", 1},                  {"progressStep", 2},
                    {"resumeStep", 2}};
    struct Case {
        const char* name;
        std::function<void(json&)> change;
        const char* message;
    };
    // Two texts cover all rows: one for a wrong or missing identity, the other for a bad step,
    // name, version or new copy id. A missing source counts as another identity, and the text "2"
    // is not taken for the number 2.
    const Case cases[] = {
        {"another project", [](json& d) { d["projectId"] = 1; }, "script copy replication returned another identity"},
        {"another source", [](json& d) { d.erase("sourceScriptCopyId"); }, "script copy replication returned another identity"},
        {"progressStep 3", [](json& d) { d["progressStep"] = 3; }, "script copy replication returned an invalid step result"},
        {"resumeStep as text", [](json& d) { d["resumeStep"] = "2"; }, "script copy replication returned an invalid step result"},
        {"blank name", [](json& d) { d["copyName"] = "  "; }, "script copy replication returned an invalid step result"},
        {"no version", [](json& d) { d["scriptVersion"] = 0; }, "script copy replication returned an invalid step result"},
        {"copy id null", [](json& d) { d["scriptCopyId"] = nullptr; }, "script copy replication returned an invalid step result"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json data = good;
        c.change(data);
        answerWith("POST", kReplicatePattern, data);
        // Repeating the id "m" does no harm, because the prepared answer replies in place of the
        // service's own handling of repeated ids.
        EXPECT_EQ(messageOf(failureOf(m_copies->replicateCopy(m_projectId, m_copyIds[0], QStringLiteral("m")))).toStdString(),
                  c.message);
    }
    // The unaltered answer is accepted, which shows that the refusals above came from the changes.
    // The copy name is returned trimmed.
    answerWith("POST", kReplicatePattern, good);
    EXPECT_EQ(awaitTask(m_copies->replicateCopy(m_projectId, m_copyIds[0], QStringLiteral("m"))).copyName,
              QStringLiteral("副本"));
}

// Awaiting the switch without an exception is the success case; the effect is then read from the
// store.
TEST_F(ScriptCopyRepositoryTest, SwitchingTheCurrentCopyChecksTheAnswersIdentity) {
    awaitTask(m_copies->selectCopy(m_projectId, m_copyIds[1]));
    EXPECT_EQ(storedProject(m_projectId).currentScriptCopyId, m_copyIds[1]);
    const auto sent = standin().requestsMatching("PUT", kSwitchPattern);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(json::parse(sent[0].body), (json{{"scriptCopyId", m_copyIds[1]}}));

    // Copy m_copyIds[1] is asked for each time. The answers name the other copy, the next project
    // id, and no copy at all, and all three count as another identity.
    for (const json& answer : {json{{"projectId", m_projectId}, {"currentScriptCopyId", m_copyIds[0]}},
                               json{{"projectId", m_projectId + 1}, {"currentScriptCopyId", m_copyIds[1]}},
                               json{{"projectId", m_projectId}}}) {
        SCOPED_TRACE(answer.dump());
        answerWith("PUT", kSwitchPattern, answer);
        EXPECT_EQ(messageOf(failureOf(m_copies->selectCopy(m_projectId, m_copyIds[1]))),
                  QStringLiteral("current script copy switch returned another identity"));
    }
}

TEST_F(ScriptCopyRepositoryTest, GenerationSendsItsKeysInOrderAndARunningTaskIsPassedOnWithItsData) {
    // The blanks around the id are removed by checked(), so the body below contains plain gen-1.
    ScriptTaskRequest request = createRequest(QStringLiteral("  gen-1 "));
    const ScriptTaskStart start = awaitTask(submitScriptTask(m_copies, request));
    EXPECT_EQ(start.projectId, m_projectId);
    EXPECT_EQ(start.status, ScriptGenerationTaskStatus::queued);
    EXPECT_GT(start.taskId, 0);
    EXPECT_GT(start.pendingCopyId, 0);

    const auto sent = standin().requestsMatching("POST", kGeneratePattern);
    ASSERT_EQ(sent.size(), 1u);
    // Compared as text, because parsing would lose the order of the keys. The outer keys are not
    // in alphabetical order, so the writer has to keep the order in which they were added. The
    // inner object is sorted by the JSON library, which puts kind before sourceAssetId although
    // createRequest lists them the other way round. Optional fields that were not set are left
    // out, not sent as null.
    const std::string expected = R"({"taskMode":"create","ideaText":"雨夜，一封信","referencedAssets":[{"kind":"person","sourceAssetId":4}],"projectContextVersion":)" +
                                 std::to_string(contextVersion()) + R"(,"clientMutationId":"gen-1"})";
    EXPECT_EQ(sent[0].body, expected);

    // A repeated id answers the same task; another while it runs is told which task runs.
    EXPECT_EQ(awaitTask(submitScriptTask(m_copies, request)), start);
    // A new id cannot be answered with the existing task, so the service refuses it while gen-1 is
    // still running.
    const auto running = failureOf(submitScriptTask(m_copies, createRequest(QStringLiteral("gen-2"))));
    try {
        std::rethrow_exception(running);
    } catch (const ScriptTaskBusinessError& business) {
        EXPECT_EQ(business.businessCode(), QStringLiteral("task_running"));
        // A missing key would give the default 0, which no started task has, so the comparison
        // also proves that the key is there. The 64-bit default makes value() return a 64-bit
        // number.
        EXPECT_EQ(business.data().value("taskId", std::int64_t(0)), start.taskId);
        EXPECT_EQ(business.data().value("pendingCopyId", std::int64_t(0)), start.pendingCopyId);
    } catch (...) {
        ADD_FAILURE() << messageOf(running).toStdString();
    }

    // Once the task is done, its copy is the project's current one.
    {
        const auto lock = standin().lockState();
        standin().state<standin::StandinScriptCopies>().finishTask(
            start.taskId, standin().state<standin::StandinWorkbenchProjects>());
    }
    const auto copies = awaitTask(m_copies->fetchCopies(m_projectId));
    ASSERT_EQ(copies.size(), 3u);
    // The id promised as pendingCopyId at the start is the one the finished copy has, so a caller
    // may keep it while the task runs.
    EXPECT_EQ(copies[2].scriptCopyId, start.pendingCopyId);
    EXPECT_TRUE(copies[2].current);
    const auto detail = awaitTask(m_copies->fetchCopy(m_projectId, start.pendingCopyId));
    // The idea text sent with the request comes back as the brief of the finished script.
    EXPECT_EQ(detail.script.brief, QStringLiteral("雨夜，一封信"));
}

TEST_F(ScriptCopyRepositoryTest, ARegenerationFromAnOutdatedCopyIsRefusedByTheService) {
    // Version 5 passes checked(), which can see that the value is positive but not that the stored
    // copy is at version 1. Only the service can notice the difference.
    ScriptTaskRequest request = ScriptTaskRequest::checked({.projectId = m_projectId,
                                                            .taskMode = WorkbenchV2ScriptTaskMode::regenerate,
                                                            .scriptCopyId = m_copyIds[1],
                                                            .sourceScriptVersion = 5,
                                                            .projectContextVersion = contextVersion(),
                                                            .operationId = QStringLiteral("regen")});
    const auto stale = failureOf(submitScriptTask(m_copies, request));
    try {
        std::rethrow_exception(stale);
    } catch (const ScriptTaskBusinessError& business) {
        EXPECT_EQ(business.businessCode(), QStringLiteral("source_changed"));
        // The error carries the copy's actual version, which is what a caller needs in order to
        // try again.
        EXPECT_EQ(business.data().value("scriptVersion", std::int64_t(0)), 1);
    } catch (...) {
        ADD_FAILURE() << messageOf(stale).toStdString();
    }
    // Sent again with version 1 and the same operation id. It is accepted, so a refused attempt
    // does not use up its id.
    request.sourceScriptVersion = 1;
    EXPECT_GT(awaitTask(submitScriptTask(m_copies, request)).taskId, 0);
    // Two POSTs have been made by now and the refused one came first, so back() picks the accepted
    // one.
    const auto body = json::parse(standin().requestsMatching("POST", kGeneratePattern).back().body);
    EXPECT_EQ(body["taskMode"], "regenerate");
    EXPECT_EQ(body["scriptCopyId"], m_copyIds[1]);
    EXPECT_EQ(body["sourceScriptVersion"], 1);
}

TEST_F(ScriptCopyRepositoryTest, AGenerationAnswerOfAnotherProjectOrAFinishedTaskIsRefused) {
    const json good{{"projectId", m_projectId}, {"taskId", 71}, {"taskStatus", "running"}, {"pendingCopyId", 88}};
    struct Case {
        const char* name;
        std::function<void(json&)> change;
        const char* message;
    };
    // A start may be reported as queued or running. The status success is a known word but cannot
    // be the first state of a new task, so it gets a text of its own, different from the one for a
    // missing status.
    const Case cases[] = {
        {"another project", [](json& d) { d["projectId"] = 1; }, "script copy generation returned another project"},
        {"a finished task", [](json& d) { d["taskStatus"] = "success"; },
         "script copy generation returned an invalid initial task status"},
        {"status missing", [](json& d) { d.erase("taskStatus"); },
         "script copy generation returned invalid string field taskStatus"},
        {"no task id", [](json& d) { d["taskId"] = 0; },
         "script copy generation returned invalid positive integer field taskId"},
        {"no pending copy", [](json& d) { d.erase("pendingCopyId"); },
         "script copy generation returned invalid positive integer field pendingCopyId"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json data = good;
        c.change(data);
        answerWith("POST", kGeneratePattern, data);
        // Calls the repository directly, which shows that these refusals happen before the answer
        // is turned into a ScriptTaskStart.
        EXPECT_EQ(messageOf(failureOf(m_copies->generateScript(createRequest()))).toStdString(), c.message);
    }
    answerWith("POST", kGeneratePattern, good);
    // The prepared answer with nothing changed goes through both layers, and the text "running"
    // becomes the enum value.
    EXPECT_EQ(awaitTask(submitScriptTask(m_copies, createRequest())),
              (ScriptTaskStart{.taskId = 71, .projectId = m_projectId, .status = ScriptGenerationTaskStatus::running,
                               .pendingCopyId = 88}));
    try {
        // Converts a result built by hand, to reach the converter's own check of the status text
        // without the repository in front of it. An unknown word is a StateError that quotes the
        // word, not a fallback to one of the known states.
        scriptTaskStartFrom({.projectId = 1, .taskId = 2, .taskStatus = QStringLiteral("paused"), .pendingCopyId = 3});
        ADD_FAILURE() << "accepted";
    } catch (const StateError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Unsupported initial V2 task status paused"));
    }
}

}  // namespace
}  // namespace corvane
