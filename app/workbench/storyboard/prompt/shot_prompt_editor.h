#pragma once

#include "app/workbench/core/shot_prompt_draft.h"
#include "app/workbench/core/workbench_asset.h"
#include "app/workbench/kit/mention_autocomplete_controller.h"
#include "app/workbench/kit/mention_candidate_overlay.h"
#include "app/workbench/kit/prompt_candidate_loaders.h"
#include "app/workbench/kit/prompt_document_editor.h"
#include "app/workbench/storyboard/screens/storyboard_step_actions.h"
#include "platform/clock.h"
#include "platform/provider_scope.h"

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QLabel;
class QBoxLayout;
class QVBoxLayout;

namespace corvane {

class AppButton;
class AppTextArea;
class AppTextController;
class MentionFieldDecorator;
class StoryboardReferenceTile;
class WorkbenchController;
struct StoryboardItem;

// One asset the prompt refers to, as its tile shows it: "personal:<id>" for a library asset,
// else the script asset id.
struct ShotPromptReferenceView final {
    QString id;
    QString name;
    QString description;
    QString imageUrl;

    bool operator==(const ShotPromptReferenceView&) const = default;
};

// The prompt of one storyboard shot with @-mentions of the copy's and the user's assets and the
// assets it refers to. Every edit goes into the shot's draft in the page's workbench state, which
// the shot's video generation sends; it reads the draft itself, so it can sit in any container.
class ShotPromptEditor : public QWidget {
    Q_OBJECT

public:
    static constexpr int kCollapsedHeight = 216;
    static constexpr int kExpandedHeight = 520;

    ShotPromptEditor(platform::ProviderRef ref, std::int64_t sessionKey, QString storyboardId,
                     StoryboardPromptWorkspaceLayout placement = StoryboardPromptWorkspaceLayout::workspace,
                     QWidget* parent = nullptr);
    ~ShotPromptEditor() override;

    QString storyboardId() const { return m_storyboardId; }
    AppTextArea* field() const { return m_field; }
    MentionAutocompleteController* autocomplete() const { return m_autocomplete; }
    MentionCandidateOverlay* overlay() const { return m_overlay; }
    MentionFieldDecorator* decorator() const { return m_decorator; }
    const QList<PromptAssetCandidate>& candidates() const { return m_candidates; }
    int highlighted() const { return m_highlight; }
    bool isExpanded() const { return m_expanded; }
    bool referencesHovered() const { return m_referencesHovered; }
    std::optional<ShotPromptDraft> draft() const;
    const std::vector<ShotPromptReferenceView>& shownReferences() const { return m_shownReferences; }
    // The references' tiles, in the order shown.
    const std::vector<StoryboardReferenceTile*>& referenceTiles() const { return m_tiles; }
    // The library assets the draft's prompt mentions, as the library has them now.
    const std::map<std::int64_t, PromptAssetCandidate>& mentionedPersonalAssets() const { return m_personal; }

    void pick(const PromptAssetCandidate& candidate);
    void removeReference(const QString& id);
    void setExpanded(bool expanded);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();
    void bindDraft(const ShotPromptDraft& draft);
    void relabelField();
    void watchPersonalAssets(const PromptDocument& document);
    const PromptAssetCandidate* personalAsset(std::int64_t sourceAssetId) const;
    PromptLabel fieldLabel() const;
    std::optional<PromptAssetCandidate> lookup(const QString& key) const;
    const WorkbenchAsset* stepAsset(const QString& id) const;
    void setFieldValue(const PromptEditingValue& value);
    void onFieldEdited();
    void onCaretMoved();
    void storeDocument(const PromptDocument& document);
    void refreshCandidates(const MentionQuery& query);
    void onAutocompleteChanged();
    void showOverlay();
    void closeList();
    void decorate();
    void rebuildReferences();
    void setReferencesHovered(bool hovered);

    platform::ProviderRef m_ref;
    std::int64_t m_sessionKey;
    QString m_storyboardId;
    StoryboardPromptWorkspaceLayout m_placement;
    std::shared_ptr<WorkbenchController> m_controller;
    std::shared_ptr<platform::Clock> m_clock;
    std::vector<WorkbenchAsset> m_stepAssets;  // the copy's characters, scenes and props
    std::pair<std::int64_t, std::int64_t> m_scope{0, 0};  // project and copy of the candidates

    AppTextController* m_fieldText;
    AppTextArea* m_field;
    QWidget* m_area = nullptr;
    AppButton* m_toggle = nullptr;
    QBoxLayout* m_tilesColumn = nullptr;  // a column in the workspace, a row in the dialog
    QLabel* m_noReferences = nullptr;
    MentionFieldDecorator* m_decorator = nullptr;
    std::unique_ptr<PromptDocumentEditor> m_model;
    bool m_applying = false;
    bool m_askedForDraft = false;
    std::optional<MentionQuery> m_activeQuery;
    std::optional<MentionQuery> m_pickingQuery;
    QList<PromptAssetCandidate> m_candidates;
    int m_highlight = 0;
    QPointer<MentionCandidateOverlay> m_overlay;
    std::map<QString, PromptAssetCandidate> m_picked;  // by candidate key
    PersonalAssetsByIdWatch m_personalWatcher;
    std::set<std::int64_t> m_personalIds;              // what the watch below follows
    std::unique_ptr<QObject> m_personalWatch;
    std::map<std::int64_t, PromptAssetCandidate> m_personal;  // by source asset id
    int m_mentionCounter = 0;
    bool m_expanded = false;
    bool m_referencesHovered = false;
    platform::ClockTimer m_hoverTimer;
    QVariantAnimation m_height;
    MentionAutocompleteController* m_autocomplete;
    std::vector<ShotPromptReferenceView> m_shownReferences;
    std::vector<StoryboardReferenceTile*> m_tiles;
};

}  // namespace corvane
