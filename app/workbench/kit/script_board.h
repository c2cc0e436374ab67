#pragma once

#include "app/workbench/core/workbench_asset.h"
#include "app/workbench/core/workbench_model_options.h"
#include "app/workbench/core/workbench_records.h"
#include "app/workbench/kit/mention_autocomplete_controller.h"
#include "app/workbench/kit/workbench_settings_dialog.h"

#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace corvane {

class PromptEditor;

class AppButton;
class AppTextArea;
class AppTextController;

enum class ScriptHistoryStatus { generating, generated, failed, cancelled };

// A generation request as the history shows it; copyId is the copy it produced or, once it
// ended without one, the copy it was asked for.
struct ScriptHistoryConversation final {
    std::int64_t conversationId = 0;
    QString title;
    ScriptHistoryStatus status = ScriptHistoryStatus::generating;
    std::optional<std::int64_t> copyId;
    qint64 createdAtMs = 0;

    bool operator==(const ScriptHistoryConversation&) const = default;
};

// The workbench's conversation entry as the history shows it.
ScriptHistoryConversation scriptHistoryConversationOf(const ScriptConversationEntry& entry);

// One card of the history: a copy, a conversation, or a conversation with its copy.
struct ScriptHistoryItem final {
    std::optional<ScriptCopySummary> copy;
    std::optional<ScriptHistoryConversation> conversation;
    qint64 timeMs = 0;
    std::optional<std::int64_t> targetCopyId;
    bool selected = false;

    QString key() const;
    QString title() const;
    QString kindText() const;                 // "重新生成" or "生成剧本"
    std::optional<QString> statusText() const;  // conversations only
    bool canReplicate() const { return targetCopyId.has_value() && copy.has_value(); }

    bool operator==(const ScriptHistoryItem&) const = default;
};

// The copies no conversation produced, and every conversation with its copy, oldest first.
std::vector<ScriptHistoryItem> buildScriptHistoryItems(const std::vector<ScriptCopySummary>& copies,
                                                       const std::vector<ScriptHistoryConversation>& conversations,
                                                       std::optional<std::int64_t> currentCopyId);

// "yyyy-MM-dd HH:mm" in local time.
QString scriptHistoryTimeText(qint64 msSinceEpoch);

// "已生成", or "已生成 · 副本" with the generation number of the first current copy.
QString scriptBoardHeading(const std::vector<ScriptCopySummary>& copies);

struct ScriptBoardState final {
    std::vector<ScriptCopySummary> copies;
    std::vector<ScriptHistoryConversation> conversations;
    std::optional<std::int64_t> currentCopyId;
    std::int64_t projectId = 0;  // with the current copy, whose assets the revision may mention
    bool busy = false;
    QString styleName;
    std::vector<WorkbenchModelOption> imageModels;
    std::optional<std::int64_t> imageModelId;
    std::vector<WorkbenchModelOption> videoModels;
    std::optional<std::int64_t> videoModelId;
    WorkbenchSettingsChoice videoSettings;  // the stored ratio, resolution and duration
    QString outlineTitle;
    QString outlineText;
    QString narratorVoiceName;
    std::vector<WorkbenchAsset> characters;
    std::vector<WorkbenchAsset> scenes;
    std::vector<WorkbenchAsset> props;
    std::int64_t characterCount = 0;
    std::int64_t sceneCount = 0;
    std::int64_t propCount = 0;
    QSet<QString> generatingAssetIds;
    QSet<QString> queuedAssetIds;
    QString nextText = QStringLiteral("生成分镜");
    // The assets step's own controls: "新增" and the generate button of each section, and cards
    // that offer edit and delete. The generate entries are indexed by WorkbenchAssetKind.
    bool editable = false;
    std::array<bool, 3> generateEnabled{};

    bool operator==(const ScriptBoardState&) const = default;
};

struct ScriptBoardHandlers {
    std::function<void(const QString& text, const std::vector<nlohmann::json>& mentions)> revisionTextChanged;
    MentionCandidateLoader projectAssetCandidates;  // what "@" in the revision lists
    std::function<QCoro::Task<void>(QString text)> regenerate;
    std::function<void()> uploadScriptFile;  // the script import of the first step
    std::function<void(QWidget* context)> openStyleMenu;
    std::function<void(std::int64_t)> imageModelChosen;
    std::function<void(std::int64_t)> switchCopy;
    std::function<void(std::int64_t)> replicateCopy;
    std::function<void(const WorkbenchSettingsChoice&)> videoSettingsChosen;  // the project's settings
    std::function<void()> next;
    std::function<void(const WorkbenchAsset&)> openAsset;
    std::function<void(const WorkbenchAsset&)> cancelQueuedAsset;
    // Shown only while the state is editable.
    std::function<void(WorkbenchAssetKind)> addAsset;
    std::function<void(WorkbenchAssetKind)> generateAll;
    std::function<void(const WorkbenchAsset&)> editAsset;
    std::function<void(const WorkbenchAsset&)> deleteAsset;
};

// The left panel: the history of copies and requests over the revision input and its controls.
class ScriptRevisionComposer : public QWidget {
    Q_OBJECT

public:
    static inline const QString kHint = QStringLiteral("请输入对当前剧本的修改要求…");
    static inline const QString kEmptyHistory = QStringLiteral("输入内容会记录在这里");

    ScriptRevisionComposer(const ScriptBoardHandlers* handlers, AppTextController* draft, QWidget* parent = nullptr);

    void setState(const ScriptBoardState& state);
    AppTextArea* input() const;
    PromptEditor* editor() const { return m_input; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuildHistory();
    void rebuildControls();

    const ScriptBoardHandlers* m_handlers;
    ScriptBoardState m_state;
    AppTextController* m_draft;
    AppTextController* m_busyText;  // shown read-only while busy, so the draft stays as typed
    PromptEditor* m_input;
    QVBoxLayout* m_history;
    QWidget* m_controls = nullptr;
    QVBoxLayout* m_column;
    bool m_shownBusy = false;
};

// The right panel: heading, outline, the three asset sections and the footer.
class ScriptResultBoard : public QWidget {
    Q_OBJECT

public:
    ScriptResultBoard(const ScriptBoardHandlers* handlers, QWidget* parent = nullptr);

    void setState(const ScriptBoardState& state);
    // Rows (AssetListRow) instead of cards, for a narrow board.
    void setRows(bool rows);
    bool showsRows() const { return m_rows; }

private:
    void openVideoSettings();

    const ScriptBoardHandlers* m_handlers;
    ScriptBoardState m_state;
    QVBoxLayout* m_column;
    QWidget* m_content = nullptr;
    bool m_rows = false;
};

// The script board with its composer: the composer beside the board from 900 wide, the
// composer above the board below that, and rows for cards below 600.
class ScriptBoardStepBody : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSideBySideFrom = 900;
    static constexpr int kRowsBelow = 600;

    ScriptBoardStepBody(ScriptBoardState state, ScriptBoardHandlers handlers, AppTextController* revisionDraft,
                        QWidget* parent = nullptr);

    void setState(const ScriptBoardState& state);
    ScriptRevisionComposer* composer() const { return m_composer; }
    ScriptResultBoard* board() const { return m_board; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange();

    ScriptBoardState m_state;
    ScriptBoardHandlers m_handlers;
    ScriptRevisionComposer* m_composer;
    ScriptResultBoard* m_board;
    QWidget* m_content;
    std::optional<bool> m_sideBySide;
};

}  // namespace corvane
