#pragma once

#include "app/workbench/core/workbench_asset.h"
#include "app/workbench/kit/prompt_asset_picker.h"
#include "platform/clock.h"

#include <QFrame>
#include <QPointer>
#include <QRect>
#include <QSize>

#include <optional>

class QPlainTextEdit;

namespace corvane {

class AppTransitionEffect;

class MentionAutocompleteController;
struct PromptDocument;
struct PromptEditingValue;
struct PromptSpan;

// What follows an "@" in a field: the "@" at start, the caret at end, the text between.
struct MentionQuery final {
    int start = 0;
    int end = 0;
    QString text;

    bool operator==(const MentionQuery&) const = default;
};

// The prompt editor's rule: a collapsed caret after "@" + text without white space or "@",
// where the "@" does not follow another "@" and lies in a text segment (a mention's own "@"
// opens nothing).
std::optional<MentionQuery> detectMentionQuery(const PromptEditingValue& value, const std::vector<PromptSpan>& spans);
// The shot prompt editor's rule: the last "@" before the caret, with no white space after it,
// in a text segment.
std::optional<MentionQuery> detectShotMentionQuery(const PromptEditingValue& value, const std::vector<PromptSpan>& spans);

inline constexpr int kMentionOverlayHeight = 320;

// Where the list goes in its overlay box: below the caret, or above it when below would not fit,
// x within [8, width − 228], 220 to 320 wide.
QRect mentionOverlayGeometry(const QRect& caret, const QSize& box, int topInset = 0, int bottomInset = 0);

// The mention kind of a candidate's asset kind.
WorkbenchAssetKind mentionKindOf(AssetLibraryAssetType kind);
// "personal::" + the source asset id, else "script_copy_asset:" + the asset id + ":".
QString candidateCanonicalKey(const PromptAssetCandidate& candidate);
// prefix + the counter, counted up until no mention of the document has that id.
QString nextMentionId(const PromptDocument& document, const QString& prefix, int& counter);

// The candidate list's floating surface (dark, 10 px corners, the shadow of elevation 12) in the
// window's overlay. It appears over 200 ms on the app's curve, fading in while it slides 6 px
// toward its place from the caret's side; the motion runs on the given clock (Qt's timers when
// none), and with reduced motion it is in place at once. Nothing in it takes the focus, so the
// field keeps its caret and its keys while the user clicks a chip or a row, also while it moves.
class MentionCandidateOverlay : public QFrame {
    Q_OBJECT

public:
    static constexpr int kAppearMs = 200;
    static constexpr qreal kAppearShift = 6.0;

    MentionCandidateOverlay(MentionAutocompleteController* controller, PromptAssetPickerConfig config, QWidget* window,
                            platform::Clock* clock = nullptr);
    ~MentionCandidateOverlay() override;

    PromptAssetPicker* picker() const { return m_picker; }
    void rebuild(const QString& query, int highlighted);
    // Placed for the caret, given in the window's coordinates.
    void place(const QRect& caret);
    // The appearance from 0 (hidden, shifted toward the caret) to 1 (in place), eased.
    qreal appearance() const { return m_appearance; }
    const AppTransitionEffect* effect() const { return m_effect; }
    // The overlay of a field: made on first use in the field's window, else rebuilt; then placed
    // at the field's caret and shown.
    static void showAtCaret(QPointer<MentionCandidateOverlay>& overlay, QPlainTextEdit* field,
                            MentionAutocompleteController* controller, const PromptAssetPickerConfig& config,
                            platform::Clock* clock = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void keepFocusOff();
    void startAppearing();
    void step();
    void applyAppearance(qreal t);

    PromptAssetPicker* m_picker;
    AppTransitionEffect* m_effect;
    std::unique_ptr<platform::Clock> m_ownClock;
    platform::Clock* m_clock;
    platform::ClockTimer m_ticker;
    platform::Clock::Duration m_startedAt{0};
    qreal m_appearance = 1.0;
    bool m_above = false;  // placed above the caret: it rises into place instead of dropping
};

}  // namespace corvane
