#pragma once

#include "app/ui/app_theme.h"
#include "app/workbench/kit/mention_autocomplete_controller.h"
#include "app/workbench/kit/mention_candidate_overlay.h"
#include "app/workbench/kit/prompt_asset_references.h"
#include "app/workbench/kit/prompt_document_editor.h"

#include <QPointer>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace corvane {

class AppTextArea;
class AppTextController;
class MentionFieldDecorator;

enum class AssetMentionCandidateSourceKind { projectPromptAssets, personalAssets };

struct PromptAssetQuery final {
    AssetMentionCandidateSourceKind sourceKind = AssetMentionCandidateSourceKind::personalAssets;
    std::int64_t projectId = 0;
    std::int64_t scriptCopyId = 0;

    bool operator==(const PromptAssetQuery&) const = default;
};

using PromptEditorChanged = std::function<void(const QString& plainText, const std::vector<nlohmann::json>& references)>;

struct PromptEditorConfig {
    AppTextController* host = nullptr;  // the plain text, mentions as "@" + name; the caller's
    std::vector<nlohmann::json> initialReferences;
    PromptAssetQuery query;
    PromptEditorChanged onChanged;
    bool readOnly = false;
    QString hint;
    std::optional<AppTextStyle> textStyle;
    int minLines = 3;
    int maxLines = 6;
    platform::Clock* clock = nullptr;  // the candidate list's motion; Qt's timers when none
};

// A prompt field in which "@" opens the list of assets that can be mentioned. It keeps a prompt
// document behind the field, hands its host the plain text and the referenced assets, and
// inserts and deletes each mention as one unit.
class PromptEditor : public QWidget {
    Q_OBJECT

public:
    // loader: the candidates of the query's source kind (the copy's prompt assets, or the
    // personal library alone); the query's ids are added to each request.
    PromptEditor(MentionCandidateLoader loader, PromptEditorConfig config, QWidget* parent = nullptr);
    ~PromptEditor() override;

    AppTextArea* field() const { return m_field; }
    AppTextController* host() const { return m_config.host; }
    MentionAutocompleteController* autocomplete() const { return m_autocomplete; }
    MentionCandidateOverlay* overlay() const { return m_overlay; }
    MentionFieldDecorator* decorator() const { return m_decorator; }
    const PromptDocument& document() const { return m_model->document(); }
    const std::optional<MentionQuery>& activeQuery() const { return m_activeQuery; }
    const QList<PromptAssetCandidate>& candidates() const { return m_candidates; }
    int highlighted() const { return m_highlight; }
    const std::vector<nlohmann::json>& references() const { return m_referenceList; }

    // Another host controller: the field is rebuilt from its text.
    void setHost(AppTextController* host);
    void setReadOnly(bool readOnly);
    // Another source kind or other ids reset the candidates.
    void setQuery(const PromptAssetQuery& query);
    void setInitialReferences(const std::vector<nlohmann::json>& references);
    void pick(const PromptAssetCandidate& candidate);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend QCoro::Task<void> refreshPromptEditorCandidates(QPointer<PromptEditor> editor, std::int64_t generation,
                                                          MentionQuery query, std::optional<PromptAssetFilter> filter);

    PromptLabel fieldLabel() const;
    void rebuildField();
    void setFieldValue(const PromptEditingValue& value);
    void onFieldEdited();
    void onCaretMoved();
    void onHostChanged();
    void syncHost();
    void afterTextChange();
    void refreshCandidates();
    void onAutocompleteChanged();
    void showOverlay();
    void closeList();
    void decorate();
    void recomputeReferences();
    QString plainText() const;
    bool projectAssets() const { return m_config.query.sourceKind == AssetMentionCandidateSourceKind::projectPromptAssets; }

    PromptEditorConfig m_config;
    AppTextController* m_fieldText;
    AppTextArea* m_field;
    MentionFieldDecorator* m_decorator = nullptr;
    std::unique_ptr<PromptDocumentEditor> m_model;
    PromptAssetReferences m_references;
    int m_mentionCounter = 0;
    bool m_applying = false;
    bool m_syncingHost = false;
    std::optional<MentionQuery> m_activeQuery;
    QList<PromptAssetCandidate> m_candidates;
    int m_highlight = 0;
    QPointer<MentionCandidateOverlay> m_overlay;
    std::int64_t m_requestGeneration = 0;
    std::vector<nlohmann::json> m_referenceList;
    QString m_lastPlain;
    MentionAutocompleteController* m_autocomplete;
    QMetaObject::Connection m_hostConnection;
};

}  // namespace corvane
