#pragma once

#include "app/core/value_hash.h"
#include "platform/provider_scope.h"

namespace corvane {

// Whether the app is in the foreground and how often it came back. Changed in place by the
// workbench page's lifecycle watcher, without notifying; readers take a copy of both fields.
struct ForegroundState final {
    bool inForeground = true;
    int resumeCount = 0;

    void markInactive() { inForeground = false; }
    // Counts a return only from the background; a resume while active changes nothing.
    void markResumed() {
        if (inForeground) return;
        inForeground = true;
        ++resumeCount;
    }

    bool operator==(const ForegroundState&) const = default;
    std::size_t hash() const { return hashValues(inForeground, resumeCount); }
};

// One record per root scope, active with a count of 0 when first read.
extern const platform::Provider<ForegroundState> foregroundStateProvider;

}  // namespace corvane
