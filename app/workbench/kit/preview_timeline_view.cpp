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
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QTimer>
#include <QTouchEvent>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <memory>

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

// One clip on one row; the content underneath takes its pointer events. A drag repaints the
// strip under the playhead on every move, so the text is laid out once per size, not per paint.
class ClipTile final : public QWidget {
public:
    ClipTile(PreviewTrackType type, const WorkbenchPreviewClip& clip, bool selected, QWidget* parent)
        : QWidget(parent), m_type(type), m_selected(selected), m_text(type == PreviewTrackType::video ? QString() : rowText(type, clip)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Its fill covers it: what lies under it is not painted first.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    void setSelected(bool selected) {
        if (selected == m_selected) return;
        m_selected = selected;
        update();
    }

protected:
    void resizeEvent(QResizeEvent*) override { m_layout.reset(); }

    // A drag repaints a strip of the tile: what lies outside it is not drawn at all.
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        const QRect dirty = event->rect();
        m_dirty = dirty;
        const QRgb fill = m_type == PreviewTrackType::video ? kVideoFill
                          : m_type == PreviewTrackType::voice ? kDubbingFill
                                                              : kSubtitleFill;
        painter.fillRect(dirty, QColor::fromRgba(fill));
        if (!m_text.isEmpty()) {
            if (!m_layout) layOut();
            if (m_textBounds.intersects(dirty)) {
                painter.setPen(appColor(AppPalette::kMainText));
                m_layout->draw(&painter, m_textAt);
            }
        }
        // The border as whole-pixel strips, with the coverage Qt's antialiased stroke of its width
        // gives them: 1 px, or 1.5 px selected (a full ring, its corners at three quarters, and a
        // half-covered ring inside it whose corners are full).
        if (m_selected) {
            const QColor edge = appColor(AppPalette::kLightAccent);
            paintRing(painter, rect(), edge, withAlpha(edge, 0.75));
            paintRing(painter, rect().adjusted(1, 1, -1, -1), withAlpha(edge, 0.5), edge);
        } else {
            const QColor edge = appColor(AppPalette::kWhite, 0.28);
            paintRing(painter, rect(), edge, edge);
        }
    }

private:
    static QColor withAlpha(QColor colour, double factor) {
        colour.setAlphaF(float(colour.alphaF() * factor));
        return colour;
    }

    // A 1 px ring just inside r, each pixel covered once; its four corners in their own colour.
    void paintRing(QPainter& painter, const QRect& r, const QColor& sides, const QColor& corners) const {
        const auto fill = [&](const QRect& part, const QColor& colour) {
            if (part.intersects(m_dirty)) painter.fillRect(part, colour);
        };
        if (r.width() < 2 || r.height() < 2) {
            fill(r, sides);
            return;
        }
        fill(QRect(r.left() + 1, r.top(), r.width() - 2, 1), sides);
        fill(QRect(r.left() + 1, r.bottom(), r.width() - 2, 1), sides);
        fill(QRect(r.left(), r.top() + 1, 1, r.height() - 2), sides);
        fill(QRect(r.right(), r.top() + 1, 1, r.height() - 2), sides);
        for (const QPoint corner : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()})
            fill(QRect(corner, QSize(1, 1)), corners);
    }

    // At most two lines, the second elided, centred in the height as QPainter::drawText centres them.
    void layOut() {
        const QFont font = heavyFont(13);
        const QRect box = rect().adjusted(10, 0, -10, 0);
        const QFontMetrics metrics(font);
        QString first = m_text;
        QString second;
        if (metrics.horizontalAdvance(m_text) > box.width()) {
            int cut = int(m_text.size());
            while (cut > 0 && metrics.horizontalAdvance(m_text.left(cut)) > box.width()) --cut;
            first = m_text.left(cut);
            second = metrics.elidedText(m_text.mid(cut), Qt::ElideRight, box.width());
        }
        const QString shown = second.isEmpty() ? first : first + QChar(QChar::LineSeparator) + second;
        m_layout = std::make_unique<QTextLayout>(shown, font);
        QTextOption option(Qt::AlignLeft);
        option.setWrapMode(QTextOption::NoWrap);
        option.setFlags(QTextOption::IncludeTrailingSpaces);
        m_layout->setTextOption(option);
        m_layout->setCacheEnabled(true);
        const qreal leading = metrics.leading();
        qreal height = -leading;
        m_layout->beginLayout();
        for (QTextLine line = m_layout->createLine(); line.isValid(); line = m_layout->createLine()) {
            line.setLineWidth(qMax<qreal>(0, box.width()));
            height += leading;
            line.setPosition(QPointF(0, height));
            height += line.height();
        }
        m_layout->endLayout();
        m_textAt = QPointF(box.x(), box.y() + (box.height() - height) / 2);
        // Where its glyphs may reach, with room for their overhang.
        m_textBounds = m_layout->boundingRect().translated(m_textAt).toAlignedRect().adjusted(-4, -4, 4, 4);
    }

    PreviewTrackType m_type;
    bool m_selected;
    QString m_text;
    std::unique_ptr<QTextLayout> m_layout;
    QPointF m_textAt;
    QRect m_textBounds;
    QRect m_dirty;  // of the paint under way
};

// A gold arrow over a 2 px line, 18 px wide. The arrow is drawn once per pixel ratio: the playhead
// is repainted on every move of a drag.
class PlayheadLook {
public:
    void paint(QPainter& painter, const QRect& at, qreal ratio) {
        if (m_arrow.isNull() || m_arrow.devicePixelRatio() != ratio) {
            m_arrow = QPixmap(QSize(18, 13) * ratio);
            m_arrow.setDevicePixelRatio(ratio);
            m_arrow.fill(Qt::transparent);
            QPainter arrowPainter(&m_arrow);
            arrowPainter.setRenderHint(QPainter::Antialiasing);
            QPainterPath arrow;
            arrow.moveTo(3, 4);
            arrow.lineTo(15, 4);
            arrow.lineTo(9, 13);
            arrow.closeSubpath();
            arrowPainter.fillPath(arrow, appColor(AppPalette::kAccent));
        }
        painter.drawPixmap(at.topLeft(), m_arrow);
        painter.fillRect(QRect(at.x() + 8, at.y() + 13, 2, at.height() - 13), appColor(AppPalette::kAccent));
    }

private:
    QPixmap m_arrow;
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
        m_look.paint(painter, rect(), devicePixelRatioF());
    }

private:
    PlayheadLook m_look;
};

}  // namespace

// While a drag moves the playhead, a copy of the track area's visible pixels lies opaque over the
// content, and the playhead is drawn on it (the playhead widget is hidden meanwhile): each move
// repaints this one widget where the playhead leaves and enters, from the copy, instead of the
// content, its tiles and labels painting those strips again. Qt paints nothing that lies under
// it, so whatever changes there (a restyled tile, a thumbnail, a scroll, a rebuild) is reported
// to it, and that part is copied again; so is all of it for a paint it did not ask for (an
// expose, a grab).
class PreviewTrackSnapshot final : public QWidget {
public:
    PreviewTrackSnapshot(QWidget* content, QWidget* viewport) : QWidget(viewport), m_content(content) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_OpaquePaintEvent);
        hide();
    }

    // Over what the viewport shows of the content.
    void place() { setGeometry(m_content->geometry() & parentWidget()->rect()); }
    // Where the playhead stands, in viewport coordinates.
    void setPlayhead(const QRect& inViewport) {
        if (inViewport == m_playhead) return;
        if (!isHidden()) {
            const QRegion strips = (QRegion(m_playhead) + inViewport).translated(-pos());
            m_known += strips;
            update(strips);
        }
        m_playhead = inViewport;
    }
    // That part of the content (in its coordinates) changed.
    void renew(const QRect& inContent) {
        if (isHidden()) return;
        const QRect part = inContent.translated(m_content->pos() - pos()) & rect();
        m_stale += part;
        m_known += part;
        update(part);
    }
    // All of the content changed, or moved.
    void renewAll() {
        if (isHidden()) return;
        m_picture = QPixmap();
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        const qreal ratio = devicePixelRatioF();
        const bool unasked = !(event->region() - m_known).isEmpty();
        m_known = QRegion();
        if (unasked || m_picture.isNull() || m_picture.devicePixelRatio() != ratio || m_picture.size() != size() * ratio) {
            m_picture = QPixmap(size() * ratio);
            m_picture.setDevicePixelRatio(ratio);
            m_stale = rect();
        }
        if (!m_stale.isEmpty()) copyStale();
        // Whole, at its place: the paint's clip keeps it to the strips, pixel for pixel at any ratio.
        QPainter painter(this);
        painter.drawPixmap(0, 0, m_picture);
        const QRect playhead = m_playhead.translated(-pos());
        if (event->region().intersects(playhead)) m_look.paint(painter, playhead, ratio);
    }
    void hideEvent(QHideEvent*) override {
        m_picture = QPixmap();
        m_known = QRegion();
        m_stale = QRegion();
    }

private:
    void copyStale() {
        QPainter painter(&m_picture);
        m_content->render(&painter, m_stale.boundingRect().topLeft(), m_stale.translated(pos() - m_content->pos()),
                          QWidget::DrawChildren);
        m_stale = QRegion();
    }

    QWidget* m_content;
    QPixmap m_picture;
    QRect m_playhead;  // in the viewport
    PlayheadLook m_look;
    QRegion m_known;  // asked to be repainted since the last paint, in its own coordinates
    QRegion m_stale;  // to copy again before the next paint, in its own coordinates
};

namespace {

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

// The owner hands the same clips again on every move of a drag, mostly as copies sharing their
// texts: those compare by their data before their characters.
bool sameText(const QString& a, const QString& b) {
    return a.size() == b.size() && (a.constData() == b.constData() || a == b);
}

bool sameClips(const std::vector<WorkbenchPreviewClip>& a, const std::vector<WorkbenchPreviewClip>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const WorkbenchPreviewClip& x = a[i];
        const WorkbenchPreviewClip& y = b[i];
        if (x.position != y.position || x.durationMs != y.durationMs || x.dialogueFailed != y.dialogueFailed ||
            !sameText(x.key, y.key) || !sameText(x.videoUrl, y.videoUrl) || !sameText(x.subtitleText, y.subtitleText) ||
            !sameText(x.dubbingText, y.dubbingText))
            return false;
    }
    return true;
}

}  // namespace

QString toString(PreviewTrackType type) { return QStringLiteral("PreviewTrackType.") + typeWord(type); }

// The scrolled track area: ruler, rows and playhead. It feeds its pointer events to the view.
class PreviewTimelineContent final : public QWidget {
public:
    explicit PreviewTimelineContent(PreviewTimelineView* view) : QWidget(nullptr), m_view(view) {
        setAttribute(Qt::WA_AcceptTouchEvents);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setMouseTracking(false);
    }

    struct Tick {
        double x;
    };
    std::vector<Tick> ticks;

protected:
    // The timeline's black and the ticks, which stand in x order: only those in the repainted
    // strip are drawn. Opaque, so that nothing under the scrolled area is painted on a move.
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        const QRect dirty = event->rect();
        painter.fillRect(dirty, QColor::fromRgba(kTimelineBlack));
        const QColor mark = appColor(AppPalette::kWhite, 0.65);
        auto tick = std::lower_bound(ticks.begin(), ticks.end(), double(dirty.left() - 1),
                                     [](const Tick& t, double x) { return t.x < x; });
        for (; tick != ticks.end() && tick->x <= dirty.right() + 1; ++tick) painter.fillRect(QRectF(tick->x, 2, 1, 9), mark);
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
    m_snapshot = new PreviewTrackSnapshot(m_content, m_scroll->viewport());
    m_scroll->viewport()->setAutoFillBackground(false);
    m_content->setAutoFillBackground(false);
    // The wheel lands on the content under the pointer, or on the viewport beside it.
    m_scroll->viewport()->installEventFilter(this);
    m_content->installEventFilter(this);
    // Over the content, not in it: moving a child of the content would make Qt gather its
    // hundreds of opaque tiles again on every move of a drag.
    m_playhead = new Playhead(m_scroll->viewport());
    row->addWidget(m_scroll, 1);
    column->addWidget(body, 1);
    rebuild();
}

PreviewTimelineView::~PreviewTimelineView() = default;

QWidget* PreviewTimelineView::content() const { return m_content; }

void PreviewTimelineView::setInputs(const PreviewTimelineInputs& inputs) {
    // A drag changes the selection and the position on every move: those restyle two tiles and
    // move the playhead, and the clips held stay as they are; anything else builds the rows again.
    const bool sameRows = sameClips(inputs.clips, m_inputs.clips) && inputs.storyboards == m_inputs.storyboards &&
                          inputs.pixelsPerSecond == m_inputs.pixelsPerSecond && inputs.busyIds == m_inputs.busyIds &&
                          inputs.showZoomControls == m_inputs.showZoomControls && inputs.labelWidth == m_inputs.labelWidth;
    if (!sameRows) {
        m_inputs = inputs;
        rebuild();
        return;
    }
    const std::optional<int> previous = m_inputs.selectedIndex;
    m_inputs.selectedIndex = inputs.selectedIndex;
    m_inputs.positionInClipMs = inputs.positionInClipMs;
    if (previous != m_inputs.selectedIndex) {
        const std::size_t count = m_inputs.clips.size();
        for (std::size_t row = 0; row < 3 && m_tiles.size() == 3 * count; ++row) {
            for (const auto index : {previous, m_inputs.selectedIndex}) {
                if (!index || *index < 0 || std::size_t(*index) >= count) continue;
                QWidget* tile = m_tiles[row * count + std::size_t(*index)];
                static_cast<ClipTile*>(tile)->setSelected(m_inputs.selectedIndex == index);
                // Qt paints nothing under a drag's snapshot: it copies the restyled tile again.
                m_snapshot->renew(tile->geometry());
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
    m_snapshot->renewAll();
    m_tiles.clear();
    m_rulerLabels.clear();
    for (QObject* child : m_content->children()) {
        if (child->isWidgetType()) delete child;
    }
    const int available = std::max(0, m_scroll->viewport()->width());
    const int width = std::max(available, int(std::ceil(m_scale.totalWidth())));
    const int height = kRulerHeight + 3 * kRowHeight;
    m_content->resize(width, height);

    // The ruler.
    m_content->ticks.clear();
    const std::int64_t seconds = rulerSeconds(m_scale.totalDurationMs());
    QFont tickFont = heavyFont(9);
    // A palette, not a style sheet: the playhead repaints these labels as it passes them.
    QPalette tickPalette = m_content->palette();
    tickPalette.setColor(QPalette::WindowText, Qt::white);
    for (const std::int64_t second : rulerTicks(seconds, chooseRulerStep(seconds, m_inputs.pixelsPerSecond))) {
        const double x = m_scale.xAtTime(second * 1000);
        m_content->ticks.push_back({x});
        auto* label = new QLabel(formatMinutesSeconds(second), m_content);
        label->setObjectName(QStringLiteral("preview-timeline-ruler-label-%1").arg(second));
        label->setFont(tickFont);
        label->setPalette(tickPalette);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->adjustSize();
        label->move(int(std::round(x)), 14);
        label->hide();
        m_rulerLabels.push_back(label);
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
                    connect(image, &WorkbenchAssetImage::pictureChanged, m_snapshot,
                            [snapshot = m_snapshot, tile] { snapshot->renew(tile->geometry()); });
                }
            }
            if (m_inputs.busyIds.contains(clip.key)) {
                tile->setAttribute(Qt::WA_OpaquePaintEvent, false);  // the content shows through it
                auto* dim = new QGraphicsOpacityEffect(tile);
                dim->setOpacity(kBusyOpacity);
                tile->setGraphicsEffect(dim);
            }
            tile->hide();
        }
    }
    m_shownFrom = m_shownTo = -1;  // every tile and label is new
    showAroundViewport();
    m_playhead->raise();
    placePlayhead();
    m_content->update();
    applyZoomAnchor();
}

void PreviewTimelineView::showAroundViewport() {
    // A screen's width either side of what is seen is shown; the rest of a long episode's tiles
    // and labels stay hidden, so that a repaint under the playhead walks a few widgets, not all.
    const int seen = std::max(1, m_scroll->viewport()->width());
    const int from = std::max(0, -m_content->x() - seen);
    const int to = -m_content->x() + 2 * seen;
    // The shown span moves once the view has scrolled half a screen beyond it.
    if (m_shownFrom >= 0 && from >= m_shownFrom && to <= m_shownTo) return;
    m_shownFrom = std::max(0, from - seen / 2);
    m_shownTo = to + seen / 2;
    const auto place = [this](QWidget* widget) {
        const bool shown = widget->x() + widget->width() >= m_shownFrom && widget->x() <= m_shownTo;
        if (shown != widget->isVisibleTo(m_content)) widget->setVisible(shown);
    };
    for (QWidget* tile : m_tiles) place(tile);
    for (QWidget* label : m_rulerLabels) place(label);
}

void PreviewTimelineView::placePlayhead() {
    // In the viewport, where the scrolled content stands.
    const QPoint origin = m_content->pos();
    const QRect next(origin.x() + int(std::round(playheadX())) - 9, origin.y(), 18, m_content->height());
    m_playhead->setGeometry(next);
    m_snapshot->setPlayhead(next);
}

void PreviewTimelineView::hideEvent(QHideEvent* event) {
    // A drag whose release never comes (the page went away under it) leaves no copy behind.
    holdSnapshot(false);
    QWidget::hideEvent(event);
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
        holdSnapshot(false);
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
        holdSnapshot(false);
        pinch();
        return;
    }
    if (!m_dragging) return;
    holdSnapshot(true);
    if (std::abs(contentPos.x() - m_pressPos.x()) > 4) m_pressedClip.reset();
    seekTo(contentPos);
    autoScroll(contentPos.x() - scrollX());
}

void PreviewTimelineView::holdSnapshot(bool held) {
    // At a fractional pixel ratio a copy lands a part of a pixel off what the widgets paint in
    // place: there the content paints the strips itself.
    const qreal ratio = devicePixelRatioF();
    if (held && ratio != std::round(ratio)) return;
    if (held == !m_snapshot->isHidden()) return;
    if (held) {
        m_snapshot->place();
        m_snapshot->setPlayhead(m_playhead->geometry());
        m_snapshot->show();
        m_playhead->hide();
    } else {
        // The content paints itself again: whatever the copy missed does not outlive the drag.
        m_playhead->show();
        m_snapshot->hide();
    }
}

void PreviewTimelineView::pointerUp(int id) {
    const bool wasTap = m_pointers.size() == 1 && m_dragging && m_pressedClip;
    m_pointers.erase(id);
    m_pointerOrder.erase(std::remove(m_pointerOrder.begin(), m_pointerOrder.end(), id), m_pointerOrder.end());
    if (m_pointers.size() <= 1) m_pinchDistance.reset();
    m_dragging = false;
    holdSnapshot(false);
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
    if (watched == m_content && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        placePlayhead();
        showAroundViewport();
        m_snapshot->place();
        m_snapshot->renewAll();
    }
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize) {
        showAroundViewport();
        m_snapshot->place();
    }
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
