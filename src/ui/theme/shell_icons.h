#pragma once
// The home shell's line icons: navigation, menu, counters and actions. Other
// screens borrow them, so they live with the theme rather than the shell.

class QColor;
class QPainter;
class QRectF;

namespace velmoro {

enum class ShellIcon {
    house,
    search,
    images,
    factCheck,
    settings,
    message,
    users,
    person,
    user,
    logOut,
    refresh,
    download,
    gamepad,
    star,
    chevron,
    back,
    plus,
    dots
};

namespace shell_chrome {
void paintIcon(QPainter &painter, const QRectF &box, ShellIcon icon, const QColor &colour);
} // namespace shell_chrome

} // namespace velmoro
