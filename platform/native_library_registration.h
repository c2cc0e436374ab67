#pragma once

#include <QString>

namespace corvane::platform {

inline constexpr auto kLibmpvNativeChannel = "corvane/libmpv_native";
inline constexpr auto kLibmpvVideoChannel = "corvane/libmpv_video";
inline constexpr auto kSqliteNativeChannel = "corvane/sqlite_native";

// A native library that the program links and App uses directly: the registration only marks
// that the program ships it; there is nothing to call behind it.
struct NativeLibraryRegistration {
    QString library;  // "libmpv", "sqlite3"

    bool operator==(const NativeLibraryRegistration&) const = default;
};

}  // namespace corvane::platform
