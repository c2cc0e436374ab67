#pragma once

#include "platform/libmpv/libmpv_backend.h"

#include <QString>

#include <exception>
#include <functional>
#include <string>

namespace corvane {

// libmpv could not be brought up in this process.
class MediaLayerError : public std::exception {
public:
    explicit MediaLayerError(QString message);
    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    QString m_message;
    std::string m_what;
};

// Creates and destroys one libmpv handle; true when the library could be created.
using LibmpvProbe = std::function<bool()>;
LibmpvProbe realLibmpvProbe();

// The banner printed when libmpv cannot be brought up: the cause between two lines of
// 80 hyphens.
QString libmpvMissingBanner(const QString& cause);

// Brings libmpv up once per process (numbers formatted with LC_NUMERIC "C", as libmpv needs);
// later calls do nothing. A failure prints the banner to stderr and raises MediaLayerError;
// it is not remembered, so a later call tries again.
void initializeLibmpvMediaLayer(const LibmpvProbe& probe = realLibmpvProbe());
bool isLibmpvMediaLayerInitialized();
void resetLibmpvMediaLayerForTesting();

// Makes the libmpv-backed player the implementation behind the app's video playback, with an
// empty player registry.
void registerLibmpvVideoPlayback();

inline constexpr const char* kLibmpvPlaybackBackend = platform::kLibmpvBackendName;

}  // namespace corvane
