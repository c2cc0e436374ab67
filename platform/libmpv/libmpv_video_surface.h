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
class LibmpvOpenGlSurface final : public QOpenGLWidget {
    Q_OBJECT

public:
    LibmpvOpenGlSurface(LibmpvPlayer* player, QWidget* parent);
    ~LibmpvOpenGlSurface() override;

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    QPointer<LibmpvPlayer> m_player;
    std::unique_ptr<QOpenGLTextureBlitter> m_blitter;
};

}  // namespace corvane::platform
