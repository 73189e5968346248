#pragma once
// Test display with a chosen work area (or none at all).

#include "platform/display_info.h"

namespace velmoro::testing {

class FakeDisplayInfo final : public DisplayInfo {
public:
    std::optional<DisplayArea> area;

    FakeDisplayInfo() = default;
    // A display whose work area is the given rectangle and whose full size is a bit taller.
    FakeDisplayInfo(qreal x, qreal y, qreal width, qreal height)
        : area(DisplayArea{QSizeF(width, height + 40), QSizeF(width, height), QPointF(x, y)})
    {}

    std::optional<DisplayArea> primaryDisplay() const override { return area; }
};

} // namespace velmoro::testing
