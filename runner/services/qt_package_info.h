#pragma once

#include "platform/package_info.h"

namespace corvane::runner {

// The application's names and the version it was built with.
class QtPackageInfo : public platform::PackageInfoSource {
public:
    platform::PackageInfo packageInfo() const override;
};

}  // namespace corvane::runner
