/*
 * Turns the text before a field's caret into a mention query and floats the candidate list beside
 * that caret. The two detect functions share the caret and text segment checks but differ in how
 * they find the "@". showAtCaret creates the overlay or rebuilds it, then places it before showing
 * it, so the side it slides from is known by the first paint. The appearance runs as a chain of
 * single-shot timers that feed one progress value into the effect's opacity and offset, and a
 * later placement applies that value again.
 */
#include "app/workbench/kit/mention_candidate_overlay.h"

#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_dialog_route.h"
#include "app/workbench/core/prompt_document.h"
#include "app/workbench/kit/prompt_document_editor.h"

#include <QEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {

namespace {

constexpr qint64 kFrameMs = 16;

// Spans are half-open, so a position on a boundary belongs to the span that starts there. A
// position that no span covers counts as outside text.
bool insideTextSegment(const std::vector<PromptSpan>& spans, int position) {
    for (const auto& span : spans)
        if (span.start <= position && position < span.end) return !span.isMention();
    return false;
}

// A caret at 0 is refused because no "@" can stand before it; a caret at the very end of the text
// is accepted.
std::optional<int> collapsedCaret(const PromptEditingValue& value) {
    const auto& selection = value.selection;
    if (!selection.isCollapsed() || selection.base < 0) return std::nullopt;
    const int caret = selection.base;
    if (caret <= 0 || caret > value.text.size()) return std::nullopt;
    return caret;
}

}  // namespace

std::optional<MentionQuery> detectMentionQuery(const PromptEditingValue& value, const std::vector<PromptSpan>& spans) {
    const auto caret = collapsedCaret(value);
    if (!caret) return std::nullopt;
    static const QRegularExpression pattern(QStringLiteral("(^|[^@])@([^\\s@]*)$"));
    const QString before = value.text.left(*caret);
    const auto match = pattern.match(before);
    if (!match.hasMatch()) return std::nullopt;
    // Group 1 holds the character before the "@", or nothing at the start of the text, and is
    // skipped here. For "hi @bo" with the caret at 6, the match starts at 2 and group 1 is one
    // long, so the "@" is at 3.
    const int at = static_cast<int>(match.capturedStart(0) + match.capturedLength(1));
    if (!insideTextSegment(spans, at)) return std::nullopt;
    return MentionQuery{.start = at, .end = *caret, .text = match.captured(2)};
}

std::optional<MentionQuery> detectShotMentionQuery(const PromptEditingValue& value,
                                                   const std::vector<PromptSpan>& spans) {
    const auto caret = collapsedCaret(value);
    if (!caret) return std::nullopt;
    // The caret is at least 1 here, so the search index never turns negative, which Qt would count
    // from the end. In "a@@bo" with the caret at 5 this finds the "@" at 2, where the pattern of
    // detectMentionQuery matches nothing.
    const int at = static_cast<int>(value.text.lastIndexOf(u'@', *caret - 1));
    if (at < 0) return std::nullopt;
    const QString text = value.text.mid(at + 1, *caret - at - 1);
    if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); })) return std::nullopt;
    if (!insideTextSegment(spans, at)) return std::nullopt;
    return MentionQuery{.start = at, .end = *caret, .text = text};
}

WorkbenchAssetKind mentionKindOf(AssetLibraryAssetType kind) {
    switch (kind) {
    case AssetLibraryAssetType::scene: return WorkbenchAssetKind::scene;
    case AssetLibraryAssetType::prop: return WorkbenchAssetKind::prop;
    case AssetLibraryAssetType::character: break;
    }
    return WorkbenchAssetKind::character;
}

QString candidateCanonicalKey(const PromptAssetCandidate& candidate) {
    if (candidate.source == PromptAssetCandidateSource::personalLibrary)
        return QStringLiteral("personal::") + QString::number(candidate.sourceAssetId.value_or(0));
    return QStringLiteral("script_copy_asset:") + QString::number(candidate.assetId.value_or(0)) + QStringLiteral(":");
}

QString nextMentionId(const PromptDocument& document, const QString& prefix, int& counter) {
    const auto used = [&document](const QString& id) {
        return std::any_of(document.segments.begin(), document.segments.end(), [&](const PromptSegment& segment) {
            const auto* mention = std::get_if<PromptMention>(&segment);
            return mention && mention->mentionId == id;
        });
    };
    QString id;
    do {
        // The counter ends one past the number used, so the next call does not repeat an id whose
        // mention is not in the document yet. With prefix "m", counter 3 and "m3" taken, the
        // result is "m4" and the counter 5.
        id = prefix + QString::number(counter++);
    } while (used(id));
    return id;
}

void MentionCandidateOverlay::showAtCaret(QPointer<MentionCandidateOverlay>& overlay, QPlainTextEdit* field,
                                          MentionAutocompleteController* controller,
                                          const PromptAssetPickerConfig& config, platform::Clock* clock) {
    QWidget* box = field ? field->window() : nullptr;
    if (!box) return;
    // The window owns the overlay, and the QPointer turns null when it is deleted, so the next
    // call makes a new one. An existing overlay takes only the query and the highlight; its
    // controller, clock and other settings stay those of its creation.
    if (!overlay) overlay = new MentionCandidateOverlay(controller, config, box, clock);
    else overlay->rebuild(config.query, config.highlighted);
    const QRect local = field->cursorRect();
    overlay->place(QRect(field->viewport()->mapTo(box, local.topLeft()), local.size()));
    overlay->show();
}

QRect mentionOverlayGeometry(const QRect& caret, const QSize& box, int topInset, int bottomInset) {
    // 228 is the least width of 220 plus the margin of 8. The inner max keeps the bounds of the
    // clamp in order in a window narrower than 236.
    const int x = std::clamp(caret.left(), 8, std::max(8, box.width() - 228));
    // QRect's bottom is its last pixel row, hence the 1 before the gap of 4. A caret at top 500,
    // 20 high, gives 524; in a box 700 high the list would end at 844, so it moves up to 500 - 320
    // - 4 = 176.
    int y = caret.bottom() + 1 + 4;
    if (y + kMentionOverlayHeight > box.height() - bottomInset)
        y = std::max(topInset, caret.top() - kMentionOverlayHeight - 4);
    const int width = std::clamp(box.width() - x - 8, 220, 320);
    return {x, y, width, kMentionOverlayHeight};
}

MentionCandidateOverlay::MentionCandidateOverlay(MentionAutocompleteController* controller,
                                                 PromptAssetPickerConfig config, QWidget* window, platform::Clock* clock)
    : QFrame(window), m_effect(new AppTransitionEffect(this)), m_clock(clock) {
    setObjectName(QStringLiteral("prompt-asset-overlay"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_picker = new PromptAssetPicker(controller, std::move(config), this);
    column->addWidget(m_picker);
    keepFocusOff();
    if (!m_clock) {
        m_ownClock = std::make_unique<platform::QtClock>();
        m_clock = m_ownClock.get();
    }
    // Elevation 12: a soft black shadow a little below the surface; it moves and fades with it.
    m_effect->setShadow(AppShadow{.color = QColor(0, 0, 0, 150), .blur = 24, .radius = 10}, QPointF(0, 8));
    setGraphicsEffect(m_effect);
    startAppearing();
}

MentionCandidateOverlay::~MentionCandidateOverlay() = default;

void MentionCandidateOverlay::startAppearing() {
    if (AppMotion::duration(kAppearMs) == 0) {
        applyAppearance(1.0);
        return;
    }
    m_startedAt = m_clock->elapsed();
    applyAppearance(0.0);
    step();
}

// A frame about every 16 ms, the last one at the end of the duration itself.
void MentionCandidateOverlay::step() {
    // Progress comes from the elapsed time, not from a count of frames, so a late timer skips
    // ahead instead of stretching the motion. At 190 ms the next step is due in 10.
    const auto ran = (m_clock->elapsed() - m_startedAt).count();
    if (ran >= kAppearMs) {
        applyAppearance(1.0);
        return;
    }
    applyAppearance(AppMotion::curve().valueForProgress(static_cast<qreal>(ran) / kAppearMs));
    const auto next = std::chrono::milliseconds(std::min<qint64>(kFrameMs, kAppearMs - ran));
    m_ticker = m_clock->singleShot(next, this, [this] { step(); });
}

void MentionCandidateOverlay::applyAppearance(qreal t) {
    m_appearance = t;
    m_effect->setOpacity(t);
    m_effect->setOffset(QPointF(0, (1.0 - t) * (m_above ? kAppearShift : -kAppearShift)));
}

void MentionCandidateOverlay::rebuild(const QString& query, int highlighted) {
    m_picker->setInputs(query, highlighted);
    keepFocusOff();
}

void MentionCandidateOverlay::place(const QRect& caret) {
    const QWidget* box = parentWidget();
    if (!box) return;
    const QRect shown = mentionOverlayGeometry(caret, box->size());
    // Set before the appearance is applied again, since it decides the sign of the offset: halfway
    // through, the list is drawn 3 px lower when above the caret and 3 px higher when below.
    m_above = shown.top() < caret.top();
    setGeometry(shown);
    applyAppearance(m_appearance);
    raise();
}

void MentionCandidateOverlay::keepFocusOff() {
    setFocusPolicy(Qt::NoFocus);
    for (auto* child : findChildren<QWidget*>()) child->setFocusPolicy(Qt::NoFocus);
}

bool MentionCandidateOverlay::event(QEvent* event) {
    // Rows and lists the picker adds later keep off the focus too.
    if (event->type() == QEvent::ChildPolished || event->type() == QEvent::LayoutRequest) keepFocusOff();
    return QFrame::event(event);
}

void MentionCandidateOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(255, 255, 255, 26), 1));
    painter.setBrush(QColor::fromRgbF(0.141f, 0.141f, 0.149f));
    // The half-pixel inset centres the 1 px pen on whole pixels and keeps the border inside the
    // widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

}  // namespace corvane
