#pragma once

#include <QOpenGLWidget>
#include <QPointer>
#include <QWidget>

#include <memory>

class QOpenGLTextureBlitter;

namespace corvane::platform {

class LibmpvPlayer;

// Where a frame of size goes inside bounds: as large as fits, centred, at the frame's own shape.
QRect fittedFrameRect(QSize frame, QRect bounds);

// Draws a software-rendered player's frames, on black, while the player lives.
class LibmpvSoftwareSurface final : public QWidget {
    Q_OBJECT

public:
    LibmpvSoftwareSurface(LibmpvPlayer* player, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<LibmpvPlayer> m_player;
};

// Draws an OpenGL-rendered player's texture, from a context that shares it, on black.
class LibmpvOpenGlView final : public QOpenGLWidget {
    Q_OBJECT

public:
    LibmpvOpenGlView(LibmpvPlayer* player, QWidget* parent);
    ~LibmpvOpenGlView() override;

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    QPointer<LibmpvPlayer> m_player;
    std::unique_ptr<QOpenGLTextureBlitter> m_blitter;
};

// The surface of an OpenGL player: black, until the GL share context exists, then the view
// above over all of it. A view made before the share context would get a context that shares
// nothing with the player's, and with it the window's compositor too: it would stay black.
class LibmpvOpenGlSurface final : public QWidget {
    Q_OBJECT

public:
    LibmpvOpenGlSurface(LibmpvPlayer* player, QWidget* parent);
    LibmpvOpenGlView* view() const { return m_view; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void makeViewOnceShared();

    QPointer<LibmpvPlayer> m_player;
    LibmpvOpenGlView* m_view = nullptr;
};

}  // namespace corvane::platform
