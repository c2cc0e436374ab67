/*
 * Copies Qt's live screen data into plain values at each call, so a result does not follow later
 * changes.
 */
#include "runner/services/qt_screen_info.h"

#include <QGuiApplication>
#include <QScreen>

namespace corvane::runner {

namespace {

// The screen must not be null. It counts as primary when it is the same object as Qt's current
// primary screen.
platform::ScreenDescription describe(const QScreen* screen) {
    return {.name = screen->name(),
            .geometry = screen->geometry(),
            .availableGeometry = screen->availableGeometry(),
            .devicePixelRatio = screen->devicePixelRatio(),
            .primary = screen == QGuiApplication::primaryScreen()};
}

}  // namespace

std::vector<platform::ScreenDescription> QtScreenInfo::screens() const {
    std::vector<platform::ScreenDescription> all;
    for (const QScreen* screen : QGuiApplication::screens()) all.push_back(describe(screen));
    return all;
}

std::optional<platform::ScreenDescription> QtScreenInfo::primaryScreen() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no screen attached there is nothing to describe.
    if (!screen) return std::nullopt;
    return describe(screen);
}

}  // namespace corvane::runner
