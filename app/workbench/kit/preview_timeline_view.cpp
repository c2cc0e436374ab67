#include "app/workbench/kit/preview_timeline_view.h"

#include "app/ui/app_theme.h"
#include "app/ui/minutes_seconds.h"
#include "app/workbench/kit/workbench_asset_image.h"

#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QTouchEvent>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

constexpr QRgb kVideoFill = 0xFF3A2A1A;
constexpr QRgb kDubbingFill = 0xFF6B4E2E;
constexpr QRgb kSubtitleFill = 0xFFC9A56A;
constexpr QRgb kTimelineBlack = 0xFF000000;
constexpr double kBusyOpacity = 0.48;
constexpr int kMousePointer = -1;

QString typeWord(PreviewTrackType type) {
    switch (type) {
        case PreviewTrackType::video: return QStringLiteral("video");
        case PreviewTrackType::voice: return QStringLiteral("voice");
        case PreviewTrackType::subtitle: return QStringLiteral("subtitle");
    }
    return {};
}

QString tapLabel(PreviewTrackType type) {
    switch (type) {
        case PreviewTrackType::video: return QStringLiteral("选择视频片段 ");
        case PreviewTrackType::voice: return QStringLiteral("选择配音片段 ");
        case PreviewTrackType::subtitle: return QStringLiteral("选择字幕片段 ");
    }
    return {};
}

QString rowText(PreviewTrackType type, const WorkbenchPreviewClip& clip) {
    if (type == PreviewTrackType::voice) {
        if (clip.dialogueFailed) return QStringLiteral("配音数据加载失败");
        return clip.dubbingText.trimmed().isEmpty() ? QStringLiteral("无配音文本") : clip.dubbingText;
    }
    if (clip.dialogueFailed) return QStringLiteral("字幕数据加载失败");
    return clip.subtitleText.trimmed().isEmpty() ? QStringLiteral("无字幕文本") : clip.subtitleText;
}

QFont heavyFont(int pixelSize) {
    QFont font;
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Black);
    return font;
}

// One clip on one row; the content underneath takes its pointer events.
class ClipTile final : public QWidget {
public:
    ClipTile(PreviewTrackType type, const WorkbenchPreviewClip& clip, bool selected, QWidget* parent)
        : QWidget(parent), m_type(type), m_selected(selected), m_text(type == PreviewTrackType::video ? QString() : rowText(type, clip)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void setSelected(bool selected) {
        if (selected == m_selected) return;
        m_selected = selected;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRgb fill = m_type == PreviewTrackType::video ? kVideoFill
                          : m_type == PreviewTrackType::voice ? kDubbingFill
                                                              : kSubtitleFill;
        painter.fillRect(rect(), QColor::fromRgba(fill));
        if (!m_text.isEmpty()) {
            painter.setFont(heavyFont(13));
            painter.setPen(appColor(AppPalette::kMainText));
            const QRect box = rect().adjusted(10, 0, -10, 0);
            const QFontMetrics metrics(painter.font());
            // At most two lines, the second elided.
            QString first = m_text;
            QString second;
            if (metrics.horizontalAdvance(m_text) > box.width()) {
                int cut = m_text.size();
                while (cut > 0 && metrics.horizontalAdvance(m_text.left(cut)) > box.width()) --cut;
                first = m_text.left(cut);
                second = metrics.elidedText(m_text.mid(cut), Qt::ElideRight, box.width());
            }
            const QString shown = second.isEmpty() ? first : first + QLatin1Char('\n') + second;
            painter.drawText(box, Qt::AlignVCenter | Qt::AlignLeft, shown);
        }
        const double border = m_selected ? 1.5 : 1.0;
        painter.setPen(QPen(m_selected ? appColor(AppPalette::kLightAccent) : appColor(AppPalette::kWhite, 0.28), border));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2));
    }

private:
    PreviewTrackType m_type;
    bool m_selected;
    QString m_text;
};

class Playhead final : public QWidget {
public:
    explicit Playhead(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("preview-timeline-playhead"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        resize(18, 0);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor gold = appColor(AppPalette::kAccent);
        QPainterPath arrow;
        arrow.moveTo(3, 4);
        arrow.lineTo(15, 4);
        arrow.lineTo(9, 13);
        arrow.closeSubpath();
        painter.fillPath(arrow, gold);
        painter.fillRect(QRectF(8, 13, 2, height() - 13), gold);
    }
};

class ZoomButton final : public QAbstractButton {
public:
    ZoomButton(bool plus, QWidget* parent) : QAbstractButton(parent), m_plus(plus) {
        setFixedSize(22, 22);
        setObjectName(plus ? QStringLiteral("preview-timeline-zoom-in") : QStringLiteral("preview-timeline-zoom-out"));
        setToolTip(plus ? QStringLiteral("放大时间轴") : QStringLiteral("缩小时间轴"));
        setAccessibleName(toolTip());
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(appColor(AppPalette::kSurfaceHigh, isEnabled() ? 1.0 : 0.5));
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(rect(), 4, 4);
        const QColor white = appColor(AppPalette::kWhite, isEnabled() ? 1.0 : 0.4);
        const QRectF glyph(4, 4, 14, 14);
        painter.fillRect(QRectF(glyph.left() + 2, glyph.center().y() - 1, 10, 2), white);
        if (m_plus) painter.fillRect(QRectF(glyph.center().x() - 1, glyph.top() + 2, 2, 10), white);
    }

private:
    bool m_plus;
};

}  // namespace

QString toString(PreviewTrackType type) { return QStringLiteral("PreviewTrackType.") + typeWord(type); }

// The scrolled track area: ruler, rows and playhead. It feeds its pointer events to the view.
class PreviewTimelineContent final : public QWidget {
public:
    explicit PreviewTimelineContent(PreviewTimelineView* view) : QWidget(nullptr), m_view(view) {
        setAttribute(Qt::WA_AcceptTouchEvents);
        setMouseTracking(false);
    }

    struct Tick {
        double x;
    };
    std::vector<Tick> ticks;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        for (const Tick& tick : ticks) painter.fillRect(QRectF(tick.x, 2, 1, 9), appColor(AppPalette::kWhite, 0.65));
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        m_view->pointerDown(kMousePointer, event->position());
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (event->buttons() & Qt::LeftButton) m_view->pointerMove(kMousePointer, event->position());
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) m_view->pointerUp(kMousePointer);
    }
    bool event(QEvent* event) override {
        switch (event->type()) {
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd:
            case QEvent::TouchCancel: {
                auto* touch = static_cast<QTouchEvent*>(event);
                for (const QEventPoint& point : touch->points()) {
                    const QPointF at = mapFromGlobal(point.globalPosition());
                    if (point.state() == QEventPoint::Pressed) m_view->pointerDown(point.id(), at);
                    else if (point.state() == QEventPoint::Updated) m_view->pointerMove(point.id(), at);
                    else if (point.state() == QEventPoint::Released || event->type() == QEvent::TouchCancel)
                        m_view->pointerUp(point.id());
                }
                event->accept();
                return true;
            }
            default: return QWidget::event(event);
        }
    }

private:
    PreviewTimelineView* m_view;
};

PreviewTimelineView::PreviewTimelineView(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(false);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_zoomBar = new QWidget(this);
    m_zoomBar->setFixedHeight(kZoomBarHeight);
    auto* bar = new QHBoxLayout(m_zoomBar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(0);
    bar->addSpacing(int(m_inputs.labelWidth));
    auto* zoomOut = new ZoomButton(false, m_zoomBar);
    auto* zoomIn = new ZoomButton(true, m_zoomBar);
    m_zoomOut = zoomOut;
    m_zoomIn = zoomIn;
    m_zoomLabel = new QLabel(m_zoomBar);
    m_zoomLabel->setObjectName(QStringLiteral("preview-timeline-zoom-label"));
    QFont small;
    small.setPixelSize(11);
    small.setBold(true);
    m_zoomLabel->setFont(small);
    m_zoomLabel->setStyleSheet(QStringLiteral("color: #B9B1A3;"));
    bar->addWidget(zoomOut);
    bar->addSpacing(6);
    bar->addWidget(m_zoomLabel);
    bar->addSpacing(6);
    bar->addWidget(zoomIn);
    bar->addStretch(1);
    connect(zoomIn, &QAbstractButton::clicked, this, [this] {
        if (m_callbacks.onZoomIn) m_callbacks.onZoomIn();
    });
    connect(zoomOut, &QAbstractButton::clicked, this, [this] {
        if (m_callbacks.onZoomOut) m_callbacks.onZoomOut();
    });
    column->addWidget(m_zoomBar);

    auto* body = new QWidget(this);
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_labels = new QWidget(body);
    auto* labels = new QVBoxLayout(m_labels);
    labels->setContentsMargins(0, 0, 0, 0);
    labels->setSpacing(0);
    labels->addSpacing(kRulerHeight);
    for (const char* text : {"视频", "配音", "字幕"}) {
        auto* label = new QLabel(QString::fromUtf8(text), m_labels);
        label->setFixedHeight(kRowHeight);
        label->setFont(heavyFont(13));
        label->setStyleSheet(QStringLiteral("color: white;"));
        label->setAlignment(Qt::AlignVCenter | Qt::AlignHCenter);
        labels->addWidget(label);
    }
    labels->addStretch(1);
    row->addWidget(m_labels);

    m_scroll = new QScrollArea(body);
    m_scroll->setObjectName(QStringLiteral("preview-timeline-scroll-view"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setWidgetResizable(false);
    m_content = new PreviewTimelineContent(this);
    m_scroll->setWidget(m_content);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_content->setAutoFillBackground(false);
    // The wheel lands on the content under the pointer, or on the viewport beside it.
    m_scroll->viewport()->installEventFilter(this);
    m_content->installEventFilter(this);
    m_playhead = new Playhead(m_content);
    row->addWidget(m_scroll, 1);
    column->addWidget(body, 1);
    rebuild();
}

PreviewTimelineView::~PreviewTimelineView() = default;

QWidget* PreviewTimelineView::content() const { return m_content; }

void PreviewTimelineView::setInputs(PreviewTimelineInputs inputs) {
    // A drag changes the selection and the position on every move: those restyle two tiles and
    // move the playhead; anything else builds the rows again.
    const bool sameRows = inputs.clips == m_inputs.clips && inputs.storyboards == m_inputs.storyboards &&
                          inputs.pixelsPerSecond == m_inputs.pixelsPerSecond && inputs.busyIds == m_inputs.busyIds &&
                          inputs.showZoomControls == m_inputs.showZoomControls && inputs.labelWidth == m_inputs.labelWidth;
    const std::optional<int> previous = m_inputs.selectedIndex;
    m_inputs = std::move(inputs);
    if (!sameRows) {
        rebuild();
        return;
    }
    if (previous != m_inputs.selectedIndex) {
        const std::size_t count = m_inputs.clips.size();
        for (std::size_t row = 0; row < 3 && m_tiles.size() == 3 * count; ++row) {
            for (const auto index : {previous, m_inputs.selectedIndex}) {
                if (!index || *index < 0 || std::size_t(*index) >= count) continue;
                static_cast<ClipTile*>(m_tiles[row * count + std::size_t(*index)])
                    ->setSelected(m_inputs.selectedIndex == index);
            }
        }
    }
    placePlayhead();
}

double PreviewTimelineView::playheadX() const {
    const auto& index = m_inputs.selectedIndex;
    if (!index || *index < 0 || std::size_t(*index) >= m_inputs.clips.size()) return 0;
    return m_scale.xAtClip(*index, m_inputs.positionInClipMs);
}

int PreviewTimelineView::scrollX() const { return m_scroll->horizontalScrollBar()->value(); }

void PreviewTimelineView::rebuild() {
    std::vector<std::int64_t> durations;
    durations.reserve(m_inputs.clips.size());
    for (const auto& clip : m_inputs.clips) durations.push_back(clip.durationMs);
    m_scale = TimelineScale(std::move(durations), m_inputs.pixelsPerSecond);

    setFixedHeight(m_inputs.showZoomControls ? 190 : 218);
    m_zoomBar->setVisible(m_inputs.showZoomControls);
    if (auto* bar = static_cast<QHBoxLayout*>(m_zoomBar->layout()); bar && bar->itemAt(0)->spacerItem())
        bar->itemAt(0)->spacerItem()->changeSize(int(m_inputs.labelWidth), 0);
    m_zoomLabel->setText(QStringLiteral("%1 px/s").arg(qint64(m_inputs.pixelsPerSecond)));
    m_zoomIn->setEnabled(static_cast<bool>(m_callbacks.onZoomIn));
    m_zoomOut->setEnabled(static_cast<bool>(m_callbacks.onZoomOut));
    m_labels->setFixedWidth(int(m_inputs.labelWidth));

    // Everything of the old build goes but the playhead.
    m_tiles.clear();
    for (QObject* child : m_content->children()) {
        if (child != m_playhead && child->isWidgetType()) delete child;
    }
    const int available = std::max(0, m_scroll->viewport()->width());
    const int width = std::max(available, int(std::ceil(m_scale.totalWidth())));
    const int height = kRulerHeight + 3 * kRowHeight;
    m_content->resize(width, height);

    // The ruler.
    m_content->ticks.clear();
    const std::int64_t seconds = rulerSeconds(m_scale.totalDurationMs());
    QFont tickFont = heavyFont(9);
    for (const std::int64_t second : rulerTicks(seconds, chooseRulerStep(seconds, m_inputs.pixelsPerSecond))) {
        const double x = m_scale.xAtTime(second * 1000);
        m_content->ticks.push_back({x});
        auto* label = new QLabel(formatMinutesSeconds(second), m_content);
        label->setObjectName(QStringLiteral("preview-timeline-ruler-label-%1").arg(second));
        label->setFont(tickFont);
        label->setStyleSheet(QStringLiteral("color: white;"));
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->adjustSize();
        label->move(int(std::round(x)), 14);
        label->show();
    }

    // The rows.
    const PreviewTrackType types[] = {PreviewTrackType::video, PreviewTrackType::voice, PreviewTrackType::subtitle};
    for (int row = 0; row < 3; ++row) {
        const PreviewTrackType type = types[row];
        for (std::size_t i = 0; i < m_inputs.clips.size(); ++i) {
            const WorkbenchPreviewClip& clip = m_inputs.clips[i];
            const bool selected = m_inputs.selectedIndex && std::size_t(*m_inputs.selectedIndex) == i;
            auto* tile = new ClipTile(type, clip, selected, m_content);
            m_tiles.push_back(tile);
            tile->setObjectName(QStringLiteral("preview-timeline-") + typeWord(type) + QLatin1Char('-') + clip.key);
            tile->setToolTip(tapLabel(type) + QString::number(i + 1));
            tile->setAccessibleName(tile->toolTip());
            const double x = m_scale.clipStart(i);
            tile->setGeometry(QRect(int(std::round(x)), kRulerHeight + row * kRowHeight,
                                    std::max(1, int(std::round(m_scale.clipWidth(i)))), kRowHeight));
            if (type == PreviewTrackType::video) {
                const auto shot = std::find_if(m_inputs.storyboards.begin(), m_inputs.storyboards.end(),
                                               [&](const StoryboardItem& item) { return item.id == clip.key; });
                if (shot != m_inputs.storyboards.end() && !shot->coverUrl.isEmpty()) {
                    auto* image = new WorkbenchAssetImage(
                        {.key = QStringLiteral("preview-timeline-thumbnail-") + clip.key,
                         .source = shot->coverUrl,
                         .thumbnailSource = shot->coverThumbnailUrl.isEmpty() ? std::nullopt
                                                                              : std::optional(shot->coverThumbnailUrl),
                         .fit = AppImageFit::cover,
                         .use = AppImageUseCase::thumbnail},
                        tile);
                    image->setAttribute(Qt::WA_TransparentForMouseEvents);
                    image->setGeometry(tile->rect().adjusted(1, 1, -1, -1));
                }
            }
            if (m_inputs.busyIds.contains(clip.key)) {
                auto* dim = new QGraphicsOpacityEffect(tile);
                dim->setOpacity(kBusyOpacity);
                tile->setGraphicsEffect(dim);
            }
            tile->show();
        }
    }
    m_playhead->raise();
    placePlayhead();
    m_content->update();
    applyZoomAnchor();
}

void PreviewTimelineView::placePlayhead() {
    m_playhead->setGeometry(int(std::round(playheadX())) - 9, 0, 18, m_content->height());
}

void PreviewTimelineView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int available = std::max(0, m_scroll->viewport()->width());
    const int width = std::max(available, int(std::ceil(m_scale.totalWidth())));
    if (width != m_content->width()) m_content->resize(width, m_content->height());
}

void PreviewTimelineView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(kTimelineBlack));
}

void PreviewTimelineView::seekTo(QPointF contentPos) {
    if (m_scale.totalDurationMs() <= 0 || !m_callbacks.onSeek) return;
    m_callbacks.onSeek(m_scale.timeAtX(contentPos.x()));
}

void PreviewTimelineView::pointerDown(int id, QPointF contentPos) {
    if (!m_pointers.contains(id)) m_pointerOrder.push_back(id);
    m_pointers[id] = contentPos;
    if (m_pointers.size() == 1) {
        m_dragging = true;
        m_pressPos = contentPos;
        m_pressedClip.reset();
        const int row = int(std::floor((contentPos.y() - kRulerHeight) / kRowHeight));
        if (row >= 0 && row < 3) {
            for (std::size_t i = 0; i < m_inputs.clips.size(); ++i) {
                const double left = m_scale.clipStart(i);
                if (contentPos.x() >= left && contentPos.x() < left + m_scale.clipWidth(i)) {
                    m_pressedClip = std::pair(PreviewTrackType(row), int(i));
                    break;
                }
            }
        }
        seekTo(contentPos);
    } else {
        m_dragging = false;
        m_pressedClip.reset();
        const QPointF a = m_pointers[m_pointerOrder[0]];
        const QPointF b = m_pointers[m_pointerOrder[1]];
        m_pinchDistance = std::hypot(a.x() - b.x(), a.y() - b.y());
    }
}

void PreviewTimelineView::pointerMove(int id, QPointF contentPos) {
    if (!m_pointers.contains(id)) return;
    m_pointers[id] = contentPos;
    if (m_pointers.size() > 1) {
        m_dragging = false;
        pinch();
        return;
    }
    if (!m_dragging) return;
    if (std::abs(contentPos.x() - m_pressPos.x()) > 4) m_pressedClip.reset();
    seekTo(contentPos);
    autoScroll(contentPos.x() - scrollX());
}

void PreviewTimelineView::pointerUp(int id) {
    const bool wasTap = m_pointers.size() == 1 && m_dragging && m_pressedClip;
    m_pointers.erase(id);
    m_pointerOrder.erase(std::remove(m_pointerOrder.begin(), m_pointerOrder.end(), id), m_pointerOrder.end());
    if (m_pointers.size() <= 1) m_pinchDistance.reset();
    m_dragging = false;
    if (!wasTap) return;
    const auto [type, index] = *m_pressedClip;
    m_pressedClip.reset();
    if (std::size_t(index) >= m_inputs.clips.size()) return;
    const QString key = m_inputs.clips[index].key;
    if (m_inputs.busyIds.contains(key)) return;
    const auto& select = type == PreviewTrackType::video ? m_callbacks.onSelectClip : m_callbacks.onSelectDialogueClip;
    if (select) select(key);
}

void PreviewTimelineView::autoScroll(double viewportX) {
    const int width = m_scroll->viewport()->width();
    double step = 0;
    if (viewportX > width - kEdgeScroll) step = (viewportX - (width - kEdgeScroll)) * 0.3;
    else if (viewportX < kEdgeScroll) step = (viewportX - kEdgeScroll) * 0.3;
    if (std::abs(step) < 0.5) return;
    QScrollBar* bar = m_scroll->horizontalScrollBar();
    bar->setValue(std::clamp(int(std::round(bar->value() + step)), 0, bar->maximum()));
}

void PreviewTimelineView::pinch() {
    if (m_pointerOrder.size() < 2) return;
    const QPointF a = m_pointers[m_pointerOrder[0]];
    const QPointF b = m_pointers[m_pointerOrder[1]];
    const double distance = std::hypot(a.x() - b.x(), a.y() - b.y());
    if (!m_pinchDistance || *m_pinchDistance == 0) {
        m_pinchDistance = distance;
        return;
    }
    const double ratio = distance / *m_pinchDistance - 1;
    if (std::abs(ratio) <= kPinchThreshold) return;
    m_pinchDistance = distance;
    zoomAt((a.x() + b.x()) / 2 - scrollX(), ratio > 0);
}

bool PreviewTimelineView::wheel(QPointF viewportPos, QPoint angleDelta, Qt::KeyboardModifiers modifiers) {
    if (modifiers & (Qt::ControlModifier | Qt::MetaModifier)) {
        // Up (away from the user) is a negative scroll delta in the pointer rules: it zooms in.
        m_wheelAccumulator += angleDelta.y();
        while (m_wheelAccumulator >= kWheelStep) {
            m_wheelAccumulator -= kWheelStep;
            zoomAt(viewportPos.x(), true);
        }
        while (m_wheelAccumulator <= -kWheelStep) {
            m_wheelAccumulator += kWheelStep;
            zoomAt(viewportPos.x(), false);
        }
        return true;
    }
    int delta = angleDelta.x();
    if (delta == 0 && (modifiers & Qt::ShiftModifier)) delta = angleDelta.y();
    QScrollBar* bar = m_scroll->horizontalScrollBar();
    const int next = std::clamp(bar->value() - delta, 0, bar->maximum());
    const bool moved = next != bar->value();
    bar->setValue(next);
    return moved;
}

void PreviewTimelineView::zoomAt(double viewportX, bool in) {
    const int width = m_scroll->viewport()->width();
    if (width <= 0 || m_scroll->viewport()->height() <= 0) return;
    const double x = std::clamp(viewportX, 0.0, double(width));
    m_anchor = Anchor{.timeMs = m_scale.timeAtX(scrollX() + x), .viewportX = x};
    const auto& zoom = in ? m_callbacks.onZoomIn : m_callbacks.onZoomOut;
    if (zoom) zoom();
    // The rebuild the zoom brings may come later; the anchor scroll runs once per frame after it.
    if (!m_anchorPending) {
        m_anchorPending = true;
        QTimer::singleShot(0, this, [this] { applyZoomAnchor(); });
    }
}

void PreviewTimelineView::applyZoomAnchor() {
    if (!m_anchorPending || !m_anchor) return;
    m_anchorPending = false;
    QScrollBar* bar = m_scroll->horizontalScrollBar();
    bar->setRange(0, std::max(0, m_content->width() - m_scroll->viewport()->width()));
    const double target = m_scale.xAtTime(m_anchor->timeMs) - m_anchor->viewportX;
    bar->setValue(std::clamp(int(std::round(target)), 0, bar->maximum()));
    m_anchor.reset();
}

bool PreviewTimelineView::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == m_scroll->viewport() || watched == m_content) && event->type() == QEvent::Wheel) {
        auto* wheelEvent = static_cast<QWheelEvent*>(event);
        const QPointF inViewport =
            watched == m_content ? m_content->mapTo(m_scroll->viewport(), wheelEvent->position()) : wheelEvent->position();
        wheel(inViewport, wheelEvent->angleDelta(), wheelEvent->modifiers());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace corvane
