#include "platform/libmpv/libmpv_render_target.h"

#include "platform/completer.h"
#include "platform/logger.h"

#include <mpv/render_gl.h>

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QPointer>
#include <QThread>

#include <functional>
#include <memory>
#include <optional>

// Qt's process-wide share context, which QOpenGLWidget and the window's compositor share with
// when it is set. Qt sets it only inside QApplication's constructor (Qt::AA_ShareOpenGLContexts),
// which loads the GL driver before the first frame; the video sets it at its first player instead.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
QT_END_NAMESPACE

namespace corvane::platform {

namespace {

const QString kTag = QStringLiteral("video_playback.render");

void* glProcAddress(void* context, const char* name) {
    auto* gl = static_cast<QOpenGLContext*>(context);
    return reinterpret_cast<void*>(gl->getProcAddress(QByteArray(name)));
}

bool platformHasWindows() {
    const QString platform = QGuiApplication::platformName();
    return platform != u"offscreen" && platform != u"minimal";
}

// The share context of the process, made once on a worker thread: making the first context
// loads the GL driver (50-110 ms under X11), which would hold the UI loop.
struct ShareContext final {
    QPointer<QOpenGLContext> context;
    bool failed = false;
    std::optional<Completer<bool>> making;
    QPointer<QObject> keeper;  // waits for the worker as the application goes
};

ShareContext& shareContext() {
    static ShareContext state;
    return state;
}

// Owned by the application: the worker ends before the application does.
class ShareContextWorker final : public QObject {
public:
    explicit ShareContextWorker(QObject* parent) : QObject(parent) {}
    ~ShareContextWorker() override {
        if (m_thread) m_thread->wait();
    }
    void start(std::function<void()> work) {
        m_thread.reset(QThread::create(std::move(work)));
        m_thread->setObjectName(QStringLiteral("video-gl-context"));
        m_thread->start();
    }

private:
    std::unique_ptr<QThread> m_thread;
};

void installShareContext(std::unique_ptr<QOpenGLContext> context) {
    auto& state = shareContext();
    Completer<bool> making = *state.making;
    state.making.reset();
    if (!context) {
        state.failed = true;
        logWarning(kTag, QStringLiteral("No OpenGL context for the video; drawing in software."));
        making.complete(false);
        return;
    }
    QOpenGLContext* made = context.release();
    made->setParent(qApp);  // goes before the platform's display connection does
    qt_gl_set_global_share_context(made);
    QObject::connect(made, &QObject::destroyed, [made] {
        if (qt_gl_global_share_context() == made) qt_gl_set_global_share_context(nullptr);
    });
    state.context = made;
    making.complete(true);
}

Completer<bool> startShareContext() {
    auto& state = shareContext();
    const Completer<bool> making;
    state.making = making;
    if (!state.keeper) state.keeper = new ShareContextWorker(qApp);
    auto* worker = static_cast<ShareContextWorker*>(state.keeper.data());
    QPointer<QObject> receiver(worker);
    const QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    QThread* uiThread = qApp->thread();
    worker->start([receiver, format, uiThread] {
        auto context = std::make_unique<QOpenGLContext>();
        context->setFormat(format);
        if (context->create()) {
            context->moveToThread(uiThread);
        } else {
            context.reset();
        }
        // Owned by the posted call, so that a call that never runs (the application quitting)
        // still frees it, on the UI thread.
        auto made = std::make_shared<std::unique_ptr<QOpenGLContext>>(std::move(context));
        QMetaObject::invokeMethod(receiver.data(), [made] { installShareContext(std::move(*made)); },
                                  Qt::QueuedConnection);
    });
    return making;
}

}  // namespace

QOpenGLContext* libmpvShareContext() {
    auto& state = shareContext();
    if (state.context) return state.context;
    // Qt's own, where the application asked for it (Qt::AA_ShareOpenGLContexts).
    if (QOpenGLContext* existing = qt_gl_global_share_context()) return state.context = existing;
    return nullptr;
}

bool libmpvShareContextExists() { return libmpvShareContext() != nullptr; }

QCoro::Task<bool> makeLibmpvShareContext() {
    if (libmpvShareContext()) co_return true;
    auto& state = shareContext();
    if (state.failed || !qApp || !platformHasWindows()) co_return false;
    // A copy: callers during the making share its outcome.
    const Completer<bool> making = state.making ? *state.making : startShareContext();
    const bool made = co_await making.wait();
    co_return made;
}

LibmpvRenderApi resolveLibmpvRenderApi(LibmpvRenderApi wanted) {
    if (wanted != LibmpvRenderApi::Automatic) return wanted;
    const bool gl = libmpvShareContext() || (platformHasWindows() && !shareContext().failed);
    return gl ? LibmpvRenderApi::OpenGl : LibmpvRenderApi::Software;
}

std::unique_ptr<LibmpvRenderTarget> makeLibmpvRenderTarget(LibmpvRenderApi api) {
    if (resolveLibmpvRenderApi(api) == LibmpvRenderApi::OpenGl) return std::make_unique<LibmpvOpenGlTarget>();
    return std::make_unique<LibmpvSoftwareTarget>();
}

LibmpvSoftwareTarget::~LibmpvSoftwareTarget() { destroy(); }

bool LibmpvSoftwareTarget::create(const LibmpvApi& mpv, mpv_handle* handle) {
    m_mpv = &mpv;
    char apiType[] = MPV_RENDER_API_TYPE_SW;
    mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, apiType}, {MPV_RENDER_PARAM_INVALID, nullptr}};
    return mpv.renderContextCreate(&m_context, handle, params) >= 0;
}

void LibmpvSoftwareTarget::render(QSize size) {
    if (!m_context || size.isEmpty()) return;
    if (m_image.size() != size) m_image = QImage(size, QImage::Format_RGBX8888);
    int dimensions[2] = {size.width(), size.height()};
    // "rgb0" has the byte order of Format_RGBX8888: red first, the fourth byte unused.
    char format[] = "rgb0";
    auto stride = static_cast<size_t>(m_image.bytesPerLine());
    int block = 0;  // the UI loop never waits for a frame's display time
    mpv_render_param params[] = {{MPV_RENDER_PARAM_SW_SIZE, dimensions},
                                 {MPV_RENDER_PARAM_SW_FORMAT, format},
                                 {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                                 {MPV_RENDER_PARAM_SW_POINTER, m_image.bits()},
                                 {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    if (m_mpv->renderContextRender(m_context, params) >= 0) m_frameSize = size;
}

void LibmpvSoftwareTarget::destroy() {
    if (!m_context) return;
    m_mpv->renderContextSetUpdateCallback(m_context, nullptr, nullptr);
    m_mpv->renderContextFree(m_context);
    m_context = nullptr;
}

LibmpvOpenGlTarget::LibmpvOpenGlTarget() = default;

LibmpvOpenGlTarget::~LibmpvOpenGlTarget() { destroy(); }

bool LibmpvOpenGlTarget::makeCurrent() { return m_gl && m_surface && m_gl->makeCurrent(m_surface.get()); }

bool LibmpvOpenGlTarget::create(const LibmpvApi& mpv, mpv_handle* handle) {
    m_mpv = &mpv;
    QOpenGLContext* share = libmpvShareContext();
    if (!share) return false;
    m_gl = std::make_unique<QOpenGLContext>();
    // The surfaces draw the texture from their own contexts: all of them share with this one.
    m_gl->setShareContext(share);
    m_gl->setFormat(QSurfaceFormat::defaultFormat());
    if (!m_gl->create()) {
        logWarning(kTag, QStringLiteral("No OpenGL context for the video; drawing in software."));
        return false;
    }
    m_surface = std::make_unique<QOffscreenSurface>();
    m_surface->setFormat(m_gl->format());
    m_surface->create();
    if (!makeCurrent()) return false;
    mpv_opengl_init_params init{.get_proc_address = glProcAddress, .get_proc_address_ctx = m_gl.get()};
    char apiType[] = MPV_RENDER_API_TYPE_OPENGL;
    mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, apiType},
                                 {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &init},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    const bool created = mpv.renderContextCreate(&m_context, handle, params) >= 0;
    m_gl->doneCurrent();
    return created;
}

void LibmpvOpenGlTarget::render(QSize size) {
    if (!m_context || size.isEmpty() || !makeCurrent()) return;
    if (!m_fbo || m_fbo->size() != size) m_fbo = std::make_unique<QOpenGLFramebufferObject>(size);
    mpv_opengl_fbo target{.fbo = static_cast<int>(m_fbo->handle()), .w = size.width(), .h = size.height(),
                          .internal_format = 0};
    int flip = 0;
    int block = 0;  // the UI loop never waits for a frame's display time
    mpv_render_param params[] = {{MPV_RENDER_PARAM_OPENGL_FBO, &target},
                                 {MPV_RENDER_PARAM_FLIP_Y, &flip},
                                 {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    if (m_mpv->renderContextRender(m_context, params) >= 0) {
        m_mpv->renderContextReportSwap(m_context);
        m_frameSize = size;
    }
    // Another context reads the texture next: it must be complete before that.
    m_gl->functions()->glFinish();
    m_gl->doneCurrent();
}

unsigned int LibmpvOpenGlTarget::texture() const { return m_fbo ? m_fbo->texture() : 0; }

void LibmpvOpenGlTarget::destroy() {
    if (!m_gl) return;
    const bool current = makeCurrent();
    if (m_context) {
        m_mpv->renderContextSetUpdateCallback(m_context, nullptr, nullptr);
        m_mpv->renderContextFree(m_context);
        m_context = nullptr;
    }
    m_fbo.reset();
    if (current) m_gl->doneCurrent();
    m_surface.reset();
    m_gl.reset();
}

}  // namespace corvane::platform
