#pragma once

#include "platform/libmpv/libmpv_api.h"
#include "platform/libmpv/libmpv_backend.h"

#include <QCoroTask>
#include <QImage>
#include <QSize>

#include <memory>

class QOffscreenSurface;
class QOpenGLContext;
class QOpenGLFramebufferObject;

namespace corvane::platform {

// The context whose textures the video's render contexts and the video widgets share. It is
// made at the first player's open (makeLibmpvShareContext), on a worker thread, rather than at
// start-up, and installed as Qt's global share context so that widget contexts made afterwards
// share with it. Null until then, and on a platform without windows or OpenGL.
QOpenGLContext* libmpvShareContext();
bool libmpvShareContextExists();
// Makes the share context once per process; callers during the making share its outcome, and
// a failure is not tried again. False where there is none.
QCoro::Task<bool> makeLibmpvShareContext();

// OpenGL on a platform with windows unless the share context could not be made; software
// otherwise.
LibmpvRenderApi resolveLibmpvRenderApi(LibmpvRenderApi wanted);

// The render context of one player and the frame it draws into. Made before the player loads
// its file (libmpv's own video output would open a window otherwise); freed before the handle.
class LibmpvRenderTarget {
public:
    virtual ~LibmpvRenderTarget() = default;

    virtual LibmpvRenderApi api() const = 0;
    // Creates the render context on handle; false when this API cannot run here.
    virtual bool create(const LibmpvApi& mpv, mpv_handle* handle) = 0;
    mpv_render_context* context() const { return m_context; }
    // Draws the current video frame at size.
    virtual void render(QSize size) = 0;
    // Frees the render context; nothing is drawn afterwards.
    virtual void destroy() = 0;

    QSize frameSize() const { return m_frameSize; }
    // The last frame: an image for the software renderer, a texture of the shared GL contexts.
    virtual QImage image() const { return {}; }
    virtual unsigned int texture() const { return 0; }

protected:
    const LibmpvApi* m_mpv = nullptr;
    mpv_render_context* m_context = nullptr;
    QSize m_frameSize;
};

class LibmpvSoftwareTarget final : public LibmpvRenderTarget {
public:
    ~LibmpvSoftwareTarget() override;
    LibmpvRenderApi api() const override { return LibmpvRenderApi::Software; }
    bool create(const LibmpvApi& mpv, mpv_handle* handle) override;
    void render(QSize size) override;
    void destroy() override;
    QImage image() const override { return m_image; }

private:
    QImage m_image;
};

class LibmpvOpenGlTarget final : public LibmpvRenderTarget {
public:
    LibmpvOpenGlTarget();
    ~LibmpvOpenGlTarget() override;
    LibmpvRenderApi api() const override { return LibmpvRenderApi::OpenGl; }
    bool create(const LibmpvApi& mpv, mpv_handle* handle) override;
    void render(QSize size) override;
    void destroy() override;
    unsigned int texture() const override;

private:
    bool makeCurrent();

    std::unique_ptr<QOpenGLContext> m_gl;
    std::unique_ptr<QOffscreenSurface> m_surface;
    std::unique_ptr<QOpenGLFramebufferObject> m_fbo;
};

std::unique_ptr<LibmpvRenderTarget> makeLibmpvRenderTarget(LibmpvRenderApi api);

}  // namespace corvane::platform
