#pragma once

#include "app/workbench/kit/prompt_asset_candidate.h"

#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace corvane {

class AppSpinner;
class MentionAutocompleteController;
class WorkbenchChoiceChip;

using PromptAssetPickAction = std::function<void(const PromptAssetCandidate&)>;
using PromptAssetHighlightAction = std::function<void(int index)>;

// One candidate: a 32 by 32 thumbnail, the name and a one-line description. The pointer entering
// it highlights it; a click picks it.
class PromptAssetCandidateRow : public QWidget {
    Q_OBJECT

public:
    PromptAssetCandidateRow(PromptAssetCandidate candidate, int index, bool highlighted,
                            PromptAssetHighlightAction onHighlight, PromptAssetPickAction onPick,
                            QWidget* parent = nullptr);

    const PromptAssetCandidate& candidate() const { return m_candidate; }
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    PromptAssetCandidate m_candidate;
    int m_index;
    bool m_highlighted;
    PromptAssetHighlightAction m_onHighlight;
    PromptAssetPickAction m_onPick;
};

// The scrolling list of one source's page, with a loading row at its end while the next page
// loads; scrolling to within 48 of the end asks for that page.
class PromptAssetCandidateList : public QScrollArea {
    Q_OBJECT

public:
    static constexpr int kLoadMoreDistance = 48;

    PromptAssetCandidateList(PromptAssetCandidateSource source, PromptAssetHighlightAction onHighlight,
                             PromptAssetPickAction onPick, std::function<void()> onLoadMore, QWidget* parent = nullptr);

    PromptAssetCandidateSource source() const { return m_source; }
    void show(const PromptAssetCandidatePage& page, int highlighted, bool loading);
    QList<PromptAssetCandidateRow*> rows() const { return m_rows; }
    bool showsLoadingRow() const { return m_loadingRow != nullptr; }

private:
    void onScrolled();

    PromptAssetCandidateSource m_source;
    PromptAssetHighlightAction m_onHighlight;
    PromptAssetPickAction m_onPick;
    std::function<void()> m_onLoadMore;
    PromptAssetCandidatePage m_page;
    bool m_loading = false;
    int m_shownHighlight = 0;
    int m_hoveredIndex = -1;
    QVBoxLayout* m_column;
    QList<PromptAssetCandidateRow*> m_rows;
    QWidget* m_loadingRow = nullptr;
};

struct PromptAssetPickerConfig {
    QString query;
    bool projectAssets = false;  // the editor lists the copy's assets too: the filter chips show
    int highlighted = 0;
    PromptAssetPickAction onPick;
    PromptAssetHighlightAction onHighlight;
};

// The list inside the @-mention overlay, 320 high: with the project's assets, a row of source
// chips and a row of kind chips above the candidates of the chosen source; without, the personal
// library's candidates (the copy's when the library has none).
class PromptAssetPicker : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 320;

    PromptAssetPicker(MentionAutocompleteController* controller, PromptAssetPickerConfig config,
                      QWidget* parent = nullptr);

    // A new query asks for its candidates (with the project's assets); a new highlight only redraws.
    void setInputs(const QString& query, int highlighted);
    PromptAssetCandidateSource source() const { return m_source; }
    AssetLibraryAssetType kind() const { return m_kind; }
    PromptAssetCandidateList* shownList() const { return m_list; }
    // The source of the page shown.
    PromptAssetCandidateSource shownSource() const;

private:
    void chooseSource(PromptAssetCandidateSource source);
    void chooseKind(AssetLibraryAssetType kind);
    void requestCandidates();
    void refresh();

    QPointer<MentionAutocompleteController> m_controller;
    PromptAssetPickerConfig m_config;
    PromptAssetCandidateSource m_source = PromptAssetCandidateSource::scriptCopy;
    AssetLibraryAssetType m_kind = AssetLibraryAssetType::character;
    QList<WorkbenchChoiceChip*> m_sourceChips;
    QList<WorkbenchChoiceChip*> m_kindChips;
    QVBoxLayout* m_column;
    PromptAssetCandidateList* m_list = nullptr;
    QWidget* m_empty;
    AppSpinner* m_emptySpinner;
    QLabel* m_emptyText;
};

}  // namespace corvane
