/*
 * Builds the export dialog: a tick row per episode, one for all of them, a notice, and the two
 * action buttons. The body edits its own copy of the candidates; a click changes that copy,
 * refresh() brings the rows and buttons in line with it, and then the page's callback is told.
 * Confirming hands the copy to the submission and closes the dialog, while the submission runs on.
 * Its running state sits in a flag keyed by project and selection, so a body whose selection
 * yields the same key shows it as submitting.
 */
#include "app/workbench/export/screens/export_dialog.h"

#include "app/core/crash_report_zone.h"
#include "app/ui/app_theme.h"
#include "app/ui/toast/app_toast.h"
#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_dialog.h"
#include "app/ui/widgets/app_dialog_route.h"
#include "app/ui/widgets/app_icon_view.h"
#include "app/ui/widgets/app_label.h"
#include "app/ui/widgets/app_text_paint.h"
#include "app/ui/widgets/app_tween.h"
#include "app/ui/widgets/desktop_style_scope.h"
#include "app/workbench/kit/workbench_icons.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {

namespace {

const QString kTitle = QStringLiteral("导出视频");
const QString kNoEpisodes = QStringLiteral("暂无可导出的剧集");
// The alpha 0x1F is about 12 percent, the strength of a fully tinted row; paintEvent scales it
// down while the tint fades.
const QColor kTint(0xC9, 0xA5, 0x6A, 0x1F);

QString allLabel(std::size_t count) { return QStringLiteral("全部剧集（共 %1 集）").arg(count); }

QString episodeLabel(const ExportEpisodeCandidate& candidate) {
    // The title goes in last, so a "%1" inside it is not taken for a placeholder by a later arg().
    return QStringLiteral("第 %1 集 · %2").arg(candidate.episodeNo).arg(candidate.title);
}

QWidget* divider(QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    // A plain child widget does not fill itself with its palette's window colour; without this the
    // line would stay invisible.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, appColor(AppPalette::kBorder));
    line->setPalette(palette);
    return line;
}

QColor mix(const QColor& from, const QColor& to, qreal t) {
    // Blends each channel, alpha included, on a straight line: t of 0 gives from, 1 gives to, and
    // an alpha going from 0 to 1 stands at 0.25 for t of 0.25. t is expected between 0 and 1.
    return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * t, from.greenF() + (to.greenF() - from.greenF()) * t,
                            from.blueF() + (to.blueF() - from.blueF()) * t,
                            from.alphaF() + (to.alphaF() - from.alphaF()) * t);
}

// Keeps the selection's flag set while its submission runs; the export reports its own failures.
QCoro::Task<void> followSubmission(QCoro::Task<WorkbenchCommandOutcome<>> running,
                                   std::weak_ptr<ExportSubmissionFlag> flag) {
    // Success and exception both have to reach the reset below; an exception leaving this
    // coroutine would keep the flag set and the selection locked as submitting.
    try {
        const WorkbenchCommandOutcome<> outcome = co_await std::move(running);
        Q_UNUSED(outcome);
    } catch (...) {
        // The export command shows what went wrong through the page's state.
    }
    // The flag is held weakly, so a running submission does not keep it alive; if it has gone,
    // there is nothing to reset.
    if (const auto alive = flag.lock()) alive->setState(false);
}

}  // namespace

const platform::FamilyProvider<ExportSubmissionFlag, QString> exportSubmissionFlagProvider{
    QStringLiteral("exportSubmissionFlag"),
    [](platform::ProviderRef&, const QString&) { return std::make_shared<ExportSubmissionFlag>(); }};

std::optional<QString> exportSubmissionKey(std::optional<std::int64_t> projectId,
                                           const std::vector<ExportEpisodeCandidate>& candidates) {
    // No operation key means no submission key either, and without one the confirm button stays
    // disabled. Otherwise project 12 gives "12|" followed by the operation's key text.
    const auto key = exportOperationKeyFor(projectId, candidates);
    if (!key) return std::nullopt;
    return QString::number(key->projectId) + u'|' + key->keyText;
}

// --- ExportEpisodeCheckboxRow ---

ExportEpisodeCheckboxRow::ExportEpisodeCheckboxRow(const QString& label, Look look, std::function<void(bool)> onChange,
                                                   QWidget* parent)
    : QAbstractButton(parent),
      m_look(look),
      m_onChange(std::move(onChange)),
      m_tint(new AppTween(0.0, kAnimationMs, this)),
      m_tick(new AppTween(0.0, kAnimationMs, this)) {
    setText(label);
    setAccessibleName(label);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    // Both tile looks share one height. The height is fixed while the width follows the layout.
    setFixedHeight(look == Look::row ? kRowHeight : kTileHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Both tweens repaint the row at each step; qOverload<> selects the update() without arguments
    // among its overloads.
    connect(m_tint, &AppTween::valueChanged, this, qOverload<>(&QWidget::update));
    connect(m_tick, &AppTween::valueChanged, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_onChange) m_onChange(!isChecked());
    });
}

void ExportEpisodeCheckboxRow::setTicked(bool ticked) {
    // refresh() calls this for every row on every change, so an unchanged row must return here and
    // not start its animation again.
    if (ticked == isChecked()) return;
    setChecked(ticked);
    animate();
}

void ExportEpisodeCheckboxRow::animate() {
    const double tick = isChecked() ? 1.0 : 0.0;
    // A ticked row keeps its tint even when disabled; an unticked one has it only while hovered
    // and enabled.
    const double tint = (isChecked() || (m_hovered && isEnabled())) ? 1.0 : 0.0;
    // A row not yet shown starts in its look; only a change the user sees moves.
    if (!isVisible()) {
        m_tick->jumpTo(tick);
        m_tint->jumpTo(tint);
        return;
    }
    m_tick->animateTo(tick);
    m_tint->animateTo(tint);
}

QSize ExportEpisodeCheckboxRow::sizeHint() const {
    const int size = m_look == Look::row ? 13 : 15;
    const QFont font = appTheme().text.body.withSize(size).font();
    // The height is the one fixed in the constructor; the width adds the margins, the box and the
    // gap to the text in its normal weight.
    return {int(10 + kBoxSize + 10 + textWidth(text(), font) + 10), height()};
}

void ExportEpisodeCheckboxRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal tint = m_tint->as<qreal>();
    const qreal tick = m_tick->as<qreal>();
    // The half pixel on each side keeps the antialiased edge inside the widget.
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool tile = m_look != Look::row;
    if (tint > 0) {
        p.setPen(Qt::NoPen);
        QColor fill = kTint;
        // Multiplying keeps the colour's own alpha as the ceiling: at a tint of 0.5 the fill has
        // about 6 percent.
        fill.setAlphaF(kTint.alphaF() * tint);
        p.setBrush(fill);
        p.drawRoundedRect(area, tile ? 8 : 6, tile ? 8 : 6);
    }
    const int inset = tile ? 16 : 10;
    const qreal box = m_look == Look::tile ? 18 : kBoxSize;
    const qreal radius = m_look == Look::tile ? 2 : 4;
    const QRectF boxRect(inset, (height() - box) / 2.0, box, box);
    const QColor accent = appColor(AppPalette::kAccent);
    const QColor grey = appColor(AppPalette::kMutedText);
    // The half opacity of a disabled row covers only the box and its tick. It is set back to 1
    // before the text, which shows the disabled state by its muted colour instead.
    p.setOpacity(isEnabled() ? 1.0 : 0.5);
    // Outline, fill and tick mark all follow the same tick value, so they change together from
    // grey and empty to accent and filled.
    p.setPen(QPen(mix(grey, accent, tick), m_look == Look::tile ? 2 : 1.4));
    QColor fill = accent;
    fill.setAlphaF(tick);
    p.setBrush(fill);
    // A pen is centred on its path, so the rectangle shrinks by 0.7, half the 1.4 pen, to keep the
    // outline within the box.
    p.drawRoundedRect(boxRect.adjusted(0.7, 0.7, -0.7, -0.7), radius, radius);
    if (tick > 0.01) {
        // The mark fades in from a transparent version of its own dark colour, so no other hue
        // shows on the way.
        QPen pen(mix(QColor(0x17, 0x15, 0x12, 0), QColor(0x17, 0x15, 0x12), tick), 1.8);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        const QPointF o = boxRect.topLeft();
        // The mark's points are given on a grid of 16 units and scaled to the box. For a box of 18
        // the factor is 1.125, so (4, 8.2) lands at (4.5, 9.225) from its corner.
        const qreal s = box / 16.0;
        p.drawPolyline(QPolygonF({o + QPointF(4 * s, 8.2 * s), o + QPointF(7 * s, 11 * s), o + QPointF(12 * s, 5.2 * s)}));
    }
    p.setOpacity(1.0);
    AppTextStyle style = appTheme().text.body.withSize(tile ? 15 : 13).withWeight(isChecked() ? 700 : 400);
    const QColor color = isEnabled() ? appColor(AppPalette::kMainText) : appColor(AppPalette::kMutedText);
    // The right margin equals the left inset. In the tile look, with inset 16 and box 18, the text
    // starts at 44, and a width of 300 leaves it 240.
    const qreal left = boxRect.right() + 10;
    paintElidedText(p, QRectF(left, 0, width() - left - inset, height()), text(), style.font(), color, 2);
}

void ExportEpisodeCheckboxRow::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    animate();
    QAbstractButton::enterEvent(event);
}

void ExportEpisodeCheckboxRow::leaveEvent(QEvent* event) {
    m_hovered = false;
    animate();
    QAbstractButton::leaveEvent(event);
}

void ExportEpisodeCheckboxRow::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    // The hover tint depends on isEnabled(), so a hovered row that refresh() disables or enables
    // needs its target computed again; no enter or leave event comes for that.
    if (event->type() == QEvent::EnabledChange) animate();
}

// --- ExportRuleNotice ---

ExportRuleNotice::ExportRuleNotice(bool narrow, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("workbench-export-rule-notice"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(8);
    row->addWidget(new AppIconView(AppGlyph::infoOutline, 16, appColor(AppPalette::kAccent), this), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(narrow ? 4 : 2);
    const AppTextStyle small = appTheme().text.smallBody.withSize(12);
    texts->addWidget(appLabel(QStringLiteral("导出内容确认"), small.withWeight(700).withColor(appColor(AppPalette::kMainText)), this));
    auto* rule = appLabel(QStringLiteral("按第三步固定顺序合并当前选择分集的可用视频"),
                          small.withColor(appColor(AppPalette::kMutedText)), this);
    // Without wrapping, the rule's full length would set the notice's minimum width, too much for
    // a narrow window.
    rule->setWordWrap(true);
    texts->addWidget(rule);
    // The stretch gives the texts all the width left beside the icon.
    row->addLayout(texts, 1);
}

void ExportRuleNotice::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0xC9, 0xA5, 0x6A, 0x55), 1));
    p.setBrush(QColor(0xC9, 0xA5, 0x6A, 0x14));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

// --- ExportDialogBody ---

ExportDialogBody::ExportDialogBody(platform::ProviderRef ref, ExportDialogInputs inputs, bool narrow, bool desktopTiles,
                                   QWidget* toastContext, QWidget* parent)
    : QWidget(parent),
      m_ref(ref),
      m_inputs(std::move(inputs)),
      m_candidates(m_inputs.state.exportEpisodes),
      m_narrow(narrow),
      m_toastContext(toastContext) {
    // The candidates above are copied out of m_inputs, since the inputs parameter has been moved
    // from by then. This requires m_inputs to be declared before m_candidates in the class, as
    // members are initialised in that order.
    setObjectName(QStringLiteral("workbench-export-dialog-body"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    using Look = ExportEpisodeCheckboxRow::Look;
    // A wide window uses compact rows whatever the theme; desktopTiles matters only for a narrow
    // one, where it chooses between the two tile looks.
    const Look look = !narrow ? Look::row : desktopTiles ? Look::desktopTile : Look::tile;

    if (narrow) {
        column->addWidget(appLabel(QStringLiteral("选择导出剧集"),
                                   appTheme().text.smallBody.withSize(12).withWeight(700).withColor(
                                       appColor(AppPalette::kMutedText)),
                                   this));
        column->addSpacing(8);
    }
    // This row exists even with no candidates, so refresh() can use it without a test; it is
    // disabled then.
    m_selectAll = new ExportEpisodeCheckboxRow(allLabel(m_candidates.size()), look,
                                               [this](bool selected) { selectAll(selected); }, this);
    m_selectAll->setObjectName(QString::fromLatin1(kExportSelectAllKey));
    column->addWidget(m_selectAll);
    if (narrow) column->addWidget(divider(this));
    if (m_candidates.empty()) {
        const int space = narrow ? 36 : 20;
        column->addSpacing(space);
        auto* empty = appLabel(kNoEpisodes, appTheme().text.body.withSize(13).withColor(appColor(AppPalette::kMutedText)), this);
        empty->setObjectName(QStringLiteral("workbench-export-empty"));
        empty->setAlignment(Qt::AlignCenter);
        column->addWidget(empty);
        column->addSpacing(space);
    }
    for (const auto& candidate : m_candidates) {
        // The number is copied into the row's callback, which outlives the loop. Rows report the
        // episode number, not the episode id, and toggle() searches by it.
        const std::int64_t number = candidate.episodeNo;
        auto* row = new ExportEpisodeCheckboxRow(episodeLabel(candidate), look,
                                                 [this, number](bool selected) { toggle(number, selected); }, this);
        row->setObjectName(QStringLiteral("workbench-export-episode-%1").arg(number));
        column->addWidget(row);
        // Rows are pushed in candidate order, and refresh() pairs the two lists by index. Neither
        // may be reordered or resized alone.
        m_rows.push_back(row);
    }
    if (!narrow) {
        column->addSpacing(8);
        column->addWidget(divider(this));
    }
    column->addSpacing(14);
    column->addWidget(new ExportRuleNotice(narrow, this));
    if (narrow) column->addSpacing(14);
    // The full-screen form is taller than its content: the room left stays below it.
    column->addStretch(1);

    // Both buttons are made without a parent because they do not sit in the body's layout:
    // showExportDialog passes them to the dialog as its actions.
    m_cancel = new AppButton(QStringLiteral("取消"), AppButtonVariant::text, AppButtonSize::medium);
    m_cancel->setObjectName(QString::fromLatin1(kExportCancelKey));
    connect(m_cancel, &QAbstractButton::clicked, m_cancel, [button = m_cancel] { AppDialogRoute::popFrom(button); });
    m_confirm = new AppButton(QStringLiteral("确认导出"), AppButtonVariant::primary, AppButtonSize::medium);
    m_confirm->setObjectName(QString::fromLatin1(kExportConfirmKey));
    if (narrow) m_confirm->setIcon(workbenchIcon(WorkbenchGlyph::download));
    connect(m_confirm, &QAbstractButton::clicked, this, [this] { confirm(); });
    // This comes last because it touches the rows and the confirm button, which must exist by now.
    // It also sets their first look, without animation as nothing is visible yet.
    refresh();
}

QSize ExportDialogBody::sizeHint() const {
    const QSize hint = QWidget::sizeHint();
    // In a wide window the dialog keeps one width however long the titles are; only the height
    // follows the content.
    return m_narrow ? hint : QSize(kWideWidth, hint.height());
}

bool ExportDialogBody::isSubmitting() const { return m_flag && m_flag->state(); }

void ExportDialogBody::watchFlag() {
    const auto key = exportSubmissionKey(m_inputs.state.projectId, m_candidates);
    // Returns when the key is unchanged and its flag is held, or when there is no key at all. An
    // unchanged key without a flag means an earlier read failed, so the read is tried again.
    if (key == m_watchedKey && (m_flag || !key)) return;
    m_watchedKey = key;
    // The old flag has to be let go first; otherwise the end of a submission for a former
    // selection would still refresh this body.
    if (m_flagConnection) disconnect(m_flagConnection);
    m_flag.reset();
    if (!key) return;
    try {
        m_flag = m_ref.read(exportSubmissionFlagProvider, *key);
    } catch (...) {
        return;  // the scope is going; nothing can be submitted any more
    }
    // With this as the receiver, the connection ends with the body even if the flag lives on.
    m_flagConnection = connect(m_flag.get(), &platform::NotifierBase::changed, this, [this] { refresh(); });
}

void ExportDialogBody::refresh() {
    // The key depends on the selection, so the flag is renewed before the submitting state is
    // read; the other way round would show the state of the previous selection.
    watchFlag();
    const bool submitting = isSubmitting();
    const bool hasCandidates = !m_candidates.empty();
    // all_of is true for an empty list, so hasCandidates keeps the row for all episodes unticked
    // when there are none.
    const bool allSelected = hasCandidates && std::all_of(m_candidates.begin(), m_candidates.end(),
                                                          [](const ExportEpisodeCandidate& c) { return c.selected; });
    // A ticked episode without a positive id cannot enable the export by itself. Ticked candidates
    // with ids 0 and 8 can be confirmed; one with id 0 alone cannot.
    const bool canExport = std::any_of(m_candidates.begin(), m_candidates.end(),
                                       [](const ExportEpisodeCandidate& c) { return c.selected && c.episodeId > 0; });
    m_selectAll->setTicked(allSelected);
    m_selectAll->setEnabled(hasCandidates && !submitting);
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        m_rows[i]->setTicked(m_candidates[i].selected);
        m_rows[i]->setEnabled(!submitting);
    }
    if (m_confirm) {
        m_confirm->setLabel(submitting ? QStringLiteral("提交中...") : QStringLiteral("确认导出"));
        m_confirm->setLoading(submitting);
        // Needs an exportable episode, a submission key and no running submission for the same
        // key.
        m_confirm->setEnabled(canExport && m_watchedKey && !submitting);
    }
}

void ExportDialogBody::toggle(std::int64_t episodeNo, bool selected) {
    for (auto& candidate : m_candidates) {
        // The loop goes on after a match, so every candidate with this number changes, and
        // inProgress is cleared whether it was ticked or unticked.
        if (candidate.episodeNo != episodeNo) continue;
        candidate.selected = selected;
        candidate.inProgress = false;
    }
    refresh();
    // The page is told after the body has refreshed, so the callback finds the dialog already in
    // its new state.
    if (m_inputs.onToggle) m_inputs.onToggle(episodeNo, selected);
}

void ExportDialogBody::selectAll(bool selected) {
    for (auto& candidate : m_candidates) {
        candidate.selected = selected;
        candidate.inProgress = false;
    }
    // One refresh after the loop brings all rows in line, and the page gets a single call rather
    // than one for each episode.
    refresh();
    if (m_inputs.onSelectAll) m_inputs.onSelectAll(selected);
}

void ExportDialogBody::confirm() {
    // Taken into a local first: closing the route may take the body with it, so the code after
    // popFrom uses only locals.
    const QPointer<QWidget> toastContext = m_toastContext;
    const auto key = exportSubmissionKey(m_inputs.state.projectId, m_candidates);
    bool started = key && m_inputs.submit;
    try {
        // The key is dereferenced only when it exists. A throwing read ends in the outer catch and
        // counts as not started.
        const auto flag = started ? m_ref.read(exportSubmissionFlagProvider, *key) : nullptr;
        // If the flag is already set, the same selection is being submitted elsewhere: no second
        // submission starts, yet started stays true, so the dialog closes without the failure
        // toast.
        if (flag && !flag->state()) {
            // Set before submit is called, so other bodies on the same key lock at once and a
            // repeated confirm is stopped by the test above.
            flag->setState(true);
            try {
                auto running = m_inputs.submit(ExportDialogResult{.episodes = m_candidates, .publishToSquare = false});
                // From here followSubmission has the duty of clearing the flag, after this dialog
                // has closed.
                runInZone(followSubmission(std::move(running), flag));
            } catch (...) {
                // submit threw before handing over a task, so nobody else would clear the flag.
                // The rethrow lets the outer catch record the failure.
                flag->setState(false);
                throw;
            }
        }
    } catch (...) {
        started = false;
    }
    // The dialog closes on success and failure alike; the toast therefore goes over the context
    // beneath it.
    AppDialogRoute::popFrom(this);
    if (!started && toastContext) showInfoToast(toastContext, QString::fromUtf8(kExportSubmitFailed));
}

// --- showExportDialog ---

AppDialogRoute* showExportDialog(QWidget* context, platform::ProviderRef ref, ExportDialogInputs inputs) {
    if (!context || !context->window()) return nullptr;
    // Measured once, at opening: a window resized later keeps the form it was given. A width of
    // exactly kDesktop counts as wide.
    const bool narrow = context->window()->width() < AppBreakpoints::kDesktop;
    // The context serves both as the place for the failure toast and as the body's first parent.
    auto* body = new ExportDialogBody(ref, std::move(inputs), narrow, DesktopStyleScope::desktopThemeApplies(context),
                                      context);
    auto* dialog = new AppDialog({.title = kTitle,
                                  .body = body,
                                  .actions = {body->cancelButton(), body->confirmButton()},
                                  .scrollable = true,
                                  .fullScreenOnNarrow = narrow});
    // The two forms carry different names, so a lookup by object name also tells which one is
    // open.
    dialog->setObjectName(QString::fromLatin1(narrow ? kExportFullScreenKey : kExportDialogKey));
    return AppDialogRoute::push(context, dialog, {.barrierDismissible = true, .barrierLabel = kTitle});
}

}  // namespace corvane
