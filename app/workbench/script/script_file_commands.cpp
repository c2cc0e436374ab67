/*
 * Runs upload and removal of the script file through one coroutine, told apart by a step value. It
 * checks the state, takes the slot, gets a command ticket for the existing or newly ensured
 * project, deletes the held file and then, for an upload, sends the new one. Each answer is
 * committed through the ticket and gives the input version that the next request must name.
 * Exceptions become an outcome through the slot controller, and the slot is freed after that.
 */
#include "app/workbench/script/script_file_commands.h"

#include "app/workbench/copy/workbench_v2_script_copy_repository.h"
#include "app/workbench/core/workbench_commit_target.h"
#include "app/workbench/core/workbench_v2_project_repository.h"
#include "app/workbench/script/script_file_controller.h"
#include "app/workbench/script/script_file_requests.h"

namespace corvane {
namespace {

using Outcome = WorkbenchCommandOutcome<>;

enum class FileStep { upload, remove };

// Passed by value, so the coroutine frame owns the context, the slot controller and the bytes; the
// operation can finish after the ScriptFileCommands object that started it is gone.
struct FileRun {
    std::shared_ptr<const ScriptStepCommandContext> context;
    std::shared_ptr<ScriptFileController> slot;
    FileStep step = FileStep::upload;
    QByteArray bytes;
    QString fileName;
};

QCoro::Task<Outcome> runFileCommand(FileRun run) {
    const auto target = run.context->target.lock();
    if (!target || target->isDisposed()) co_return Outcome::cancelled();
    const WorkbenchState state = target->currentState();
    // These refusals come before the slot is taken, so they can return directly with nothing to
    // free.
    if (state.busy != WorkbenchBusy::none)
        co_return Outcome::blocked(WorkbenchCommandReason::duplicate, ScriptFileCommands::kBusyText);
    if (run.step == FileStep::remove && !state.inputFile)
        co_return Outcome::blocked(WorkbenchCommandReason::validation, ScriptFileCommands::kNoFileText);

    // From here on there is no early return: the work sits inside the try, and both its normal and
    // its failing end must reach endScriptFileOperation.
    std::optional<WorkbenchOperationTicket> token = run.slot->beginScriptFileOperation();
    if (!token) co_return Outcome::blocked(WorkbenchCommandReason::duplicate, ScriptFileCommands::kSlotTakenText);

    std::optional<WorkbenchCommandTicket> ticket;
    Outcome outcome = Outcome::applied();
    try {
        if (!state.projectId) {
            auto ensuring = run.slot->ensureProjectForUpload(*token);
            const std::optional<WorkbenchScopedProject> scoped = co_await std::move(ensuring);
            if (scoped) {
                // The slot is the new project's now: its end frees the rebound key.
                ticket = scoped->ticket;
                token = scoped->token;
            } else {
                // Without a scoped project the token's own status gives the reason. A status that
                // maps to no refusal becomes a failure without cause, since outcome would
                // otherwise still say applied.
                const WorkbenchCommitStatus status = run.slot->scopeStatus(*token);
                outcome = outcomeForCommitStatus(status).value_or(Outcome::failedWithoutCause());
            }
        } else {
            ticket = target->ticketForOperation(*token);
        }
        if (ticket) {
            // Ensuring the project may have suspended for some time, so the ticket is checked
            // again before the state is marked busy or a request is sent.
            if (auto refused = outcomeForCommitStatus(ticket->state())) {
                outcome = *refused;
            } else {
                ticket->commit(&ScriptFileController::markScriptFileBusy);
                const auto api = run.context->copies->api();
                // Read again through the ticket because the first snapshot of a draft has no
                // project id; that snapshot only stands in when the committer gives no state.
                const WorkbenchState current = ticket->committer().currentState().value_or(state);
                const std::int64_t projectId = current.projectId.value_or(0);
                const std::optional<std::int64_t> copyId = current.scriptCopyId;
                std::optional<std::int64_t> version = current.inputVersion;
                std::optional<WorkbenchInputFile> held = current.inputFile;
                // A state without a version cannot name what it expects to change, so the input is
                // fetched first. The fetched file also replaces the remembered one: if the input
                // turns out to hold none, a removal sends no deletion and still ends as applied.
                if (!version) {
                    const WorkbenchInput input = co_await run.context->projects->fetchProjectInput(projectId, copyId);
                    outcome = ScriptFileController::applyInputResult(*ticket, input);
                    version = input.inputVersion;
                    held = input.file;
                }
                if (outcome.isApplied() && held) {
                    // The input holds one file at a time: the old one goes first.
                    ScriptFileDeletion deletion{.projectId = projectId,
                                                .scriptCopyId = copyId,
                                                .uploadFileId = held->id,
                                                .expectedVersion = *version,
                                                .clientMutationId = run.context->mutationId()};
                    const WorkbenchInput cleared = co_await deleteWorkbenchScriptFile(api, std::move(deletion));
                    // The deletion changes the version, and the upload must name the new one. If
                    // the input stood at 4 and the deletion answers 5, the upload sends 5; sending
                    // 4 would name a version that is already replaced.
                    version = cleared.inputVersion;
                    outcome = ScriptFileController::applyInputResult(*ticket, cleared);
                }
                // If the scope went stale during the deletion, its commit was refused and outcome
                // is no longer applied, so the upload is not sent. The upload draws its own
                // mutation id, apart from the deletion's.
                if (outcome.isApplied() && run.step == FileStep::upload) {
                    ScriptFileUpload upload{.projectId = projectId,
                                            .scriptCopyId = copyId,
                                            .fileName = run.fileName,
                                            .bytes = run.bytes,
                                            .expectedVersion = *version,
                                            .clientMutationId = run.context->mutationId()};
                    const WorkbenchInput uploaded = co_await uploadWorkbenchScriptFile(api, std::move(upload));
                    outcome = ScriptFileController::applyInputResult(*ticket, uploaded);
                }
                if (outcome.isApplied()) {
                    // The busy mark stays up across both requests and comes down only here, after
                    // the last answer is in the state.
                    outcome = ticket->commitOutcome([](const WorkbenchState& s) {
                        return s.copyWith({.scriptFileBusy = false, .scriptFileMessage = QString(), .inputConflict = false});
                    });
                }
            }
        }
    } catch (...) {
        // The token is the rebound one if a project was ensured, and the ticket is empty if the
        // exception came before there was one; the report needs both to tell which scope to check.
        outcome = run.slot->reportScriptFileFailure(*token, ticket, std::current_exception());
    }
    run.slot->endScriptFileOperation(*token);
    co_return outcome;
}

}  // namespace

ScriptFileCommands::ScriptFileCommands(std::shared_ptr<const ScriptStepCommandContext> context)
    : m_context(std::move(context)) {
    // One slot controller serves uploads and removals alike. It takes its own copy of
    // ensureProjectForScope, so the context must have that callable set before this constructor
    // runs.
    m_slot = std::make_shared<ScriptFileController>(m_context->target, m_context->ensureProjectForScope);
}

ScriptFileCommands::~ScriptFileCommands() = default;

QCoro::Task<WorkbenchCommandOutcome<>> ScriptFileCommands::uploadScriptFile(QByteArray bytes, QString fileName) {
    return runFileCommand({.context = m_context,
                           .slot = m_slot,
                           .step = FileStep::upload,
                           .bytes = std::move(bytes),
                           .fileName = std::move(fileName)});
}

QCoro::Task<WorkbenchCommandOutcome<>> ScriptFileCommands::deleteScriptFile() {
    return runFileCommand({.context = m_context, .slot = m_slot, .step = FileStep::remove, .bytes = {}, .fileName = {}});
}

ScriptFileController& ScriptFileCommands::slot() { return *m_slot; }

}  // namespace corvane
