/*
 * Edits the prompt of one storyboard shot, with @ mentions of assets, and shows the referenced
 * assets as tiles. Typing goes from the field into a PromptDocumentEditor and from there into the
 * shot's stored draft; controller changes come back through follow, which binds the draft to the
 * model and refreshes the field and the tiles. The model decides text and selection, and
 * m_applying marks writes from model to field so that they are not taken for typing. m_activeQuery
 * is the mention query at the caret, while m_pickingQuery is the one the candidate list is open
 * for, so the list can be closed while the query still stands.
 */
#include "app/workbench/storyboard/prompt/shot_prompt_editor.h"

#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_label.h"
#include "app/ui/widgets/app_text_area.h"
#include "app/ui/widgets/app_text_controller.h"
#include "app/workbench/core/workbench_controller.h"
#include "app/workbench/core/workbench_controller_providers.h"
#include "app/workbench/core/workbench_providers.h"
#include "app/workbench/kit/mention_field_decorator.h"
#include "app/workbench/kit/prompt_candidate_loaders.h"
#include "app/workbench/storyboard/records/storyboard_drafts.h"
#include "app/workbench/storyboard/screens/storyboard_reference_tile.h"
#include "app/workbench/storyboard/storyboard_providers.h"
#include "app/workbench/storyboard/workbench_storyboard_controller.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace corvane {

namespace {

// How long the hover state outlasts the pointer leaving a tile. Reaching another tile within this
// time replaces the pending timer, so the state does not flicker between tiles.
constexpr auto kHoverGrace = std::chrono::milliseconds(150);
const QColor kInlineMentionColor{0x82, 0xE6, 0xCA};

// The document without the mentions drop picks, its neighbouring texts joined.
PromptDocument withoutMentions(const PromptDocument& document, const std::function<bool(const PromptMention&)>& drop) {
    std::vector<PromptSegment> kept;
    for (const auto& segment : document.segments) {
        if (const auto* mention = std::get_if<PromptMention>(&segment); mention && drop(*mention)) continue;
        const auto* text = std::get_if<PromptTextSegment>(&segment);
        // Empty texts are left out, so none remains before or between mentions.
        if (text && text->text.isEmpty()) continue;
        if (text && !kept.empty()) {
            // When a mention between two texts is dropped, the second text is appended to the
            // first: "a", mention, "b" ends as the single segment "ab".
            if (auto* previous = std::get_if<PromptTextSegment>(&kept.back())) {
                previous->text += text->text;
                continue;
            }
        }
        kept.push_back(segment);
    }
    return promptDocumentOf(std::move(kept));
}

// Collects script asset ids only; a mention that has just a personal library id adds nothing.
std::set<QString> linkedIdsOf(const PromptDocument& document) {
    std::set<QString> ids;
    for (const auto& reference : distinctPromptReferences(document))
        if (reference.mention.scriptAssetId) ids.insert(*reference.mention.scriptAssetId);
    return ids;
}

// Stored ids are trimmed for the comparison because the editor trims its own id on construction.
// The result points into the given state, so it is valid only while that state lives.
const StoryboardItem* storyboardOf(const WorkbenchState& state, const QString& id) {
    for (const auto& item : state.storyboardShots)
        if (item.id.trimmed() == id) return &item;
    return nullptr;
}

// A free coroutine that holds the editor and the controller through QPointer, since either may be
// destroyed while the search is awaited. The callback runs only after a successful search and only
// if the editor still exists.
QCoro::Task<void> refreshShotCandidates(QPointer<ShotPromptEditor> editor, QPointer<MentionAutocompleteController> controller,
                                        QString query, PromptAssetFilter filter, std::function<void()> arrived) {
    if (!controller) co_return;
    // Covers starting the search as well as awaiting it, so a failure at either point ends
    // quietly.
    try {
        auto asking = controller->requestCandidates(std::move(query), filter);
        co_await std::move(asking);
    } catch (...) {
        // A failed search shows nothing; the list keeps what it had.
        co_return;
    }
    if (editor && arrived) arrived();
}

}  // namespace

ShotPromptEditor::ShotPromptEditor(platform::ProviderRef ref, std::int64_t sessionKey, QString storyboardId,
                                   StoryboardPromptWorkspaceLayout placement, QWidget* parent)
    : QWidget(parent), m_ref(ref), m_sessionKey(sessionKey), m_storyboardId(storyboardId.trimmed()),
      m_placement(placement), m_controller(ref.read(workbenchControllerProvider, sessionKey)),
      m_clock(ref.read(workbenchClockProvider)), m_fieldText(new AppTextController(QString(), this)) {
    setObjectName(QStringLiteral("storyboard-shot-prompt-editor"));
    const auto loaders = ref.read(promptCandidateLoadersProvider);
    const MentionCandidateLoader loader = loaders->projectAssets;
    m_personalWatcher = loaders->personalAssetsById;
    QPointer<ShotPromptEditor> self(this);
    // The scope is filled in when a request is made, not when the loader is set up, so each search
    // carries the project and script copy bound at that moment.
    m_autocomplete = new MentionAutocompleteController(
        [self, loader](MentionCandidateRequest request) {
            if (self) {
                request.projectId = self->m_scope.first;
                request.scriptCopyId = self->m_scope.second;
            }
            return loader(std::move(request));
        },
        this);
    connect(m_autocomplete, &MentionAutocompleteController::changed, this, &ShotPromptEditor::onAutocompleteChanged);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* references = new QWidget(this);
    references->setObjectName(QStringLiteral("storyboard-prompt-references"));
    // The dialog gives the prompt little height, so its references stand in a row there.
    const bool inDialog = placement == StoryboardPromptWorkspaceLayout::detailDialog;
    m_tilesColumn = new QBoxLayout(inDialog ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, references);
    m_tilesColumn->setContentsMargins(0, 0, 0, 0);
    m_tilesColumn->setSpacing(10);
    m_noReferences = appLabel(QStringLiteral("在提示词中输入 @ 引用资产"),
                              {.size = 12, .color = appColor(AppPalette::kFaintText)}, references);
    m_tilesColumn->addWidget(m_noReferences);
    // Tiles are inserted ahead of the label and this stretch, which keeps them together on the
    // left.
    if (inDialog) m_tilesColumn->addStretch(1);

    m_field = new AppTextArea({.controller = m_fieldText, .hint = QStringLiteral("描述这个镜头，输入 @ 引用资产"),
                               .expands = placement == StoryboardPromptWorkspaceLayout::workspace});
    m_field->setObjectName(QStringLiteral("storyboard-prompt-field"));
    // Only the workspace layout creates m_area and m_toggle. In the dialog both stay null, which
    // is why setExpanded tests m_area before doing anything.
    if (placement == StoryboardPromptWorkspaceLayout::detailDialog) {
        column->addWidget(m_field, 1);
        column->addWidget(references);
    } else {
        auto* panel = new QWidget(this);
        panel->setObjectName(QStringLiteral("workbench-storyboard-prompt-panel"));
        panel->setAttribute(Qt::WA_StyledBackground);
        panel->setStyleSheet(QStringLiteral("#workbench-storyboard-prompt-panel { background: #1B1916; border: 1px solid "
                                            "rgba(255,255,255,0.08); border-radius: 4px; }"));
        auto* panelColumn = new QVBoxLayout(panel);
        panelColumn->setContentsMargins(10, 8, 10, 10);
        panelColumn->setSpacing(8);
        auto* header = new QHBoxLayout;
        header->addWidget(appLabel(QStringLiteral("分镜提示词"),
                                   {.size = 13, .weight = 800, .color = appColor(AppPalette::kMainText)}),
                          1);
        m_toggle = new AppButton(QStringLiteral("展开"), AppButtonVariant::text, AppButtonSize::small);
        m_toggle->setObjectName(QStringLiteral("storyboard-prompt-toggle"));
        connect(m_toggle, &QAbstractButton::clicked, this, [this] { setExpanded(!m_expanded); });
        header->addWidget(m_toggle);
        panelColumn->addLayout(header);
        m_area = new QWidget(panel);
        m_area->setObjectName(QStringLiteral("storyboard-prompt-collapsed"));
        auto* areaColumn = new QVBoxLayout(m_area);
        areaColumn->setContentsMargins(0, 0, 0, 0);
        areaColumn->addWidget(m_field);
        m_area->setFixedHeight(kCollapsedHeight);
        panelColumn->addWidget(m_area);
        column->addWidget(panel);
        // Below the prompt, so a reference's preview has room above its tile.
        column->addWidget(references);
        m_height.setDuration(220);
        m_height.setEasingCurve(QEasingCurve::OutCubic);
        // The animation drives the fixed height of m_area, so the layout below the prompt moves
        // along with it on each step.
        connect(&m_height, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& value) { m_area->setFixedHeight(value.toInt()); });
    }
    column->addStretch(1);
    // Without an inner plain text edit there is no decorator, no key handling and no caret
    // tracking; decorate and onCaretMoved check for this themselves.
    if (auto* edit = m_field->plainTextEdit()) {
        m_decorator = new MentionFieldDecorator(edit);
        edit->installEventFilter(this);
        connect(edit, &QPlainTextEdit::cursorPositionChanged, this, &ShotPromptEditor::onCaretMoved);
    }
    connect(m_field, &AppTextField::changed, this, &ShotPromptEditor::onFieldEdited);
    connect(m_field, &AppTextField::focusChanged, this, [this](bool focused) {
        if (focused) return;
        // Waits one turn of the event loop and asks again, so focus that leaves the field and
        // comes straight back, as when pick returns it, does not close the list.
        QTimer::singleShot(0, this, [this] {
            if (!m_field->hasFieldFocus()) closeList();
        });
    });
    connect(m_controller.get(), &platform::NotifierBase::changed, this, &ShotPromptEditor::follow);
    // Has to come last: follow reaches the autocomplete controller, the field, the decorator, the
    // tile layout and the empty label, all of which must exist by then.
    follow();
}

// Ends the hover timer, the library watch and the autocomplete controller before the child widgets
// go. The overlay is deleted here because its callbacks hold a plain pointer to this editor; with
// no list open the pointer is null and the delete does nothing.
ShotPromptEditor::~ShotPromptEditor() {
    m_hoverTimer = {};
    m_personalWatch.reset();
    m_autocomplete->dispose();
    delete m_overlay.data();
}

// Reads the controller's state anew on each call, so callers see the latest stored draft and must
// handle there being none.
std::optional<ShotPromptDraft> ShotPromptEditor::draft() const { return storyboardDraftIn(m_controller->currentState(), m_storyboardId); }

// Runs once at construction and then on each controller change, including changes that follow from
// this editor's own writes. It must therefore be harmless to repeat with unchanged data; bindDraft
// and rebuildReferences leave things alone when nothing differs.
void ShotPromptEditor::follow() {
    const WorkbenchState state = m_controller->currentState();
    const std::pair<std::int64_t, std::int64_t> scope{state.projectId.value_or(0), state.scriptCopyId.value_or(0)};
    if (scope != m_scope) {
        // Another project or script copy makes the open query and its candidates meaningless. The
        // new scope is set before the controller is reset, so a search started from here on
        // already uses the new ids.
        m_scope = scope;
        m_activeQuery.reset();
        m_pickingQuery.reset();
        closeList();
        m_autocomplete->reset();
    }
    // The assets are copied out of the local state. Pointers handed out by stepAsset end with this
    // refill and must not be kept across it.
    m_stepAssets.clear();
    for (const auto* list : {&state.personAssets, &state.sceneAssets, &state.propAssets})
        m_stepAssets.insert(m_stepAssets.end(), list->begin(), list->end());
    const auto found = state.storyboardDrafts.find(m_storyboardId);
    if (found == state.storyboardDrafts.end()) {
        // The first draft is made from the stored shot, once, after this frame.
        if (!m_askedForDraft) {
            // Set before the deferred call, so further changes arriving in the meantime do not
            // queue a second request.
            m_askedForDraft = true;
            QPointer<ShotPromptEditor> self(this);
            QTimer::singleShot(0, this, [self] {
                if (!self) return;
                // State is read again because time has passed since the call was queued: a draft
                // may have appeared, which must not be replaced, or the shot may be gone, in which
                // case nothing is created.
                const WorkbenchState now = self->m_controller->currentState();
                if (now.storyboardDrafts.contains(self->m_storyboardId)) return;
                if (const StoryboardItem* item = storyboardOf(now, self->m_storyboardId))
                    self->m_ref.read(workbenchStoryboardControllerProvider, self->m_sessionKey)->ensureStoryboardDraft(*item);
            });
        }
        // Gives the field an empty model to work with until a draft exists. Later rounds without a
        // draft keep that model, and storeDocument writes nothing in the meantime.
        if (!m_model) bindDraft(ShotPromptDraft{});
        return;
    }
    bindDraft(found->second);
    watchPersonalAssets(found->second.promptDocument);
}

// A mention keeps only the name it was made with; the library says what it is called now and
// what it looks like, also once the candidate picked for it is forgotten.
void ShotPromptEditor::watchPersonalAssets(const PromptDocument& document) {
    const std::set<std::int64_t> ids = mentionedPersonalAssetIds(document);
    // The watch depends only on the set of ids, so typing ordinary text or repeating a mention
    // keeps the running one. The previous watch is dropped before a new one starts.
    if (ids == m_personalIds) return;
    m_personalIds = ids;
    m_personalWatch.reset();
    if (!m_personalWatcher) return;
    QPointer<ShotPromptEditor> self(this);
    m_personalWatch = m_personalWatcher(QList<std::int64_t>(ids.begin(), ids.end()),
                                        [self](const std::map<std::int64_t, PromptAssetCandidate>& assets) {
                                            // Each answer replaces the whole map. An identical
                                            // answer is ignored, which spares the relabelling and
                                            // the rebuilding of the tiles.
                                            if (!self || assets == self->m_personal) return;
                                            self->m_personal = assets;
                                            self->relabelField();
                                            self->rebuildReferences();
                                        });
}

const PromptAssetCandidate* ShotPromptEditor::personalAsset(std::int64_t sourceAssetId) const {
    // What the library last answered wins over the candidate remembered from picking, because the
    // latter is a snapshot. Picks are found by their key: asset 42 is looked up as
    // "personalLibrary:42". The pointer leads into one of the two maps and ends when that entry is
    // replaced.
    if (const auto loaded = m_personal.find(sourceAssetId); loaded != m_personal.end()) return &loaded->second;
    const auto picked = m_picked.find(QStringLiteral("personalLibrary:") + QString::number(sourceAssetId));
    return picked == m_picked.end() ? nullptr : &picked->second;
}

PromptLabel ShotPromptEditor::fieldLabel() const {
    // The returned function looks names up when it is called, so one handed out earlier still
    // gives current names. It captures this editor and must not outlive it.
    return [this](const PromptMention& mention) {
        QString name;
        // A mention with a personal library id is named from that library alone, even if it also
        // has a script asset id.
        if (mention.sourceAssetId) {
            if (const PromptAssetCandidate* asset = personalAsset(*mention.sourceAssetId)) name = asset->name;
        } else if (mention.scriptAssetId) {
            if (const WorkbenchAsset* asset = stepAsset(*mention.scriptAssetId)) {
                name = asset->name;
            } else if (const auto picked = m_picked.find(QStringLiteral("scriptCopy:") + *mention.scriptAssetId);
                       picked != m_picked.end()) {
                name = picked->second.name;
            }
        }
        // If no name is found, the one stored in the mention is used. The placeholder character is
        // added in either case, so a label is one character longer than its name and text offsets
        // must count it.
        return (name.isEmpty() ? mention.nameSnapshot : name) + QChar(kMentionPlaceholder);
    };
}

const WorkbenchAsset* ShotPromptEditor::stepAsset(const QString& id) const {
    for (const auto& asset : m_stepAssets)
        if (asset.id == id) return &asset;
    return nullptr;
}

// The asset behind a mention's lookup key, found as for its label.
std::optional<PromptAssetCandidate> ShotPromptEditor::lookup(const QString& key) const {
    // Lookup keys begin with "personalLibrary:", unlike the tile ids made in rebuildReferences,
    // which begin with "personal:". A key whose rest is not a number finds nothing.
    const QString personal = QStringLiteral("personalLibrary:");
    if (key.startsWith(personal)) {
        bool ok = false;
        const std::int64_t id = key.mid(personal.size()).toLongLong(&ok);
        const PromptAssetCandidate* asset = ok ? personalAsset(id) : nullptr;
        return asset ? std::optional(*asset) : std::nullopt;
    }
    // The prefix "scriptCopy:" is 11 characters long, so mid(11) leaves the bare id. If the asset
    // is not among the step's assets, the search goes on to the picked candidates under the full
    // key.
    if (key.startsWith(QStringLiteral("scriptCopy:")))
        if (const WorkbenchAsset* asset = stepAsset(key.mid(11)))
            return PromptAssetCandidate{.name = asset->name, .imageUrl = asset->imageUrl.isEmpty() ? asset->thumbnailUrl : asset->imageUrl};
    if (const auto picked = m_picked.find(key); picked != m_picked.end()) return picked->second;
    return std::nullopt;
}

void ShotPromptEditor::bindDraft(const ShotPromptDraft& draft) {
    if (!m_model) {
        m_model = std::make_unique<PromptDocumentEditor>(draft.promptDocument, fieldLabel());
    } else if (m_model->document() != draft.promptDocument) {
        const PromptEditingValue current = m_model->value();
        const QString rendered = renderPromptDocument(draft.promptDocument, fieldLabel());
        // The document changed elsewhere. If it still renders to the text on screen, the current
        // value with its selection is carried over; otherwise its offsets would refer to different
        // text and the new model starts without it.
        m_model = std::make_unique<PromptDocumentEditor>(
            draft.promptDocument, fieldLabel(), current.text == rendered ? std::optional(current) : std::nullopt);
    }
    // Done even when the document is unchanged, because an asset may have a new name or picture.
    relabelField();
    rebuildReferences();
}

// Applies current asset names to the model. The field is written only if its text really differs,
// since writing it collapses any selection; otherwise refreshing the decoration is enough.
void ShotPromptEditor::relabelField() {
    if (!m_model) return;
    m_model->relabel(fieldLabel());
    if (m_model->value().text != m_fieldText->text()) setFieldValue(m_model->value());
    else decorate();
}

void ShotPromptEditor::setFieldValue(const PromptEditingValue& value) {
    // Writing the field sets off its change and caret signals. The flag makes onFieldEdited and
    // onCaretMoved ignore them, so the model's own value is not fed back as a user edit.
    m_applying = true;
    m_fieldText->setValue(value.text, value.selection.extent);
    m_applying = false;
    decorate();
}

void ShotPromptEditor::onCaretMoved() {
    auto* edit = m_field->plainTextEdit();
    // While text is being changed the caret can move before onFieldEdited has run. The edit and
    // the model then disagree on the text, and applying the caret would pair new offsets with old
    // text, so such moves are skipped.
    if (m_applying || !edit || !m_model || edit->toPlainText() != m_model->value().text) return;
    const QTextCursor cursor = edit->textCursor();
    // Anchor and position keep the direction of a selection: one dragged from 7 back to 3 gives
    // base 7 and extent 3.
    m_model->applyEditedValue({.text = m_model->value().text,
                               .selection = {.base = cursor.anchor(), .extent = cursor.position()}});
}

// The path of a user edit: the model takes the new value, the field is corrected if needed, the
// mention query is detected again and the document is stored. The order matters, since detection
// and storing read the model after the edit.
void ShotPromptEditor::onFieldEdited() {
    if (m_applying || !m_model) return;
    const PromptEditingValue next{.text = m_fieldText->text(),
                                  .selection = PromptTextSelection::collapsed(m_fieldText->cursorPosition())};
    m_model->applyEditedValue(next);
    // The model may settle on another text or selection than the field proposed; its answer is
    // then written back, so both agree before the query is detected.
    if (m_model->value().text != next.text || m_model->value().selection != next.selection) setFieldValue(m_model->value());
    else decorate();
    const auto query = detectShotMentionQuery(m_model->value(), m_model->spans());
    // Only a changed query starts a search or closes the list. An edit that leaves it as it was
    // keeps the list and the highlight.
    if (query != m_activeQuery) {
        m_activeQuery = query;
        if (!query) {
            m_pickingQuery.reset();
            closeList();
        } else {
            refreshCandidates(*query);
        }
    }
    storeDocument(m_model->document());
}

void ShotPromptEditor::storeDocument(const PromptDocument& document) {
    const auto current = draft();
    // Stops the loop between editor and controller: a document equal to the stored one is not
    // committed again. Without a draft there is nothing to change.
    if (!current || current->promptDocument == document) return;
    // The linked ids are computed afresh from the mentions, so deleting the last mention of a
    // script asset in the text also unlinks it.
    storeStoryboardDraft(m_controller->commitTarget(), m_storyboardId,
                         copyShotPromptDraft(*current, {.promptDocument = document, .linkedAssetIds = linkedIdsOf(document)}));
}

// Opens the list before the search answers, with the highlight back on the first row. Until a
// filter has been set, the search is for characters of the script copy.
void ShotPromptEditor::refreshCandidates(const MentionQuery& query) {
    m_pickingQuery = query;
    m_highlight = 0;
    showOverlay();
    const PromptAssetFilter filter = m_autocomplete->filter().value_or(
        PromptAssetFilter{.source = PromptAssetCandidateSource::scriptCopy, .kind = AssetLibraryAssetType::character});
    QPointer<ShotPromptEditor> self(this);
    // The query is captured by value and compared on arrival. If "a" is answered after the user
    // has typed on to "ab", the late answer does not redraw the list with the old query.
    refreshShotCandidates(this, m_autocomplete, query.text, filter, [self, query] {
        if (self && self->m_activeQuery == query && self->m_overlay) self->m_overlay->rebuild(query.text, self->m_highlight);
    });
}

void ShotPromptEditor::onAutocompleteChanged() {
    const auto& filter = m_autocomplete->filter();
    // Mirrors the page the list shows, because the arrow and Enter keys work on m_candidates. With
    // no source chosen it is empty, and those keys go to the text.
    m_candidates = filter && filter->source ? m_autocomplete->page(*filter->source).items : QList<PromptAssetCandidate>{};
    // A shorter page can leave the highlight past its end: row 4 of a new page with 3 entries goes
    // back to row 0.
    if (m_highlight >= m_candidates.size()) m_highlight = 0;
    if (m_overlay && m_pickingQuery) m_overlay->rebuild(m_pickingQuery->text, m_highlight);
}

void ShotPromptEditor::showOverlay() {
    if (!m_pickingQuery) return;
    MentionCandidateOverlay::showAtCaret(
        m_overlay, m_field->plainTextEdit(), m_autocomplete,
        {.query = m_pickingQuery->text,
         .projectAssets = true,
         .highlighted = m_highlight,
         .onPick = [this](const PromptAssetCandidate& candidate) { pick(candidate); },
         .onHighlight = [this](int index) {
             m_highlight = index;
             if (m_overlay && m_pickingQuery) m_overlay->rebuild(m_pickingQuery->text, index);
         }},
        m_clock.get());
}

void ShotPromptEditor::closeList() {
    if (m_overlay) {
        // Hidden at once but deleted later, since a click arrives here through the overlay's own
        // callback, which is still running. Clearing the pointer straight away makes eventFilter
        // treat the list as closed.
        m_overlay->hide();
        m_overlay->deleteLater();
        m_overlay = nullptr;
    }
}

void ShotPromptEditor::pick(const PromptAssetCandidate& candidate) {
    // The query the list was opened for comes first; the one at the caret serves when that has
    // been cleared.
    const std::optional<MentionQuery> query = m_pickingQuery ? m_pickingQuery : m_activeQuery;
    if (!query || !m_model || !draft()) return;
    const bool personal = candidate.source == PromptAssetCandidateSource::personalLibrary;
    // Remembered so that the mention has a name and picture before the library answers, or when
    // the asset is not among the step's assets.
    m_picked[candidateKey(candidate)] = candidate;
    const QString id = nextMentionId(m_model->document(), QStringLiteral("user:") + m_storyboardId + QStringLiteral(":"),
                                     m_mentionCounter);
    const PromptMention mention{
        .mentionId = id,
        .scriptAssetId = candidate.assetId ? std::optional(QString::number(*candidate.assetId)) : std::nullopt,
        .sourceAssetId = personal ? candidate.sourceAssetId : std::nullopt,
        .kind = mentionKindOf(candidate.kind),
        .origin = personal ? MentionOrigin::userInserted : MentionOrigin::systemGenerated,
        .nameSnapshot = candidate.name,
        .canonicalRefKey = candidateCanonicalKey(candidate)};
    // Selects the typed query so that the mention replaces it: a query from 4 to 7 loses exactly
    // those characters. Without this step the mention would be inserted beside the typed text.
    m_model->applyEditedValue({.text = m_model->value().text, .selection = {.base = query->start, .extent = query->end}});
    m_model->replaceSelection(mention);
    setFieldValue(m_model->value());
    // The field was written under m_applying, so onFieldEdited did not run and cannot clear the
    // queries. They are cleared here, before storing, so that nothing reopens the list for text
    // that is gone.
    m_activeQuery.reset();
    m_pickingQuery.reset();
    closeList();
    storeDocument(m_model->document());
    if (!m_referencesHovered) setReferencesHovered(true);
    rebuildReferences();
    // Choosing from the list can take focus away from the field; this lets typing continue after
    // the mention.
    m_field->editor()->setFocus();
}

// Takes a tile's id and changes only the stored draft. The text and the tiles catch up when follow
// binds that draft again.
void ShotPromptEditor::removeReference(const QString& id) {
    const auto current = draft();
    if (!current) return;
    // Personal tiles are told apart by their prefix: "personal:42" loses 9 characters and leaves
    // 42. An unreadable number or an asset no longer mentioned changes nothing.
    if (id.startsWith(QStringLiteral("personal:"))) {
        bool ok = false;
        const std::int64_t sourceId = id.mid(9).toLongLong(&ok);
        if (!ok) return;
        const auto ids = mentionedPersonalAssetIds(current->promptDocument);
        if (!ids.contains(sourceId)) return;
        storeStoryboardDraft(m_controller->commitTarget(), m_storyboardId,
                             copyShotPromptDraft(*current, {.promptDocument = withoutMentions(current->promptDocument, [&](const PromptMention& m) {
                                                                       return m.sourceAssetId == sourceId;
                                                                   })}));
        return;
    }
    // One script asset can be the scene, a character, a prop and a linked asset at once, so its id
    // is taken out of each of these.
    ShotPromptDraftChanges changes;
    changes.sceneAssetId = current->sceneAssetId == id ? std::optional<QString>() : current->sceneAssetId;
    std::vector<QString> characters = current->characterAssetIds;
    std::erase(characters, id);
    changes.characterAssetIds = characters;
    std::vector<QString> props = current->propAssetIds;
    std::erase(props, id);
    changes.propAssetIds = props;
    std::set<QString> linked = current->linkedAssetIds;
    linked.erase(id);
    changes.linkedAssetIds = linked;
    changes.promptDocument = withoutMentions(current->promptDocument, [&](const PromptMention& m) {
        // Only mentions of system origin are removed, which includes script assets inserted by
        // pick. Mentions of the asset with another origin stay in the text.
        return m.origin == MentionOrigin::systemGenerated && m.scriptAssetId == id;
    });
    storeStoryboardDraft(m_controller->commitTarget(), m_storyboardId, copyShotPromptDraft(*current, changes));
}

void ShotPromptEditor::setExpanded(bool expanded) {
    if (expanded == m_expanded || !m_area) return;
    m_expanded = expanded;
    const int available = std::max(kCollapsedHeight, window()->height());
    const int collapsed = std::min(available, kCollapsedHeight);
    // Leaves 132 pixels of the window free: at a window height of 600 the prompt gets at most 468,
    // or kExpandedHeight if that is less. It does not become lower than when collapsed.
    const int target = expanded ? std::max(collapsed, std::min(available - 132, kExpandedHeight)) : collapsed;
    m_area->setObjectName(expanded ? QStringLiteral("storyboard-prompt-expanded") : QStringLiteral("storyboard-prompt-collapsed"));
    m_toggle->setLabel(expanded ? QStringLiteral("收起") : QStringLiteral("展开"));
    // Starts from the height shown now, so a click during a running animation turns it around from
    // where it is instead of jumping.
    m_height.stop();
    m_height.setStartValue(m_area->height());
    m_height.setEndValue(target);
    if (AppMotion::reducedMotion()) m_area->setFixedHeight(target);
    else m_height.start();
}

void ShotPromptEditor::setReferencesHovered(bool hovered) {
    m_referencesHovered = hovered;
}

// Redraws mention names and pictures without changing the text. Runs after each edit and
// relabelling, since the spans are built for one exact text.
void ShotPromptEditor::decorate() {
    if (!m_decorator || !m_model) return;
    std::vector<MentionTextSpan> spans = buildMentionTextSpans(
        m_model->value().text, m_model->document(), fieldLabel(), AppTextStyle{}, [this](const QString& key) { return lookup(key); });
    // The shot editor's pictures are keyed by the mention, and its names drawn in its own green.
    std::size_t mention = 0;
    std::vector<const PromptMention*> mentions;
    // Collects the mentions in the order of the model's spans, to be paired with the pictures
    // below.
    for (const auto& span : m_model->spans())
        if (const auto* m = std::get_if<PromptMention>(&span.segment)) mentions.push_back(m);
    for (auto& span : spans) {
        // A mention name is recognised by its weight of 700 or more, as ordinary text keeps the
        // default style passed in above.
        if (span.style.weight >= 700 && span.kind == MentionTextSpan::Kind::text) span.style.color = kInlineMentionColor;
        if (span.kind != MentionTextSpan::Kind::inlineImage) continue;
        // The first picture gets the first mention's id, the second the second's, and so on. This
        // relies on both lists having the same order and one picture per mention; pictures beyond
        // the last mention keep the key they came with.
        if (mention < mentions.size())
            span.key = QStringLiteral("storyboard-inline-mention-image-") + mentions[mention++]->mentionId;
    }
    m_decorator->setSpans(std::move(spans));
}

// Works out the list of references from the draft and replaces the tiles only if that list
// changed. Step assets come first in their own order, then the other mentions in the order of the
// document.
void ShotPromptEditor::rebuildReferences() {
    const auto current = draft();
    std::vector<ShotPromptReferenceView> views;
    // Keeps ids unique: a second view with the same id replaces the first in its place, so an
    // asset that is both linked and mentioned gets one tile.
    const auto place = [&views](ShotPromptReferenceView view) {
        for (auto& shown : views) {
            if (shown.id == view.id) {
                shown = std::move(view);
                return;
            }
        }
        views.push_back(std::move(view));
    };
    if (current) {
        // An asset counts as referenced if it is linked in the draft or mentioned in the prompt,
        // so linked assets get a tile even without a mention.
        std::set<QString> ids = current->linkedAssetIds;
        const auto references = distinctPromptReferences(current->promptDocument);
        for (const auto& reference : references)
            if (reference.mention.scriptAssetId) ids.insert(*reference.mention.scriptAssetId);
        for (const auto& asset : m_stepAssets)
            if (ids.contains(asset.id))
                place({.id = asset.id, .name = asset.name, .description = asset.description,
                       .imageUrl = asset.imageUrl.isEmpty() ? asset.thumbnailUrl : asset.imageUrl});
        for (const auto& reference : references) {
            const PromptMention& mention = reference.mention;
            if (mention.sourceAssetId) {
                const PromptAssetCandidate* asset = personalAsset(*mention.sourceAssetId);
                // Until the library answers the mention's own name stands for the asset.
                place({.id = QStringLiteral("personal:") + QString::number(*mention.sourceAssetId),
                       .name = asset ? asset->name : mention.nameSnapshot,
                       .description = asset ? asset->description : QString(),
                       .imageUrl = asset ? asset->imageUrl : QString()});
            } else if (mention.scriptAssetId) {
                if (const WorkbenchAsset* asset = stepAsset(*mention.scriptAssetId)) {
                    place({.id = asset->id, .name = asset->name, .description = asset->description,
                           .imageUrl = asset->imageUrl.isEmpty() ? asset->thumbnailUrl : asset->imageUrl});
                } else if (const auto picked = m_picked.find(QStringLiteral("scriptCopy:") + *mention.scriptAssetId);
                           picked != m_picked.end()) {
                    place({.id = *mention.scriptAssetId, .name = picked->second.name,
                           .description = picked->second.description, .imageUrl = picked->second.imageUrl});
                }
            }
        }
    }
    // Most keystrokes leave the references as they were. Returning here keeps the tiles alive,
    // along with their hover state.
    if (views == m_shownReferences && m_tiles.size() == views.size()) return;
    m_shownReferences = views;
    for (auto* tile : m_tiles) {
        // Removing a reference can lead here from the tile's own callback, so the tile is hidden
        // now and deleted once that call has returned.
        tile->hide();
        tile->deleteLater();
    }
    m_tiles.clear();
    QPointer<ShotPromptEditor> self(this);
    for (const auto& view : views) {
        StoryboardReferenceHooks hooks{
            .entered =
                [self] {
                    if (!self) return;
                    // Drops a pending timer left by another tile, which would otherwise clear the
                    // hover state while the pointer is on this one.
                    self->m_hoverTimer = {};
                    self->setReferencesHovered(true);
                },
            .left =
                [self] {
                    if (!self) return;
                    self->m_hoverTimer = self->m_clock->singleShot(kHoverGrace, self, [self] {
                        if (self) self->setReferencesHovered(false);
                    });
                }};
        // Copied for the remove callback, which runs long after the local list of views is gone.
        const QString id = view.id;
        auto* tile = new StoryboardReferenceTile({.id = view.id, .name = view.name, .imageUrl = view.imageUrl,
                                                  .secondLine = view.description},
                                                 QSize(96, 118), *m_clock, std::move(hooks),
                                                 [self, id] {
                                                     if (self) self->removeReference(id);
                                                 });
        // Counting from 0 places the new tiles in order, ahead of the empty label, the stretch and
        // old tiles still waiting for deletion.
        m_tilesColumn->insertWidget(static_cast<int>(m_tiles.size()), tile);
        m_tiles.push_back(tile);
    }
    m_noReferences->setVisible(views.empty());
}

// Sees the keys of the inner text edit before it does. Returning true consumes a key; all others
// go on to the field, so typing keeps narrowing the query while the list is open.
bool ShotPromptEditor::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (!m_overlay) {
        // With the list closed, Escape collapses the prompt, but only when the caret is not in a
        // mention query.
        if (key->key() == Qt::Key_Escape && !m_activeQuery && m_expanded) {
            setExpanded(false);
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }
    if (key->key() == Qt::Key_Escape) {
        // m_activeQuery is left in place, so the list stays closed until the query changes.
        m_pickingQuery.reset();
        closeList();
        return true;
    }
    const int count = static_cast<int>(m_candidates.size());
    // An empty list has nothing to choose, so Enter and the arrows act on the text as usual. This
    // also protects the remainder below from a zero count.
    if (count == 0) return QWidget::eventFilter(watched, event);
    switch (key->key()) {
    case Qt::Key_Down: m_highlight = (m_highlight + 1) % count; break;
    // Both directions wrap around. Adding count keeps the value from going negative: with 3
    // entries, Up from row 0 gives (0 - 1 + 3) % 3 = 2.
    case Qt::Key_Up: m_highlight = (m_highlight - 1 + count) % count; break;
    case Qt::Key_Return:
    case Qt::Key_Enter: pick(m_candidates[std::clamp(m_highlight, 0, count - 1)]); return true;
    default: return QWidget::eventFilter(watched, event);
    }
    if (m_overlay && m_pickingQuery) m_overlay->rebuild(m_pickingQuery->text, m_highlight);
    return true;
}

}  // namespace corvane
