/*
 * Runs the asset step's commands: creating and deleting assets, generating a kind's main images in
 * a batch, and loading asset groups. Mutations pass through two queues: the project queue takes
 * the whole command, and inside it the copy's mutation queue hands the request a script version
 * and receives the next one back. Results normally reach the page through a ticket, which refuses
 * them once the page has moved on; separate paths then release the busy marker. Running coroutines
 * hold the Shared block themselves, so they don't depend on the controller staying alive.
 */
#include "app/workbench/assets/asset_step_controller.h"

#include "app/core/api_client.h"
#include "app/core/api_envelope.h"
#include "app/core/api_request.h"
#include "app/core/app_error.h"
#include "app/core/app_exceptions.h"
#include "app/core/json_validators.h"
#include "app/workbench/assets/asset_state_writes.h"
#include "app/workbench/assets/asset_step_shared.h"
#include "app/workbench/assets/workbench_v2_asset_repository.h"
#include "app/workbench/copy/asset_mutation_queue.h"
#include "app/workbench/copy/script_copy_detail.h"
#include "app/workbench/copy/script_copy_loads.h"
#include "app/workbench/copy/workbench_v2_script_copy_repository.h"
#include "app/workbench/core/workbench_command_runner.h"
#include "app/workbench/core/workbench_scheduled_task_command.h"
#include "app/workbench/core/workbench_task_observer.h"
#include "app/workbench/core/workbench_v2_project_repository_current_copy.h"

#include <algorithm>

namespace corvane {

namespace {

using nlohmann::json;

// The kind limits which list is replaced, not the totals: all three totals come from the groups in
// either case.
WorkbenchState withAssetGroups(const WorkbenchState& state, const WorkbenchAssetGroups& groups,
                               std::optional<WorkbenchAssetKind> only) {
    WorkbenchState next = state;
    if (!only || *only == WorkbenchAssetKind::scene) next.sceneAssets = groups.scenes;
    if (!only || *only == WorkbenchAssetKind::character) next.personAssets = groups.persons;
    if (!only || *only == WorkbenchAssetKind::prop) next.propAssets = groups.props;
    next.sceneTotal = groups.sceneCount();
    next.personTotal = groups.personCount();
    next.propTotal = groups.propCount();
    return next;
}

// The copy the page's asset commands work on: the state's, else the project's current one.
QCoro::Task<std::int64_t> copyOfProject(std::shared_ptr<WorkbenchV2ScriptCopyRepository> copies, std::int64_t projectId,
                                        std::optional<std::int64_t> stateCopyId) {
    // An id of 0 or below counts as missing and leads to the listing request, like no id at all.
    if (stateCopyId && *stateCopyId > 0) co_return *stateCopyId;
    const std::vector<ScriptCopySummary> listed = co_await copies->fetchCopies(projectId);
    const std::optional<std::int64_t> current = pickCurrentScriptCopyId(listed);
    if (!current) throw StateError(QStringLiteral("Current V2 script copy is unavailable."));
    co_return *current;
}

// The create request of a pending asset, in its turn on the project's queue: nothing once the
// ticket is no longer current, else the created asset on the copy's mutation queue.
QCoro::Task<std::optional<WorkbenchAsset>> createOnCopy(std::shared_ptr<AssetStepController::Shared> shared,
                                                        WorkbenchCommandTicket ticket, std::int64_t projectId,
                                                        std::optional<std::int64_t> stateCopyId,
                                                        WorkbenchAssetKind kind, QString name, QString description,
                                                        QString reference) {
    // Checked when the turn comes, because the page can change while the entry waits in the queue.
    // Nothing has been sent at this point, so stopping here leaves the service untouched.
    if (ticket.state() != WorkbenchCommitStatus::applied) co_return std::nullopt;
    // Thrown inside the queued entry, so the caller's failure path takes the pending asset out of
    // the lists again. No request has gone out yet.
    if (!reference.isEmpty()) throw ValidationError(QStringLiteral("后端接口尚未提供：新建素材时不支持预上传参考图"));
    const std::int64_t copyId = co_await copyOfProject(shared->deps.copies, projectId, stateCopyId);
    // Read for its script version: the queue is asked for with the version the service holds now,
    // not with the one the page remembers.
    const ScriptCopyDetail detail = co_await shared->deps.copies->fetchCopy(projectId, copyId);
    AssetMutationQueue queue = shared->deps.copies->queues()->queueFor(detail.copy.scriptVersion, projectId, copyId);
    auto assets = shared->deps.assets;
    // Made outside send, so a repeated run of send would carry the same id with a different
    // version.
    const QString mutationId = shared->newMutationId();
    // send can return nothing but the version, so the rest of the answer travels through this
    // shared object. Shared ownership keeps it valid for as long as a copy of send exists.
    auto answer = std::make_shared<AssetMutationResult>();
    // Kept in a named local because a lambda coroutine reads its captures from the closure object,
    // which has to outlive the suspended run; a temporary closure could be gone by the first
    // resume.
    auto send = [assets, projectId, copyId, kind, name, description, mutationId,
                 answer](std::int64_t version) -> QCoro::Task<std::int64_t> {
        *answer = co_await assets->createAsset(projectId, copyId, wireValue(kind), name, description, version, mutationId);
        co_return answer->scriptVersion;
    };
    co_await queue.enqueue(send);
    if (!answer->asset) throw WorkbenchDataException(QStringLiteral("script copy asset creation returned no asset"));
    // Name and description are what was sent; the ids, versions and voice come from the answer. No
    // image is set, since createScriptCopyAsset starts the generation afterwards.
    WorkbenchAsset asset;
    asset.id = QString::number(answer->asset->assetId);
    asset.kind = kind;
    asset.name = name;
    asset.description = description;
    asset.scriptCopyId = copyId;
    asset.scriptVersion = answer->scriptVersion;
    asset.assetVersion = answer->asset->assetVersion;
    asset.voiceId = answer->asset->voiceId;
    co_return asset;
}

// The delete request in its turn on the project's queue, then the copy's detail as the service
// holds it afterwards. A refused delete keeps the copy's later mutations going: the mutation
// queue takes the service's version again instead of staying stopped on the failure.
QCoro::Task<ScriptCopyDetail> deleteOnCopy(std::shared_ptr<AssetStepController::Shared> shared, std::int64_t projectId,
                                           std::int64_t copyId, std::int64_t version, std::int64_t assetId) {
    AssetMutationQueue queue = shared->deps.copies->queues()->queueFor(version, projectId, copyId);
    auto assets = shared->deps.assets;
    const QString mutationId = shared->newMutationId();
    auto send = [assets, projectId, copyId, assetId, mutationId](std::int64_t expected) -> QCoro::Task<std::int64_t> {
        const AssetMutationResult result = co_await assets->deleteAsset(projectId, copyId, assetId, expected, mutationId);
        co_return result.scriptVersion;
    };
    // C++ forbids co_await inside a catch handler, so the exception is stored and the recovery
    // runs after the handler. The other commands below use the same pattern.
    std::exception_ptr refused;
    try {
        co_await queue.enqueue(send);
    } catch (...) {
        refused = std::current_exception();
    }
    if (refused) {
        // The refresh must come before the rethrow, as the rethrow leaves this coroutine and the
        // queue would stay stopped.
        co_await refreshCopyDetailForAssets(shared->deps.copies->api(), projectId, copyId, queue);
        std::rethrow_exception(refused);
    }
    // The delete's result is used for its version alone, so the remaining assets are read again to
    // replace the lists as a whole.
    ScriptCopyDetail detail = co_await shared->deps.copies->fetchCopy(projectId, copyId);
    co_return detail;
}

// A kind's batch main images as the extraction runs them, in its turn on the project's queue.
QCoro::Task<WorkbenchAssetGroups> batchOfKind(std::shared_ptr<AssetStepController::Shared> shared,
                                              WorkbenchAssetKind kind, std::optional<std::int64_t> scriptCopyId,
                                              std::optional<std::int64_t> scriptVersion, QString operationId) {
    // A second controller over the same Shared block. It lives in this coroutine's frame until the
    // await ends, which keeps the member coroutine's this pointer valid even if the first
    // controller is destroyed.
    AssetStepController self(shared);
    auto running = self.queueBatchMainImageGeneration(kind, scriptCopyId, scriptVersion, std::move(operationId));
    WorkbenchAssetGroups groups = co_await std::move(running);
    co_return groups;
}

}  // namespace

// --- shared machinery ---

QCoro::Task<void> followImageTask(std::shared_ptr<const WorkbenchTaskObserver> observer,
                                  WorkbenchCancellationToken cancel, QString subject, std::int64_t projectId,
                                  std::int64_t scriptCopyId, std::int64_t taskId, std::optional<QDateTime> deadline) {
    // An invalid date is treated as no deadline, not as one that has already passed.
    if (deadline && !deadline->isValid()) deadline.reset();
    std::optional<QString> failure;
    // Two exception types are translated: a StateError keeps its message but leaves as
    // WorkbenchDataException, and an app cancellation becomes OperationCancelled with the token's
    // reason. Other exceptions pass through unchanged.
    try {
        auto following =
            awaitAssetImageGeneration(std::move(observer), cancel, subject, projectId, scriptCopyId, taskId, deadline);
        co_await std::move(following);
    } catch (const StateError& stopped) {
        failure = stopped.message();
    } catch (const AppCancelledError&) {
        // The command's own cancellation, as its other waits end with it.
        throw platform::OperationCancelled(cancel.reason());
    }
    if (failure) throw WorkbenchDataException(*failure);
}

// With the page gone this is a default state, so callers can read it without testing for a page
// first. It is a snapshot: after a wait it has to be read again.
WorkbenchState AssetStepController::Shared::state() const {
    const auto page = target();
    return page ? page->currentState() : WorkbenchState{};
}

bool AssetStepController::Shared::isDisposed() const {
    const auto page = target();
    return !page || page->isDisposed();
}

QCoro::Task<std::optional<WorkbenchCommandTicket>> AssetStepController::Shared::ensureProject(
    WorkbenchProjectCreateSource source) {
    if (deps.ensureProject) {
        auto ensured = co_await deps.ensureProject(source);
        co_return ensured;
    }
    // Without the injected function no project is created here: the page must already have one,
    // otherwise the result is none. The ticket is tied to the page's present session generation.
    const auto page = target();
    if (!page || page->isDisposed()) co_return std::nullopt;
    const auto projectId = page->currentState().projectId;
    if (!projectId) co_return std::nullopt;
    co_return page->ticketForProject(*projectId, page->sessionGeneration());
}

QCoro::Task<std::optional<WorkbenchScopedProject>> AssetStepController::Shared::ensureProjectForScope(
    WorkbenchOperationTicket token, WorkbenchProjectCreateSource source) {
    if (deps.ensureProjectForScope) {
        auto ensuring = deps.ensureProjectForScope(std::move(token), source);
        std::optional<WorkbenchScopedProject> scoped = co_await std::move(ensuring);
        co_return scoped;
    }
    // The same fallback for a running operation, with one more condition: the operation must still
    // be current. The given token is handed back with a ticket derived from it.
    const auto page = target();
    if (!page || page->isDisposed() || !page->currentState().projectId) co_return std::nullopt;
    if (page->operationStatus(token) != WorkbenchCommitStatus::applied) co_return std::nullopt;
    co_return WorkbenchScopedProject{.ticket = page->ticketForOperation(token), .token = token};
}

void AssetStepController::Shared::remember(const WorkbenchAsset& asset, std::int64_t projectId) const {
    if (deps.rememberAsset) deps.rememberAsset(asset, projectId);
}

// May be null when no queue is supplied; the commands here pass the result straight to
// runOnProjectQueue without testing it.
std::shared_ptr<ProjectCommandQueue> AssetStepController::Shared::projectQueue() const {
    return deps.projectQueue ? deps.projectQueue() : nullptr;
}

bool isSupersededCommand(const std::exception_ptr& error) {
    // A null pointer must be answered before the rethrow, because std::rethrow_exception requires
    // a non-null one. The rethrow is how the stored type is examined; nothing escapes to the
    // caller.
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const ProjectCommandSuperseded&) {
        return true;
    } catch (...) {
        return false;
    }
}

// The reference points into the given state, so that state must outlive it; lookUp keeps its
// snapshot in a local for this reason. Props are handled after the switch, which gives the
// function a return on all paths.
const std::vector<WorkbenchAsset>& assetsOfKind(const WorkbenchState& state, WorkbenchAssetKind kind) {
    switch (kind) {
    case WorkbenchAssetKind::scene: return state.sceneAssets;
    case WorkbenchAssetKind::character: return state.personAssets;
    case WorkbenchAssetKind::prop: break;
    }
    return state.propAssets;
}

WorkbenchState removeAssetFromState(const WorkbenchState& state, WorkbenchAssetKind kind, const QString& id) {
    WorkbenchState next = state;
    // An id that is not in the list changes neither list nor total, so removing twice does no
    // harm.
    auto drop = [&](std::vector<WorkbenchAsset>& list, std::int64_t& total) {
        const auto before = list.size();
        list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& a) { return a.id == id; }), list.end());
        if (list.size() == before) return;
        // With 3 held of 10, removing one gives 9. With 3 held and a total of 3 or less, the total
        // becomes the new length, 2, so it cannot fall below what is held.
        total = total > std::int64_t(before) ? total - 1 : std::int64_t(list.size());
    };
    switch (kind) {
    case WorkbenchAssetKind::scene: drop(next.sceneAssets, next.sceneTotal); break;
    case WorkbenchAssetKind::character: drop(next.personAssets, next.personTotal); break;
    case WorkbenchAssetKind::prop: drop(next.propAssets, next.propTotal); break;
    }
    return next;
}

std::optional<std::int64_t> numericAssetId(const QString& id) {
    // Eighteen digits reach at most 999999999999999999, which fits a signed 64-bit integer, so the
    // conversion below cannot overflow.
    if (id.isEmpty() || id.size() > 18) return std::nullopt;
    // Only ASCII digits pass, so signs and spaces are refused before toLongLong could accept them.
    // "007" gives 7, while "0" gives none through the last test.
    if (std::any_of(id.begin(), id.end(), [](QChar c) { return c < u'0' || c > u'9'; })) return std::nullopt;
    const std::int64_t value = id.toLongLong();
    return value > 0 ? std::optional(value) : std::nullopt;
}

std::optional<WorkbenchAsset> AssetStepController::Shared::lookUp(const WorkbenchAsset& asset) const {
    // Asked before the lists: during a delete the asset is still listed, yet a late image result
    // must already find nothing.
    if (deleted.contains(asset.id)) return std::nullopt;
    const WorkbenchState current = state();
    for (const auto& held : assetsOfKind(current, asset.kind)) {
        if (held.id == asset.id) return held;
    }
    return std::nullopt;
}

bool AssetStepController::Shared::isUnchanged(const WorkbenchAsset& asset) const {
    const auto held = lookUp(asset);
    if (!held || held->scriptCopyId != asset.scriptCopyId) return false;
    WorkbenchAsset a = *held;
    WorkbenchAsset b = asset;
    // These fields move without the user editing the asset, so they are blanked on both sides
    // before comparing. When another asset's mutation lifts the script version from 5 to 6, this
    // asset still counts as unchanged; a new name or image makes it differ.
    for (auto* x : {&a, &b}) {
        x->scriptVersion.reset();
        x->assetVersion.reset();
        x->generationStatus.clear();
        x->isPending = false;
        x->lastErrorText.clear();
    }
    return a == b;
}

void AssetStepController::Shared::clearMarker(std::int64_t projectId, WorkbenchBusy area) {
    const auto page = target();
    if (!page || page->isDisposed()) return;
    const WorkbenchState current = page->currentState();
    // The marker is cleared just when it still belongs to this project and area, so a late
    // clean-up cannot end the busy display of other work.
    if (current.projectId != projectId || current.busy != area) return;
    // Written straight to the page, not through a ticket, because callers come here after their
    // ticket may have gone stale and its commit would be refused.
    page->setState(current.copyWith({.busy = WorkbenchBusy::none}));
}

QString AssetStepController::Shared::newMutationId() const { return deps.uuid ? deps.uuid() : generateUuidV4(); }

QString assetKindLabel(WorkbenchAssetKind kind) {
    switch (kind) {
    case WorkbenchAssetKind::scene: return QStringLiteral("场景");
    case WorkbenchAssetKind::character: return QStringLiteral("角色");
    case WorkbenchAssetKind::prop: break;
    }
    return QStringLiteral("道具");
}

// The dependencies move into the shared block, so a command that is still running can use them
// after the controller is gone.
AssetStepController::AssetStepController(Dependencies dependencies) : m_shared(std::make_shared<Shared>()) {
    m_shared->deps = std::move(dependencies);
}

AssetStepController::~AssetStepController() = default;

// A live view into the shared block: a starting delete adds an id and a failed one removes it.
// Copy the set if it must survive the controller or a wait.
const std::set<QString>& AssetStepController::deletedAssetIds() const { return m_shared->deleted; }

void AssetStepController::applyState(WorkbenchCommandContext& context, const WorkbenchStateUpdate& update) {
    context.commit(update);
}

void AssetStepController::releaseStaleBusyMarker(std::int64_t projectId, WorkbenchBusy area,
                                                 const std::function<bool()>& stillOurs) {
    // An empty predicate counts as consent, so the marker is then cleared on the project and area
    // test alone.
    if (stillOurs && !stillOurs()) return;
    m_shared->clearMarker(projectId, area);
}

// --- create and delete ---

QCoro::Task<WorkbenchCommandOutcome<>> AssetStepController::createScriptCopyAsset(WorkbenchAssetKind kind,
                                                                                  QString name, QString description,
                                                                                  QString referenceImageUrl) {
    using Outcome = WorkbenchCommandOutcome<>;
    // Taken before the first suspension; from here on the coroutine works through this local and
    // not through the controller's members.
    auto shared = m_shared;
    auto page = shared->target();
    if (!page) co_return Outcome::stale();
    const std::int64_t sequence = page->nextCommandStamp().sequence;
    // The page pointer is let go before the wait, so a slow project creation does not keep a
    // closed page alive. It is looked up again afterwards.
    page.reset();
    const auto ensured = co_await shared->ensureProject(WorkbenchProjectCreateSource::home);
    if (!ensured) co_return Outcome::failed(WorkbenchCommandReason::unknown);
    page = shared->target();
    // The stamp taken above marks this command as the latest. If this one took 7 and another
    // command took 8 during the wait, the numbers differ and this command stops as stale before it
    // touches the lists.
    if (!page || page->isDisposed() || page->commandSequence() != sequence) co_return Outcome::stale();
    const WorkbenchCommandTicket ticket = *ensured;
    // Session generation, epoch and copy are recorded now, so the stale path at the end can tell
    // whether the busy marker still belongs to the same page session.
    const std::int64_t generation = page->sessionGeneration();
    const std::int64_t epoch = page->sessionEpoch();
    const auto scopeCopyId = page->currentState().scriptCopyId;
    page.reset();

    const QString label = assetKindLabel(kind);
    WorkbenchCommandBody<std::optional<WorkbenchAsset>> body =
        [shared, kind, name, description, referenceImageUrl,
         label](std::shared_ptr<WorkbenchCommandContext> context) -> QCoro::Task<std::optional<WorkbenchAsset>> {
        const QString trimmedName = name.trimmed();
        const QString trimmedDescription = description.trimmed();
        const QString reference = referenceImageUrl.trimmed();
        // A name of spaces alone is empty after trimming. The user gets a notice, and neither a
        // pending asset nor a request is made.
        if (trimmedName.isEmpty()) {
            applyState(*context, [label](const WorkbenchState& s) {
                return s.copyWith({.notice = QStringLiteral("请输入") + label + QStringLiteral("标题")});
            });
            co_return std::nullopt;
        }
        const WorkbenchState start = shared->state();
        const auto projectId = start.projectId;
        const auto copyId = start.scriptCopyId;
        const WorkbenchCommandTicket ticket = context->ticket;
        if (!projectId || ticket.state() != WorkbenchCommitStatus::applied) co_return std::nullopt;

        // The pending asset shows in the list at once under a locally made id. That id is the
        // handle by which both the failure path and the success path take it out again.
        const WorkbenchAsset pending =
            pendingWorkbenchAsset(kind, trimmedName, trimmedDescription, reference, shared->deps.uuid);
        applyState(*context, [pending](const WorkbenchState& s) { return writeAssetIntoState(s, pending); });
        applyState(*context, [label](const WorkbenchState& s) {
            WorkbenchState next = s.copyWith({.busy = WorkbenchBusy::assets, .notice = label + QStringLiteral("新增中...")});
            next.completedSteps.insert(WorkbenchStep::assets);
            return next;
        });

        std::optional<WorkbenchAsset> created;
        std::exception_ptr failure;
        try {
            // This lambda is not a coroutine itself: it passes its captures by value to
            // createOnCopy, whose frame then owns them. The closure may therefore be destroyed as
            // soon as the call returns.
            std::function<QCoro::Task<std::optional<WorkbenchAsset>>()> entry =
                [shared, ticket, projectId, copyId, kind, trimmedName, trimmedDescription, reference] {
                    return createOnCopy(shared, ticket, *projectId, copyId, kind, trimmedName, trimmedDescription,
                                        reference);
                };
            // The key carries the pending asset's id, so two creates with the same name still have
            // different keys.
            auto queued = runOnProjectQueue<std::optional<WorkbenchAsset>>(
                shared->projectQueue(), *projectId, QStringLiteral("create-asset-") + pending.id, std::move(entry));
            created = co_await std::move(queued);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            // While the ticket is current, the pending asset is removed, the marker cleared and
            // the error passed on. Once it is stale, the commits would be refused, so the marker
            // is cleared directly and the command ends without a value.
            if (ticket.state() == WorkbenchCommitStatus::applied) {
                applyState(*context, [pending](const WorkbenchState& s) {
                    return removeAssetFromState(s, pending.kind, pending.id).copyWith({.busy = WorkbenchBusy::none});
                });
                std::rethrow_exception(failure);
            }
            shared->clearMarker(*projectId, WorkbenchBusy::assets);
            co_return std::nullopt;
        }
        // The request may have succeeded while the page moved on, so the ticket is tested again
        // before anything is shown.
        if (!created || ticket.state() != WorkbenchCommitStatus::applied) {
            shared->clearMarker(*projectId, WorkbenchBusy::assets);
            co_return std::nullopt;
        }
        const WorkbenchAsset asset = *created;
        // The pending asset goes out before the created one goes in, which keeps the total right:
        // 3 of 10 became 4 of 11 with the pending asset, the removal makes it 3 of 10, and the new
        // asset 4 of 11. Stamping comes last so that it reaches the whole lists with the version
        // the create produced.
        applyState(*context, [pending, asset, label](const WorkbenchState& s) {
            WorkbenchState next =
                stampScriptVersion(writeAssetIntoState(removeAssetFromState(s, pending.kind, pending.id), asset),
                                   asset.scriptVersion)
                    .copyWith({.busy = WorkbenchBusy::none, .scriptVersion = asset.scriptVersion,
                               .notice = label + QStringLiteral("已新增")});
            // A page that had no copy yet shows the one the asset was created on.
            if (!next.scriptCopyId) next.scriptCopyId = asset.scriptCopyId;
            next.completedSteps.insert(WorkbenchStep::assets);
            return next;
        });
        co_return asset;
    };
    auto outcome = co_await WorkbenchCommandRunner::run<WorkbenchAsset>(ticket, std::move(body),
                                                                        WorkbenchCommandReason::validation);
    // A stale outcome may have skipped the body's own clean-up. The marker is released if
    // generation and epoch are those recorded at the start and, where a copy was open then, the
    // same copy is still shown.
    if (outcome.status == WorkbenchCommandStatus::stale) {
        const auto projectId = ticket.identity().projectId;
        if (projectId) {
            std::weak_ptr<Shared> weak = shared;
            releaseStaleBusyMarker(*projectId, WorkbenchBusy::assets, [weak, generation, epoch, scopeCopyId] {
                const auto alive = weak.lock();
                const auto page = alive ? alive->target() : nullptr;
                return page && !page->isDisposed() && page->sessionGeneration() == generation &&
                       page->sessionEpoch() == epoch &&
                       (!scopeCopyId || page->currentState().scriptCopyId == scopeCopyId);
            });
        }
        co_return Outcome::stale();
    }
    if (outcome.isApplied() && outcome.value) {
        // The state's record is preferred, because it may have changed since the create. The
        // created asset serves when the lists no longer hold it.
        const WorkbenchAsset looked = shared->lookUp(*outcome.value).value_or(*outcome.value);
        AssetStepController self(shared);
        // A successful create goes on to the main image, and the outcome of that generation is
        // what the caller receives. The local controller stands in for this one, which may be gone
        // by now.
        auto generated = co_await self.generateAssetMainImage(looked);
        co_return generated;
    }
    auto mapped = outcome.template as<std::monostate>();
    // An outcome that was not applied must carry a reason: a cancelled one gets cancelled, the
    // rest get unknown. Reasons already set are kept.
    if (!mapped.reason && mapped.status != WorkbenchCommandStatus::applied)
        mapped.reason = mapped.status == WorkbenchCommandStatus::cancelled ? WorkbenchCommandReason::cancelled
                                                                           : WorkbenchCommandReason::unknown;
    co_return mapped;
}

QCoro::Task<WorkbenchCommandOutcome<>> AssetStepController::deleteScriptCopyAsset(WorkbenchAsset asset) {
    using Outcome = WorkbenchCommandOutcome<>;
    auto shared = m_shared;
    // Image results in flight for it are dropped from now on; a delete that is not confirmed
    // takes it out again, so the asset stays usable.
    shared->deleted.insert(asset.id);
    const auto assetId = numericAssetId(asset.id);
    // The id is parsed after the asset was marked deleted, so this exit has to undo the mark, as
    // does the one for a missing project.
    if (!assetId) {
        shared->deleted.erase(asset.id);
        co_return Outcome::failed(WorkbenchCommandReason::validation, QStringLiteral("素材 ID 无效"));
    }
    Outcome outcome = Outcome::failed(WorkbenchCommandReason::unknown);
    std::exception_ptr failure;
    try {
        const auto ensured = co_await shared->ensureProject(WorkbenchProjectCreateSource::home);
        if (!ensured) {
            shared->deleted.erase(asset.id);
            co_return Outcome::failed(WorkbenchCommandReason::unknown);
        }
        WorkbenchCommandBody<void> body = [shared, asset,
                                           assetId](std::shared_ptr<WorkbenchCommandContext> context) -> QCoro::Task<void> {
            // The version is read when the body runs, not when the delete was requested, so
            // changes to the state in between are taken into account.
            const WorkbenchState start = shared->state();
            if (!start.projectId || !start.scriptCopyId || !start.scriptVersion) co_return;
            const std::int64_t projectId = *start.projectId;
            const std::int64_t copyId = *start.scriptCopyId;
            const std::int64_t version = *start.scriptVersion;
            std::function<QCoro::Task<ScriptCopyDetail>()> entry = [shared, projectId, copyId, version, assetId] {
                return deleteOnCopy(shared, projectId, copyId, version, *assetId);
            };
            auto queued = runOnProjectQueue<ScriptCopyDetail>(shared->projectQueue(), projectId,
                                                              QStringLiteral("delete-asset-") + asset.id, std::move(entry));
            const ScriptCopyDetail detail = co_await std::move(queued);
            // All three lists are rebuilt from the reloaded detail instead of dropping one entry,
            // so the remaining assets agree with the script version committed beside them.
            const WorkbenchAssetGroups groups = assetGroupsFromDetail(detail);
            applyState(*context, [groups, detail](const WorkbenchState& s) {
                return withAssetGroups(s, groups, std::nullopt)
                    .copyWith({.scriptVersion = detail.copy.scriptVersion, .notice = QStringLiteral("素材已删除")});
            });
        };
        outcome = co_await WorkbenchCommandRunner::runVoid(*ensured, std::move(body));
    } catch (...) {
        failure = std::current_exception();
    }
    // The mark is undone before the rethrow, which would skip it. After a confirmed delete the id
    // stays in the set, and lookUp keeps refusing late results for it.
    if (failure || !outcome.isApplied()) shared->deleted.erase(asset.id);
    if (failure) std::rethrow_exception(failure);
    co_return outcome;
}

// --- voices and detail ---

QCoro::Task<std::vector<VoiceOption>> AssetStepController::fetchVoicesWithFallback(
    std::vector<VoiceOption> fallback) {
    // The fallback is used when there is no loader or when it throws. An empty list from a working
    // loader is returned as it is.
    auto loader = m_shared->deps.voiceLoader;
    if (!loader) co_return fallback;
    try {
        std::vector<VoiceOption> voices = co_await loader();
        co_return voices;
    } catch (...) {
        co_return fallback;
    }
}

// --- extraction ---

QCoro::Task<WorkbenchAssetGroups> AssetStepController::queueBatchMainImageGeneration(
    WorkbenchAssetKind kind, std::optional<std::int64_t> scriptCopyId, std::optional<std::int64_t> scriptVersion,
    QString operationId) {
    auto shared = m_shared;
    const WorkbenchState start = shared->state();
    if (!start.projectId) throw StateError(QStringLiteral("Current V2 project is unavailable."));
    const std::int64_t projectId = *start.projectId;
    // Copy id and version are accepted only as a pair. If either is missing or below 1, both are
    // taken from one read, so they always describe the same state of the same copy.
    if (!scriptCopyId || *scriptCopyId < 1 || !scriptVersion || *scriptVersion < 1) {
        if (!start.scriptCopyId) throw StateError(QStringLiteral("Current V2 script copy is unavailable."));
        const ScriptCopyDetail current = co_await shared->deps.copies->fetchCopy(projectId, *start.scriptCopyId);
        scriptCopyId = current.copy.scriptCopyId;
        scriptVersion = current.copy.scriptVersion;
    }
    const std::int64_t copyId = *scriptCopyId;
    AssetMutationQueue queue = shared->deps.copies->queues()->queueFor(*scriptVersion, projectId, copyId);
    auto copies = shared->deps.copies;
    auto assets = shared->deps.assets;
    auto observer = shared->deps.taskObserver;
    // run reports a version to the queue and leaves the reloaded detail here for the code after
    // the wait.
    auto detail = std::make_shared<std::optional<ScriptCopyDetail>>();
    auto run = [copies, assets, observer, projectId, copyId, kind, operationId,
                detail](std::int64_t version) -> QCoro::Task<std::int64_t> {
        const BatchGenerationStart started =
            co_await assets->generateMainImagesOfKind(projectId, copyId, wireValue(kind), version, operationId);
        // The turn lasts until the parent task has ended, not just until it has started, because
        // the reload below must already see the finished images. The fresh token is not linked to
        // a command, so a cancelled command does not end this wait through it.
        auto following = followImageTask(observer, WorkbenchCancellationToken(),
                                         QStringLiteral("batch main image generation"), projectId, copyId,
                                         started.parentTaskId, std::nullopt);
        co_await std::move(following);
        ScriptCopyDetail reloaded = co_await copies->fetchCopy(projectId, copyId);
        if (reloaded.copy.scriptCopyId != copyId)
            throw WorkbenchDataException(QStringLiteral("V2 批量生图完成后返回了其他剧本副本"));
        *detail = reloaded;
        // The version never goes backwards: sent with 7 and reloaded as 6 it stays 7, while a
        // reload of 9 gives 9.
        co_return std::max(version, reloaded.copy.scriptVersion);
    };
    std::exception_ptr failure;
    try {
        co_await queue.enqueue(run, true);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // As after a refused delete, the queue is brought back to the service's version before the
        // error leaves.
        co_await refreshCopyDetailForAssets(copies->api(), projectId, copyId, queue);
        std::rethrow_exception(failure);
    }
    // Both dereferences hold: run fills the detail before it returns normally, and a failure has
    // left through the rethrow above.
    co_return assetGroupsFromDetail(**detail);
}

QCoro::Task<WorkbenchAssetGroups> AssetStepController::loadWorkbenchAssetGroups(
    std::optional<std::int64_t> scriptCopyId) {
    auto shared = m_shared;
    const WorkbenchState state = shared->state();
    if (!state.projectId) co_return WorkbenchAssetGroups{};
    // The argument takes precedence over the page's copy. A missing project, copy or page gives
    // empty groups and not an error.
    const auto copyId = scriptCopyId ? scriptCopyId : state.scriptCopyId;
    if (!copyId || *copyId < 1) co_return WorkbenchAssetGroups{};
    const std::int64_t projectId = *state.projectId;
    const auto page = shared->target();
    if (!page || page->isDisposed()) co_return WorkbenchAssetGroups{};
    // Taken before the load: a page that moved on meanwhile drops the groups.
    const WorkbenchCommandTicket ticket = page->ticketForProject(projectId, page->sessionGeneration());
    WorkbenchAssetGroups groups = co_await shared->deps.assets->fetchAssetsForCopy(projectId, *copyId);
    ticket.commit([groups, copyId](const WorkbenchState& s) {
        // The ticket is made for the project and session, not for a copy, so a switch to another
        // copy during the load is caught here and leaves the state as it is. The caller still gets
        // the loaded groups.
        if (s.scriptCopyId != copyId) return s;
        return withAssetGroups(s, groups, std::nullopt);
    });
    co_return groups;
}

QCoro::Task<WorkbenchCommandOutcome<>> AssetStepController::generateAssetsFromScript(
    std::optional<WorkbenchAssetKind> kind) {
    using Outcome = WorkbenchCommandOutcome<>;
    auto shared = m_shared;
    const auto ensured = co_await shared->ensureProject(WorkbenchProjectCreateSource::home);
    if (!ensured) co_return Outcome::failed(WorkbenchCommandReason::unknown);
    if (!shared->deps.scheduler) co_return Outcome::failed(WorkbenchCommandReason::unknown);
    const WorkbenchState start = shared->state();
    // The ticket's project comes first, because ensuring it may have created one; the page's
    // project is the second choice and 0 the last.
    const std::int64_t projectId = ensured->identity().projectId.value_or(start.projectId.value_or(0));

    // No kind means the whole asset step. The batch request then names scene, while the result is
    // applied to all three lists, since no kind is passed to withAssetGroups.
    const bool whole = !kind;
    const WorkbenchAssetKind batchKind = kind.value_or(WorkbenchAssetKind::scene);
    json payload{{"type", "asset_image_batch"}};
    // Copy and version are added for a single kind alone, and just when they are positive; the
    // whole extraction sends neither.
    if (!whole && start.scriptCopyId && *start.scriptCopyId > 0) payload["scriptCopyId"] = *start.scriptCopyId;
    payload["kind"] = wireValue(batchKind).toStdString();
    if (!whole && start.scriptVersion && *start.scriptVersion > 0) payload["scriptVersion"] = *start.scriptVersion;
    // The target id separates the two forms: for project 42 it is "42" for the whole step, and
    // "42:" followed by the kind's member name for one kind.
    WorkbenchAiTaskRequest request{
        .projectId = projectId,
        .scriptCopyId = whole ? std::nullopt : start.scriptCopyId,
        .taskType = whole ? WorkbenchAiTaskType::assetExtraction : WorkbenchAiTaskType::assetRegeneration,
        .targetType = WorkbenchAiTaskTargetType::project,
        .targetId = whole ? QString::number(projectId)
                          : QString::number(projectId) + QLatin1Char(':') + assetKindMemberName(batchKind),
        .step = WorkbenchStep::assets,
        .payload = WorkbenchTaskPayload(payload),
        .kind = whole || batchKind == WorkbenchAssetKind::scene
                    ? QString::fromLatin1(workbench_task_kind::kSceneGen)
                    : (batchKind == WorkbenchAssetKind::character ? QString::fromLatin1(workbench_task_kind::kRoleGen)
                                                                   : QString::fromLatin1(workbench_task_kind::kPropGen)),
    };
    const QString word = whole ? QString() : assetKindLabel(batchKind);
    const WorkbenchBlockingTask activity =
        whole ? WorkbenchBlockingTask::assetExtraction : WorkbenchBlockingTask::assetRegeneration;

    ScheduledTaskCommandBody<std::monostate> taskBody =
        [shared, whole, batchKind, word, activity](
            TaskExecutionContext, std::shared_ptr<WorkbenchTicketHolder> holder) -> QCoro::Task<Outcome> {
        // The body runs on the ticket the holder has when the task executes, which need not be the
        // one obtained at the start of the command.
        WorkbenchCommandBody<void> body = [shared, whole, batchKind, word,
                                           activity](std::shared_ptr<WorkbenchCommandContext> context) -> QCoro::Task<void> {
            const WorkbenchState s0 = shared->state();
            // The work may begin on an idle page, or on one that already shows this very activity,
            // as when it is resumed. A page busy with something else is left alone.
            const bool idle = s0.busy == WorkbenchBusy::none && (whole || !s0.assetRegenerationActive);
            const bool resumed = s0.busy == WorkbenchBusy::assets && s0.blockingTask == activity &&
                                 (whole || s0.assetRegenerationActive);
            if (!idle && !resumed) co_return;
            const QString running = whole ? QStringLiteral("正在解析场景、角色和道具...") : word + QStringLiteral("重新生成中...");
            applyState(*context, [running, activity, whole](const WorkbenchState& s) {
                WorkbenchState next = s.copyWith({.busy = WorkbenchBusy::assets, .notice = running});
                next.blockingTask = activity;
                if (!whole) next.assetRegenerationActive = true;
                return next;
            });
            const WorkbenchCommandTicket ticket = context->ticket;
            const auto projectId = ticket.identity().projectId;
            // Used by the committed paths and by the direct one. Busy is reset just when it still
            // says assets, so another area's marker survives.
            auto release = [shared, whole](const WorkbenchState& s) {
                WorkbenchState next = s;
                if (next.busy == WorkbenchBusy::assets) next.busy = WorkbenchBusy::none;
                next.blockingTask.reset();
                if (!whole) next.assetRegenerationActive = false;
                return next;
            };
            if (!projectId) {
                const QString failed = whole ? QStringLiteral("素材生成失败，请稍后重试") : word + QStringLiteral("重新生成失败，请稍后重试");
                applyState(*context, [failed](const WorkbenchState& s) {
                    return s.copyWith({.busy = WorkbenchBusy::none, .notice = failed});
                });
                co_return;
            }
            // Remembered so that the result can be compared with the copy shown after the long
            // wait.
            const auto copyBefore = shared->state().scriptCopyId;
            std::exception_ptr failure;
            std::optional<WorkbenchAssetGroups> groups;
            try {
                const auto version = shared->state().scriptVersion;
                // One id per run of the body, made before queueing, so the queued entry carries it
                // no matter when its turn comes.
                const QString operationId = shared->newMutationId();
                std::function<QCoro::Task<WorkbenchAssetGroups>()> entry = [shared, batchKind, copyBefore, version,
                                                                            operationId] {
                    return batchOfKind(shared, batchKind, copyBefore, version, operationId);
                };
                const QString key = whole ? QStringLiteral("generate-assets")
                                          : QStringLiteral("regenerate-assets-") + assetKindMemberName(batchKind);
                auto queued = runOnProjectQueue<WorkbenchAssetGroups>(shared->projectQueue(), *projectId, key,
                                                                      std::move(entry), true);
                groups = co_await std::move(queued);
            } catch (...) {
                failure = std::current_exception();
            }
            // For stale tickets: their commits are refused, so the markers would stay on a page
            // that is still open. This writes the released state directly and does nothing when
            // the page is gone.
            auto releaseDirect = [shared, release] {
                const auto page = shared->target();
                if (page && !page->isDisposed()) page->setState(release(page->currentState()));
            };
            if (!failure) {
                const WorkbenchState now = shared->state();
                // The groups are shown just when ticket, project and copy all still match. If the
                // user opened another copy meanwhile, the groups are dropped but the markers are
                // released all the same.
                if (ticket.state() != WorkbenchCommitStatus::applied || now.projectId != projectId ||
                    now.scriptCopyId != copyBefore) {
                    releaseDirect();
                } else {
                    const QString done = whole ? QStringLiteral("场景设定生成完成") : word + QStringLiteral("已重新生成");
                    const auto only = whole ? std::nullopt : std::optional(batchKind);
                    const WorkbenchAssetGroups loaded = *groups;
                    applyState(*context, [loaded, only, done, release](const WorkbenchState& s) {
                        // Release comes before the notice is set, so the page leaves the busy
                        // state and shows the result in a single commit.
                        WorkbenchState next = release(withAssetGroups(s, loaded, only)).copyWith({.notice = done});
                        next.completedSteps.insert(WorkbenchStep::assets);
                        return next;
                    });
                }
            } else if (ticket.state() == WorkbenchCommitStatus::applied) {
                applyState(*context, release);
            } else {
                releaseDirect();
            }
            // The reload runs after success and failure alike, since a failed batch may still have
            // changed images. Its own error is swallowed so that it cannot hide the batch's
            // failure.
            if (shared->deps.reloadAssetsStep) {
                try {
                    co_await shared->deps.reloadAssetsStep();
                } catch (...) {
                }
            }
            // Rethrown last, when the markers are released and the reload is over; thrown earlier
            // it would skip both.
            if (failure) std::rethrow_exception(failure);
        };
        auto outcome = co_await WorkbenchCommandRunner::runVoid(holder->ticket, std::move(body));
        co_return outcome;
    };
    // The scheduler was tested for null near the top. This frame's shared pointer keeps the
    // dependencies alive until the scheduled command has finished.
    ScheduledTaskCommandEnvironment environment{.scheduler = *shared->deps.scheduler,
                                                .supervisorState = shared->deps.supervisor,
                                                .nextCommandStamp = {}};
    auto outcome = co_await runScheduledTaskCommand<std::monostate>(environment, std::move(request), *ensured,
                                                                    std::move(taskBody));
    co_return outcome;
}

}  // namespace corvane
