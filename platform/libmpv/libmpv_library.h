#pragma once

#include "platform/completer.h"
#include "platform/libmpv/libmpv_api.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QThread;

namespace corvane::platform {

// How libmpv's shared library is found and opened. Finding is cheap (it reads directories, no
// library); opening maps libmpv and its ~190 dependencies and binds their symbols, which takes
// 150 ms or more, so it happens at first use and off the UI thread.
struct LibmpvLoader {
    // The file the dynamic loader would open for libmpv, or nothing when it is nowhere.
    std::function<std::optional<QString>()> locate;
    // Opens the file and resolves the functions; throws std::runtime_error naming the cause.
    // Runs on a worker thread.
    std::function<LibmpvApi(const QString& path)> load;
};

// The system's dynamic loader: the directories it searches, then dlopen and dlsym.
LibmpvLoader systemLibmpvLoader();

// The file names asked for, in order: the one of the API these headers describe first.
QStringList libmpvLibraryNames();

// The one libmpv of the process, loaded at first use. Callers during the load share its
// outcome; a failed load is not remembered, so a later caller tries again.
class LibmpvLibrary : public QObject {
    Q_OBJECT

public:
    // Makes the exception every caller of one failed load receives.
    using FailureHandler = std::function<std::exception_ptr(const QString& cause)>;

    // located: the file already found (start-up finds it); empty: found at the first load.
    explicit LibmpvLibrary(LibmpvLoader loader, std::optional<QString> located = std::nullopt,
                           FailureHandler onFailure = {});
    // Waits for a load under way: its thread must not outlive the object it reports to.
    ~LibmpvLibrary() override;

    // The functions, once loaded. The first call sets LC_NUMERIC to "C" here, on the calling
    // (UI) thread, and then loads on a worker; the UI loop keeps running meanwhile.
    QCoro::Task<const LibmpvApi*> api();
    bool isLoaded() const { return m_api.has_value(); }

private:
    Completer<const LibmpvApi*> startLoad();
    void finish(std::optional<LibmpvApi> api, const QString& cause);

    LibmpvLoader m_loader;
    std::optional<QString> m_path;
    FailureHandler m_onFailure;
    std::optional<LibmpvApi> m_api;
    std::optional<Completer<const LibmpvApi*>> m_loading;
    std::unique_ptr<QThread> m_thread;
};

}  // namespace corvane::platform
