/*
 * Carries out the commands on an asset's images: generating, uploading, restoring, choosing the
 * video reference, re-reading, and cancelling what is still queued. A changing command gets a
 * project ticket, waits its turn on the project's queue, sends its request, then reads slots and
 * history again and merges them into the asset. Requests that carry the script version also pass
 * through the copy's mutation queue, which hands them the version to send and takes back the next
 * one. The two generating commands run as scheduled tasks under a keyed operation as well. Results
 * reach the page's state while the ticket is current.
 */
#include "app/workbench/assets/asset_step_controller.h"

#include "app/core/app_error.h"
#include "app/core/app_exceptions.h"
#include "app/workbench/assets/asset_image_slots.h"
#include "app/workbench/assets/asset_state_writes.h"
#include "app/workbench/assets/asset_step_shared.h"
#include "app/workbench/assets/workbench_v2_asset_repository.h"
#include "app/workbench/copy/asset_mutation_queue.h"
#include "app/workbench/copy/asset_request_checks.h"
#include "app/workbench/copy/keyed_operations.h"
#include "app/workbench/copy/script_copy_detail.h"
#include "app/workbench/copy/script_copy_loads.h"
#include "app/workbench/copy/workbench_v2_script_copy_repository.h"
#include "app/workbench/core/workbench_command_runner.h"
#include "app/workbench/core/workbench_scheduled_task_command.h"
#include "app/workbench/core/workbench_task_observer.h"
#include "app/workbench/core/workbench_task_supervisor_state.h"
#include "platform/cancel_token.h"
#include "platform/file_dialogs.h"

#include <QFileInfo>

namespace corvane {

namespace {

using nlohmann::json;
using Shared = AssetStepController::Shared;

const QString kGenerationLabel = QStringLiteral("asset image generation");

// Ask this again after each wait: the ticket's state can change while a coroutine is suspended, so
// an answer from before a co_await says nothing about the write after it.
bool isCurrent(const WorkbenchCommandTicket& ticket) { return ticket.state() == WorkbenchCommitStatus::applied; }

// The asset with its slots and history; both must name it.
struct AssetSnapshot {
    AssetImageSlots slotAnswer;
    MainImageHistory history;
};

// Makes the two reads one after the other and fails as a whole if either does. The asset is taken
// by value, as in the other coroutines here, because a reference parameter could dangle once the
// coroutine has been suspended.
QCoro::Task<AssetSnapshot> loadAssetSlotsAndHistory(std::shared_ptr<Shared> shared, std::int64_t projectId,
                                                    WorkbenchAsset asset) {
    const AssetMutationScope scope = assetMutationScope(projectId, asset);
    AssetSnapshot snapshot;
    snapshot.slotAnswer = co_await shared->deps.assets->fetchAssetImageSlots(projectId, scope.scriptCopyId, scope.assetId);
    snapshot.history = co_await shared->deps.assets->fetchMainImageHistory(projectId, scope.scriptCopyId, scope.assetId);
    // Checked before anything is merged, otherwise another asset's pictures would end up in this
    // record.
    if (snapshot.slotAnswer.assetId != scope.assetId || snapshot.history.assetId != scope.assetId)
        throw WorkbenchDataException(QStringLiteral("V2 素材图位返回了其他素材的身份"));
    co_return snapshot;
}

// Lays slots and history over the asset but puts its own referenceImageUrl back, so re-reading the
// generated images does not alter the reference picture the asset came with.
WorkbenchAsset mergeSnapshot(const WorkbenchAsset& asset, const AssetSnapshot& snapshot) {
    WorkbenchAsset merged = applyImageSlots(asset, snapshot.slotAnswer, snapshot.history).asset;
    merged.referenceImageUrl = asset.referenceImageUrl;
    return merged;
}

// The record the service holds of the asset after a mutation, from the copy's detail.
WorkbenchAsset assetFromDetail(const ScriptCopyDetail& detail, const WorkbenchAsset& asset, const QString& missing) {
    // Searches scenes, persons and props in turn and matches by id alone, so the asset's kind need
    // not be known. The hit is returned as a copy because the groups are local. An asset found in
    // no group throws with the caller's text, which is how callers learn that the service no
    // longer lists it.
    const WorkbenchAssetGroups groups = assetGroupsFromDetail(detail);
    for (const auto* list : {&groups.scenes, &groups.persons, &groups.props}) {
        for (const auto& held : *list) {
            if (held.id == asset.id) return held;
        }
    }
    throw WorkbenchDataException(missing);
}

// The images of a generated record taken onto the state's newest record of the asset.
WorkbenchAsset withImagesOf(const WorkbenchAsset& newest, const WorkbenchAsset& generated) {
    // Starts from the newest record and replaces image fields and generation status only. A name
    // or prompt edited while the image was being made therefore survives, and so do the newest
    // record's version numbers.
    WorkbenchAsset next = newest;
    next.imageUrl = generated.imageUrl;
    next.slotImageUrls = generated.slotImageUrls;
    next.historyImageUrls = generated.historyImageUrls;
    next.historyEntries = generated.historyEntries;
    next.historyCurrentImageId = generated.historyCurrentImageId;
    next.mainImageId = generated.mainImageId;
    next.selectedVideoReferenceImageId = generated.selectedVideoReferenceImageId;
    next.generationStatus = QStringLiteral("generated");
    next.isPending = false;
    next.lastErrorText.clear();
    return next;
}

// Builds an update that looks the record up when it is applied, not when it is built. The given
// asset supplies just kind and id; change works on a copy of what the state holds then, so other
// edits are kept. If the record has gone, the state comes back as it was.
WorkbenchStateUpdate markRecord(const WorkbenchAsset& asset, const std::function<void(WorkbenchAsset&)>& change) {
    return [asset, change](const WorkbenchState& s) {
        for (const auto& held : assetsOfKind(s, asset.kind)) {
            if (held.id != asset.id) continue;
            WorkbenchAsset next = held;
            change(next);
            return writeAssetIntoState(s, next);
        }
        return s;
    };
}

// Optional values are left out instead of being sent as null: an asset whose id has no numeric
// form gets a payload without assetId, and one without a known version gets none for assetVersion.
json singlePayload(const WorkbenchAsset& asset, const QString& slotType) {
    json payload{{"type", "asset_image_single"}};
    if (asset.scriptCopyId) payload["scriptCopyId"] = *asset.scriptCopyId;
    if (asset.scriptVersion) payload["scriptVersion"] = *asset.scriptVersion;
    if (const auto id = numericAssetId(asset.id)) payload["assetId"] = *id;
    payload["slotType"] = slotType.toStdString();
    if (asset.assetVersion) payload["assetVersion"] = *asset.assetVersion;
    return payload;
}

QString taskKindOf(WorkbenchAssetKind kind) {
    switch (kind) {
    case WorkbenchAssetKind::scene: return QString::fromLatin1(workbench_task_kind::kSceneGen);
    case WorkbenchAssetKind::character: return QString::fromLatin1(workbench_task_kind::kRoleGen);
    // Leaves the switch for the return below it, which also covers a value outside the enum.
    // Without a default label, compilers can warn when a new kind is not handled.
    case WorkbenchAssetKind::prop: break;
    }
    return QString::fromLatin1(workbench_task_kind::kPropGen);
}

// The presence of grid decides task type, target type and gridIndex together, so these cannot
// disagree. The target id stays the asset's id for a grid cell too; queuedTaskOf and
// isAssetGenerating compare a task's targetId with it.
WorkbenchAiTaskRequest imageTaskRequest(std::int64_t projectId, const WorkbenchAsset& asset, const QString& slotType,
                                        std::optional<int> grid) {
    return {.projectId = projectId,
            .scriptCopyId = asset.scriptCopyId,
            .taskType = grid ? WorkbenchAiTaskType::assetGridRegeneration : WorkbenchAiTaskType::assetImageGeneration,
            .targetType = grid ? WorkbenchAiTaskTargetType::assetGrid : WorkbenchAiTaskTargetType::asset,
            .targetId = asset.id,
            .step = WorkbenchStep::assets,
            .payload = WorkbenchTaskPayload(singlePayload(asset, slotType)),
            .kind = taskKindOf(asset.kind),
            .callerTag = std::nullopt,
            .callerNote = std::nullopt,
            .gridIndex = grid};
}

// The command's asset as the state holds it now, with the descriptive texts it was given.
WorkbenchAsset subjectOf(const WorkbenchAsset& held, const WorkbenchAsset& given) {
    // Ids, versions and images come from the held record, the texts from the caller's asset, so
    // unsaved edits take part in the generation without bringing back old versions. An earlier
    // error text is dropped.
    WorkbenchAsset subject = held;
    subject.name = given.name;
    subject.description = given.description;
    subject.prompt = given.prompt;
    subject.propCategory = given.propCategory;
    subject.sceneAtmosphere = given.sceneAtmosphere;
    subject.referenceImageUrl = given.referenceImageUrl;
    subject.voiceId = given.voiceId;
    subject.detailText1 = given.detailText1;
    subject.detailText2 = given.detailText2;
    subject.lastErrorText.clear();
    return subject;
}

// Generates a slot of the asset on the copy's queue and follows its task; yields the slots and
// history read after it. A cancelled task ends with OperationCancelled.
QCoro::Task<AssetSnapshot> generateOnQueue(std::shared_ptr<Shared> shared, std::int64_t projectId,
                                           WorkbenchAsset asset, QString slotType, QString mutationId,
                                           WorkbenchCancellationToken cancel, QDateTime deadline, bool rereadCopy) {
    // The scope fixes copy, asset and asset version for the whole entry; the script version is
    // different, as the queue passes it to run when the entry's turn comes. The steps inside run
    // are request, follow the task, optionally re-read the copy, then read slots and history.
    const AssetMutationScope scope = assetMutationScope(projectId, asset);
    AssetMutationQueue queue =
        shared->deps.copies->queues()->queueFor(scope.scriptVersion, projectId, scope.scriptCopyId);
    auto copies = shared->deps.copies;
    auto assets = shared->deps.assets;
    auto observer = shared->deps.taskObserver;
    // An entry can hand back only a version to the queue, so the snapshot leaves run through this
    // shared holder. It is read after enqueue has returned without a failure.
    auto result = std::make_shared<AssetSnapshot>();
    auto run = [shared, copies, assets, observer, projectId, asset, scope, slotType, mutationId, cancel, deadline,
                rereadCopy, result](std::int64_t version) -> QCoro::Task<std::int64_t> {
        const AssetSlotGenerationStart start = co_await assets->generateAssetSlotImage(
            projectId, scope.scriptCopyId, scope.assetId, slotType, version, scope.assetVersion, mutationId);
        // The entry stays on the copy's queue until the image task has ended, not just until the
        // service has accepted the request.
        auto following =
            followImageTask(observer, cancel, kGenerationLabel, projectId, scope.scriptCopyId, start.taskId, deadline);
        co_await std::move(following);
        std::int64_t next = version;
        // Without the re-read the version is passed on as it came in. With it the larger one wins,
        // so the queue's version does not go back: 7 here and 6 in the detail gives 7, while 8 in
        // the detail gives 8.
        if (rereadCopy) {
            const ScriptCopyDetail detail = co_await copies->fetchCopy(projectId, scope.scriptCopyId);
            if (detail.copy.scriptCopyId != scope.scriptCopyId)
                throw WorkbenchDataException(QStringLiteral("V2 图片任务完成后返回了其他剧本副本"));
            // Called for its exception alone; the record it finds is not used.
            assetFromDetail(detail, asset, QStringLiteral("V2 图片任务完成后素材不再存在"));
            next = std::max(version, detail.copy.scriptVersion);
        }
        AssetSnapshot snapshot = co_await loadAssetSlotsAndHistory(shared, projectId, asset);
        if (snapshot.slotAnswer.assetId != scope.assetId)
            throw WorkbenchDataException(QStringLiteral("V2 图片任务完成后返回了其他素材的图位"));
        *result = std::move(snapshot);
        co_return next;
    };
    // The failure is kept in a variable because C++ does not allow co_await inside a catch
    // handler, and the refresh below has to wait. The same pattern returns in the commands further
    // down.
    std::exception_ptr failure;
    try {
        co_await queue.enqueue(run, true);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // A failed entry has returned no version, so the copy's detail is refreshed, with the
        // queue at hand, before the first error goes on to the caller.
        co_await refreshCopyDetailForAssets(copies->api(), projectId, scope.scriptCopyId, queue);
        std::rethrow_exception(failure);
    }
    co_return *result;
}

// An exception_ptr can be examined only by throwing it again. The pointer must not be null, as
// rethrowing a null one is undefined; the caller asks after it has seen a failure.
bool isCancellation(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const platform::OperationCancelled&) {
        return true;
    } catch (...) {
        return false;
    }
}

// Main image and grid cells get different keys. For cell 2 of asset 15 the scope is
// "asset-grid:15" with extra 2, for its main image "asset-image:15" without extra. Cells 2 and 3
// can thus be regenerated side by side, while a second request for cell 2 meets the key of the
// first.
WorkbenchOperationKey imageKey(const WorkbenchState& state, std::int64_t generation, const QString& assetId,
                               std::optional<int> grid) {
    return {.projectId = state.projectId,
            .sessionGeneration = generation,
            .scope = (grid ? QStringLiteral("asset-grid:") : QStringLiteral("asset-image:")) + assetId,
            .kind = grid ? WorkbenchOperationKind::sceneGrid : WorkbenchOperationKind::assetImage,
            .extra = grid ? std::optional<std::int64_t>(*grid) : std::nullopt};
}

// Frees a keyed operation when the command ends, however it ends: the record as it is then,
// rebound to the project when the command began on a draft.
struct KeyedRelease {
    // Weak, so a running command does not keep the page alive; when the page has gone there is
    // nothing left to free.
    std::weak_ptr<WorkbenchCommitTarget> target;
    WorkbenchOperationTicket record;
    // Runs when the coroutine's frame is unwound, so an early co_return and an exception free the
    // key as well as a normal end.
    ~KeyedRelease() {
        if (const auto page = target.lock()) endKeyedOperation(page->operations(), record);
    }
};

// A mutation of one asset's images through the command runner, failing with reason unknown when
// it ends without a value.
QCoro::Task<WorkbenchCommandOutcome<WorkbenchAsset>> runScriptCopyMutation(
    WorkbenchCommandTicket ticket, WorkbenchCommandBody<std::optional<WorkbenchAsset>> body) {
    auto running = WorkbenchCommandRunner::run<WorkbenchAsset>(std::move(ticket), std::move(body),
                                                               WorkbenchCommandReason::unknown);
    WorkbenchCommandOutcome<WorkbenchAsset> outcome = co_await std::move(running);
    co_return outcome;
}

// The asset with the versions the page holds of it now: a command that waited its turn sends
// what the commands before it left, not what it was started with.
WorkbenchAsset withCurrentVersions(const Shared& shared, WorkbenchAsset asset) {
    // Only the two versions are taken over, and only from a record of the same script copy, since
    // version numbers of another copy mean nothing here. Started with asset version 3, a command
    // that waited behind an upload that left 4 sends 4. Where the page holds no version, the asset
    // keeps its own.
    if (const auto held = shared.lookUp(asset); held && held->scriptCopyId == asset.scriptCopyId) {
        if (held->scriptVersion) asset.scriptVersion = held->scriptVersion;
        if (held->assetVersion) asset.assetVersion = held->assetVersion;
    }
    return asset;
}

// The slot generation of generateOnQueue in its turn on the project's command queue.
QCoro::Task<AssetSnapshot> generateInTurn(std::shared_ptr<Shared> shared, std::int64_t projectId, QString key,
                                          WorkbenchAsset asset, QString slotType, QString mutationId,
                                          WorkbenchCancellationToken cancel, QDateTime deadline, bool rereadCopy) {
    // withCurrentVersions is called inside the entry, thus when the turn comes; calling it before
    // queueing would freeze the versions too early. The entry is a plain lambda and
    // generateOnQueue copies its arguments, so the running coroutine does not depend on the
    // lambda's captures.
    std::function<QCoro::Task<AssetSnapshot>()> entry = [shared, projectId, asset, slotType, mutationId, cancel,
                                                         deadline, rereadCopy] {
        return generateOnQueue(shared, projectId, withCurrentVersions(*shared, asset), slotType, mutationId, cancel,
                               deadline, rereadCopy);
    };
    auto queued = runOnProjectQueue<AssetSnapshot>(shared->projectQueue(), projectId, std::move(key), std::move(entry));
    AssetSnapshot snapshot = co_await std::move(queued);
    co_return snapshot;
}

}  // namespace

// Claims the key, makes sure of a project, takes the record as baseline, then runs two nested
// bodies: the outer one receives cancellation and deadline from the scheduler, the inner one the
// command context that writes state. It ends cancelled without a page, blocked for a duplicate,
// and stale when the asset has gone or has changed so that the result has no place.
QCoro::Task<WorkbenchCommandOutcome<>> AssetStepController::generateAssetMainImage(WorkbenchAsset asset) {
    using Outcome = WorkbenchCommandOutcome<>;
    auto shared = m_shared;
    auto page = shared->target();
    if (!page || page->isDisposed()) co_return Outcome::cancelled();
    // Claimed before the first co_await, so a second call for the same asset is turned away even
    // while the project is still being created.
    const auto record =
        beginKeyedOperation(page->operations(), imageKey(page->currentState(), page->sessionGeneration(), asset.id, {}),
                            page->sessionEpoch());
    if (!record) co_return Outcome::blocked(WorkbenchCommandReason::duplicate);
    KeyedRelease release{shared->deps.target, *record};
    // Let go before the wait, so that this coroutine does not hold on to the page while the
    // project is being made.
    page.reset();

    auto ensuring = shared->ensureProjectForScope(*record, WorkbenchProjectCreateSource::home);
    const std::optional<WorkbenchScopedProject> scoped = co_await std::move(ensuring);
    if (!scoped) co_return Outcome::failed(WorkbenchCommandReason::unknown);
    // From here the destructor has to end the operation under the token that came with the
    // project; with the first record it would try to free the key as it was before.
    release.record = scoped->token;
    const std::optional<WorkbenchCommandTicket> ensured = scoped->ticket;
    // Looked up after the wait, since the asset may have been removed while the project was being
    // prepared.
    const auto held = shared->lookUp(asset);
    if (!held) co_return Outcome::stale();
    const WorkbenchAsset subject = subjectOf(*held, asset);
    // "Unchanged" is against the record as the command found it: the texts the user edited for
    // this generation are the command's own, not a change made meanwhile.
    const WorkbenchAsset baseline = *held;
    // The ticket's own project comes first; the state's is the fallback for a ticket that names
    // none.
    const std::int64_t projectId = ensured->identity().projectId.value_or(shared->state().projectId.value_or(0));
    if (!shared->deps.scheduler) co_return Outcome::failed(WorkbenchCommandReason::unknown);
    // Made once, outside the bodies, so the whole command carries one id down to the request. A
    // blank id ends the command before anything is scheduled.
    const QString mutationId = shared->newMutationId();
    if (mutationId.trimmed().isEmpty()) co_return Outcome::failed(WorkbenchCommandReason::validation);

    // The inner body returns void and cannot report staleness itself. The lambdas hold copies of
    // this pointer, so a flag set in either body is seen after the scheduled task has ended.
    auto endedStale = std::make_shared<bool>(false);
    ScheduledTaskCommandBody<std::monostate> taskBody =
        [shared, subject, baseline, projectId, mutationId, endedStale](
            TaskExecutionContext context, std::shared_ptr<WorkbenchTicketHolder> holder) -> QCoro::Task<Outcome> {
        // The task may have waited in the scheduler; a record changed by then ends it before any
        // request is sent.
        if (!shared->isUnchanged(baseline)) {
            *endedStale = true;
            co_return Outcome::stale();
        }
        const WorkbenchCancellationToken cancel = context.cancellation;
        const QDateTime deadline = context.deadline;
        WorkbenchCommandBody<void> body = [shared, subject, baseline, projectId, mutationId, cancel, deadline,
                                           endedStale](std::shared_ptr<WorkbenchCommandContext> ctx) -> QCoro::Task<void> {
            const WorkbenchCommandTicket ticket = ctx->ticket;
            const QString name = subject.name;
            if (shared->isUnchanged(baseline)) {
                applyState(*ctx, [name](const WorkbenchState& s) { return s.copyWith({.notice = name + QStringLiteral(" 生图中...")}); });
                applyState(*ctx, markRecord(subject, [](WorkbenchAsset& a) { a.isPending = true; }));
            }
            std::exception_ptr failure;
            AssetSnapshot snapshot;
            try {
                // The last argument leaves out the re-read of the copy; the grid command passes
                // true there. The slot type is fixed to "main".
                auto generating = generateInTurn(shared, projectId, QStringLiteral("generate-asset-images-") + subject.id,
                                                 subject, QStringLiteral("main"), mutationId, cancel, deadline, false);
                snapshot = co_await std::move(generating);
            } catch (...) {
                failure = std::current_exception();
            }
            if (failure) {
                // A cancellation is not a failure of the asset: the pending mark goes and the
                // notice says so, but the status is not set to "failed". The exception is passed
                // on so that the runner sees a cancellation too. A record edited meanwhile, or a
                // ticket no longer current, is left as it stands.
                if (isCancellation(failure)) {
                    if (shared->isUnchanged(baseline) && isCurrent(ticket)) {
                        applyState(*ctx, [name](const WorkbenchState& s) {
                            return s.copyWith({.busy = WorkbenchBusy::none, .notice = name + QStringLiteral(" 生图已取消")});
                        });
                        applyState(*ctx, markRecord(subject, [](WorkbenchAsset& a) { a.isPending = false; }));
                    }
                    std::rethrow_exception(failure);
                }
                // The ticket no longer admits writes through the context, so the busy marker is
                // cleared by project id. The error ends here and is not passed on.
                if (!isCurrent(ticket)) {
                    shared->clearMarker(projectId, WorkbenchBusy::image);
                    co_return;
                }
                if (!shared->isUnchanged(baseline)) {
                    *endedStale = true;
                    co_return;
                }
                // Reached with a current ticket and an unchanged record: the record is marked as
                // failed first, then the page's busy marker is removed, and the error goes to the
                // runner.
                applyState(*ctx, markRecord(subject, [](WorkbenchAsset& a) {
                    a.generationStatus = QStringLiteral("failed");
                    a.isPending = false;
                }));
                applyState(*ctx, [](const WorkbenchState& s) { return s.copyWith({.busy = WorkbenchBusy::none}); });
                std::rethrow_exception(failure);
            }
            // Built on subject and not on the baseline, so the texts given to this command are
            // saved together with the images they produced.
            WorkbenchAsset rebuilt = mergeSnapshot(subject, snapshot);
            rebuilt.generationStatus = QStringLiteral("generated");
            rebuilt.isPending = false;
            const auto done = [name](const WorkbenchState& s) {
                return s.copyWith({.busy = WorkbenchBusy::none, .notice = name + QStringLiteral(" 生图完成")});
            };
            // With the record as the command found it, the rebuilt asset can replace it whole.
            // Otherwise the branch further down moves just the images over.
            if (shared->isUnchanged(baseline)) {
                if (!isCurrent(ticket)) {
                    shared->clearMarker(projectId, WorkbenchBusy::image);
                    co_return;
                }
                shared->remember(rebuilt, projectId);
                // The update works on the state it is given when applied, and brings the script
                // version along with the record so the two stay in step.
                applyState(*ctx, [rebuilt](const WorkbenchState& s) {
                    return stampScriptVersion(writeAssetIntoState(s, rebuilt), rebuilt.scriptVersion);
                });
                applyState(*ctx, done);
                co_return;
            }
            // The record was changed during the generation. Its edits win and only the images are
            // added: if the user renamed the asset meanwhile, the new name stays and the new
            // picture appears under it. With the record gone or the ticket out of date, the
            // command ends stale.
            const auto newest = shared->lookUp(subject);
            if (newest && isCurrent(ticket)) {
                const WorkbenchAsset taken = withImagesOf(*newest, rebuilt);
                shared->remember(taken, projectId);
                applyState(*ctx, [taken](const WorkbenchState& s) {
                    return stampScriptVersion(writeAssetIntoState(s, taken), taken.scriptVersion);
                });
                applyState(*ctx, done);
                co_return;
            }
            *endedStale = true;
        };
        auto outcome = co_await WorkbenchCommandRunner::runVoid(holder->ticket, std::move(body));
        co_return outcome;
    };
    ScheduledTaskCommandEnvironment environment{
        .scheduler = *shared->deps.scheduler, .supervisorState = shared->deps.supervisor, .nextCommandStamp = {}};
    auto outcome = co_await runScheduledTaskCommand<std::monostate>(
        environment, imageTaskRequest(projectId, subject, QStringLiteral("main"), std::nullopt), *ensured,
        std::move(taskBody));
    // Comes before the outcome, because a body that set the flag and returned normally looks like
    // a success to the runner.
    if (*endedStale) co_return Outcome::stale();
    co_return outcome;
}

// Follows the same course as generateAssetMainImage up to the scheduled task, but reports through
// an optional: a duplicate, a failure, a cancellation and a stale result all come back as none. It
// also reads the slots before generating, re-reads the copy afterwards, and drops its result when
// the record has changed instead of merging the images in.
QCoro::Task<std::optional<WorkbenchAsset>> AssetStepController::regenerateAssetGridSlot(WorkbenchAsset asset,
                                                                                       int grid) {
    using Outcome = WorkbenchCommandOutcome<WorkbenchAsset>;
    auto shared = m_shared;
    auto page = shared->target();
    if (!page || page->isDisposed()) co_return std::nullopt;
    const QString slotType = assetImageSlotType(asset.kind, grid);
    const auto record = beginKeyedOperation(
        page->operations(), imageKey(page->currentState(), page->sessionGeneration(), asset.id, grid),
        page->sessionEpoch());
    if (!record) co_return std::nullopt;
    KeyedRelease release{shared->deps.target, *record};
    page.reset();

    auto ensuring = shared->ensureProjectForScope(*record, WorkbenchProjectCreateSource::home);
    const std::optional<WorkbenchScopedProject> scoped = co_await std::move(ensuring);
    if (!scoped || !shared->deps.scheduler) co_return std::nullopt;
    // The key is now held under the project's token, so the release has to use that one.
    release.record = scoped->token;
    const std::optional<WorkbenchCommandTicket> ensured = scoped->ticket;
    const auto held = shared->lookUp(asset);
    if (!held) co_return std::nullopt;
    const WorkbenchAsset subject = subjectOf(*held, asset);
    const WorkbenchAsset baseline = *held;
    const std::int64_t projectId = ensured->identity().projectId.value_or(shared->state().projectId.value_or(0));
    const QString mutationId = shared->newMutationId();

    ScheduledTaskCommandBody<WorkbenchAsset> taskBody =
        [shared, subject, baseline, projectId, mutationId, slotType, grid](
            TaskExecutionContext context, std::shared_ptr<WorkbenchTicketHolder> holder) -> QCoro::Task<Outcome> {
        if (mutationId.trimmed().isEmpty()) co_return Outcome::failed(WorkbenchCommandReason::validation);
        // Checked when the task starts, as the asset may have been deleted while the task was
        // waiting in the scheduler.
        if (shared->deleted.contains(subject.id)) co_return Outcome::stale();
        const WorkbenchCancellationToken cancel = context.cancellation;
        const QDateTime deadline = context.deadline;
        const QString label = assetKindLabel(subject.kind);
        WorkbenchCommandBody<std::optional<WorkbenchAsset>> body =
            [shared, subject, baseline, projectId, mutationId, slotType, cancel, deadline, label,
             grid](std::shared_ptr<WorkbenchCommandContext> ctx) -> QCoro::Task<std::optional<WorkbenchAsset>> {
            const WorkbenchCommandTicket ticket = ctx->ticket;
            std::exception_ptr failure;
            AssetSnapshot snapshot;
            try {
                // Read before the request, so a failed read or an answer for another asset stops
                // the command before an image is generated. The merged record is the one sent on.
                const AssetSnapshot before = co_await loadAssetSlotsAndHistory(shared, projectId, subject);
                const WorkbenchAsset loaded = mergeSnapshot(subject, before);
                // The cell number is part of the key, which gives each cell of an asset its own
                // place on the project's queue.
                auto generating = generateInTurn(
                    shared, projectId,
                    QStringLiteral("regenerate-scene-grid-") + subject.id + QLatin1Char(':') + QString::number(grid),
                    loaded, slotType, mutationId, cancel, deadline, true);
                snapshot = co_await std::move(generating);
            } catch (...) {
                failure = std::current_exception();
            }
            if (failure) {
                // The busy marker is taken off just for a current ticket; the error goes on in
                // either case and leaves the outcome without a value.
                if (isCurrent(ticket))
                    applyState(*ctx, [](const WorkbenchState& s) { return s.copyWith({.busy = WorkbenchBusy::none}); });
                std::rethrow_exception(failure);
            }
            // A record changed meanwhile is left alone: nothing is remembered or written and the
            // caller gets none.
            if (!shared->isUnchanged(baseline)) co_return std::nullopt;
            if (!isCurrent(ticket)) {
                shared->clearMarker(projectId, WorkbenchBusy::image);
                co_return std::nullopt;
            }
            // Merged onto subject, not onto the record loaded before the request, so that earlier
            // picture of the slots has no part in the result.
            const WorkbenchAsset merged = mergeSnapshot(subject, snapshot);
            shared->remember(merged, projectId);
            applyState(*ctx, [merged, label](const WorkbenchState& s) {
                return writeAssetIntoState(s, merged)
                    .copyWith({.busy = WorkbenchBusy::none, .notice = label + QStringLiteral("已重新生成")});
            });
            co_return merged;
        };
        auto outcome = co_await runScriptCopyMutation(holder->ticket, std::move(body));
        co_return outcome;
    };
    ScheduledTaskCommandEnvironment environment{
        .scheduler = *shared->deps.scheduler, .supervisorState = shared->deps.supervisor, .nextCommandStamp = {}};
    auto outcome = co_await runScheduledTaskCommand<WorkbenchAsset>(
        environment, imageTaskRequest(projectId, subject, slotType, grid), *ensured, std::move(taskBody));
    co_return outcome.value;
}

namespace {

// The queued supervised task of the page's project and copy that matches; none otherwise.
std::optional<QString> queuedTaskOf(const std::shared_ptr<WorkbenchTaskSupervisorState>& supervisor,
                                    const WorkbenchState& state, const WorkbenchAsset& asset, WorkbenchAiTaskType type,
                                    std::optional<int> grid) {
    // Takes the first queued task of this type for the asset; a running one does not match. For a
    // grid cell the cell number and the script copy must agree as well, while a main image is
    // matched without regard to the copy.
    if (!supervisor || !state.projectId) return std::nullopt;
    for (const auto& task : supervisor->tasksFor(*state.projectId)) {
        if (task.taskType != type || task.targetId != asset.id || task.status != WorkbenchAiTaskStatus::queued) continue;
        if (grid && (task.gridIndex != grid || task.scriptCopyId != state.scriptCopyId)) continue;
        return task.taskId;
    }
    return std::nullopt;
}

}  // namespace

// Withdraws a regeneration that has not started. False means that nothing was cancelled: the page
// or the supervisor has gone, no queued task matches, or the supervisor refused, for instance
// because of a change since the lookup.
bool AssetStepController::cancelQueuedGridRegeneration(const WorkbenchAsset& asset, int grid) {
    const auto page = m_shared->target();
    const auto supervisor = m_shared->deps.supervisor.lock();
    if (!page || !supervisor) return false;
    const WorkbenchState state = page->currentState();
    const auto taskId = queuedTaskOf(supervisor, state, asset, WorkbenchAiTaskType::assetGridRegeneration, grid);
    if (!taskId || !supervisor->cancelPendingOperation(*taskId)) return false;
    // The state is read again here, as cancelling may have changed it; building on the copy taken
    // above would undo such a change.
    page->setState(page->currentState().copyWith(
        {.notice = asset.name + QStringLiteral(" 第") + QString::number(grid) + QStringLiteral("格重新生成已取消")}));
    return true;
}

// Works like the grid version without a cell number, so a queued regeneration of one of the
// asset's cells is not touched.
bool AssetStepController::cancelQueuedMainImageGeneration(const WorkbenchAsset& asset) {
    const auto page = m_shared->target();
    const auto supervisor = m_shared->deps.supervisor.lock();
    if (!page || !supervisor) return false;
    const WorkbenchState state = page->currentState();
    const auto taskId = queuedTaskOf(supervisor, state, asset, WorkbenchAiTaskType::assetImageGeneration, std::nullopt);
    if (!taskId || !supervisor->cancelPendingOperation(*taskId)) return false;
    page->setState(page->currentState().copyWith({.notice = asset.name + QStringLiteral(" 生图已取消")}));
    return true;
}

// Compares target id and status but not the task type, so a main image and a single grid cell both
// count. Waiting tasks count like running ones; without a project or supervisor the answer is
// false.
bool AssetStepController::isAssetGenerating(const QString& assetId) const {
    const auto supervisor = m_shared->deps.supervisor.lock();
    const auto projectId = m_shared->state().projectId;
    if (!supervisor || !projectId) return false;
    for (const auto& task : supervisor->tasksFor(*projectId)) {
        const bool open = task.status == WorkbenchAiTaskStatus::queued || task.status == WorkbenchAiTaskStatus::running;
        if (open && task.targetId == assetId) return true;
    }
    return false;
}

namespace {

// The state after a mutation of the asset: the record in its list and every asset on the copy's version.
WorkbenchStateUpdate commitMutated(const WorkbenchAsset& asset, const QString& notice) {
    return [asset, notice](const WorkbenchState& s) {
        WorkbenchState next = stampScriptVersion(writeAssetIntoState(s, asset), asset.scriptVersion);
        // The page's own version moves only while it still shows the asset's copy. If the user has
        // switched from copy 5 to copy 8, a result for copy 5 must not put its version on copy 8.
        if (asset.scriptVersion && s.scriptCopyId == asset.scriptCopyId) next.scriptVersion = asset.scriptVersion;
        return next.copyWith({.busy = WorkbenchBusy::none, .notice = notice});
    };
}

const WorkbenchStateUpdate kImageBusy = [](const WorkbenchState& s) { return s.copyWith({.busy = WorkbenchBusy::image}); };
const WorkbenchStateUpdate kNotBusy = [](const WorkbenchState& s) { return s.copyWith({.busy = WorkbenchBusy::none}); };

// One request that changes an asset's images, sent with the copy's version the queue holds.
using AssetImageRequest =
    std::function<QCoro::Task<AssetImageUploadResult>(std::int64_t version, AssetMutationScope scope)>;

// The request on the copy's mutation queue (its answer must name the asset), then the asset as the
// copy's detail and its slots hold it afterwards. keepsVersion: the request may leave the copy's
// version as it was.
QCoro::Task<WorkbenchAsset> mutateAndReread(std::shared_ptr<Shared> shared, std::int64_t projectId, WorkbenchAsset asset,
                                            AssetImageRequest request, QString otherAsset, QString otherCopy,
                                            bool keepsVersion) {
    // Shared course of upload and restore: the request and the re-read of the copy form one entry
    // on the mutation queue, and slots and history are read once that entry is done. The two texts
    // are the messages for an answer that names another asset or another copy.
    const AssetMutationScope scope = assetMutationScope(projectId, asset);
    AssetMutationQueue queue = shared->deps.copies->queues()->queueFor(scope.scriptVersion, projectId, scope.scriptCopyId);
    auto copies = shared->deps.copies;
    // send returns a version only, so the detail it has read gets out through this pointer.
    auto detail = std::make_shared<ScriptCopyDetail>();
    auto send = [copies, request, projectId, scope, otherAsset, otherCopy, keepsVersion,
                 detail](std::int64_t version) -> QCoro::Task<std::int64_t> {
        auto asking = request(version, scope);
        const AssetImageUploadResult result = co_await std::move(asking);
        // Throwing here keeps the entry from handing the queue a version that belongs to an answer
        // for another asset.
        if (result.assetId != scope.assetId) throw WorkbenchDataException(otherAsset);
        *detail = co_await copies->fetchCopy(projectId, scope.scriptCopyId);
        if (detail->copy.scriptCopyId != scope.scriptCopyId) throw WorkbenchDataException(otherCopy);
        // Where the version may stay the same, the larger one is returned: sent with 7, a detail
        // that says 6 still yields 7. Otherwise the detail's version is taken as it is.
        co_return keepsVersion ? std::max(version, detail->copy.scriptVersion) : detail->copy.scriptVersion;
    };
    co_await queue.enqueue(send, keepsVersion);
    // The record comes from the fresh detail, not from the caller's asset, so the slots are read
    // and merged on top of what the service now holds, its texts and versions included.
    const WorkbenchAsset stored = assetFromDetail(*detail, asset, otherCopy);
    const AssetSnapshot snapshot = co_await loadAssetSlotsAndHistory(shared, projectId, stored);
    co_return mergeSnapshot(stored, snapshot);
}

// The upload into the slot, with the versions the page holds of the asset when its turn comes.
QCoro::Task<WorkbenchAsset> uploadOnCopy(std::shared_ptr<Shared> shared, std::int64_t projectId, WorkbenchAsset asset,
                                         QByteArray bytes, QString fileName, int grid) {
    // This coroutine is created when its entry's turn comes, so the versions are those left by the
    // commands before it. Taken at the time of the user's click they could be out of date.
    asset = withCurrentVersions(*shared, std::move(asset));
    const QString slotType = assetImageSlotType(asset.kind, grid);
    auto assets = shared->deps.assets;
    const QString mutationId = shared->newMutationId();
    // Captures by value, since the request is sent later from inside the queue's entry. The script
    // version is a parameter because only the queue knows it by then.
    const AssetImageRequest request = [assets, projectId, slotType, bytes, fileName, mutationId](
                                          std::int64_t version, AssetMutationScope scope) {
        return assets->uploadAssetImage(projectId, scope.scriptCopyId, scope.assetId, slotType, bytes, fileName, version,
                                        scope.assetVersion, mutationId);
    };
    auto uploading = mutateAndReread(shared, projectId, asset, request, QStringLiteral("V2 素材图片上传返回了其他素材的身份"),
                                     QStringLiteral("V2 素材图片上传后返回了其他剧本副本"), false);
    WorkbenchAsset fresh = co_await std::move(uploading);
    co_return fresh;
}

// The restore of a history main image.
QCoro::Task<WorkbenchAsset> restoreOnCopy(std::shared_ptr<Shared> shared, std::int64_t projectId, WorkbenchAsset asset,
                                          std::int64_t historyImageId) {
    // The answer is dropped; the read is there to fail before anything is changed if the service
    // cannot give this asset's slots and history.
    co_await loadAssetSlotsAndHistory(shared, projectId, asset);
    auto assets = shared->deps.assets;
    const QString mutationId = shared->newMutationId();
    const AssetImageRequest request = [assets, projectId, historyImageId, mutationId](std::int64_t version,
                                                                                       AssetMutationScope scope) {
        // Carries the copy's version but no asset version, so restoring does not need
        // withCurrentVersions as uploading does.
        return assets->restoreMainImage(projectId, scope.scriptCopyId, scope.assetId, historyImageId, version, mutationId);
    };
    auto restoring = mutateAndReread(shared, projectId, asset, request, QStringLiteral("V2 主图恢复返回了其他素材的身份"),
                                     QStringLiteral("V2 主图恢复后返回了其他剧本副本"), true);
    WorkbenchAsset fresh = co_await std::move(restoring);
    co_return fresh;
}

// The choice of the slot's image as the video reference, once the copy's mutations are done.
QCoro::Task<WorkbenchAsset> selectCoverOnCopy(std::shared_ptr<Shared> shared, std::int64_t projectId,
                                              WorkbenchAsset asset, int grid) {
    // Goes past the mutation queue, as the choice sends no version. It waits until that queue is
    // idle instead, and reads the slots again afterwards.
    const QString slotType = assetImageSlotType(asset.kind, grid);
    const AssetMutationScope scope = assetMutationScope(projectId, asset);
    // Made for its checks only: a wrong or failed answer ends the command before the wait.
    co_await loadAssetSlotsAndHistory(shared, projectId, asset);
    co_await shared->deps.copies->queues()->whenIdle(projectId, scope.scriptCopyId);
    // The mutations just waited for may have put another image into the slot, so the id has to
    // come from this second read.
    const AssetSnapshot current = co_await loadAssetSlotsAndHistory(shared, projectId, asset);
    std::optional<std::int64_t> imageId;
    for (const auto& slot : current.slotAnswer.imageSlots) {
        if (slot.slotType == slotType) imageId = slot.imageId;
    }
    // An empty slot, or a slot type missing from the answer, leaves no id to choose.
    if (!imageId) throw WorkbenchDataException(QStringLiteral("当前图位尚无可选图片"));
    const AssetImageUploadResult result = co_await shared->deps.assets->selectVideoReferenceImage(
        projectId, scope.scriptCopyId, scope.assetId, *imageId, shared->newMutationId());
    // The answer must confirm both the asset and the very image that was sent; otherwise the page
    // would show a reference the service does not hold.
    if (result.assetId != scope.assetId || result.selectedVideoReferenceImageId != imageId)
        throw WorkbenchDataException(QStringLiteral("V2 视频参考图选择返回了不一致的结果"));
    const AssetSnapshot after = co_await loadAssetSlotsAndHistory(shared, projectId, asset);
    co_return mergeSnapshot(asset, after);
}

// One asset's image mutation that waits its turn on the project's queue under its key; a newer
// one of the key takes the place of one still waiting.
struct ImageMutation {
    // Two mutations under one key compete for a single waiting place, so the key decides what a
    // newer command may replace.
    QString key;
    // Receives the project id when the command runs, because the id is read from the state at that
    // time.
    std::function<QCoro::Task<WorkbenchAsset>(std::int64_t projectId)> run;
    QString doneNotice;
    QString failedNotice;
};

// The busy marker image while it runs, then the asset with the done notice, or the failed notice
// and no value (its failure does not reach the caller); nothing once the ticket is not current.
QCoro::Task<std::optional<WorkbenchAsset>> runImageMutationInTurn(std::shared_ptr<Shared> shared,
                                                                  std::shared_ptr<WorkbenchCommandContext> ctx,
                                                                  ImageMutation mutation) {
    // The checks after the wait have a fixed order. A superseded command leaves first and does not
    // touch the busy marker, which the newer one needs. Then comes the ticket, so an outdated
    // command shows neither result nor failure. Only then is the failure turned into a notice.
    const WorkbenchCommandTicket ticket = ctx->ticket;
    const auto projectId = shared->state().projectId;
    if (!projectId) co_return std::nullopt;
    AssetStepController::applyState(*ctx, kImageBusy);
    std::exception_ptr failure;
    WorkbenchAsset fresh;
    try {
        const std::int64_t project = *projectId;
        // Copied out so that the queued entry owns its function and does not refer to this
        // coroutine's parameter.
        const auto run = mutation.run;
        std::function<QCoro::Task<WorkbenchAsset>()> entry = [run, project] { return run(project); };
        // The closing true asks for replacement: a waiting entry with the same key gives way to
        // this one.
        auto queued = runOnProjectQueue<WorkbenchAsset>(shared->projectQueue(), project, mutation.key, std::move(entry), true);
        fresh = co_await std::move(queued);
    } catch (...) {
        failure = std::current_exception();
    }
    // A newer one of its key took this one's place while it waited: that one shows.
    if (isSupersededCommand(failure)) co_return std::nullopt;
    if (!isCurrent(ticket)) {
        shared->clearMarker(*projectId, WorkbenchBusy::image);
        co_return std::nullopt;
    }
    // The error ends in a notice. The caller gets no value, which runScriptCopyMutation reports as
    // failed with reason unknown.
    if (failure) {
        const QString failed = mutation.failedNotice;
        AssetStepController::applyState(*ctx, [failed](const WorkbenchState& s) {
            return s.copyWith({.busy = WorkbenchBusy::none, .notice = failed});
        });
        co_return std::nullopt;
    }
    // Remembered and then written to the state, both from the record as re-read from the service
    // and not from the one the command was started with.
    shared->remember(fresh, *projectId);
    AssetStepController::applyState(*ctx, commitMutated(fresh, mutation.doneNotice));
    co_return fresh;
}

}  // namespace

// Follows the course of runImageMutationInTurn except for failures: the busy marker goes, no
// notice is written, and the error is passed to the runner. The caller gets none for any upload
// that did not end up on the page.
QCoro::Task<std::optional<WorkbenchAsset>> AssetStepController::uploadAssetImage(WorkbenchAsset asset, QByteArray bytes,
                                                                                QString fileName, int grid) {
    auto shared = m_shared;
    const auto ensured = co_await shared->ensureProject(WorkbenchProjectCreateSource::home);
    if (!ensured) co_return std::nullopt;
    WorkbenchCommandBody<std::optional<WorkbenchAsset>> body =
        [shared, asset, bytes, fileName, grid](std::shared_ptr<WorkbenchCommandContext> ctx)
        -> QCoro::Task<std::optional<WorkbenchAsset>> {
        const WorkbenchCommandTicket ticket = ctx->ticket;
        const auto projectId = shared->state().projectId;
        if (!projectId) co_return std::nullopt;
        applyState(*ctx, kImageBusy);
        std::exception_ptr failure;
        WorkbenchAsset fresh;
        try {
            const std::int64_t project = *projectId;
            std::function<QCoro::Task<WorkbenchAsset>()> entry = [shared, project, asset, bytes, fileName, grid] {
                return uploadOnCopy(shared, project, asset, bytes, fileName, grid);
            };
            // The key holds asset and cell, as in "upload-asset-image-15-2": a newer upload
            // replaces a waiting one for the same cell, while an upload into cell 3 keeps its own
            // place.
            auto queued = runOnProjectQueue<WorkbenchAsset>(
                shared->projectQueue(), project,
                QStringLiteral("upload-asset-image-") + asset.id + QLatin1Char('-') + QString::number(grid),
                std::move(entry), true);
            fresh = co_await std::move(queued);
        } catch (...) {
            failure = std::current_exception();
        }
        // A newer upload into the slot took this one's place while it waited: that one shows.
        if (isSupersededCommand(failure)) co_return std::nullopt;
        // Unlike the generating commands, a failure here leaves the asset's record alone, because
        // no pending mark was set on it.
        if (failure) {
            if (isCurrent(ticket)) applyState(*ctx, kNotBusy);
            std::rethrow_exception(failure);
        }
        if (!isCurrent(ticket)) {
            shared->clearMarker(*projectId, WorkbenchBusy::image);
            co_return std::nullopt;
        }
        shared->remember(fresh, *projectId);
        applyState(*ctx, commitMutated(fresh, assetKindLabel(asset.kind) + QStringLiteral("图片已上传")));
        co_return fresh;
    };
    auto outcome = co_await runScriptCopyMutation(*ensured, std::move(body));
    co_return outcome.value;
}

QCoro::Task<std::optional<WorkbenchAsset>> AssetStepController::restoreAssetHistoryImage(WorkbenchAsset asset,
                                                                                        std::int64_t historyImageId) {
    auto shared = m_shared;
    const auto ensured = co_await shared->ensureProject(WorkbenchProjectCreateSource::home);
    if (!ensured) co_return std::nullopt;
    const QString label = assetKindLabel(asset.kind);
    // The key names the asset but not the history image, so when two versions are picked in quick
    // succession, the later pick replaces the earlier one if that is still waiting.
    const ImageMutation mutation{
        .key = QStringLiteral("restore-scene-version-") + asset.id,
        .run = [shared, asset, historyImageId](std::int64_t projectId) {
            return restoreOnCopy(shared, projectId, asset, historyImageId);
        },
        .doneNotice = label + QStringLiteral("历史版本已恢复"),
        .failedNotice = QStringLiteral("恢复") + label + QStringLiteral("历史版本失败，请稍后重试")};
    WorkbenchCommandBody<std::optional<WorkbenchAsset>> body = [shared, mutation](std::shared_ptr<WorkbenchCommandContext> ctx) {
        return runImageMutationInTurn(shared, std::move(ctx), mutation);
    };
    const auto projectId = ensured->identity().projectId;
    auto outcome = co_await runScriptCopyMutation(*ensured, std::move(body));
    // A stale command can no longer take the busy marker off through its context, so it is cleared
    // by the project id read from the ticket beforehand.
    if (outcome.status == WorkbenchCommandStatus::stale && projectId) shared->clearMarker(*projectId, WorkbenchBusy::image);
    co_return outcome.value;
}

// Returns the whole outcome, so the caller can tell stale from failed, which the optional of the
// restore command does not show.
QCoro::Task<WorkbenchCommandOutcome<WorkbenchAsset>> AssetStepController::selectVideoReferenceImage(WorkbenchAsset asset,
                                                                                                  int grid) {
    using Outcome = WorkbenchCommandOutcome<WorkbenchAsset>;
    auto shared = m_shared;
    const auto ensured = co_await shared->ensureProject(WorkbenchProjectCreateSource::home);
    if (!ensured) co_return Outcome::failed(WorkbenchCommandReason::unknown);
    const QString label = assetKindLabel(asset.kind);
    // One key for the asset whatever the cell: of two covers chosen in a row, a waiting first
    // choice is replaced by the second.
    const ImageMutation mutation{
        .key = QStringLiteral("set-scene-cover-") + asset.id,
        .run = [shared, asset, grid](std::int64_t projectId) { return selectCoverOnCopy(shared, projectId, asset, grid); },
        .doneNotice = label + QStringLiteral("封面已更新"),
        .failedNotice = QStringLiteral("设置") + label + QStringLiteral("封面失败，请稍后重试")};
    WorkbenchCommandBody<std::optional<WorkbenchAsset>> body = [shared, mutation](std::shared_ptr<WorkbenchCommandContext> ctx) {
        return runImageMutationInTurn(shared, std::move(ctx), mutation);
    };
    const auto projectId = ensured->identity().projectId;
    auto outcome = co_await runScriptCopyMutation(*ensured, std::move(body));
    if (outcome.status == WorkbenchCommandStatus::stale && projectId) shared->clearMarker(*projectId, WorkbenchBusy::image);
    co_return outcome;
}

// Falls back to the asset it was given whenever there is nothing better: no page, no project, an
// id without numeric form, a failed read or an outdated ticket. It creates no project and takes no
// place on a queue, since it only reads.
QCoro::Task<WorkbenchAsset> AssetStepController::refreshAssetDetail(WorkbenchAsset asset) {
    auto shared = m_shared;
    const auto page = shared->target();
    const WorkbenchState state = shared->state();
    if (!page || page->isDisposed() || !state.projectId) co_return asset;
    const WorkbenchCommandTicket ticket = page->ticketForProject(*state.projectId, page->sessionGeneration());
    WorkbenchCommandBody<WorkbenchAsset> body = [shared, asset](std::shared_ptr<WorkbenchCommandContext> ctx)
        -> QCoro::Task<WorkbenchAsset> {
        const auto projectId = shared->state().projectId;
        if (!numericAssetId(asset.id) || !projectId) co_return asset;
        std::exception_ptr failure;
        AssetSnapshot snapshot;
        try {
            snapshot = co_await loadAssetSlotsAndHistory(shared, *projectId, asset);
        } catch (...) {
            failure = std::current_exception();
        }
        // Comes before the failure check, so a page that has moved on does not get a notice about
        // an asset it no longer shows.
        if (!isCurrent(ctx->ticket)) co_return asset;
        if (failure) {
            applyState(*ctx, [](const WorkbenchState& s) {
                return s.copyWith({.notice = QStringLiteral("素材详情获取失败，已展示列表数据")});
            });
            co_return asset;
        }
        // The images are laid over the asset as it was passed in, and that record is what goes
        // into the state.
        const WorkbenchAsset merged = mergeSnapshot(asset, snapshot);
        applyState(*ctx, [merged](const WorkbenchState& s) { return writeAssetIntoState(s, merged); });
        co_return merged;
    };
    auto outcome = co_await WorkbenchCommandRunner::runWithOutcome<WorkbenchAsset>(ticket, std::move(body), {},
                                                                                  WorkbenchCommandReason::unknown);
    // An outcome without a value still gives the caller a usable record.
    co_return outcome.value.value_or(asset);
}

// Lets the user pick an image file and passes it to the upload function; the page's state is not
// touched here. None stands for a missing picker or upload function, a cancelled dialog and an
// empty path alike, so the caller cannot tell them apart.
QCoro::Task<std::optional<QString>> AssetStepController::pickAndUploadReferenceImage(QString assetValue) {
    auto shared = m_shared;
    if (!shared->deps.filePicker) co_return std::nullopt;
    platform::FilePickRequest request;
    request.title = QStringLiteral("选择参考图");
    request.extensions = QStringList{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                     QStringLiteral("webp")};
    request.filterName = QStringLiteral("图片");
    const auto picked = co_await shared->deps.filePicker->pickFiles(request, nullptr);
    if (!picked || picked->isEmpty() || picked->front().isEmpty() || !shared->deps.referenceUpload) co_return std::nullopt;
    // If several paths come back, just the first is used.
    const QString path = picked->front();
    // The upload gets the bare file name apart from the full path, so "/tmp/a.png" is passed as
    // "a.png" and "/tmp/a.png".
    auto uploaded = co_await shared->deps.referenceUpload(QFileInfo(path).fileName(), path, assetValue);
    co_return uploaded;
}

}  // namespace corvane
