#pragma once

#include "app/workbench/core/workbench_preview_state.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace corvane {

struct PreviewClipPlayerInputs {
    std::vector<WorkbenchPreviewClip> clips;
    std::optional<int> selectedIndex;
    bool playing = false;
    std::int64_t episodePositionMs = 0;  // the clips before the selected one plus the position in it
    std::optional<std::int64_t> seekPositionMs;  // a seek inside the selected clip the page asks for
    int sourceVersion = 0;  // part of every source key: a new one reloads the same URL

    bool operator==(const PreviewClipPlayerInputs&) const = default;
};

struct PreviewClipPlayerCallbacks {
    std::function<void()> onTap;
    std::function<void()> onEnded;
    std::function<void(int index, std::int64_t ms)> onPosition;
    std::function<void()> onSeekApplied;
};

// The clip player as the preview page drives it: it plays the selected clip of its inputs and
// reports taps, positions and ends. The media step makes the real one; the page only lays it out.
class PreviewPlayerSurface : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;

    virtual void setCallbacks(PreviewClipPlayerCallbacks callbacks) = 0;
    virtual void setInputs(PreviewClipPlayerInputs inputs) = 0;
    virtual const PreviewClipPlayerInputs& inputs() const = 0;
};

// Makes the player inside parent.
using PreviewPlayerFactory = std::function<PreviewPlayerSurface*(QWidget* parent)>;

}  // namespace corvane
