#include "platform/libmpv/libmpv_library.h"

#include "platform/libmpv/libmpv_backend.h"
#include "platform/video_playback.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThread>

#include <cstring>
#include <functional>

#include <dlfcn.h>
#if defined(Q_OS_LINUX)
#include <elf.h>
#endif

#include <chrono>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

namespace corvane::platform {

namespace {

constexpr int kApiMajor = int(MPV_CLIENT_API_VERSION >> 16);

#if !defined(Q_OS_MACOS)
// The directories named by an ld.so.conf file and the files it includes.
void addConfiguredDirectories(const QString& file, QStringList& into, int depth = 0) {
    QFile conf(file);
    if (depth > 4 || !conf.open(QIODevice::ReadOnly | QIODevice::Text)) return;
    for (QByteArray line : conf.readAll().split('\n')) {
        if (const qsizetype comment = line.indexOf('#'); comment >= 0) line.truncate(comment);
        line = line.trimmed();
        if (line.isEmpty()) continue;
        if (line.startsWith("include ")) {
            const QFileInfo pattern(QString::fromLocal8Bit(line.mid(8).trimmed()));
            const QDir dir(pattern.isAbsolute() ? pattern.absolutePath() : QFileInfo(file).dir().filePath(pattern.path()));
            for (const QString& name : dir.entryList({pattern.fileName()}, QDir::Files, QDir::Name)) {
                addConfiguredDirectories(dir.filePath(name), into, depth + 1);
            }
        } else {
            into << QString::fromLocal8Bit(line);
        }
    }
}
#endif

// Where the dynamic loader looks, in its order (the loader's cache is built from the same
// configured directories).
QStringList searchDirectories() {
    QStringList dirs;
#if defined(Q_OS_MACOS)
    dirs << qEnvironmentVariable("DYLD_LIBRARY_PATH").split(u':', Qt::SkipEmptyParts);
    dirs << QStringLiteral("/opt/homebrew/lib") << QStringLiteral("/usr/local/lib") << QStringLiteral("/usr/lib");
#else
    dirs << qEnvironmentVariable("LD_LIBRARY_PATH").split(u':', Qt::SkipEmptyParts);
    addConfiguredDirectories(QStringLiteral("/etc/ld.so.conf"), dirs);
    dirs << QStringLiteral("/lib") << QStringLiteral("/usr/lib") << QStringLiteral("/lib64") << QStringLiteral("/usr/lib64");
#endif
    dirs.removeDuplicates();
    return dirs;
}

std::optional<QString> locateOnSystem() {
    // Already mapped (a program linked with it): that copy is the one a load returns.
    for (const QString& name : libmpvLibraryNames()) {
        if (void* handle = dlopen(QFile::encodeName(name).constData(), RTLD_LAZY | RTLD_NOLOAD)) {
            dlclose(handle);
            return name;
        }
    }
    const QStringList dirs = searchDirectories();
    for (const QString& name : libmpvLibraryNames()) {
        for (const QString& dir : dirs) {
            const QString path = QDir(dir).filePath(name);
            if (QFileInfo(path).isFile()) return path;
        }
    }
    return std::nullopt;
}

#if defined(Q_OS_LINUX)
// The DT_NEEDED entries of a 64-bit ELF shared object, read from its file; empty when it is
// no such file.
QStringList neededLibraries(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const qint64 size = file.size();
    const uchar* data = file.map(0, size);
    if (!data || size < qint64(sizeof(Elf64_Ehdr))) return {};
    const auto* header = reinterpret_cast<const Elf64_Ehdr*>(data);
    if (std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 || header->e_ident[EI_CLASS] != ELFCLASS64) return {};
    if (qint64(header->e_phoff + header->e_phnum * sizeof(Elf64_Phdr)) > size) return {};
    const auto* segments = reinterpret_cast<const Elf64_Phdr*>(data + header->e_phoff);
    auto offsetOf = [&](Elf64_Addr address) -> std::optional<qint64> {
        for (int i = 0; i < header->e_phnum; ++i) {
            const Elf64_Phdr& s = segments[i];
            if (s.p_type == PT_LOAD && address >= s.p_vaddr && address < s.p_vaddr + s.p_filesz) {
                return qint64(address - s.p_vaddr + s.p_offset);
            }
        }
        return std::nullopt;
    };
    QStringList needed;
    for (int i = 0; i < header->e_phnum; ++i) {
        const Elf64_Phdr& dynamic = segments[i];
        if (dynamic.p_type != PT_DYNAMIC || qint64(dynamic.p_offset + dynamic.p_filesz) > size) continue;
        const auto* entries = reinterpret_cast<const Elf64_Dyn*>(data + dynamic.p_offset);
        const size_t count = dynamic.p_filesz / sizeof(Elf64_Dyn);
        std::optional<qint64> strings;
        for (size_t e = 0; e < count && entries[e].d_tag != DT_NULL; ++e) {
            if (entries[e].d_tag == DT_STRTAB) strings = offsetOf(entries[e].d_un.d_ptr);
        }
        if (!strings) return {};
        for (size_t e = 0; e < count && entries[e].d_tag != DT_NULL; ++e) {
            if (entries[e].d_tag != DT_NEEDED) continue;
            const qint64 at = *strings + qint64(entries[e].d_un.d_val);
            if (at < size) needed << QString::fromLatin1(reinterpret_cast<const char*>(data + at), qstrnlen(reinterpret_cast<const char*>(data + at), size_t(size - at)));
        }
    }
    return needed;
}

// libmpv's dependencies, each after its own, found where the loader would find them.
QStringList dependenciesInLoadOrder(const QString& path) {
    const QStringList dirs = searchDirectories();
    std::set<QString> seen;
    QStringList order;
    std::function<void(const QString&)> visit = [&](const QString& file) {
        for (const QString& name : neededLibraries(file)) {
            if (!seen.insert(name).second) continue;
            for (const QString& dir : dirs) {
                const QString candidate = QDir(dir).filePath(name);
                if (!QFileInfo(candidate).isFile()) continue;
                visit(candidate);
                order << candidate;
                break;
            }
        }
    };
    visit(path);
    return order;
}
#endif

// Opens libmpv's dependencies one at a time, leaves first, before libmpv itself. One dlopen of
// libmpv would hold the loader's lock for its whole 150 ms, and anything on the UI thread that
// needs the lock meanwhile (a first plug-in, dladdr for a stack trace) would wait that long; one
// library at a time, with a pause between, it waits for one library at most.
void openDependenciesStepByStep(const QString& path) {
#if defined(Q_OS_LINUX)
    for (const QString& dependency : dependenciesInLoadOrder(path)) {
        // Not closed: libmpv is opened next and keeps each of them.
        dlopen(QFile::encodeName(dependency).constData(), RTLD_NOW | RTLD_LOCAL);
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
#else
    Q_UNUSED(path);
#endif
}

template <typename Function>
void resolve(void* library, const char* name, Function& into) {
    into = reinterpret_cast<Function>(dlsym(library, name));
    if (!into) throw std::runtime_error(std::string("libmpv has no function ") + name);
}

LibmpvApi loadFromSystem(const QString& path) {
    // Bound now, on this worker, so that no call on the UI thread pays a symbol look-up later.
    // Never closed: libmpv's threads and atexit handlers outlive any handle.
    openDependenciesStepByStep(path);
    void* library = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library) throw std::runtime_error(dlerror());
    LibmpvApi api;
    resolve(library, "mpv_create", api.create);
    resolve(library, "mpv_initialize", api.initialize);
    resolve(library, "mpv_terminate_destroy", api.terminateDestroy);
    resolve(library, "mpv_set_option_string", api.setOptionString);
    resolve(library, "mpv_set_property", api.setProperty);
    resolve(library, "mpv_set_property_async", api.setPropertyAsync);
    resolve(library, "mpv_get_property_async", api.getPropertyAsync);
    resolve(library, "mpv_command_async", api.commandAsync);
    resolve(library, "mpv_observe_property", api.observeProperty);
    resolve(library, "mpv_request_log_messages", api.requestLogMessages);
    resolve(library, "mpv_wait_event", api.waitEvent);
    resolve(library, "mpv_set_wakeup_callback", api.setWakeupCallback);
    resolve(library, "mpv_error_string", api.errorString);
    resolve(library, "mpv_render_context_create", api.renderContextCreate);
    resolve(library, "mpv_render_context_set_update_callback", api.renderContextSetUpdateCallback);
    resolve(library, "mpv_render_context_update", api.renderContextUpdate);
    resolve(library, "mpv_render_context_render", api.renderContextRender);
    resolve(library, "mpv_render_context_report_swap", api.renderContextReportSwap);
    resolve(library, "mpv_render_context_free", api.renderContextFree);
    return api;
}

}  // namespace

QStringList libmpvLibraryNames() {
#if defined(Q_OS_MACOS)
    return {QStringLiteral("libmpv.%1.dylib").arg(kApiMajor), QStringLiteral("libmpv.dylib")};
#else
    return {QStringLiteral("libmpv.so.%1").arg(kApiMajor), QStringLiteral("libmpv.so")};
#endif
}

LibmpvLoader systemLibmpvLoader() { return {.locate = locateOnSystem, .load = loadFromSystem}; }

LibmpvLibrary::LibmpvLibrary(LibmpvLoader loader, std::optional<QString> located, FailureHandler onFailure)
    : m_loader(std::move(loader)), m_path(std::move(located)), m_onFailure(std::move(onFailure)) {}

LibmpvLibrary::~LibmpvLibrary() {
    if (m_thread) m_thread->wait();
}

QCoro::Task<const LibmpvApi*> LibmpvLibrary::api() {
    if (m_api) co_return &*m_api;
    // A copy: this may go while we wait.
    const Completer<const LibmpvApi*> loading = m_loading ? *m_loading : startLoad();
    const LibmpvApi* api = co_await loading.wait();
    co_return api;
}

Completer<const LibmpvApi*> LibmpvLibrary::startLoad() {
    // libmpv reads the locale as it starts; it is set here, before any thread loads it.
    useLibmpvNumericLocale();
    const Completer<const LibmpvApi*> loading;
    m_loading = loading;
    if (!m_path && m_loader.locate) m_path = m_loader.locate();
    if (!m_path || !m_loader.load) {
        finish(std::nullopt, QStringLiteral("libmpv (%1) was not found").arg(libmpvLibraryNames().join(u'/')));
        return loading;
    }
    // The previous load's thread has posted its outcome; it may still be returning.
    if (m_thread) m_thread->wait();
    QPointer self(this);
    m_thread.reset(QThread::create([self, load = m_loader.load, path = *m_path] {
        std::optional<LibmpvApi> api;
        QString cause;
        try {
            api = load(path);
        } catch (const std::exception& error) {
            cause = QString::fromLocal8Bit(error.what());
        }
        // self is only read from here: the destructor waits for this thread before it goes.
        QMetaObject::invokeMethod(self.data(), [self, api, cause] {
            if (self) self->finish(api, cause);
        }, Qt::QueuedConnection);
    }));
    m_thread->setObjectName(QStringLiteral("libmpv-load"));
    m_thread->start();
    return loading;
}

void LibmpvLibrary::finish(std::optional<LibmpvApi> api, const QString& cause) {
    Completer<const LibmpvApi*> loading = *m_loading;
    m_loading.reset();
    if (api) {
        m_api = *api;
        loading.complete(&*m_api);
        return;
    }
    loading.fail(m_onFailure ? m_onFailure(cause) : std::make_exception_ptr(VideoPlaybackError(cause)));
}

}  // namespace corvane::platform
