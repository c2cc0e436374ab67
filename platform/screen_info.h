/*
 * Plain value descriptions of screens, and an abstract query interface that reports them without
 * giving any way to change them.
 */
#pragma once

#include <QRect>
#include <QString>

#include <optional>
#include <vector>

namespace corvane::platform {

inline constexpr auto kScreenInfoChannel = "corvane/screen_info";

struct ScreenDescription {
    QString name;
    QRect geometry;         // logical pixels
    QRect availableGeometry;
    qreal devicePixelRatio = 1.0;
    bool primary = false;

    // Compares every field, so a change of devicePixelRatio alone makes two descriptions unequal.
    bool operator==(const ScreenDescription&) const = default;
};

class ScreenInfo {
public:
    virtual ~ScreenInfo() = default;
    virtual std::vector<ScreenDescription> screens() const = 0;
    virtual std::optional<ScreenDescription> primaryScreen() const = 0;
};

}  // namespace corvane::platform
