/*
 * Pairs a plain value of four texts with an interface that returns it by value.
 */
#pragma once

#include <QString>

namespace corvane::platform {

inline constexpr auto kPackageInfoChannel = "corvane/package_info";

// The application's package information, as built.
struct PackageInfo {
    QString appName;
    QString packageName;
    QString version;
    // Text, not a number: "07" and "7" compare as different.
    QString buildNumber;

    bool operator==(const PackageInfo&) const = default;
};

class PackageInfoSource {
public:
    virtual ~PackageInfoSource() = default;
    virtual PackageInfo packageInfo() const = 0;
};

}  // namespace corvane::platform
