#include "app/workbench/script/script_file_controller.h"
#include "app/workbench/script/script_file_requests.h"

#include "app/core/api_envelope.h"
#include "app/core/app_error.h"
#include "app/core/app_exceptions.h"
#include "app/core/workbench_business_error.h"
#include "tests/script/script_test_support.h"
#include "tests/workbench/workbench_page_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace corvane {
namespace {

using corvane::testing::argumentErrorOf;
using corvane::testing::awaitTask;
using corvane::testing::failureOf;
using corvane::testing::messageOf;
using corvane::testing::ScriptCopyFixture;
using corvane::testing::TestWorkbenchPage;

const std::string kFilesPattern = "/api/mobile/v2/workbench/projects/{id}/script-files";
// Its size() counts UTF-8 bytes, not characters, and the size reported after the upload is
// compared with that.
const QByteArray kMarkdown = QByteArrayLiteral("# 第一集\n\n雨夜，邮局的灯还亮着。\n");

class ScriptFileRequestTest : public ScriptCopyFixture {
public:
    ScriptFileRequestTest() : m_projectId(seedScriptProject(1)), m_copyId(copyIdsOf(m_projectId).front()) {}

    // A valid upload whose file name is padded with blanks on purpose; the test below expects the
    // name back without them. Version and mutation id are parameters because together they decide
    // whether a request is new, repeated or stale.
    ScriptFileUpload upload(std::int64_t version, QString id = QStringLiteral("up-1")) const {
        return {.projectId = m_projectId,
                .scriptCopyId = m_copyId,
                .fileName = QStringLiteral(" 第一集.md "),
                .bytes = kMarkdown,
                .expectedVersion = version,
                .clientMutationId = std::move(id)};
    }

    // Declared before m_copyId, whose initialiser reads the project's copies by this id.
    std::int64_t m_projectId;
    std::int64_t m_copyId;
};

TEST_F(ScriptFileRequestTest, BadFilesAndIdsAreRefusedBeforeAnythingIsSent) {
    struct Case {
        const char* name;
        std::function<void(ScriptFileUpload&)> change;
        QString argument;
        QString message;
    };
    // One message covers a wrong extension, a blank name, a missing dot and empty content. The
    // argument named is "filename" even when only the bytes are at fault.
    const QString notAScript = QStringLiteral("must name a non-empty MD or TXT file");
    const Case uploads[] = {
        {"project 0", [](auto& u) { u.projectId = 0; }, "projectId", "must be positive"},
        {"no input version", [](auto& u) { u.expectedVersion = 0; }, "expectedVersion", "must be positive"},
        {"copy 0", [](auto& u) { u.scriptCopyId = 0; }, "scriptCopyId", "must be positive"},
        {"a Word file", [](auto& u) { u.fileName = QStringLiteral("第一集.docx"); }, "filename", notAScript},
        {"a name of blanks", [](auto& u) { u.fileName = QStringLiteral("   "); }, "filename", notAScript},
        {"md without a dot", [](auto& u) { u.fileName = QStringLiteral("notes_md"); }, "filename", notAScript},
        {"an empty file", [](auto& u) { u.bytes.clear(); }, "filename", notAScript},
        {"a blank mutation id", [](auto& u) { u.clientMutationId = QStringLiteral(" "); }, "clientMutationId",
         "must contain between 1 and 64 characters"},
    };
    for (const auto& c : uploads) {
        SCOPED_TRACE(c.name);
        // Each round starts from a fresh valid upload, so the changed field is the only one that
        // can be refused.
        ScriptFileUpload request = upload(1);
        c.change(request);
        const ArgumentError error = argumentErrorOf(uploadWorkbenchScriptFile(m_api, request));
        EXPECT_EQ(error.name(), c.argument);
        EXPECT_EQ(error.message(), c.message);
    }
    // Leaves scriptCopyId unset, which is different from 0: the third case below sets it to 0 and
    // is refused for that.
    const ScriptFileDeletion deletion{.projectId = m_projectId, .uploadFileId = 3, .expectedVersion = 2,
                                      .clientMutationId = QStringLiteral("del")};
    // Each lambda is called on the spot and returns a changed copy, leaving the valid deletion
    // intact for the next. The last mutation id has 65 characters, one more than allowed.
    const std::vector<std::pair<ScriptFileDeletion, QString>> deletions = {
        {[&] { auto d = deletion; d.uploadFileId = 0; return d; }(), QStringLiteral("uploadFileId")},
        {[&] { auto d = deletion; d.expectedVersion = -2; return d; }(), QStringLiteral("expectedVersion")},
        {[&] { auto d = deletion; d.scriptCopyId = 0; return d; }(), QStringLiteral("scriptCopyId")},
        {[&] { auto d = deletion; d.clientMutationId = QString(65, u'd'); return d; }(), QStringLiteral("clientMutationId")},
    };
    for (const auto& [request, argument] : deletions) {
        SCOPED_TRACE(argument.toStdString());
        EXPECT_EQ(argumentErrorOf(deleteWorkbenchScriptFile(m_api, request)).name(), argument);
    }
    // Shows that the arguments are checked on the client: not one of the refused calls led to a
    // workbench request.
    EXPECT_TRUE(workbenchRequests().empty());
}

// The input version goes from 1 to 2 with the upload, to 3 with the deletion and to 4 with the
// second upload. The repeated and the refused requests in between do not move it.
TEST_F(ScriptFileRequestTest, AMarkdownFileIsUploadedAndDeletedAcrossInputVersions) {
    const WorkbenchInput uploaded = awaitTask(uploadWorkbenchScriptFile(m_api, upload(1)));
    EXPECT_EQ(uploaded.projectId, m_projectId);
    EXPECT_EQ(uploaded.scriptCopyId, m_copyId);
    EXPECT_EQ(uploaded.inputVersion, 2);
    ASSERT_TRUE(uploaded.file);
    EXPECT_EQ(uploaded.file->name, QStringLiteral("第一集.md"));
    EXPECT_EQ(uploaded.file->size, kMarkdown.size());
    ASSERT_TRUE(uploaded.file->expiresAt);
    // The slot takes one file, so no other can be uploaded until this one is deleted; the flag
    // turns true again below.
    EXPECT_FALSE(uploaded.canUploadNewFile);

    const auto sent = standin().requestsMatching("POST", kFilesPattern);
    ASSERT_EQ(sent.size(), 1u);
    // Searched for as a substring because a multipart content type also carries a boundary
    // parameter.
    EXPECT_NE(sent[0].header("Content-Type").value_or("").find("multipart/form-data"), std::string::npos);

    // A repeated mutation id answers the same input; a stale version is refused by the service.
    EXPECT_EQ(awaitTask(uploadWorkbenchScriptFile(m_api, upload(1))), uploaded);
    // Version 1 is outdated for both calls, yet "up-1" was answered above as a repeat. "up-2" is a
    // new command, so its version is checked and refused.
    const auto stale = failureOf(uploadWorkbenchScriptFile(m_api, upload(1, QStringLiteral("up-2"))));
    EXPECT_EQ(businessCodeOf(stale), QStringLiteral("input_version_changed"));

    // The upload already raised the version to 2, so a deletion that still expects 1 is refused.
    const ScriptFileDeletion deletion{.projectId = m_projectId,
                                      .scriptCopyId = m_copyId,
                                      .uploadFileId = uploaded.file->id,
                                      .expectedVersion = 1,
                                      .clientMutationId = QStringLiteral("del-1")};
    EXPECT_EQ(businessCodeOf(failureOf(deleteWorkbenchScriptFile(m_api, deletion))),
              QStringLiteral("input_version_changed"));
    ScriptFileDeletion current = deletion;
    current.expectedVersion = uploaded.inputVersion;
    // A new id marks this as a command of its own, not a repeat of the refused "del-1".
    current.clientMutationId = QStringLiteral("del-2");
    const WorkbenchInput deleted = awaitTask(deleteWorkbenchScriptFile(m_api, current));
    EXPECT_FALSE(deleted.file);
    EXPECT_EQ(deleted.inputVersion, 3);
    EXPECT_TRUE(deleted.canUploadNewFile);
    const auto removal = standin().requestsMatching("DELETE", kFilesPattern + "/{fileId}");
    // Both deletions reached the service: the refused one is at index 0, the accepted one at index
    // 1.
    ASSERT_EQ(removal.size(), 2u);
    // Comparing whole objects ignores key order but fails on a missing or an extra field. The file
    // id is not in the body because the path carries it.
    EXPECT_EQ(nlohmann::json::parse(removal[1].body),
              (nlohmann::json{{"expectedVersion", 2}, {"clientMutationId", "del-2"}, {"scriptCopyId", m_copyId}}));

    // An upper-case extension is a text file too.
    ScriptFileUpload text = upload(3, QStringLiteral("up-3"));
    text.fileName = QStringLiteral("第二集.TXT");
    // The copy id is optional: without one the upload still succeeds, and the returned input names
    // no copy either.
    text.scriptCopyId.reset();
    const WorkbenchInput second = awaitTask(uploadWorkbenchScriptFile(m_api, text));
    EXPECT_EQ(second.file->name, QStringLiteral("第二集.TXT"));
    EXPECT_FALSE(second.scriptCopyId);
    // Read from the service's store, so the count does not rest on the answers alone.
    EXPECT_EQ(storedProject(m_projectId).inputVersion, 4);
}

// The controller side of the slot, on a page with a project.
class ScriptFileControllerTest : public ::testing::Test {
public:
    // The controller is built from page.target, so page has to be declared before it. The callback
    // takes the place of the code that would provide a project for the upload.
    ScriptFileControllerTest()
        : page(TestWorkbenchPage::projectState()),
          controller(page.target, [this](WorkbenchOperationTicket token, WorkbenchProjectCreateSource source) {
              return ensure(std::move(token), source);
          }) {}

    // Notes the source it was asked for and answers at once with a ticket for the given token; it
    // creates no project. The token is taken by value so that the coroutine frame owns its copy.
    QCoro::Task<std::optional<WorkbenchScopedProject>> ensure(WorkbenchOperationTicket token,
                                                              WorkbenchProjectCreateSource source) {
        askedSource = source;
        co_return WorkbenchScopedProject{.ticket = page.target->ticketForOperation(token), .token = token};
    }

    TestWorkbenchPage page;
    ScriptFileController controller;
    // Empty until the callback runs, so finding a value here also proves that it was called.
    std::optional<WorkbenchProjectCreateSource> askedSource;
};

// Follows a token through its whole life: while it holds the slot a second begin returns nothing,
// and once it has ended the slot can be taken again.
TEST_F(ScriptFileControllerTest, OneScriptFileOperationHoldsTheSlotAtATime) {
    const auto first = controller.beginScriptFileOperation();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->key.scope, QStringLiteral("script-input-slot"));
    EXPECT_EQ(first->key.kind, WorkbenchOperationKind::scriptFile);
    EXPECT_EQ(first->key.projectId, 12);
    EXPECT_FALSE(controller.beginScriptFileOperation());
    EXPECT_EQ(controller.scopeStatus(*first), WorkbenchCommitStatus::applied);

    const auto scoped = awaitTask(controller.ensureProjectForUpload(*first));
    EXPECT_EQ(askedSource, WorkbenchProjectCreateSource::upload);
    ASSERT_TRUE(scoped);
    const std::optional<WorkbenchCommandTicket> ticket = scoped->ticket;
    // The function passed last edits the state along with the new input, here to clear the busy
    // flag. The second call below leaves it out.
    EXPECT_TRUE(ScriptFileController::applyInputResult(
                    *ticket, WorkbenchInput{.projectId = 12, .inputVersion = 6, .ideaText = QStringLiteral("雨夜"),
                                            .canUploadNewFile = false,
                                            .file = WorkbenchInputFile{.id = 4, .name = QStringLiteral("a.md")}},
                    [](const WorkbenchState& s) { return s.copyWith({.scriptFileBusy = false}); })
                    .isApplied());
    EXPECT_EQ(page.state.inputVersion, 6);
    EXPECT_EQ(page.state.ideaText, QStringLiteral("雨夜"));
    EXPECT_EQ(page.state.inputFile->id, 4);
    EXPECT_FALSE(page.state.canUploadNewFile);
    // An input without a file empties the page's slot; the earlier file 4 must not linger.
    EXPECT_TRUE(ScriptFileController::applyInputResult(*ticket, WorkbenchInput{.projectId = 12, .inputVersion = 7})
                    .isApplied());
    EXPECT_FALSE(page.state.inputFile);

    EXPECT_TRUE(controller.endScriptFileOperation(*first));
    // Ending is accepted once. The token no longer holds the slot, so the second call reports
    // false.
    EXPECT_FALSE(controller.endScriptFileOperation(*first));
    const auto next = controller.beginScriptFileOperation();
    ASSERT_TRUE(next);
    // Both operations have the same key, so the sequence number tells them apart and makes the
    // first token stale.
    EXPECT_EQ(next->sequence, first->sequence + 1);
    EXPECT_EQ(controller.scopeStatus(*first), WorkbenchCommitStatus::stale);
}

// Only the code "input_version_changed" counts as a conflict, whichever exception type carries it.
// Other failures, including another business code, are reported with the reason "network" and the
// general message.
TEST_F(ScriptFileControllerTest, AFailedFileOperationIsShownByItsKind) {
    const auto conflict = std::make_exception_ptr(BusinessRuleError(QStringLiteral("input_version_changed"), "x"));
    const auto envelopeConflict = std::make_exception_ptr(
        WorkbenchV2BusinessException(QStringLiteral("input_version_changed"), "x", std::nullopt, {}, "upload"));
    const auto network = std::make_exception_ptr(NetworkError(QStringLiteral("offline")));
    const auto other = std::make_exception_ptr(BusinessRuleError(QStringLiteral("file_too_large"), "x"));
    struct Case {
        const char* name;
        // An exception_ptr lets one table hold exceptions of unrelated types.
        std::exception_ptr error;
        bool withTicket;
        WorkbenchCommandReason reason;
        QString message;
    };
    const Case cases[] = {
        {"stale input, no ticket", conflict, false, WorkbenchCommandReason::conflict, ScriptFileController::kConflictMessage},
        {"stale input from the envelope, with a ticket", envelopeConflict, true, WorkbenchCommandReason::conflict,
         ScriptFileController::kConflictMessage},
        {"network", network, true, WorkbenchCommandReason::network, ScriptFileController::kFailureMessage},
        {"another business failure", other, false, WorkbenchCommandReason::network,
         ScriptFileController::kFailureMessage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous round left, so message and conflict flag come from this one.
        // The busy flag starts as true to show that the report resets it.
        page.state = page.state.copyWith({.scriptFileBusy = true, .scriptFileMessage = QString(), .inputConflict = false});
        const auto token = controller.beginScriptFileOperation();
        ASSERT_TRUE(token);
        std::optional<WorkbenchCommandTicket> ticket;
        // The report has to work with and without a ticket, so the cases mix both.
        if (c.withTicket) ticket = page.target->ticketForOperation(*token);
        const auto outcome = controller.reportScriptFileFailure(*token, ticket, c.error);
        EXPECT_EQ(outcome, WorkbenchCommandOutcome<>::failed(c.reason, c.message));
        EXPECT_EQ(page.state.scriptFileMessage, c.message);
        EXPECT_EQ(page.state.inputConflict, c.reason == WorkbenchCommandReason::conflict);
        EXPECT_FALSE(page.state.scriptFileBusy);
        // Frees the slot; otherwise the next round's begin would return nothing and the assertion
        // on its token would end the test.
        controller.endScriptFileOperation(*token);
    }
}

// A failure may arrive after the page has moved on. The outcome then tells the caller why it was
// dropped, and the state stays as it was.
TEST_F(ScriptFileControllerTest, AFailureOfAScopeThatMovedOnShowsNothing) {
    const auto error = std::make_exception_ptr(NetworkError(QStringLiteral("offline")));
    const auto token = controller.beginScriptFileOperation();
    ASSERT_TRUE(token);
    const auto ticket = page.target->ticketForOperation(*token);
    page.state = page.state.copyWith({.scriptFileBusy = true});
    const WorkbenchState before = page.state;

    // Token and ticket both belong to the earlier epoch, so the report is stale with either.
    page.target->beginEpoch();  // the page was built again
    EXPECT_EQ(controller.reportScriptFileFailure(*token, std::nullopt, error), WorkbenchCommandOutcome<>::stale());
    EXPECT_EQ(controller.reportScriptFileFailure(*token, ticket, error), WorkbenchCommandOutcome<>::stale());
    page.target->markDisposed();
    // The epoch is outdated as well by now, but disposal takes precedence: the outcome is
    // cancelled, not stale.
    EXPECT_EQ(controller.reportScriptFileFailure(*token, std::nullopt, error), WorkbenchCommandOutcome<>::cancelled());
    // The whole state is compared, so even the busy flag must still be true: a late failure may
    // not clear it.
    EXPECT_EQ(page.state, before);
}

}  // namespace
}  // namespace corvane
