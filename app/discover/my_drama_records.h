/*
 * Value records for the user's own project list and for deleting a project, with the functions
 * that read them from JSON. A page carries its projects together with the snapshot id and cursor
 * that the next request hands back, so all of it travels as one answer. The records compare member
 * by member, which lets a holder tell whether a new answer differs from what it has.
 */
#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace corvane {

enum class DramaWorkflowStep { script, assets, storyboard, preview, unknown };
enum class DramaLifecycleStatus { draft, completed };
enum class MyDramaCoverSource { defaultCover, exportFrame, storyboardFrame };
enum class DramaWorkCardVariant { myDramas, profileWorks };

// "DramaWorkflowStep.script", ...
QString toString(DramaWorkflowStep step);
QString toString(DramaLifecycleStatus status);
QString toString(MyDramaCoverSource source);
QString toString(DramaWorkCardVariant variant);
// 1 to 4 for the four steps; none for unknown.
std::optional<int> stepNumber(DramaWorkflowStep step);

struct MyDramaWorkflow {
    DramaWorkflowStep step = DramaWorkflowStep::script;
    DramaLifecycleStatus status = DramaLifecycleStatus::draft;

    bool operator==(const MyDramaWorkflow&) const = default;
};

struct MyDramaProject {
    qint64 projectId = 0;
    QString name;
    // No value and an empty string are different here, and operator== tells them apart.
    std::optional<QString> coverUrl;
    MyDramaWorkflow workflow;
    qint64 updatedAt = 0;  // seconds since the epoch
    qint64 episodeCount = 0;
    // Absent is not zero: a count of 0 and no count compare unequal.
    std::optional<qint64> viewCount;
    std::optional<qint64> copyCount;
    int resumeStep = 1;

    bool operator==(const MyDramaProject&) const = default;
};

struct MyDramaProjectPage {
    std::vector<MyDramaProject> items;
    QString querySnapshotId;
    // Separate from hasMore: MyDramasNotifier::canLoadMore wants both, so hasMore without a cursor
    // still ends the paging.
    std::optional<QString> nextCursor;
    bool hasMore = false;

    bool operator==(const MyDramaProjectPage&) const = default;
};

struct ProjectDeletePreflight {
    bool deletable = false;
    QString confirmationType;  // "normal" or "pending_publication"
    qint64 projectVersion = 0;

    bool operator==(const ProjectDeletePreflight&) const = default;
};

struct ProjectDeletion {
    qint64 projectId = 0;
    bool deleted = false;

    bool operator==(const ProjectDeletion&) const = default;
};

// The list's data object; a bad item fails the whole page with WorkbenchDataException naming
// the item's index and field.
MyDramaProjectPage parseMyDramaProjectPage(const nlohmann::json& data);
MyDramaProject parseMyDramaProject(const nlohmann::json& item, std::size_t index);
ProjectDeletePreflight parseProjectDeletePreflight(const nlohmann::json& data);
ProjectDeletion parseProjectDeletion(const nlohmann::json& data, qint64 requestedId);

}  // namespace corvane
