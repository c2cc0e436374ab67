/*
 * Shows one asset in a dialog and lets the user edit it, work on its image slots and go back to
 * earlier pictures. What the user changes lives in members and in two text controllers, while the
 * widgets are disposable: handlers update the members and call rebuild(), which deletes the
 * content and builds the wide or narrow tree again. layoutIn() has to supply an area first, since
 * rebuild() does nothing before that. Commands go out through the callbacks as coroutines: they
 * copy the callback and the shared alive flag, await the result, check the flag, and only then
 * touch the panel. Slots are numbered from 1 in callbacks and object names, but m_selected and
 * imageAt() count from 0.
 */
#include "app/workbench/assets/screens/asset_detail_panel.h"

#include "app/core/app_error.h"
#include "app/ui/app_theme.h"
#include "app/ui/toast/app_toast.h"
#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_confirm_dialog.h"
#include "app/ui/widgets/app_elided_label.h"
#include "app/ui/widgets/app_icon_button.h"
#include "app/ui/widgets/app_icon_view.h"
#include "app/ui/widgets/app_image.h"
#include "app/ui/widgets/app_input.h"
#include "app/ui/widgets/app_label.h"
#include "app/ui/widgets/app_scroll_style.h"
#include "app/ui/widgets/app_text_area.h"
#include "app/ui/widgets/app_text_controller.h"
#include "app/ui/widgets/fullscreen_layer.h"
#include "app/workbench/assets/asset_step_controller.h"
#include "app/workbench/kit/workbench_asset_image.h"
#include "app/workbench/kit/workbench_chips.h"
#include "app/workbench/kit/workbench_icons.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {

namespace {

constexpr int kFormWidth = 300;
// History entries are fixed at 258 px wide, so the column has 28 px to spare beside them.
constexpr int kHistoryWidth = 286;
// Fixed, so four tiles with their 10 px gaps need 4 * 176 + 3 * 10 = 734 px; buildWide() puts the
// grid in a scroll area for shorter windows.
constexpr int kTileHeight = 176;

// A function and not a constant, so the palette is read when a widget is built and not during
// static initialisation.
QColor accent() { return appColor(AppPalette::kAccent); }

// A box that runs its action on a tap inside it, with an accessible name.
class Tappable : public QWidget {
public:
    // An empty action is allowed and leaves a plain frame without the hand cursor. Grid tiles and
    // history entries that cannot be chosen use it that way.
    Tappable(std::function<void()> onTap, QWidget* parent = nullptr) : QWidget(parent), m_onTap(std::move(onTap)) {
        if (m_onTap) setCursor(Qt::PointingHandCursor);
    }
    // A width above 0 also switches on the input fill, because paintEvent() draws outline and fill
    // together or nothing.
    void setBorder(qreal width, QColor colour) {
        m_border = width;
        m_colour = colour;
        update();
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        m_pressed = event->button() == Qt::LeftButton;
        // Accepting the press makes this widget the one that gets the release, and keeps the click
        // from reaching the parent, even for a box without an action.
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // A tap needs the left press and the release both inside the box: pressing, dragging out
        // and letting go cancels it.
        const bool tap = m_pressed && rect().contains(event->position().toPoint());
        // Cleared before the action runs, so one press can lead to one tap at most.
        m_pressed = false;
        if (tap && m_onTap) m_onTap();
    }
    void paintEvent(QPaintEvent*) override {
        // With no border the box paints nothing at all, which is how the hero picture's tap area
        // stays invisible.
        if (m_border <= 0) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(m_colour, m_border));
        painter.setBrush(appColor(AppPalette::kInputFill));
        // A pen is centred on its path, so the rectangle moves in by half the width to keep the
        // whole stroke inside the widget: a 1.5 px border is inset by 0.75 px on each side.
        const qreal half = m_border / 2;
        painter.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), 8, 8);
    }

private:
    std::function<void()> m_onTap;
    bool m_pressed = false;
    qreal m_border = 0;
    QColor m_colour;
};

// The veil over a slot whose image is being made.
// A compact veil (the 64 px candidates) says it in fewer characters, so the text is not clipped.
QWidget* loadingOverlay(const QString& key, QWidget* parent, bool compact = false) {
    auto* veil = new QWidget(parent);
    veil->setObjectName(key);
    // Asks Qt to paint the style sheet background on this otherwise bare widget.
    veil->setAttribute(Qt::WA_StyledBackground);
    veil->setAttribute(Qt::WA_TransparentForMouseEvents);  // the picture under it stays tappable
    veil->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 150); border-radius: 8px;"));
    auto* column = new QVBoxLayout(veil);
    // On a 64 px thumbnail this leaves 60 px for the text, more than the style's default margins
    // would.
    if (compact) column->setContentsMargins(2, 2, 2, 2);
    auto* text = appLabel(compact ? QStringLiteral("生成中") : QStringLiteral("正在生成图片"),
                          AppTextStyle{.size = compact ? 11 : 12, .weight = 700, .color = Qt::white});
    text->setAlignment(Qt::AlignCenter);
    // The veil's style sheet has no selector and so applies to its children too; without this the
    // label would paint a second dark layer behind its text.
    text->setStyleSheet(QStringLiteral("background: transparent;"));
    column->addWidget(text);
    return veil;
}

// A rounded box painted with its fill and border; a style sheet here would restyle the inputs inside.
class FilledBox : public QWidget {
public:
    // A transparent border with radius 0, as the narrow page passes, gives a plain square-cornered
    // fill.
    FilledBox(QColor fill, QColor border, int radius) : m_fill(fill), m_border(border), m_radius(radius) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Alpha 0 stands for no outline, so Qt::transparent as the border drops the pen
        // altogether.
        painter.setPen(m_border.alpha() ? QPen(m_border, 1) : Qt::NoPen);
        painter.setBrush(m_fill);
        // The half pixel inset keeps the 1 px outline within the widget, where its outer half
        // would otherwise be cut off.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
    }

private:
    QColor m_fill;
    QColor m_border;
    int m_radius;
};

// A widget that keeps a child over its whole area.
class Overlaying : public QWidget {
public:
    using QWidget::QWidget;
    // Only registers the overlay and puts it on top. Its size comes from the next resizeEvent(),
    // so overlays are added while the tree is still being built, before the layout gives this
    // widget its final size.
    void addOverlay(QWidget* overlay) {
        overlay->setParent(this);
        // Held as QPointer, so an overlay deleted elsewhere turns null and is skipped on the next
        // resize.
        m_overlays.push_back(overlay);
        overlay->raise();
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        for (const auto& overlay : m_overlays)
            if (overlay) overlay->setGeometry(rect());
    }

private:
    std::vector<QPointer<QWidget>> m_overlays;
};

AppButton* smallButton(const QString& label, const QString& key, AppButtonVariant variant = AppButtonVariant::outline) {
    auto* button = new AppButton(label, variant, AppButtonSize::small);
    if (!key.isEmpty()) button->setObjectName(key);
    return button;
}

// Picks the text in three steps: the message of a validation failure itself, then the shared
// table's message, then the caller's own wording when the table has none. A null failure throws
// nothing here and goes straight to the table.
QString failureText(const std::exception_ptr& failure, const QString& otherwise) {
    // A validation failure of the workbench speaks to the user already; the table would only
    // say "check what you typed".
    try {
        // Rethrowing is how the type behind a stored exception_ptr can be examined, so it has to
        // stay inside this try.
        if (failure) std::rethrow_exception(failure);
    } catch (const WorkbenchValidationError& validation) {
        return validation.message();
    } catch (...) {
        // Any other failure takes the table's message below.
    }
    return userMessageForError(failure).value_or(otherwise);
}

}  // namespace

// The switch has no default, so a compiler can warn when a new kind is added without a title; the
// empty string below is for values outside the enumerators.
QString assetDetailTitle(WorkbenchAssetKind kind) {
    switch (kind) {
        case WorkbenchAssetKind::scene: return QStringLiteral("场景详情");
        case WorkbenchAssetKind::character: return QStringLiteral("角色详情");
        case WorkbenchAssetKind::prop: return QStringLiteral("道具详情");
    }
    return {};
}

// Only a scene is headed by its own name; the other kinds get a fixed caption. The caller passes
// m_current, so a name that is typed but not yet part of that asset does not show up here.
QString assetDetailHeading(const WorkbenchAsset& asset) {
    switch (asset.kind) {
        case WorkbenchAssetKind::scene: return asset.name;
        case WorkbenchAssetKind::character: return QStringLiteral("修改角色");
        case WorkbenchAssetKind::prop: return QStringLiteral("修改道具");
    }
    return {};
}

// Chooses between the full-area narrow page and a centred wide frame. For an area of 1920 x 1080
// the margins are 56 and 24, so the width is min(1808, 1810) = 1808 and the height min(1032, 934)
// = 934, placed 56 px from the left and 73 px from the top.
AssetDetailLayout assetDetailLayout(const QRect& area) {
    AssetDetailLayout layout;
    // Decided by width alone: a 599 px area is narrow however tall it is, and no margin or size
    // cap applies to it.
    if (area.width() < 600) {
        layout.narrow = true;
        layout.frame = area;
        return layout;
    }
    // Both limits must be met for the roomy margins. An area of 1300 x 700 is wide enough but too
    // low, so it is compact and gets a frame of 1276 x 676.
    layout.compact = !(area.width() >= 1200 && area.height() >= 800);
    const int mx = layout.compact ? 12 : 56;
    const int my = layout.compact ? 12 : 24;
    const int width = std::min(area.width() - 2 * mx, 1810);
    const int height = std::min(area.height() - 2 * my, 934);
    // The area's own origin is added, so the frame is centred in an area that does not start at
    // 0,0 as well.
    layout.frame = QRect(area.x() + (area.width() - width) / 2, area.y() + (area.height() - height) / 2, width, height);
    return layout;
}

// The current asset always appears exactly where the list has it, or first when the list lacks it:
// current A with the list B, C gives A, B, C, and an empty list gives just A.
std::vector<WorkbenchAsset> assetSwitcherEntries(const WorkbenchAsset& current, const std::vector<WorkbenchAsset>& list) {
    std::vector<WorkbenchAsset> entries = list;
    const auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& a) { return a.id == current.id; });
    // The list's copy may be older than the one on show, so it is replaced in place, which keeps
    // the order.
    if (it != entries.end()) *it = current;
    else entries.insert(entries.begin(), current);
    return entries;
}

AssetDetailPanel::AssetDetailPanel(AssetDetailPanelInput input, AssetDetailPanelCallbacks callbacks, QWidget* parent)
    : AppDialogContent(parent),
      m_input(std::move(input)),
      m_callbacks(std::move(callbacks)),
      m_name(new AppTextController({}, this)),
      m_description(new AppTextController({}, this)) {
    setObjectName(QStringLiteral("asset-detail-dialog"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Listens to the controller and not to the text area, because the area is replaced by each
    // rebuild() while the controller belongs to the panel.
    connect(m_description, &AppTextController::changed, this, [this] { updateCounter(); });
    // Fills the members only. No widget exists yet; the first layoutIn() builds them.
    resetFrom(m_input.asset);
}

// Coroutines still awaiting a command share this flag through their own shared_ptr, so they can
// read it after the panel is gone and stop before touching a member.
AssetDetailPanel::~AssetDetailPanel() { *m_alive = false; }

// Replaces everything the user can edit, the voice id included, so unsaved changes are dropped.
// Used for the first asset and when setInput() brings a different one; the caller does the
// rebuild.
void AssetDetailPanel::resetFrom(const WorkbenchAsset& asset) {
    m_current = asset;
    m_name->setText(asset.name);
    m_description->setText(assetDetailDescription(asset));
    // For a character the two detail texts hold the voice's name and its avatar url.
    m_voiceName = asset.detailText1;
    m_voiceAvatar = asset.detailText2;
    // The form carries the id as text, with an empty string for no voice.
    m_voiceId = asset.voiceId ? QString::number(*asset.voiceId) : QString();
    m_selected = mainImageIndex(asset);
    m_reference = resolveAssetPreviewImage(asset);
    m_error.reset();
}

// Called with fresh page data while the panel is open. With the same asset id only m_input
// changes, such as its tasks, siblings and model label, and m_current, the selection and the typed
// text stay; another id starts over from the new asset.
void AssetDetailPanel::setInput(AssetDetailPanelInput input) {
    // Has to be worked out before the move below empties input. It compares with m_current, the
    // asset on show, which switchTo() can have changed since the last input.
    const bool other = input.asset.id != m_current.id;
    m_input = std::move(input);
    if (other) resetFrom(m_input.asset);
    rebuild();
}

// Takes over an asset returned by a command, the text fields included. Unlike resetFrom() it
// leaves m_voiceId alone, so a caller that needs another id sets it afterwards, as switchTo()
// does.
void AssetDetailPanel::applyWhole(const WorkbenchAsset& asset) {
    m_current = asset;
    m_selected = mainImageIndex(asset);
    m_reference = resolveAssetPreviewImage(asset);
    m_error.reset();
    m_name->setText(asset.name);
    m_description->setText(assetDetailDescription(asset));
    m_voiceName = asset.detailText1;
    m_voiceAvatar = asset.detailText2;
}

// Gathers the unsaved edits from the controllers and members. Commands lay the result over
// m_current with toAsset(), so they work on what the user sees without m_current itself changing.
AssetDetailForm AssetDetailPanel::form() const {
    return {.name = m_name->text(), .description = m_description->text(), .voiceName = m_voiceName,
            .voiceAvatarUrl = m_voiceAvatar, .voiceId = m_voiceId, .referenceImageUrl = m_reference};
}

// Joins the page's task list with m_inFlight, the slots whose regenerate call this panel is still
// awaiting, so a slot can show as working from the moment the user confirms.
AssetSlotActivity AssetDetailPanel::slotActivity() const {
    return assetSlotActivity(m_current, m_input.scriptCopyId, m_input.tasks, m_inFlight);
}

// The index counts from 0, so callers holding a slot pass slot - 1. Anything outside the list
// gives an empty string: with two images, -1 and 2 both do, which lets callers treat a missing
// slot and a blank one alike.
QString AssetDetailPanel::imageAt(int index) const {
    const auto images = assetDetailImageList(m_current);
    return index >= 0 && static_cast<std::size_t>(index) < images.size() ? images[static_cast<std::size_t>(index)]
                                                                         : QString();
}

// Called with the space available and returns the frame to take. The widgets are rebuilt on the
// first call and when narrow or compact flips; going from 1900 to 1500 px at a height of 1000 px
// only changes the frame, so focus and scroll positions survive the resize.
QRect AssetDetailPanel::layoutIn(const QRect& area) {
    const AssetDetailLayout chosen = assetDetailLayout(area);
    // Compared before m_layout is overwritten on the next line.
    const bool changed = !m_content || chosen.narrow != m_layout.narrow || chosen.compact != m_layout.compact;
    m_layout = chosen;
    // Stored before the rebuild, which returns early while there is neither content nor an area.
    m_area = area;
    if (changed) rebuild();
    return chosen.frame;
}

void AssetDetailPanel::close() { AppDialogRoute::popFrom(this); }

void AssetDetailPanel::generate() {
    // The edited copy is complete before the callback runs, since generating closes this panel
    // first.
    const WorkbenchAsset edited = form().toAsset(m_current, imageAt(m_selected));
    if (m_callbacks.generate) m_callbacks.generate(edited);
}

// Selects an image the asset already holds, without telling the page; selectSlot() is the variant
// that also runs a command. With duplicate urls the first match wins, and an unknown url keeps the
// selection.
void AssetDetailPanel::chooseImageUrl(const QString& url) {
    const auto images = assetDetailImageList(m_current);
    const auto it = std::find(images.begin(), images.end(), url);
    if (it != images.end()) m_selected = static_cast<int>(it - images.begin());
    rebuild();
}

// Marks the slot as selected at once, then passes the choice to the page. If the command fails or
// returns nothing, the local selection stays.
QCoro::Task<void> AssetDetailPanel::selectSlot(int slot) {
    const int i = slot - 1;
    const QString entry = imageAt(i);
    // A blank slot has no picture to select. The narrow strip shows such slots as tappable
    // thumbnails, so the check is needed here.
    if (entry.trimmed().isEmpty()) co_return;
    m_selected = i;
    rebuild();
    // Copied into the coroutine frame, so the callable still exists if the dialog closes while its
    // task is running.
    auto call = m_callbacks.selectVideoReference;
    if (!call) co_return;
    // Taken before the first co_await; after it, this pointer may no longer be valid, and the flag
    // is what tells.
    const std::shared_ptr<bool> alive = m_alive;
    const WorkbenchAsset edited = form().toAsset(m_current, entry);
    std::optional<WorkbenchAsset> returned;
    try {
        QCoro::Task<std::optional<WorkbenchAsset>> running = call(edited, slot);
        returned = co_await std::move(running);
    } catch (...) {
        co_return;  // the command reported its failure
    }
    // The flag is tested first, ahead of anything that reads a member.
    if (!*alive || !returned) co_return;
    // Only the asset is replaced. The text controllers are not touched, so a name or description
    // being typed stays as it is.
    m_current = *returned;
    const int count = static_cast<int>(m_current.slotImageUrls.size());
    // The returned asset may have fewer slots than before: slot 4 with two urls left selects index
    // 1. The empty case is split off because std::clamp needs its upper bound not to be below the
    // lower one.
    m_selected = count == 0 ? 0 : std::clamp(slot - 1, 0, count - 1);
    m_reference = resolveAssetPreviewImage(m_current);
    rebuild();
}

// Slot 1 is the main image and takes the same path as the generate button, with no question asked.
// The other slots ask first, then run in the background while the panel stays open.
QCoro::Task<void> AssetDetailPanel::regenerateSlot(int slot) {
    if (slot == 1) {
        const WorkbenchAsset edited = form().toAsset(m_current, imageAt(0));
        if (m_callbacks.generate) m_callbacks.generate(edited);
        co_return;
    }
    const std::shared_ptr<bool> alive = m_alive;
    QCoro::Task<std::optional<bool>> asked = showAppConfirmDialog(
        this, {.title = QStringLiteral("确认重新生成图片？"), .message = QStringLiteral("将为该视图重新生成图片。"),
               .confirmLabel = QStringLiteral("确认重新生成")});
    const std::optional<bool> answer = co_await std::move(asked);
    // Dismissing the dialog yields no answer, which counts as a no.
    if (!*alive || !answer.value_or(false)) co_return;
    // Checked after the question and not before it, as the slot may have been started while the
    // dialog was open.
    if (m_inFlight.contains(slot)) co_return;
    const int count = static_cast<int>(assetDetailImageList(m_current).size());
    // The slot may lie past the end of the list: slot 4 with two images falls back to index 1, and
    // an empty list gives index 0, for which imageAt() returns an empty string.
    const int i = std::clamp(slot - 1, 0, std::max(count - 1, 0));
    // Must come before the rebuild, which reads the set through slotActivity() to draw the veil
    // and disable the buttons.
    m_inFlight.insert(slot);
    rebuild();
    const WorkbenchAsset edited = form().toAsset(m_current, imageAt(i));
    auto call = m_callbacks.regenerate;
    std::optional<WorkbenchAsset> returned;
    try {
        if (call) {
            QCoro::Task<std::optional<WorkbenchAsset>> running = call(edited, slot);
            returned = co_await std::move(running);
        }
    } catch (...) {
    }
    // A failed call arrives here too, with returned still empty: the asset stays as it was and the
    // slot is released below.
    if (!*alive) co_return;
    if (returned) m_current = *returned;
    // Removed before the rebuild, or the slot would be drawn as busy again.
    m_inFlight.erase(slot);
    rebuild();
}

// Replaces a slot's image with a file. Unlike a failed download, which shows a toast, a failure
// here becomes m_error, a line in the form that remains until a later step clears it.
QCoro::Task<void> AssetDetailPanel::uploadSlot(int slot) {
    auto call = m_callbacks.upload;
    if (!call) co_return;
    const std::shared_ptr<bool> alive = m_alive;
    // Built on the asset's main image url and not on the selected slot, so uploading does not
    // change which image is the main one.
    const WorkbenchAsset edited = form().toAsset(m_current, m_current.imageUrl);
    std::optional<WorkbenchAsset> returned;
    std::exception_ptr failure;
    try {
        QCoro::Task<std::optional<WorkbenchAsset>> running = call(edited, slot);
        returned = co_await std::move(running);
    } catch (...) {
        // Kept for later, because the panel may be gone and the alive flag has to be checked
        // before the error can be shown.
        failure = std::current_exception();
    }
    if (!*alive) co_return;
    if (failure) {
        m_error = failureText(failure, QStringLiteral("图片上传失败，请重试"));
    } else if (returned) {
        m_current = *returned;
        // The selection returns to the main image after an upload, whichever slot was filled.
        m_selected = mainImageIndex(m_current);
        m_reference = resolveAssetPreviewImage(m_current);
        m_error.reset();
    } else {
        // No asset and no failure means nothing changed, so an error text from an earlier attempt
        // stays too.
        co_return;
    }
    rebuild();
}

// Saves the stored picture, so it passes m_current without the form's edits. Nothing on screen
// depends on m_downloading, hence no rebuild at the end.
QCoro::Task<void> AssetDetailPanel::downloadSlot(int slot) {
    auto call = m_callbacks.download;
    // A second click on a slot that is still downloading is ignored, while other slots can
    // download at the same time.
    if (!call || m_downloading.contains(slot)) co_return;
    m_downloading.insert(slot);
    const std::shared_ptr<bool> alive = m_alive;
    QString path;
    std::exception_ptr failure;
    try {
        QCoro::Task<QString> running = call(m_current, slot);
        path = co_await std::move(running);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive) co_return;
    // Released on failure as well, so the user can try again.
    m_downloading.erase(slot);
    if (failure) AppToast::show(this, {.tone = AppFeedbackTone::error,
                                       .message = failureText(failure, QStringLiteral("图片下载失败，请稍后重试"))});
    else if (!path.isEmpty())
        AppToast::show(this, {.tone = AppFeedbackTone::success, .message = QStringLiteral("图片已下载：") + path});
}

// Changes nothing in the panel itself. The tile loses its queued state when new tasks arrive
// through setInput().
void AssetDetailPanel::cancelSlot(int slot) {
    if (m_callbacks.cancelQueued) m_callbacks.cancelQueued(m_current, slot);
}

// Makes a recorded version current through the page. The edits are sent along, but the returned
// asset then overwrites name, description and voice texts through applyWhole().
QCoro::Task<void> AssetDetailPanel::restoreHistory(std::int64_t historyImageId) {
    auto call = m_callbacks.restore;
    if (!call) co_return;
    const std::shared_ptr<bool> alive = m_alive;
    const WorkbenchAsset edited = form().toAsset(m_current, imageAt(m_selected));
    std::optional<WorkbenchAsset> returned;
    try {
        QCoro::Task<std::optional<WorkbenchAsset>> running = call(edited, historyImageId);
        returned = co_await std::move(running);
    } catch (...) {
        co_return;
    }
    // On failure or an empty result the form is left alone, unsaved edits included.
    if (!*alive || !returned) co_return;
    applyWhole(*returned);
    rebuild();
}

// Changes just m_reference. The new url reaches the asset later, when form() is read for the next
// command.
QCoro::Task<void> AssetDetailPanel::pickReference() {
    auto call = m_callbacks.pickReference;
    if (!call) co_return;
    const std::shared_ptr<bool> alive = m_alive;
    std::optional<QString> url;
    std::exception_ptr failure;
    try {
        QCoro::Task<std::optional<QString>> running = call(m_current);
        url = co_await std::move(running);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive) co_return;
    if (failure) m_error = failureText(failure, QStringLiteral("参考图上传失败，请重试"));
    else if (url) {
        m_reference = *url;
        m_error.reset();
    } else {
        // Nothing was picked, so reference and error text both stay as they were.
        co_return;
    }
    rebuild();
}

// The chosen voice is held in the three voice members and, like the reference, travels with the
// next command through form(). Kinds other than character have no voice and return at once.
QCoro::Task<void> AssetDetailPanel::pickVoice() {
    auto call = m_callbacks.openVoicePicker;
    if (!call || m_current.kind != WorkbenchAssetKind::character) co_return;
    const std::shared_ptr<bool> alive = m_alive;
    std::optional<AssetVoiceChoice> voice;
    try {
        QCoro::Task<std::optional<AssetVoiceChoice>> running = call();
        voice = co_await std::move(running);
    } catch (...) {
        co_return;
    }
    if (!*alive || !voice) co_return;
    m_voiceName = voice->name;
    m_voiceAvatar = voice->avatarUrl;
    m_voiceId = voice->id;
    rebuild();
}

// Loads another asset into the same open panel, dropping unsaved edits of the current one. The
// asset is taken by value because the caller passes an object held by a button's lambda, and that
// button does not outlive a rebuild, while the coroutine frame does.
QCoro::Task<void> AssetDetailPanel::switchTo(WorkbenchAsset asset) {
    if (asset.id == m_current.id || !m_callbacks.reload) co_return;
    auto call = m_callbacks.reload;
    const std::shared_ptr<bool> alive = m_alive;
    std::optional<WorkbenchAsset> loaded;
    try {
        QCoro::Task<WorkbenchAsset> running = call(asset);
        loaded = co_await std::move(running);
    } catch (...) {
        co_return;
    }
    if (!*alive || !loaded) co_return;
    applyWhole(*loaded);
    // applyWhole() leaves the voice id alone; without this line the next command would send the
    // previous asset's voice id with the new asset.
    m_voiceId = loaded->voiceId ? QString::number(*loaded->voiceId) : QString();
    rebuild();
}


// Runs on each text change and after each rebuild. There is no counter label for a scene, on the
// versions tab, or before the first build.
void AssetDetailPanel::updateCounter() {
    if (!m_counter) return;
    // QString counts UTF-16 units, so one emoji outside the basic plane adds 2 to the number.
    m_counter->setText(QString::number(m_description->text().size()) + QStringLiteral("/300"));
}

// Opens the picture as a route of its own above the dialog, so closing it returns to the panel as
// it was.
void AssetDetailPanel::showFullImage(const QString& url) {
    if (url.trimmed().isEmpty()) return;
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    auto* close = new AppButton(QStringLiteral("关闭大图"), AppButtonVariant::secondary, AppButtonSize::small);
    close->setObjectName(QStringLiteral("asset-detail-fullscreen-close"));
    column->addWidget(close, 0, Qt::AlignRight);
    column->addWidget(new WorkbenchAssetImage({.key = QStringLiteral("asset-detail-fullscreen-image"), .source = url,
                                               .fit = AppImageFit::contain, .use = AppImageUseCase::original}),
                      1);
    // Uses page as the receiver, so the connection ends with the page and not with the panel.
    connect(close, &QAbstractButton::clicked, page, [page] { AppDialogRoute::popFrom(page); });
    AppDialogRoute::push(this, new FullscreenLayer(page, Qt::black, true), {.barrierColor = Qt::black, .transitionMs = 0});
}

// Builds the whole content again from the members. Typed text survives because the two controllers
// belong to the panel; scroll positions and focus do not.
void AssetDetailPanel::rebuild() {
    // Lets setInput() be called before the dialog has been given a size; layoutIn() then does the
    // first build.
    if (!m_content && m_area.isNull()) return;
    // Deleted at once and not later, so the outer layout holds a single content when the new one
    // is added.
    delete m_content;
    // The label was a child of the old content. It is cleared before building because some trees
    // make no new one, and updateCounter() would then write to a deleted label.
    m_counter = nullptr;
    m_content = m_layout.narrow ? buildNarrow() : buildWide();
    layout()->addWidget(m_content);
    // Counter labels are created empty, so the number is filled in here.
    updateCounter();
}

// The left column of the wide layout: name, reference image, error, voice, prompt, model and
// generate button. The fields share the panel's controllers, so what they show is what form()
// reads.
QWidget* AssetDetailPanel::buildReferencePanel() {
    // A Tappable holds a bare callback with no receiver that would disconnect it, so its lambdas
    // check this pointer instead.
    QPointer<AssetDetailPanel> self(this);
    const WorkbenchAssetKind kind = m_current.kind;
    auto* panel = new FilledBox(QColor(0x1B, 0x1A, 0x17), Qt::transparent, 8);
    panel->setObjectName(QStringLiteral("asset-reference-panel"));
    panel->setFixedWidth(kFormWidth);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);
    auto* headingRow = new QHBoxLayout;
    auto* kindLabel = appLabel(assetKindLabel(kind), AppTextStyle{.size = 12, .weight = 700, .color = accent()});
    headingRow->addWidget(kindLabel);
    auto* heading = appLabel(assetDetailHeading(m_current),
                             AppTextStyle{.size = 15, .weight = 800, .color = appColor(AppPalette::kMainText)});
    heading->setObjectName(QStringLiteral("asset-detail-heading"));
    headingRow->addWidget(heading, 1);
    column->addLayout(headingRow);
    // Indexed by the enumerator's value, so the order has to stay scene, character, prop as in
    // WorkbenchAssetKind, and a new kind needs an entry here.
    static const QString hints[] = {QStringLiteral("请输入场景名称"), QStringLiteral("请输入角色名称"),
                                    QStringLiteral("请输入道具名称")};
    auto* name = new AppInput({.controller = m_name, .hint = hints[static_cast<int>(kind)], .maxLength = 80,
                               .counterText = QString(),
                               .size = AppInputSize::medium, .variant = AppInputVariant::embedded});
    name->setObjectName(QStringLiteral("asset-detail-title-name-input"));
    column->addWidget(name);

    const bool hasReference = !m_reference.trimmed().isEmpty();
    auto* box = new Tappable([self] { if (self) self->pickReference(); });
    box->setObjectName(QStringLiteral("asset-detail-reference"));
    box->setFixedSize(112, 104);
    box->setBorder(1, appColor(AppPalette::kBorder));
    box->setToolTip(hasReference ? QStringLiteral("更换参考图") : QStringLiteral("添加参考图"));
    auto* boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(1, 1, 1, 1);
    if (hasReference) {
        auto* broken = new AppIconView(AppIcon(workbenchIcon(WorkbenchGlyph::imageNotAvailable)), 24,
                                       appColor(AppPalette::kMutedText));
        auto* image = new AppImage({.source = m_reference.trimmed(), .fallback = broken, .fit = AppImageFit::cover,
                                    .key = QStringLiteral("asset-reference-preview-") + m_reference.trimmed()});
        // Lets the press fall through to the box, which owns the tap; an image that took the mouse
        // would make the middle of the box dead.
        image->setAttribute(Qt::WA_TransparentForMouseEvents);
        boxColumn->addWidget(image);
    } else {
        auto* plus = new AppIconView(AppIcon(AppGlyph::add), 22, appColor(AppPalette::kMutedText));
        plus->setAttribute(Qt::WA_TransparentForMouseEvents);
        boxColumn->addWidget(plus, 0, Qt::AlignHCenter);
        auto* text = appLabel(QStringLiteral("添加参考图"), AppTextStyle{.size = 12, .color = appColor(AppPalette::kMutedText)});
        text->setAttribute(Qt::WA_TransparentForMouseEvents);
        boxColumn->addWidget(text, 0, Qt::AlignHCenter);
    }
    column->addWidget(box);
    if (m_error) {
        auto* error = appLabel(*m_error, AppTextStyle{.size = 12, .color = appColor(AppPalette::kError)});
        error->setObjectName(QStringLiteral("asset-detail-upload-error-text"));
        error->setWordWrap(true);
        column->addWidget(error);
    }
    // The row appears only when there is a picker to open; pickVoice() tests the same two
    // conditions again.
    if (kind == WorkbenchAssetKind::character && m_callbacks.openVoicePicker) {
        auto* voice = new Tappable([self] { if (self) self->pickVoice(); });
        voice->setObjectName(QStringLiteral("asset-detail-voice"));
        voice->setAccessibleName(QStringLiteral("选择素材配音"));
        voice->setBorder(1, appColor(AppPalette::kBorder));
        voice->setFixedHeight(36);
        auto* row = new QHBoxLayout(voice);
        row->setContentsMargins(10, 4, 10, 4);
        if (!m_voiceAvatar.trimmed().isEmpty()) {
            auto* avatar = new AppImage({.source = m_voiceAvatar.trimmed(), .fit = AppImageFit::cover, .width = 20,
                                         .height = 20,
                                         .key = QStringLiteral("asset-detail-voice-avatar-") + m_voiceAvatar.trimmed()});
            avatar->setFixedSize(20, 20);
            avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
            row->addWidget(avatar);
        }
        auto* voiceName = appLabel(m_voiceName.trimmed().isEmpty() ? QStringLiteral("选择角色配音") : m_voiceName,
                                   AppTextStyle{.size = 13, .color = appColor(AppPalette::kMainText)});
        voiceName->setObjectName(QStringLiteral("asset-detail-voice-name"));
        voiceName->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(voiceName, 1);
        column->addWidget(voice);
    }
    // Scenes may have a prompt of any length; the other kinds stop at 300 characters and show the
    // counter.
    const bool limited = kind != WorkbenchAssetKind::scene;
    AppTextAreaConfig prompt{.controller = m_description, .hint = QStringLiteral("补充素材设定、镜头要求、画面排除项..."),
                             .variant = AppInputVariant::embedded, .expands = true};
    if (limited) prompt.maxLength = 300;
    prompt.counterText = QString();
    auto* input = new AppTextArea(prompt);
    input->setObjectName(QStringLiteral("asset-detail-prompt-input"));
    column->addWidget(input, 1);
    if (limited) {
        // Set during the build, then filled by updateCounter() at the end of rebuild().
        m_counter = appLabel({}, AppTextStyle{.size = 11, .color = appColor(AppPalette::kMutedText)});
        m_counter->setObjectName(QStringLiteral("asset-detail-prompt-counter"));
        column->addWidget(m_counter, 0, Qt::AlignRight);
    }
    auto* model = new AssetModelMenuChip(m_input.imageModelLabel.isEmpty() ? QStringLiteral("生图模型") : m_input.imageModelLabel,
                                         QStringLiteral("生图模型"), m_callbacks.pickImageModel);
    model->setObjectName(QStringLiteral("asset-detail-model-menu"));
    model->setToolTip(QStringLiteral("选择生图模型"));
    column->addWidget(model, 0, Qt::AlignLeft);
    auto* generateButton = new AppButton(QStringLiteral("生图"), AppButtonVariant::primary, AppButtonSize::medium);
    generateButton->setObjectName(QStringLiteral("asset-detail-generate"));
    // With no generate callback the button stays visible but disabled.
    generateButton->setEnabled(static_cast<bool>(m_callbacks.generate));
    connect(generateButton, &QAbstractButton::clicked, this, [this] { generate(); });
    column->addWidget(generateButton);
    return panel;
}

// Draws four tiles whatever the length of the image list. With two images, tiles 3 and 4 are shown
// as not generated, and offer upload and, once there is a main image, regeneration.
QWidget* AssetDetailPanel::buildGrid() {
    QPointer<AssetDetailPanel> self(this);
    const auto images = assetDetailImageList(m_current);
    const AssetSlotActivity activity = slotActivity();
    // Slots 2 to 4 depend on the main image, so without it their regenerate buttons are blocked.
    const bool mainEmpty = images.empty() || images[0].trimmed().isEmpty();
    auto* grid = new QWidget;
    grid->setObjectName(QStringLiteral("asset-grid"));
    auto* column = new QVBoxLayout(grid);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    for (int n = 1; n <= 4; ++n) {
        const std::size_t i = static_cast<std::size_t>(n - 1);
        const QString entry = i < images.size() ? images[i] : QString();
        const bool empty = entry.trimmed().isEmpty();
        const bool busy = activity.busy.contains(n);
        const bool queued = activity.queued.contains(n);
        const bool selected = m_selected == n - 1;
        // No action on the tile itself: it only draws the border, thicker for the selected slot,
        // and the buttons do the work.
        auto* tile = new Tappable(nullptr);
        tile->setObjectName(QStringLiteral("asset-grid-tile-") + QString::number(n));
        tile->setProperty("selected", selected);
        tile->setFixedHeight(kTileHeight);
        tile->setBorder(selected ? 1.5 : 1.0, selected ? accent() : appColor(AppPalette::kBorder));
        auto* row = new QHBoxLayout(tile);
        row->setContentsMargins(8, 8, 8, 8);
        row->setSpacing(10);
        auto* picture = new Overlaying;
        auto* pictureColumn = new QVBoxLayout(picture);
        pictureColumn->setContentsMargins(0, 0, 0, 0);
        const QString label = assetSlotLabel(m_current.kind, n);
        if (empty) {
            auto* missing = appLabel(label + QStringLiteral(" 未生成"),
                                     AppTextStyle{.size = 13, .color = appColor(AppPalette::kMutedText)});
            missing->setObjectName(QStringLiteral("asset-grid-empty-") + QString::number(n));
            missing->setAlignment(Qt::AlignCenter);
            pictureColumn->addWidget(missing);
        } else {
            pictureColumn->addWidget(new WorkbenchAssetImage(
                {.key = QStringLiteral("asset-grid-image-") + QString::number(n) + u'-' + entry, .source = entry,
                 .thumbnailSource = assetDetailFallbackAt(m_current, i), .fit = AppImageFit::contain,
                 .use = AppImageUseCase::preview}));
        }
        auto* badge = appLabel(label, AppTextStyle{.size = 11, .weight = 700, .color = appColor(AppPalette::kMainText)});
        badge->setObjectName(QStringLiteral("asset-grid-badge-") + QString::number(n));
        badge->setStyleSheet(QStringLiteral("background: rgba(0,0,0,140); border-radius: 4px; padding: 2px 6px;"));
        // The badge is placed by hand and not by the layout, so that it can float over the
        // picture's corner.
        badge->setParent(picture);
        badge->adjustSize();
        badge->move(6, 6);
        badge->show();  // a reparented widget starts hidden
        if (busy) picture->addOverlay(loadingOverlay(QStringLiteral("asset-grid-loading-") + QString::number(n), picture));
        // The veil was raised when it was added, so the badge has to come back on top to keep the
        // slot's name readable.
        badge->raise();
        row->addWidget(picture, 1);

        auto* actions = new QVBoxLayout;
        actions->setSpacing(6);
        auto* select = smallButton(QStringLiteral("选中"), QStringLiteral("asset-grid-select-") + QString::number(n),
                                   selected ? AppButtonVariant::primary : AppButtonVariant::outline);
        select->setIcon(AppIcon(AppGlyph::check));
        // A queued slot can still be selected, since its present picture remains until the work
        // starts.
        select->setEnabled(!empty && !busy);
        connect(select, &QAbstractButton::clicked, this, [self, n] { if (self) self->selectSlot(n); });
        actions->addWidget(select);
        // Never true for slot 1, which is how the first main image can be made from the grid.
        const bool viewWithoutMain = n > 1 && mainEmpty;
        auto* regenerate = smallButton(viewWithoutMain ? QStringLiteral("请先生成主图") : QStringLiteral("重新生成"),
                                       QStringLiteral("asset-grid-regenerate-") + QString::number(n));
        regenerate->setIcon(AppIcon(workbenchIcon(WorkbenchGlyph::refresh)));
        regenerate->setEnabled(!viewWithoutMain && !busy && !queued);
        connect(regenerate, &QAbstractButton::clicked, this, [self, n] { if (self) self->regenerateSlot(n); });
        actions->addWidget(regenerate);
        auto* upload = smallButton(QStringLiteral("上传"), QStringLiteral("asset-grid-upload-") + QString::number(n));
        upload->setIcon(AppIcon(workbenchIcon(WorkbenchGlyph::upload)));
        upload->setEnabled(!busy && !queued);
        connect(upload, &QAbstractButton::clicked, this, [self, n] { if (self) self->uploadSlot(n); });
        actions->addWidget(upload);
        auto* download = smallButton(QStringLiteral("下载"), QStringLiteral("asset-grid-download-") + QString::number(n));
        download->setIcon(AppIcon(workbenchIcon(WorkbenchGlyph::download)));
        // Stays enabled while the slot is busy, as the existing picture can still be saved.
        download->setEnabled(!empty);
        connect(download, &QAbstractButton::clicked, this, [self, n] { if (self) self->downloadSlot(n); });
        actions->addWidget(download);
        if (queued) {
            auto* cancel = smallButton(QStringLiteral("取消排队"), QStringLiteral("asset-grid-cancel-queued-") + QString::number(n));
            cancel->setIcon(AppIcon(AppGlyph::close));
            connect(cancel, &QAbstractButton::clicked, this, [self, n] { if (self) self->cancelSlot(n); });
            actions->addWidget(cancel);
        }
        actions->addStretch();
        row->addLayout(actions);
        column->addWidget(tile);
    }
    column->addStretch();
    return grid;
}

// Lists earlier pictures from one of two sources: recorded versions, where a tap restores one
// through the page, or, when there are none, the plain history urls, where a tap just selects the
// image.
QWidget* AssetDetailPanel::buildHistoryColumn() {
    QPointer<AssetDetailPanel> self(this);
    auto* history = new QWidget;
    history->setObjectName(QStringLiteral("asset-history-column"));
    auto* column = new QVBoxLayout(history);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* top = new QHBoxLayout;
    top->addWidget(appLabel(QStringLiteral("历史记录"),
                            AppTextStyle{.size = 15, .weight = 800, .color = appColor(AppPalette::kMainText)}));
    top->addStretch();
    auto* collapse = smallButton(QStringLiteral("收起历史记录"), QStringLiteral("asset-history-collapse"), AppButtonVariant::text);
    connect(collapse, &QAbstractButton::clicked, this, [this] {
        m_historyOpen = false;
        rebuild();
    });
    top->addWidget(collapse);
    column->addLayout(top);
    const auto images = assetDetailImageList(m_current);
    // Used to mark the current entry in the url list, where there is no id to compare.
    const QString selectedUrl = imageAt(m_selected);
    auto addEntry = [&](const QString& key, const QString& image, bool current, bool active, std::function<void()> run,
                        int position) {
        // An inactive entry gets no action, so it neither reacts nor shows the hand cursor.
        auto* entry = new Tappable(active ? std::move(run) : nullptr);
        entry->setObjectName(key);
        entry->setFixedSize(258, 150);
        entry->setAccessibleName(QStringLiteral("选择素材历史版本 ") + QString::number(position + 1));
        entry->setProperty("current", current);
        entry->setBorder(current ? 2 : 1, current ? accent() : appColor(AppPalette::kBorder));
        auto* inner = new QVBoxLayout(entry);
        inner->setContentsMargins(2, 2, 2, 2);
        if (image.trimmed().isEmpty()) {
            auto* none = appLabel(QStringLiteral("无封面"), AppTextStyle{.size = 12, .color = appColor(AppPalette::kMutedText)});
            none->setAlignment(Qt::AlignCenter);
            inner->addWidget(none);
        } else {
            auto* picture = new WorkbenchAssetImage({.source = image, .fit = AppImageFit::cover});
            picture->setAttribute(Qt::WA_TransparentForMouseEvents);
            inner->addWidget(picture);
        }
        column->addWidget(entry);
    };
    if (!m_current.historyEntries.empty()) {
        int position = 0;
        for (const auto& item : m_current.historyEntries) {
            const QString image = item.urls.empty() ? QString() : item.urls.front();
            // One usable url anywhere makes the entry active, but only the first is shown as its
            // cover: a blank first url followed by a filled one reads as having no cover and can
            // still be restored.
            const bool active = std::any_of(item.urls.begin(), item.urls.end(), [](const QString& u) { return !u.trimmed().isEmpty(); });
            // Copied, so the lambda holds the id and not a reference into m_current, which a
            // command can replace.
            const std::int64_t id = item.imageId;
            addEntry(QStringLiteral("scene-version-") + QString::number(id), image,
                     m_current.historyCurrentImageId == id, active, [self, id] { if (self) self->restoreHistory(id); },
                     position++);
        }
    } else {
        int position = 0;
        for (const QString& url : assetHistoryImages(m_current)) {
            // Matched by url, so two entries with the same picture are both marked as current.
            addEntry(QStringLiteral("asset-history-") + QString::number(position), url, url == selectedUrl,
                     !url.trimmed().isEmpty(), [self, url] { if (self) self->chooseImageUrl(url); }, position);
            ++position;
        }
    }
    column->addStretch();
    QScrollArea* scroll = appVerticalScrollArea(history);
    scroll->setObjectName(QStringLiteral("asset-history-scroll"));
    return scroll;
}

// Lays out the header, then form, grid and history side by side. The form has a fixed width, so
// the grid takes what the other two leave.
QWidget* AssetDetailPanel::buildWide() {
    auto* frame = new FilledBox(QColor(0x17, 0x16, 0x13), appColor(AppPalette::kBorder), 5);
    frame->setObjectName(QStringLiteral("asset-detail-frame"));
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(16, 10, 16, 16);
    column->setSpacing(12);
    auto* header = new QHBoxLayout;
    auto* back = smallButton(QStringLiteral("返回"), QStringLiteral("asset-detail-back"), AppButtonVariant::text);
    back->setIcon(AppIcon(workbenchIcon(WorkbenchGlyph::arrowBack)));
    connect(back, &QAbstractButton::clicked, this, [this] { close(); });
    header->addWidget(back);
    auto* title = appLabel(assetDetailTitle(m_current.kind),
                           AppTextStyle{.size = 17, .weight = 800, .color = appColor(AppPalette::kMainText)});
    title->setObjectName(QStringLiteral("asset-detail-title"));
    header->addWidget(title);
    header->addStretch();
    auto* toggle = smallButton(QStringLiteral("主图历史"), QStringLiteral("asset-detail-history-toggle"),
                               m_historyOpen ? AppButtonVariant::secondary : AppButtonVariant::outline);
    toggle->setIcon(AppIcon(workbenchIcon(WorkbenchGlyph::history)));
    connect(toggle, &QAbstractButton::clicked, this, [this] {
        m_historyOpen = !m_historyOpen;
        rebuild();
    });
    header->addWidget(toggle);
    auto* closeButton = smallButton(QStringLiteral("关闭"), QStringLiteral("asset-detail-close"), AppButtonVariant::text);
    closeButton->setIcon(AppIcon(AppGlyph::close));
    connect(closeButton, &QAbstractButton::clicked, this, [this] { close(); });
    header->addWidget(closeButton);
    column->addLayout(header);
    auto* body = new QHBoxLayout;
    body->setSpacing(16);
    body->addWidget(buildReferencePanel());
    body->addWidget(appVerticalScrollArea(buildGrid()), 1);
    // A closed history is not built at all; the toggle and the column's own collapse button flip
    // m_historyOpen and rebuild.
    if (m_historyOpen) {
        QWidget* history = buildHistoryColumn();
        // Slides in by growing to its width.
        if (AppMotion::reducedMotion()) {
            history->setFixedWidth(kHistoryWidth);
        } else {
            // Starts at zero width, with a zero minimum so the layout may squeeze the column that
            // far, and then raises the maximum to 286 px in 200 ms.
            history->setMaximumWidth(0);
            history->setMinimumWidth(0);
            auto* slide = new QPropertyAnimation(history, "maximumWidth", history);
            slide->setDuration(200);
            slide->setStartValue(0);
            slide->setEndValue(kHistoryWidth);
            // Fixing the width at the end keeps the layout from narrowing the column later. The
            // column is both receiver and owner of the animation, so a rebuild in mid-slide ends
            // both together.
            connect(slide, &QPropertyAnimation::finished, history, [history] { history->setFixedWidth(kHistoryWidth); });
            slide->start(QAbstractAnimation::DeleteWhenStopped);
        }
        body->addWidget(history);
    }
    column->addLayout(body, 1);
    return frame;
}

// The top of the narrow page: the selected image in large, its state and actions, and a strip of
// candidates to select another. It reads the same slot activity as the grid, but offers actions
// for the selected slot only.
QWidget* AssetDetailPanel::buildHero() {
    QPointer<AssetDetailPanel> self(this);
    const auto images = assetDetailImageList(m_current);
    const AssetSlotActivity activity = slotActivity();
    const int s = m_selected;
    const int slot = s + 1;
    const QString shown = imageAt(s);
    const bool mainEmpty = images.empty() || images[0].trimmed().isEmpty();
    const bool busy = activity.busy.contains(slot);
    const bool queued = activity.queued.contains(slot);
    auto* hero = new QWidget;
    hero->setObjectName(QStringLiteral("asset-detail-mobile-hero"));
    auto* column = new QVBoxLayout(hero);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* picture = new Overlaying;
    picture->setFixedHeight(260);
    auto* pictureColumn = new QVBoxLayout(picture);
    pictureColumn->setContentsMargins(0, 0, 0, 0);
    // The url is captured by value, so the tap opens the picture that was drawn; for a blank url
    // showFullImage() does nothing.
    auto* tap = new Tappable([self, shown] { if (self) self->showFullImage(shown); });
    tap->setAccessibleName(QStringLiteral("查看素材大图"));
    auto* tapColumn = new QVBoxLayout(tap);
    tapColumn->setContentsMargins(0, 0, 0, 0);
    auto* image = new WorkbenchAssetImage({.key = QStringLiteral("asset-detail-mobile-hero-image"), .source = shown,
                                           .fit = AppImageFit::contain, .use = AppImageUseCase::preview});
    image->setAttribute(Qt::WA_TransparentForMouseEvents);
    tapColumn->addWidget(image);
    pictureColumn->addWidget(tap);
    if (busy)
        picture->addOverlay(loadingOverlay(QStringLiteral("asset-detail-mobile-hero-loading-") + QString::number(slot), picture));
    column->addWidget(picture);
    auto* row = new QHBoxLayout;
    // Queued is tested first, so a slot marked both queued and busy reads as queued.
    auto* chip = appLabel(queued ? QStringLiteral("排队中") : (!busy ? QStringLiteral("已选择") : QStringLiteral("生成中")),
                          AppTextStyle{.size = 12, .weight = 700, .color = accent()});
    chip->setObjectName(QStringLiteral("asset-detail-mobile-status"));
    row->addWidget(chip);
    row->addStretch();
    // A queued slot offers cancelling in place of regenerating, never both.
    if (queued) {
        auto* cancel = smallButton(QStringLiteral("取消排队"), QStringLiteral("asset-detail-mobile-cancel-") + QString::number(slot));
        connect(cancel, &QAbstractButton::clicked, this, [self, slot] { if (self) self->cancelSlot(slot); });
        row->addWidget(cancel);
    } else {
        auto* regenerate = smallButton(mainEmpty ? QStringLiteral("请先生成主图") : QStringLiteral("重新生成"),
                                       QStringLiteral("asset-detail-mobile-regenerate-") + QString::number(slot));
        // With no main image this is disabled for slot 1 as well, because its shown url is then
        // blank; the first image comes from the generate button in the bottom bar.
        regenerate->setEnabled((slot == 1 || !mainEmpty) && !busy && !shown.trimmed().isEmpty());
        connect(regenerate, &QAbstractButton::clicked, this, [self, slot] { if (self) self->regenerateSlot(slot); });
        row->addWidget(regenerate);
    }
    auto* full = smallButton(QStringLiteral("查看大图"), QStringLiteral("asset-detail-mobile-fullscreen"));
    full->setEnabled(!shown.trimmed().isEmpty());
    connect(full, &QAbstractButton::clicked, this, [self, shown] { if (self) self->showFullImage(shown); });
    row->addWidget(full);
    column->addLayout(row);

    auto* strip = new QWidget;
    strip->setObjectName(QStringLiteral("asset-detail-mobile-candidates"));
    auto* stripColumn = new QVBoxLayout(strip);
    stripColumn->setContentsMargins(0, 0, 0, 0);
    // Blank slots are left out of the number though they still get a thumbnail: a picture, a blank
    // and a picture count as 2.
    const auto filled = std::count_if(images.begin(), images.end(), [](const QString& u) { return !u.trimmed().isEmpty(); });
    auto* count = appLabel(QString::number(filled) + QStringLiteral(" 张可选"),
                           AppTextStyle{.size = 12, .color = appColor(AppPalette::kMutedText)});
    count->setObjectName(QStringLiteral("asset-detail-mobile-candidates-count"));
    stripColumn->addWidget(count);
    auto* thumbs = new QHBoxLayout;
    thumbs->setSpacing(8);
    // Follows the list and not a fixed four, so two images give two thumbnails and a longer list
    // stops at four.
    for (std::size_t i = 0; i < images.size() && i < 4; ++i) {
        const int n = static_cast<int>(i) + 1;
        auto* thumb = new Overlaying;
        thumb->setFixedSize(64, 64);
        auto* thumbColumn = new QVBoxLayout(thumb);
        thumbColumn->setContentsMargins(0, 0, 0, 0);
        auto* tapThumb = new Tappable([self, n] { if (self) self->selectSlot(n); });
        tapThumb->setObjectName(QStringLiteral("asset-detail-mobile-candidate-") + QString::number(n));
        tapThumb->setAccessibleName(QStringLiteral("选择候选图 ") + QString::number(n));
        const bool selected = m_selected == static_cast<int>(i);
        tapThumb->setBorder(selected ? 2 : 1, selected ? accent() : appColor(AppPalette::kBorder));
        auto* inner = new QVBoxLayout(tapThumb);
        inner->setContentsMargins(2, 2, 2, 2);
        auto* small = new WorkbenchAssetImage({.source = images[i], .thumbnailSource = assetDetailFallbackAt(m_current, i)});
        small->setAttribute(Qt::WA_TransparentForMouseEvents);
        inner->addWidget(small);
        thumbColumn->addWidget(tapThumb);
        if (activity.busy.contains(n))
            thumb->addOverlay(
                loadingOverlay(QStringLiteral("asset-detail-mobile-candidate-loading-") + QString::number(n), thumb, true));
        thumbs->addWidget(thumb);
    }
    thumbs->addStretch();
    stripColumn->addLayout(thumbs);
    column->addWidget(strip);
    return hero;
}

// The settings tab of the narrow page, holding the same edits as buildReferencePanel() through the
// same controllers and members. Generating is not here but in the bottom bar, where it is
// reachable from both tabs.
QWidget* AssetDetailPanel::buildNarrowSettings() {
    QPointer<AssetDetailPanel> self(this);
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("asset-detail-mobile-editor-panel"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    const AppTextStyle label{.size = 13, .weight = 700, .color = appColor(AppPalette::kMainText)};
    column->addWidget(appLabel(QStringLiteral("素材名称"), label));
    auto* name = new AppInput({.controller = m_name, .hint = QStringLiteral("请输入素材名称"), .maxLength = 80,
                               .counterText = QString(),
                               .size = AppInputSize::medium, .variant = AppInputVariant::embedded});
    // The same object name as in the wide form; only one of the two trees exists at a time, so it
    // stays unique.
    name->setObjectName(QStringLiteral("asset-detail-title-name-input"));
    column->addWidget(name);
    if (m_error) {
        auto* error = appLabel(*m_error, AppTextStyle{.size = 12, .color = appColor(AppPalette::kError)});
        error->setObjectName(QStringLiteral("asset-detail-upload-error-text"));
        error->setWordWrap(true);
        column->addWidget(error);
    }
    // Same rule as in the wide form: characters only, and only with a picker to open.
    if (m_current.kind == WorkbenchAssetKind::character && m_callbacks.openVoicePicker) {
        auto* voice = smallButton(m_voiceName.trimmed().isEmpty() ? QStringLiteral("选择角色配音") : m_voiceName,
                                  QStringLiteral("asset-detail-voice"));
        voice->setAccessibleName(QStringLiteral("选择素材配音"));
        connect(voice, &QAbstractButton::clicked, this, [self] { if (self) self->pickVoice(); });
        column->addWidget(voice, 0, Qt::AlignLeft);
    }
    auto* reference = smallButton(m_reference.trimmed().isEmpty() ? QStringLiteral("添加参考图") : QStringLiteral("更换参考图"),
                                  QStringLiteral("asset-detail-mobile-reference"));
    connect(reference, &QAbstractButton::clicked, this, [self] { if (self) self->pickReference(); });
    column->addWidget(reference, 0, Qt::AlignLeft);
    const bool limited = m_current.kind != WorkbenchAssetKind::scene;
    auto* labelRow = new QHBoxLayout;
    labelRow->addWidget(appLabel(QStringLiteral("素材描述"), label));
    labelRow->addStretch();
    if (limited) {
        // Sits beside the caption here instead of under the text; updateCounter() fills it in the
        // same way.
        m_counter = appLabel({}, AppTextStyle{.size = 11, .color = appColor(AppPalette::kMutedText)});
        m_counter->setObjectName(QStringLiteral("asset-detail-prompt-counter"));
        labelRow->addWidget(m_counter);
    }
    column->addLayout(labelRow);
    AppTextAreaConfig prompt{.controller = m_description, .hint = QStringLiteral("补充素材设定、镜头要求、画面排除项..."),
                             .variant = AppInputVariant::embedded, .minLines = 1, .maxLines = 6};
    if (limited) prompt.maxLength = 300;
    prompt.counterText = QString();
    auto* input = new AppTextArea(prompt);
    input->setObjectName(QStringLiteral("asset-detail-prompt-input"));
    // A fixed height instead of expanding, because the page around it scrolls and gives no spare
    // height to grow into.
    input->setFixedHeight(146);
    column->addWidget(input);
    return panel;
}

// The versions tab of the narrow page, with the same two sources as buildHistoryColumn(). Recorded
// versions win; the plain urls are used when there are none.
QWidget* AssetDetailPanel::buildVersionPanel() {
    QPointer<AssetDetailPanel> self(this);
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("asset-detail-mobile-version-panel"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const auto history = assetHistoryImages(m_current);
    // Both sources have to be empty before the placeholder is shown.
    if (m_current.historyEntries.empty() && history.empty()) {
        auto* none = appLabel(QStringLiteral("暂无版本记录"), AppTextStyle{.size = 13, .color = appColor(AppPalette::kMutedText)});
        none->setObjectName(QStringLiteral("asset-detail-mobile-version-empty"));
        column->addWidget(none);
        return panel;
    }
    auto addRow = [&](const QString& key, const QString& image, const QString& fallback, const QString& title,
                      bool current, int position, std::function<void()> run) {
        // The first url decides: when it is blank the row is listed but cannot be tapped.
        auto* row = new Tappable(image.trimmed().isEmpty() ? nullptr : std::move(run));
        row->setObjectName(key);
        row->setFixedHeight(72);
        row->setBorder(current ? 2 : 1, current ? accent() : appColor(AppPalette::kBorder));
        row->setAccessibleName(current ? QStringLiteral("当前版本") : QStringLiteral("恢复版本 ") + QString::number(position + 1));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(6, 6, 12, 6);
        auto* thumb = new WorkbenchAssetImage({.source = image, .thumbnailSource = fallback});
        thumb->setFixedWidth(76);
        thumb->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(thumb);
        auto* texts = new QVBoxLayout;
        texts->addWidget(appLabel(title, AppTextStyle{.size = 13, .weight = 700, .color = appColor(AppPalette::kMainText)}));
        texts->addWidget(appLabel(current ? QStringLiteral("当前使用版本") : QStringLiteral("点击恢复此版本"),
                                  AppTextStyle{.size = 11, .color = appColor(AppPalette::kMutedText)}));
        line->addLayout(texts, 1);
        line->addWidget(appLabel(current ? QStringLiteral("当前") : QStringLiteral("恢复"),
                                 AppTextStyle{.size = 12, .weight = 700, .color = accent()}));
        // Must come after addLayout() above, which makes the two text labels children of the row.
        // From then on findChildren() reaches them too, and a press anywhere lands on the row.
        for (auto* child : row->findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(row);
    };
    if (!m_current.historyEntries.empty()) {
        int position = 0;
        for (const auto& item : m_current.historyEntries) {
            const QString image = item.urls.empty() ? QString() : item.urls.front();
            const bool current = m_current.historyCurrentImageId == item.imageId;
            const std::int64_t id = item.imageId;
            // The current version is only selected again, since restoring it would change nothing;
            // the others go through the page. Both branches are wrapped because two lambdas have
            // different types and the conditional needs a common one.
            std::function<void()> run = current ? std::function<void()>([self, image] { if (self) self->chooseImageUrl(image); })
                                                : std::function<void()>([self, id] { if (self) self->restoreHistory(id); });
            addRow(QStringLiteral("asset-detail-mobile-restore-") + QString::number(id), image,
                   item.thumbnailUrls.empty() ? QString() : item.thumbnailUrls.front(),
                   QStringLiteral("版本 ") + QString::number(item.version), current, position++, std::move(run));
        }
    } else {
        int position = 0;
        for (const QString& url : history) {
            // Thumbnails are matched by position: history image 2 uses the third extra url, and a
            // list that is too short gives an empty fallback.
            const QString fallback = static_cast<std::size_t>(position) < m_current.extraImageUrls.size()
                                         ? m_current.extraImageUrls[static_cast<std::size_t>(position)]
                                         : QString();
            addRow(QStringLiteral("asset-detail-mobile-history-") + QString::number(position), url, fallback,
                   QStringLiteral("历史图片 ") + QString::number(position + 1), false, position,
                   [self, url] { if (self) self->chooseImageUrl(url); });
            ++position;
        }
    }
    return panel;
}

// Lets the narrow page move to another asset of the list without closing the dialog. The count on
// the trigger includes the asset on show.
QWidget* AssetDetailPanel::buildSwitcher() {
    QPointer<AssetDetailPanel> self(this);
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    const auto entries = assetSwitcherEntries(m_current, m_input.siblings);
    auto* trigger = smallButton((m_switcherOpen ? QStringLiteral("收起素材切换") : QStringLiteral("展开素材切换")) +
                                    QStringLiteral(" · ") + QString::number(entries.size()) + QStringLiteral(" 个素材"),
                                QStringLiteral("asset-detail-mobile-navigator-trigger"));
    connect(trigger, &QAbstractButton::clicked, this, [this] {
        m_switcherOpen = !m_switcherOpen;
        rebuild();
    });
    column->addWidget(trigger);
    // The open state is a member, so the list stays open after a switch and through rebuilds
    // caused by new tasks.
    if (m_switcherOpen) {
        auto* list = new QWidget;
        list->setObjectName(QStringLiteral("asset-detail-mobile-navigator-list"));
        auto* listColumn = new QVBoxLayout(list);
        listColumn->setContentsMargins(0, 0, 0, 0);
        for (const auto& entry : entries) {
            const bool current = entry.id == m_current.id;
            auto* item = smallButton(entry.name, QStringLiteral("asset-detail-mobile-navigator-item-") + entry.id,
                                     current ? AppButtonVariant::secondary : AppButtonVariant::text);
            item->setAccessibleName(current ? QStringLiteral("当前素材") : QStringLiteral("切换到素材 ") + entry.name);
            // The entry is captured by value because the list is local to this method. Tapping the
            // current asset does nothing, as switchTo() returns on an equal id.
            connect(item, &QAbstractButton::clicked, this, [self, entry] { if (self) self->switchTo(entry); });
            listColumn->addWidget(item);
        }
        column->addWidget(list);
    }
    return box;
}

// Stacks a fixed header, a scrolling middle with hero, tabs and switcher, and a fixed bottom bar.
QWidget* AssetDetailPanel::buildNarrow() {
    auto* page = new FilledBox(QColor(0x17, 0x16, 0x13), Qt::transparent, 0);
    page->setObjectName(QStringLiteral("asset-detail-mobile-layout"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(12, 8, 12, 8);
    auto* back = smallButton(QStringLiteral("返回"), QStringLiteral("asset-detail-back"), AppButtonVariant::text);
    back->setIcon(AppIcon(workbenchIcon(WorkbenchGlyph::arrowBack)));
    connect(back, &QAbstractButton::clicked, this, [this] { close(); });
    header->addWidget(back);
    auto* title = appLabel(assetDetailTitle(m_current.kind),
                           AppTextStyle{.size = 16, .weight = 800, .color = appColor(AppPalette::kMainText)});
    title->setObjectName(QStringLiteral("asset-detail-title"));
    header->addWidget(title, 1);
    column->addLayout(header);

    auto* inner = new QWidget;
    auto* innerColumn = new QVBoxLayout(inner);
    innerColumn->setContentsMargins(16, 8, 16, 16);
    innerColumn->setSpacing(14);
    innerColumn->addWidget(buildHero());
    auto* tabs = new QWidget;
    tabs->setObjectName(QStringLiteral("asset-detail-mobile-tabs"));
    auto* tabRow = new QHBoxLayout(tabs);
    tabRow->setContentsMargins(0, 0, 0, 0);
    for (const auto& [tab, text, key] : {std::tuple{Tab::settings, QStringLiteral("编辑设定"), QStringLiteral("asset-detail-mobile-tab-settings")},
                                         std::tuple{Tab::versions, QStringLiteral("版本记录"), QStringLiteral("asset-detail-mobile-tab-versions")}}) {
        auto* button = smallButton(text, key, m_tab == tab ? AppButtonVariant::secondary : AppButtonVariant::text);
        // A plain copy, because structured bindings cannot be captured by a lambda before C++20.
        const Tab chosen = tab;
        connect(button, &QAbstractButton::clicked, this, [this, chosen] {
            // Tapping the open tab stops here, so the panel is not rebuilt and its fade does not
            // play again.
            if (m_tab == chosen) return;
            m_tab = chosen;
            rebuild();
        });
        tabRow->addWidget(button);
    }
    tabRow->addStretch();
    innerColumn->addWidget(tabs);
    // Only the chosen tab is built. On the versions tab there is therefore no text area and no
    // counter, while the typed text waits in the controllers.
    QWidget* tabPanel = m_tab == Tab::settings ? buildNarrowSettings() : buildVersionPanel();
    if (!AppMotion::reducedMotion()) {
        // The newly shown panel fades in over 180 ms.
        auto* fade = new QGraphicsOpacityEffect(tabPanel);
        // The widget takes ownership of the effect, and the animation is a child of the same
        // panel, so a rebuild during the fade removes all of them.
        tabPanel->setGraphicsEffect(fade);
        auto* animation = new QPropertyAnimation(fade, "opacity", tabPanel);
        animation->setDuration(180);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }
    innerColumn->addWidget(tabPanel);
    innerColumn->addWidget(buildSwitcher());
    innerColumn->addStretch();
    // The scroll area takes the stretch, which keeps header and bottom bar at their natural height
    // and on screen while the middle scrolls.
    column->addWidget(appVerticalScrollArea(inner), 1);
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("asset-detail-mobile-bottom-bar"));
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(16, 8, 16, 12);
    auto* generateButton = new AppButton(QStringLiteral("生图"), AppButtonVariant::primary, AppButtonSize::medium);
    generateButton->setObjectName(QStringLiteral("asset-detail-generate"));
    generateButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(generateButton, &QAbstractButton::clicked, this, [this] { generate(); });
    barRow->addWidget(generateButton);
    column->addWidget(bar);
    return page;
}

// Opens the panel over context and returns it so the caller can feed it through setInput(). The
// result is null when the route cannot be pushed; a caller that keeps the pointer has to allow for
// the user closing the dialog.
AssetDetailPanel* showAssetDetailPanel(QWidget* context, AssetDetailPanelInput input, AssetDetailPanelCallbacks callbacks) {
    auto* panel = new AssetDetailPanel(std::move(input), std::move(callbacks));
    // If the panel is already destroyed when push() returns, the guard gives null where the raw
    // pointer would dangle.
    QPointer<AssetDetailPanel> guard(panel);
    if (!AppDialogRoute::push(context, panel, {.barrierColor = QColor(0, 0, 0, 209)})) return nullptr;
    return guard.data();
}

}  // namespace corvane
