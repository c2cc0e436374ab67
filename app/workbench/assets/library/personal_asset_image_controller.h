#pragma once

#include "app/workbench/assets/library/personal_asset_records.h"

#include <QObject>

#include <QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace corvane {

namespace platform {
class Clock;
}

class AssetLibraryRepository;
class WorkbenchTaskObserver;

struct PersonalAssetTaskSnapshot final {
    PersonalAssetTaskStatus status = PersonalAssetTaskStatus::unknown;
    std::optional<QString> code;
    std::optional<QString> message;
};

using PersonalAssetTaskUpdate = std::function<void(const PersonalAssetTaskSnapshot&)>;
// Follows a task to its end, reporting each update; answers the final snapshot.
using PersonalAssetTaskObserver =
    std::function<QCoro::Task<PersonalAssetTaskSnapshot>(std::int64_t taskId, PersonalAssetTaskUpdate update)>;
using PersonalAssetTaskObserverFactory =
    std::function<PersonalAssetTaskObserver(std::shared_ptr<AssetLibraryRepository>, std::int64_t sourceAssetId)>;

// What the task supervisor tells of one watched task: its status text ("queued", "running",
// "success", "failed", "cancelled"; anything else is unknown), code and message.
struct SupervisedTaskUpdate final {
    QString status;
    std::optional<QString> code;
    std::optional<QString> message;
};
// The final update, or none with the reason the observation stopped.
struct SupervisedTaskOutcome final {
    std::optional<SupervisedTaskUpdate> last;
    QString stopReason;
};
using SupervisorTaskWatch = std::function<QCoro::Task<SupervisedTaskOutcome>(
    std::int64_t taskId, std::function<void(const SupervisedTaskUpdate&)> update)>;

// Through the supervisor (kind assetImageGeneration); without one, (unknown,
// "task_supervisor_unavailable") at once; an observation without result, (unknown, "observation_" + reason).
PersonalAssetTaskObserver supervisedTaskObserver(std::shared_ptr<const SupervisorTaskWatch> watch);
// The watch of a user's image task through the workbench task supervisor
// (watchPersonalAssetImageTask): its updates, then its last one, or the reason it stopped.
QCoro::Task<SupervisedTaskOutcome> watchThroughSupervisor(std::shared_ptr<const WorkbenchTaskObserver> observer,
                                                          std::int64_t taskId,
                                                          std::function<void(const SupervisedTaskUpdate&)> update);

PersonalAssetTaskStatus taskStatusFromText(const QString& status);

enum class PersonalAssetGenerationPhase { idle, loadingModels, submitting, running, completed, failed, awaitingConfirmation };
PersonalAssetGenerationPhase phaseOf(PersonalAssetTaskStatus status);

struct PersonalAssetImageGenerationState final {
    PersonalAssetGenerationPhase phase = PersonalAssetGenerationPhase::idle;
    std::vector<PersonalAssetImageModelOption> options;
    std::optional<std::int64_t> selectedModelId;
    std::optional<PersonalAssetImageTask> task;
    std::optional<PersonalAssetState> refreshedAsset;
    std::exception_ptr error;
};

// "personal-asset-" + µs + "-" + µs, both read from the clock.
std::function<QString()> personalAssetKeyMaker(std::weak_ptr<platform::Clock> clock);

// The main-image generation of one asset open in the editor.
class PersonalAssetImageController : public QObject {
    Q_OBJECT
public:
    PersonalAssetImageController(std::shared_ptr<AssetLibraryRepository> repository, std::int64_t sourceAssetId,
                                 std::function<QString()> keyMaker, PersonalAssetTaskObserver observer = {},
                                 QObject* parent = nullptr);

    const PersonalAssetImageGenerationState& state() const { return m_state; }
    std::int64_t sourceAssetId() const { return m_sourceAssetId; }

    // Takes the asset's running or failed task as its own (status queued, running or failed).
    void adoptTask(const PersonalAssetState& asset);

    QCoro::Task<void> loadModels();
    bool selectModel(std::int64_t imageModelId);
    QCoro::Task<void> submitGeneration();
    // The refreshed asset after a successful task; none otherwise.
    QCoro::Task<std::optional<PersonalAssetState>> observeTask();
    QCoro::Task<PersonalAssetTaskReload> reloadTask();

signals:
    void stateChanged();

private:
    void setState(PersonalAssetImageGenerationState state);
    bool taskBlocks() const;  // the task is queued, running or unknown
    void fail(std::exception_ptr error);

    std::shared_ptr<AssetLibraryRepository> m_repository;
    std::int64_t m_sourceAssetId;
    std::function<QString()> m_keyMaker;
    PersonalAssetTaskObserver m_observer;
    PersonalAssetImageGenerationState m_state;
};

}  // namespace corvane
