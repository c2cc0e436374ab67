#pragma once

#include "app/workbench/core/workbench_asset.h"
#include "app/workbench/core/workbench_records.h"
#include "app/workbench/kit/workbench_shot_selection.h"
#include "app/workbench/storyboard/screens/storyboard_step_actions.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class QVBoxLayout;

namespace corvane {

// The seven fields of a shot as its text card shows them, in display order.
struct ShotFieldTexts final {
    QString title;  // "分镜" and the shot number in two digits
    std::vector<std::pair<QString, QString>> fields;

    bool operator==(const ShotFieldTexts&) const = default;
    QString value(const QString& label) const;
};
ShotFieldTexts shotFieldTexts(const ScriptShot& shot, const std::vector<WorkbenchAsset>& scenes,
                              const std::vector<WorkbenchAsset>& characters, const std::vector<WorkbenchAsset>& props);

// The fields a finished edit sends: 画面 → visual, 台词 → dialogue, 推荐时长 (its "秒" dropped, a
// whole positive number of seconds) → durationSeconds; only those that differ from the shot.
nlohmann::json changedShotFields(const ScriptShot& shot, const std::map<QString, QString>& edits);

// "分镜剧本": the copy's shots episode by episode as text cards, edited in place, added, dragged
// into a new order and deleted one by one or in a batch, each change through the step's shot
// mutations. Only the editing state is kept here.
class StoryboardScriptSections : public QWidget {
    Q_OBJECT

public:
    StoryboardScriptSections(StoryboardStepActions actions, QWidget* parent = nullptr);

    void setEpisodes(std::vector<ScriptEpisode> episodes, std::vector<WorkbenchAsset> scenes,
                     std::vector<WorkbenchAsset> characters, std::vector<WorkbenchAsset> props);

    // The shots an episode shows: the dragged order while there is one, else its own.
    std::vector<ScriptShot> shownShots(const ScriptEpisode& episode) const;
    bool isReordering(std::int64_t episodeId) const { return m_reordering.contains(episodeId); }
    bool isEditing(std::int64_t shotId) const { return m_editing.contains(shotId); }
    const WorkbenchShotSelection& selection() const { return m_selection; }

    QCoro::Task<void> toggleEdit(std::int64_t episodeId, std::int64_t shotId);
    QCoro::Task<void> addShot(std::int64_t episodeId);
    QCoro::Task<void> reorder(std::int64_t episodeId, int from, int to);
    QCoro::Task<void> deleteShot(std::int64_t shotId);
    QCoro::Task<void> deleteSelectedShots(std::int64_t episodeId);
    void enterSelection(std::int64_t episodeId);
    void cancelSelection();
    void toggleSelected(std::int64_t shotId);
    void editField(std::int64_t shotId, const QString& label, const QString& text);

private:
    void rebuild();
    const ScriptEpisode* episode(std::int64_t episodeId) const;
    const ScriptShot* shot(std::int64_t shotId) const;
    bool inSelection(const ScriptEpisode& episode) const;
    QWidget* buildEpisode(const ScriptEpisode& episode);
    QWidget* buildShotCard(const ScriptEpisode& episode, const ScriptShot& shot, int index, int count);

    StoryboardStepActions m_actions;
    std::vector<ScriptEpisode> m_episodes;
    std::vector<WorkbenchAsset> m_scenes;
    std::vector<WorkbenchAsset> m_characters;
    std::vector<WorkbenchAsset> m_props;
    std::map<std::int64_t, std::vector<ScriptShot>> m_localOrder;
    std::set<std::int64_t> m_reordering;
    std::set<std::int64_t> m_editing;
    std::map<std::int64_t, std::map<QString, QString>> m_edits;
    WorkbenchShotSelection m_selection;  // keyed by episode number
    bool m_deleting = false;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_body = nullptr;
};

}  // namespace corvane
