/*
 * Paints a player's frames into widgets in one of two ways: an image drawn with QPainter, or a
 * texture blitted by a child OpenGL widget. The OpenGL surface starts without that child if there
 * is no share context yet, paints in software meanwhile, and tries again at each rendered frame.
 * Both ways place the picture with the same fitting function, and show plain black when the player
 * is gone, disposed or has no frame yet.
 */
#include "platform/libmpv/libmpv_video_surface.h"

#include "platform/libmpv/libmpv_player.h"
#include "platform/libmpv/libmpv_render_target.h"

#include <QOpenGLFunctions>
#include <QOpenGLTextureBlitter>
#include <QPainter>

namespace corvane::platform {

namespace {

// The QPointer turns null when the player is deleted, but a disposed player can still exist as an
// object, so both are tested.
bool drawsFrames(const QPointer<LibmpvPlayer>& player) { return player && !player->isDisposed(); }

template <typename Surface>
void followPlayer(Surface* surface, LibmpvPlayer* player) {
    if (!player) return;
    // The surface is the connection's context, so the lambda cannot run on a deleted widget.
    QObject::connect(player, &VideoPlayerController::frameRendered, surface, [surface] { surface->update(); });
    // Without this repaint the last frame would stay on screen after the player is disposed.
    QObject::connect(player, &VideoPlayerController::disposed, surface, [surface] { surface->update(); });
}

// Black, and the player's last software frame fitted into it.
void paintSoftwareFrame(QWidget* surface, const QPointer<LibmpvPlayer>& player) {
    QPainter painter(surface);
    // The surfaces set WA_OpaquePaintEvent, so Qt does not clear behind them and the whole
    // rectangle has to be filled here.
    painter.fillRect(surface->rect(), Qt::black);
    if (!drawsFrames(player)) return;
    const QImage frame = player->frameImage();
    if (frame.isNull()) return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(fittedFrameRect(frame.size(), surface->rect()), frame);
}

}  // namespace

// A 1920x1080 frame in 800x800 bounds scales to 800x450 and lands at y = (800 - 450) / 2 = 175. An
// empty frame or empty bounds give the bounds back unchanged.
QRect fittedFrameRect(QSize frame, QRect bounds) {
    if (frame.isEmpty() || bounds.isEmpty()) return bounds;
    const QSize fitted = frame.scaled(bounds.size(), Qt::KeepAspectRatio);
    return {bounds.x() + (bounds.width() - fitted.width()) / 2, bounds.y() + (bounds.height() - fitted.height()) / 2,
            fitted.width(), fitted.height()};
}

LibmpvSoftwareSurface::LibmpvSoftwareSurface(LibmpvPlayer* player, QWidget* parent)
    : QWidget(parent), m_player(player) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    followPlayer(this, player);
}

void LibmpvSoftwareSurface::paintEvent(QPaintEvent*) { paintSoftwareFrame(this, m_player); }

LibmpvOpenGlSurface::LibmpvOpenGlSurface(LibmpvPlayer* player, QWidget* parent) : QWidget(parent), m_player(player) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    makeViewOnceShared();
    // Frames come only once the player's target exists, which needs the share context; where it
    // could not be made the player draws in software, and this shows those frames itself.
    if (!m_view && player) {
        connect(player, &VideoPlayerController::frameRendered, this, [this] {
            makeViewOnceShared();
            if (!m_view) update();
        });
    }
}

void LibmpvOpenGlSurface::makeViewOnceShared() {
    if (m_view || !libmpvShareContextExists()) return;
    m_view = new LibmpvOpenGlView(m_player, this);
    // No layout manages the view, so its geometry is set here and again on each resize; a child
    // added to a visible parent also stays hidden until shown.
    m_view->setGeometry(rect());
    m_view->show();
    // The view follows the player by itself from here on, so the retry connection made in the
    // constructor is dropped, even when this runs from inside it.
    if (m_player) disconnect(m_player, &VideoPlayerController::frameRendered, this, nullptr);
}

void LibmpvOpenGlSurface::paintEvent(QPaintEvent*) {
    if (!m_view) paintSoftwareFrame(this, m_player);
}

void LibmpvOpenGlSurface::resizeEvent(QResizeEvent*) {
    if (m_view) m_view->setGeometry(rect());
}

LibmpvOpenGlView::LibmpvOpenGlView(LibmpvPlayer* player, QWidget* parent) : QOpenGLWidget(parent), m_player(player) {
    followPlayer(this, player);
}

LibmpvOpenGlView::~LibmpvOpenGlView() {
    // The blitter's GL objects belong to this widget's context.
    if (m_blitter) {
        // The blitter is null if initializeGL never ran; otherwise its GL objects can only be
        // deleted with their context current.
        makeCurrent();
        m_blitter->destroy();
        m_blitter.reset();
        doneCurrent();
    }
}

void LibmpvOpenGlView::initializeGL() {
    m_blitter = std::make_unique<QOpenGLTextureBlitter>();
    m_blitter->create();
}

void LibmpvOpenGlView::paintGL() {
    auto* gl = context()->functions();
    gl->glClearColor(0, 0, 0, 1);
    gl->glClear(GL_COLOR_BUFFER_BIT);
    if (!drawsFrames(m_player) || !m_blitter || !m_blitter->isCreated()) return;
    const unsigned int texture = m_player->frameTexture();
    const QSize frame = m_player->frameSize();
    if (texture == 0 || frame.isEmpty()) return;
    const qreal ratio = devicePixelRatioF();
    // The framebuffer is measured in device pixels: a 400x300 widget at ratio 1.5 has a 600x450
    // viewport.
    const QRect viewport(QPoint(0, 0), size() * ratio);
    const QRect target = fittedFrameRect(frame, viewport);
    m_blitter->bind();
    m_blitter->blit(texture, QOpenGLTextureBlitter::targetTransform(target, viewport),
                    QOpenGLTextureBlitter::OriginTopLeft);
    m_blitter->release();
}

}  // namespace corvane::platform
