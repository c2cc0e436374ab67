/*
 * Shows a referenced asset as a thumbnail and, on hover or click, a larger preview parented to the
 * window. Tile and preview both report the pointer to the tile's pointerEntered() and
 * pointerLeft(), which share one hide timer, so the pointer can cross the gap between them without
 * closing the preview. A click flips m_pinned, and while that is set a leaving pointer is ignored.
 * The preview is created on first showing, then hidden and reused until the tile is destroyed.
 */
#include "app/workbench/storyboard/screens/storyboard_reference_tile.h"

#include "app/ui/widgets/app_icon_button.h"
#include "app/workbench/kit/workbench_asset_image.h"
#include "app/workbench/storyboard/screens/storyboard_screen_parts.h"

#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <chrono>

namespace corvane {

namespace {

using namespace std::chrono_literals;

// Used both to size the preview and to place it, so the two cannot drift apart.
constexpr QSize kPreviewSize{154, 190};
constexpr int kPreviewGap = 10;

// The dark fade along a picture's bottom that its name is written on.
class BottomFade final : public QWidget {
public:
    // Lets the mouse through, so hovering and clicking on the fade count for the widget below.
    explicit BottomFade(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Runs over the widget's own height, from fully clear at the top to nearly black at the
        // bottom.
        QLinearGradient fade(0, 0, 0, height());
        fade.setColorAt(0, QColor(0, 0, 0, 0));
        fade.setColorAt(1, QColor(0, 0, 0, 200));
        painter.fillRect(rect(), fade);
    }
};

}  // namespace

// The large preview of a tile, a sibling in the tile's window so it is not clipped by the panel.
class StoryboardReferencePreview final : public QWidget {
public:
    // The window owns the preview, so it can outlive the tile for a moment; the guarded m_tile is
    // therefore tested before each call.
    StoryboardReferencePreview(const StoryboardReferenceEntry& entry, StoryboardReferenceTile* tile, QWidget* window)
        : QWidget(window), m_tile(tile) {
        setObjectName(QStringLiteral("storyboard-reference-preview-") + entry.id);
        // Fixed first, since the geometry below is computed from width() and height(). At 154 by
        // 190 the fade starts at y 126, the name at 144 and the second line at 164.
        setFixedSize(kPreviewSize);
        setAttribute(Qt::WA_Hover);
        auto* image = new WorkbenchAssetImage(
            {.source = entry.imageUrl, .fit = AppImageFit::cover, .use = AppImageUseCase::preview}, this);
        image->setGeometry(rect());
        image->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* fade = new BottomFade(this);
        fade->setGeometry(0, height() - 64, width(), 64);
        auto* name = storyboardLabel(entry.name, 12, 800, Qt::white, this);
        name->setGeometry(10, height() - 46, width() - 20, 18);
        auto* second = storyboardLabel(entry.secondLine, 10, 400, kStoryboardMuted, this);
        second->setGeometry(10, height() - 26, width() - 20, 16);
        auto* remove = new AppIconButton(AppGlyph::close, QStringLiteral("删除资产引用"), this);
        remove->setObjectName(QStringLiteral("storyboard-reference-remove-") + entry.id);
        remove->setSquareSize(26);
        remove->setGlyphSize(14);
        remove->setColor(Qt::white);
        remove->setGeometry(width() - 30, 4, 26, 26);
        connect(remove, &QAbstractButton::clicked, this, [this] {
            if (m_tile) m_tile->removeReference();
        });
    }

protected:
    void enterEvent(QEnterEvent*) override {
        // Cancels the hide that began when the pointer left the tile. Moving on to the remove
        // button sends no leave event, as that is a child of the preview.
        if (m_tile) m_tile->pointerEntered();
    }
    void leaveEvent(QEvent*) override {
        if (m_tile) m_tile->pointerLeft();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(kStoryboardMainText, 1));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }

private:
    QPointer<StoryboardReferenceTile> m_tile;
};

// The clock is kept by reference and must outlive the tile. The fixed size is set before the
// children, whose geometry is derived from it.
StoryboardReferenceTile::StoryboardReferenceTile(StoryboardReferenceEntry entry, QSize size, platform::Clock& clock,
                                                 StoryboardReferenceHooks hooks, std::function<void()> remove,
                                                 QWidget* parent)
    : QWidget(parent),
      m_entry(std::move(entry)),
      m_size(size),
      m_clock(clock),
      m_hooks(std::move(hooks)),
      m_remove(std::move(remove)) {
    setObjectName(QStringLiteral("storyboard-reference-asset-") + m_entry.id);
    setAccessibleName(m_entry.name + QStringLiteral("参考素材，点击固定预览"));
    setFixedSize(m_size);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    auto* hover = new QWidget(this);
    hover->setObjectName(QStringLiteral("storyboard-reference-hover-") + m_entry.id);
    hover->setGeometry(rect());
    hover->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* image = new WorkbenchAssetImage({.source = m_entry.imageUrl,
                                           .thumbnailSource = m_entry.fallbackImageUrl,
                                           .fit = AppImageFit::cover,
                                           .use = AppImageUseCase::preview},
                                          this);
    // Leaves 1 px around the picture for the outline, which is brighter while the tile is pinned.
    image->setGeometry(rect().adjusted(1, 1, -1, -1));
    image->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* fade = new BottomFade(this);
    fade->setGeometry(0, height() - 28, width(), 28);
    auto* name = storyboardLabel(m_entry.name, 10, 800, Qt::white, this);
    name->setAlignment(Qt::AlignCenter);
    name->setGeometry(4, height() - 18, width() - 8, 14);
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
}

StoryboardReferenceTile::~StoryboardReferenceTile() {
    // Stops a pending hide from firing into a destroyed tile.
    m_hideTimer.cancel();
    // The preview is not a child of the tile, so it has to be released here. Deletion is deferred
    // because the tile may be destroyed in answer to a click on the preview's own remove button.
    // If the window went first, the guarded pointer is already null.
    if (m_preview) m_preview->deleteLater();
}

bool StoryboardReferenceTile::isPreviewShown() const { return m_preview && m_preview->isVisible(); }

QWidget* StoryboardReferenceTile::preview() const { return m_preview; }

// Also runs when the pointer passes from tile to preview, so the hooks then see left followed by
// entered, unless the tile is pinned.
void StoryboardReferenceTile::pointerEntered() {
    m_hideTimer.cancel();
    if (m_hooks.entered) m_hooks.entered();
    if (!isPreviewShown()) showPreview();
}

void StoryboardReferenceTile::pointerLeft() {
    m_hideTimer.cancel();
    // Returns before the hook, so a pinned tile does not report the pointer leaving.
    if (m_pinned) return;
    if (m_hooks.left) m_hooks.left();
    // If the pointer leaves the tile and reaches the preview 80 ms later, pointerEntered() cancels
    // this and nothing closes; if it goes elsewhere, the preview hides at 150 ms.
    m_hideTimer = m_clock.singleShot(150ms, this, [this] {
        if (isPreviewShown()) hidePreview();
    });
}

void StoryboardReferenceTile::removeReference() {
    m_hideTimer.cancel();
    if (m_pinned) {
        m_pinned = false;
        update();
    }
    hidePreview();
    if (m_hooks.left) m_hooks.left();
    // Comes last, after the pin, preview and hook are settled, because the owner may drop the tile
    // in response. No member is touched afterwards.
    if (m_remove) m_remove();
}

void StoryboardReferenceTile::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    pointerEntered();
}

void StoryboardReferenceTile::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    pointerLeft();
}

void StoryboardReferenceTile::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // A hide still pending from an earlier leave must not close a preview that this click pins.
    m_hideTimer.cancel();
    // The second click hides the preview even though the pointer is still on the tile; it shows
    // again on the next entry or click.
    m_pinned = !m_pinned;
    update();
    if (m_pinned)
        showPreview();
    else
        hidePreview();
}

void StoryboardReferenceTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_pinned ? kStoryboardMainText : QColor(86, 81, 72), 1));
    // The half-pixel inset centres the 1 px pen on whole pixels, which keeps the line sharp and
    // inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 11, 11);
}

// The preview is positioned in window coordinates and does not move along with the tile by itself.
void StoryboardReferenceTile::moveEvent(QMoveEvent*) { placePreview(); }

void StoryboardReferenceTile::hideEvent(QHideEvent*) {
    // Off screen the preview goes too; deleting it waits for the event loop.
    if (m_preview) m_preview->hide();
}

void StoryboardReferenceTile::showPreview() {
    // Made on demand, so a tile that is never hovered or clicked costs no second image.
    if (!m_preview) m_preview = new StoryboardReferencePreview(m_entry, this, window());
    // Placed before it is shown, so a reused preview does not flash up at its former position.
    placePreview();
    m_preview->show();
    m_preview->raise();
}

void StoryboardReferenceTile::hidePreview() {
    if (m_preview) m_preview->hide();
}

void StoryboardReferenceTile::placePreview() {
    if (!m_preview) return;
    // For a tile 60 px wide at (200, 300) in the window this is (230, 300), and the preview goes
    // to x 230 - 77 = 153 and y 300 - 10 - 190 = 100.
    const QPoint topCentre = mapTo(window(), QPoint(width() / 2, 0));
    m_preview->move(topCentre.x() - kPreviewSize.width() / 2, topCentre.y() - kPreviewGap - kPreviewSize.height());
}

}  // namespace corvane
