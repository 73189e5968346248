/*
 * Reports the primary screen's full size and work area as Qt gives them.
 */
#include "platform/display_info.h"

#include <QGuiApplication>
#include <QScreen>

namespace velmoro {

std::optional<DisplayArea> ScreenDisplayInfo::primaryDisplay() const
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    DisplayArea area;
    area.fullSize = QSizeF(screen->geometry().size());
    const QRect visible = screen->availableGeometry();
    // A rectangle without width or height is invalid; size and position are then both left unset.
    if (visible.isValid()) {
        area.visibleSize = QSizeF(visible.size());
        area.visiblePosition = QPointF(visible.topLeft());
    }
    return area;
}

} // namespace velmoro
