/*
 * Connects a text area, a document model and an optional host controller, and offers a candidate
 * list while a mention is being typed. Typing goes from the field into the model, back to the
 * field if the model changed it, then to the host and the change callback. A host text that
 * differs goes the other way and rebuilds the model. Two flags stop programmatic updates from
 * being taken for user edits. Searches run asynchronously, and a generation number, raised by each
 * new search and each closing of the list, decides whether a result still counts.
 */
#include "app/workbench/kit/prompt_editor.h"

#include "app/ui/widgets/app_text_area.h"
#include "app/ui/widgets/app_text_controller.h"
#include "app/workbench/kit/mention_field_decorator.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {

namespace {

// Removes the same character that plainOffsetOf skips, which keeps the text and the caret handed
// to the host in agreement.
QString withoutPlaceholders(QString text) {
    text.remove(QChar(kMentionPlaceholder));
    return text;
}

// The part of next that differs from previous, after their longest common prefix and suffix.
QString changedPart(const QString& previous, const QString& next) {
    // From "a b" to "a @b" the prefix is 2 and the suffix 1, which leaves "@". A pure deletion
    // gives an empty string. Comparing code units instead of clusters is enough here, as the
    // result is only searched for one character.
    qsizetype prefix = 0;
    while (prefix < previous.size() && prefix < next.size() && previous[prefix] == next[prefix]) ++prefix;
    qsizetype suffix = 0;
    while (suffix < previous.size() - prefix && suffix < next.size() - prefix &&
           previous[previous.size() - 1 - suffix] == next[next.size() - 1 - suffix])
        ++suffix;
    return next.mid(prefix, next.size() - prefix - suffix);
}

// Fills one of the two ids according to the candidate's source and leaves the other empty, even if
// the candidate carries both.
PromptAssetReference referenceOf(const PromptAssetCandidate& candidate) {
    const bool personal = candidate.source == PromptAssetCandidateSource::personalLibrary;
    return {.assetId = personal ? std::nullopt : candidate.assetId,
            .sourceAssetId = personal ? candidate.sourceAssetId : std::nullopt,
            .kind = wireText(candidate.kind),
            .name = candidate.name,
            .canonicalRefKey = candidateCanonicalKey(candidate),
            .imageUrl = candidate.imageUrl};
}

}  // namespace

// The editor must exist when this is called, but it may be destroyed while the search is awaited,
// hence the QPointer and the arguments held by value.
QCoro::Task<void> refreshPromptEditorCandidates(QPointer<PromptEditor> editor, std::int64_t generation,
                                               MentionQuery query, std::optional<PromptAssetFilter> filter) {
    QPointer<MentionAutocompleteController> controller = editor->m_autocomplete;
    QList<PromptAssetCandidate> found;
    try {
        auto asking = controller->requestCandidates(query.text, filter);
        found = co_await std::move(asking);
    } catch (...) {
        // A failed search shows nothing; the list keeps what it had.
        co_return;
    }
    // The null test has to come first because the others read the editor. A result is dropped if a
    // newer search began, the list was closed, or the query changed in the meantime.
    if (!editor || generation != editor->m_requestGeneration || editor->m_activeQuery != query) co_return;
    editor->m_candidates = found;
    editor->m_highlight = 0;
    // With project assets the list is shown even when nothing was found; otherwise an empty result
    // closes it.
    if (found.isEmpty() && !editor->projectAssets()) {
        editor->closeList();
        co_return;
    }
    editor->showOverlay();
}

PromptEditor::PromptEditor(MentionCandidateLoader loader, PromptEditorConfig config, QWidget* parent)
    : QWidget(parent), m_config(std::move(config)), m_fieldText(new AppTextController(QString(), this)) {
    setObjectName(QStringLiteral("asset-mention-autocomplete"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_field = new AppTextArea({.controller = m_fieldText, .hint = m_config.hint, .readOnly = m_config.readOnly,
                               .textStyle = m_config.textStyle, .minLines = m_config.minLines,
                               .maxLines = m_config.maxLines},
                              this);
    column->addWidget(m_field);
    // Must precede rebuildField, which parses the host's text against these references.
    m_references = readPromptAssetReferences(nlohmann::json(m_config.initialReferences));
    // The loader gets the ids of the query in force when it is called, not of the one at start.
    if (!loader) loader = [](MentionCandidateRequest) -> QCoro::Task<PromptAssetCandidatePages> {
        co_return PromptAssetCandidatePages::empty();
    };
    // The controller keeps the loader, so the lambda checks through a QPointer whether the editor
    // still exists before reading its ids.
    QPointer<PromptEditor> self(this);
    m_autocomplete = new MentionAutocompleteController(
        [self, loader = std::move(loader)](MentionCandidateRequest request) {
            if (self) {
                request.projectId = self->m_config.query.projectId;
                request.scriptCopyId = self->m_config.query.scriptCopyId;
            }
            return loader(std::move(request));
        },
        this);
    if (auto* edit = m_field->plainTextEdit()) {
        m_decorator = new MentionFieldDecorator(edit);
        edit->installEventFilter(this);
        connect(edit, &QPlainTextEdit::cursorPositionChanged, this, &PromptEditor::onCaretMoved);
    }
    // Creates m_model, which the slots use without a null check, so it has to run before the edit
    // and host signals are connected. The caret slot is already connected, but m_applying holds it
    // back during the fill.
    rebuildField();
    connect(m_field, &AppTextField::changed, this, &PromptEditor::onFieldEdited);
    connect(m_field, &AppTextField::focusChanged, this, [this](bool focused) {
        if (focused) return;
        // Looks at the focus again on a later turn of the event loop, so a loss of focus that is
        // reversed at once does not close the list.
        QTimer::singleShot(0, this, [this] {
            if (!m_field->hasFieldFocus()) closeList();
        });
    });
    if (m_config.host) m_hostConnection = connect(m_config.host, &AppTextController::changed, this, &PromptEditor::onHostChanged);
    connect(m_autocomplete, &MentionAutocompleteController::changed, this, &PromptEditor::onAutocompleteChanged);
}

// The host is disconnected first so that its changes can no longer reach an editor being torn
// down. The overlay is deleted explicitly; if there is none, deleting null does nothing.
PromptEditor::~PromptEditor() {
    disconnect(m_hostConnection);
    m_autocomplete->dispose();
    delete m_overlay.data();
}

// The returned function reads m_references when it is called, so a changed reference name shows at
// the next rendering. A mention with no key, or with a key not in the map, falls back to its own
// nameSnapshot. The function must not outlive the editor, whose pointer it holds.
PromptLabel PromptEditor::fieldLabel() const {
    return [this](const PromptMention& mention) {
        const auto key = promptAssetKeyFor(mention);
        const auto found = key ? m_references.find(*key) : m_references.end();
        const QString name = found != m_references.end() ? found->second.name : mention.nameSnapshot;
        return name + QChar(kMentionPlaceholder);
    };
}

QString PromptEditor::plainText() const { return withoutPlaceholders(m_model->value().text); }

void PromptEditor::rebuildField() {
    const QString hostText = m_config.host ? m_config.host->text() : QString();
    const int hostCaret = m_config.host ? m_config.host->cursorPosition() : 0;
    // The model is replaced outright, with the host's text as the source; without a host the field
    // becomes empty.
    m_model = std::make_unique<PromptDocumentEditor>(parsePromptTextWithReferences(hostText, m_references), fieldLabel());
    const QString text = m_model->value().text;
    // The text is the model's own, so this only moves the caret from the host's plain offset to
    // the matching field offset.
    m_model->applyEditedValue({.text = text, .selection = PromptTextSelection::collapsed(fieldOffsetOf(text, hostCaret))});
    setFieldValue(m_model->value());
    // The next edit is compared with this text, so an "@" that came from the host does not count
    // as just typed.
    m_lastPlain = plainText();
    recomputeReferences();
}

void PromptEditor::setFieldValue(const PromptEditingValue& value) {
    // Setting text and cursor can emit the signals that lead to onFieldEdited and onCaretMoved.
    // The flag makes both return at once, so the model is not fed its own output.
    m_applying = true;
    m_fieldText->setValue(value.text, value.selection.extent);
    // setValue takes one position only, so a real selection is set through the cursor: first the
    // anchor at base, then the moving end at extent.
    if (auto* edit = m_field->plainTextEdit(); edit && value.selection.base != value.selection.extent) {
        QTextCursor cursor = edit->textCursor();
        cursor.setPosition(std::clamp(value.selection.base, 0, int(value.text.size())));
        cursor.setPosition(std::clamp(value.selection.extent, 0, int(value.text.size())), QTextCursor::KeepAnchor);
        edit->setTextCursor(cursor);
    }
    m_applying = false;
    decorate();
}

void PromptEditor::onCaretMoved() {
    // Keeps the model's selection where the user put it, so the next edit is read against it.
    auto* edit = m_field->plainTextEdit();
    // If the texts differ, the caret moved as part of an edit that onFieldEdited has yet to
    // process. The model must keep its earlier selection until then, because the change is worked
    // out from it.
    if (m_applying || !edit || edit->toPlainText() != m_model->value().text) return;
    const QTextCursor cursor = edit->textCursor();
    m_model->applyEditedValue({.text = m_model->value().text,
                               .selection = {.base = cursor.anchor(), .extent = cursor.position()}});
}

void PromptEditor::onFieldEdited() {
    if (m_applying) return;
    PromptEditingValue next{.text = m_fieldText->text(),
                            .selection = PromptTextSelection::collapsed(m_fieldText->cursorPosition())};
    m_model->applyEditedValue(next);
    // The field is rewritten only if the model changed the value. A backspace behind a mention
    // removes one character in the field but the whole mention in the model, so the shorter text
    // has to be put back.
    if (m_model->value().text != next.text || m_model->value().selection != next.selection) setFieldValue(m_model->value());
    else decorate();
    // The host is updated first, so the change callback run by afterTextChange finds it already
    // holding the new text.
    syncHost();
    afterTextChange();
}

void PromptEditor::syncHost() {
    if (!m_config.host) return;
    const QString plain = plainText();
    const int caret = plainOffsetOf(m_model->value().text, m_model->value().selection.extent);
    // Changing the host signals back to onHostChanged; the flag keeps that from rebuilding the
    // model in the middle of an edit.
    m_syncingHost = true;
    m_config.host->setValue(plain, caret);
    m_syncingHost = false;
}

void PromptEditor::onHostChanged() {
    if (m_syncingHost) return;
    // Equal text means that at most the host's caret moved. Rebuilding would parse the mentions
    // afresh for nothing.
    if (m_config.host && m_config.host->text() == plainText()) return;
    rebuildField();
    m_activeQuery.reset();
    closeList();
}

void PromptEditor::afterTextChange() {
    const auto query = detectMentionQuery(m_model->value(), m_model->spans());
    const QString plain = plainText();
    // Must be worked out before m_activeQuery and m_lastPlain are overwritten below. It lets a
    // search start only if this change brought in an "@" or a query was already active, so editing
    // elsewhere near an old "@" does not open the list.
    const bool typedAt = m_activeQuery.has_value() || changedPart(m_lastPlain, plain).contains(u'@');
    if (query != m_activeQuery) {
        m_activeQuery = query;
        if (query && typedAt && !m_config.readOnly) refreshCandidates();
        else closeList();
    } else if (query && m_overlay) {
        // The query is the same, so the open list is redrawn without another search.
        m_overlay->rebuild(query->text, m_highlight);
    }
    recomputeReferences();
    m_lastPlain = plain;
    if (m_config.onChanged) m_config.onChanged(plain, m_referenceList);
}

// Lists references in the order of their first mention, one per key. Mentions without a key, or
// whose key is not in m_references, are left out.
void PromptEditor::recomputeReferences() {
    std::vector<nlohmann::json> list;
    std::set<QString> seen;
    for (const auto& segment : m_model->document().segments) {
        const auto* mention = std::get_if<PromptMention>(&segment);
        if (!mention) continue;
        const auto key = promptAssetKeyFor(*mention);
        if (!key || !seen.insert(*key).second) continue;
        const auto found = m_references.find(*key);
        if (found == m_references.end()) continue;
        list.push_back(nlohmann::json::parse(toJson(found->second).dump()));
    }
    m_referenceList = std::move(list);
}

void PromptEditor::refreshCandidates() {
    if (!m_activeQuery) return;
    // Raising the number makes the result of any search still running count as outdated.
    const std::int64_t generation = ++m_requestGeneration;
    std::optional<PromptAssetFilter> filter;
    // A filter is sent only in project mode: the one chosen in the controller, or script copy
    // characters if none is set.
    if (projectAssets())
        filter = m_autocomplete->filter().value_or(
            PromptAssetFilter{.source = PromptAssetCandidateSource::scriptCopy, .kind = AssetLibraryAssetType::character});
    refreshPromptEditorCandidates(this, generation, *m_activeQuery, filter);
}

void PromptEditor::onAutocompleteChanged() {
    m_candidates = m_autocomplete->items();
    // The new list may be shorter than the old one, so a highlight past its end returns to the
    // first row.
    if (!m_candidates.isEmpty() && m_highlight >= m_candidates.size()) m_highlight = 0;
    // An empty list is closed only once the search has ended, and stays open in project mode.
    if (m_candidates.isEmpty() && !m_autocomplete->isSearching() && !projectAssets()) {
        if (m_overlay) closeList();
        return;
    }
    if (m_overlay && m_activeQuery) m_overlay->rebuild(m_activeQuery->text, m_highlight);
}

void PromptEditor::showOverlay() {
    if (!m_activeQuery) return;
    MentionCandidateOverlay::showAtCaret(
        m_overlay, m_field->plainTextEdit(), m_autocomplete,
        {.query = m_activeQuery->text,
         .projectAssets = projectAssets(),
         .highlighted = m_highlight,
         .onPick = [this](const PromptAssetCandidate& candidate) { pick(candidate); },
         .onHighlight = [this](int index) {
             // Remembers the row chosen in the overlay, so that Enter and the arrow keys carry on
             // from it.
             m_highlight = index;
             if (m_overlay && m_activeQuery) m_overlay->rebuild(m_activeQuery->text, index);
         }},
        m_config.clock);
}

// Raising the generation also discards a search in progress, which could otherwise open the list
// again. The active query is left as it is; callers that end the query reset it themselves.
void PromptEditor::closeList() {
    ++m_requestGeneration;
    if (m_overlay) {
        m_overlay->hide();
        // This can run inside the overlay's own onPick callback, so the object is hidden now and
        // deleted later. The pointer is cleared at once so that key handling stops treating the
        // list as open.
        m_overlay->deleteLater();
        m_overlay = nullptr;
    }
    m_candidates.clear();
    m_highlight = 0;
}

void PromptEditor::pick(const PromptAssetCandidate& candidate) {
    if (!m_activeQuery) return;
    const PromptAssetReference reference = referenceOf(candidate);
    const auto key = promptAssetKeyFor(reference.assetId ? std::optional(QString::number(*reference.assetId)) : std::nullopt,
                                       reference.sourceAssetId);
    if (!key) return;
    // Stored before the mention is inserted, because the label function looks the name up here
    // when the document is rendered.
    m_references[*key] = reference;
    // Ids the parse of the host's text gave ("shared:<key>:<n>") are skipped, so none repeats.
    const QString id = nextMentionId(m_model->document(), QStringLiteral("shared:") + *key + QStringLiteral(":"), m_mentionCounter);
    const bool personal = candidate.source == PromptAssetCandidateSource::personalLibrary;
    PromptMention mention{.mentionId = id,
                          .scriptAssetId = personal ? std::nullopt : std::optional(QString::number(candidate.assetId.value_or(0))),
                          .sourceAssetId = personal ? candidate.sourceAssetId : std::nullopt,
                          .kind = mentionKindOf(candidate.kind),
                          .origin = personal ? MentionOrigin::userInserted : MentionOrigin::systemGenerated,
                          .nameSnapshot = candidate.name,
                          .canonicalRefKey = reference.canonicalRefKey};
    const MentionQuery query = *m_activeQuery;
    // Selects the typed query without changing the text; replaceSelection then puts the mention in
    // its place and leaves the caret behind it.
    m_model->applyEditedValue({.text = m_model->value().text, .selection = {.base = query.start, .extent = query.end}});
    m_model->replaceSelection(mention);
    setFieldValue(m_model->value());
    // setFieldValue suppresses onFieldEdited, so the references, host, last text and callback are
    // brought up to date by hand here.
    recomputeReferences();
    syncHost();
    m_activeQuery.reset();
    // The candidate may be an element of m_candidates, which this call clears, so it must not be
    // read after this point.
    closeList();
    m_lastPlain = plainText();
    if (m_config.onChanged) m_config.onChanged(m_lastPlain, m_referenceList);
    m_field->editor()->setFocus();
}

void PromptEditor::decorate() {
    if (!m_decorator) return;
    const AppTextStyle base = m_config.textStyle.value_or(AppTextStyle{});
    auto references = &m_references;
    // The lookup answers from m_references: a key missing there gives nullopt, and a known one
    // passes on its imageUrl alone.
    m_decorator->setSpans(buildMentionTextSpans(m_model->value().text, m_model->document(), fieldLabel(), base,
                                                [references](const QString& key) -> std::optional<PromptAssetCandidate> {
                                                    const auto found = references->find(key);
                                                    if (found == references->end()) return std::nullopt;
                                                    return PromptAssetCandidate{.imageUrl = found->second.imageUrl};
                                                }));
}

bool PromptEditor::eventFilter(QObject* watched, QEvent* event) {
    // Keys are intercepted only while a list with candidates is open. Returning true below keeps
    // them from the text area, so Enter picks a row instead of adding a line break.
    if (event->type() != QEvent::KeyPress || !m_overlay || m_candidates.isEmpty()) return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const int count = static_cast<int>(m_candidates.size());
    switch (key->key()) {
    case Qt::Key_Down:
        m_highlight = (m_highlight + 1) % count;
        break;
    case Qt::Key_Up:
        // Adding count avoids a negative remainder: with three rows, going up from 0 gives (0 - 1
        // + 3) % 3 = 2.
        m_highlight = (m_highlight - 1 + count) % count;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        pick(m_candidates[std::clamp(m_highlight, 0, count - 1)]);
        return true;
    case Qt::Key_Escape:
        m_activeQuery.reset();
        closeList();
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
    if (m_activeQuery) m_overlay->rebuild(m_activeQuery->text, m_highlight);
    return true;
}

void PromptEditor::setHost(AppTextController* host) {
    if (host == m_config.host) return;
    disconnect(m_hostConnection);
    // Set before rebuildField, which reads text and caret from the configured host. A null host
    // empties the field.
    m_config.host = host;
    if (host) m_hostConnection = connect(host, &AppTextController::changed, this, &PromptEditor::onHostChanged);
    rebuildField();
}

void PromptEditor::setReadOnly(bool readOnly) {
    if (readOnly == m_config.readOnly) return;
    m_config.readOnly = readOnly;
    m_field->setReadOnly(readOnly);
    if (readOnly) {
        m_activeQuery.reset();
        closeList();
    }
}

void PromptEditor::setQuery(const PromptAssetQuery& query) {
    if (query == m_config.query) return;
    m_config.query = query;
    m_activeQuery.reset();
    // Candidates belong to the old ids. Closing before the reset means that changes reported by
    // the controller find no open list.
    closeList();
    m_autocomplete->reset();
}

void PromptEditor::setInitialReferences(const std::vector<nlohmann::json>& references) {
    if (references == m_config.initialReferences) return;
    m_config.initialReferences = references;
    // Replaces the whole map, including entries added by pick, and then parses the host's text
    // again against the new references.
    m_references = readPromptAssetReferences(nlohmann::json(references));
    rebuildField();
}

}  // namespace corvane
