#pragma once
// The primary display as the window service sees it, in logical pixels.

#include <QPointF>
#include <QSizeF>

#include <optional>

namespace velmoro {

struct DisplayArea {
    QSizeF fullSize;
    // The work area without the taskbar; absent when the system does not report it.
    std::optional<QSizeF> visibleSize;
    std::optional<QPointF> visiblePosition;
};

class DisplayInfo {
public:
    virtual ~DisplayInfo() = default;
    // Absent when there is no primary display.
    virtual std::optional<DisplayArea> primaryDisplay() const = 0;
};

// Reads the primary screen of the running QGuiApplication.
class ScreenDisplayInfo final : public DisplayInfo {
public:
    std::optional<DisplayArea> primaryDisplay() const override;
};

} // namespace velmoro
