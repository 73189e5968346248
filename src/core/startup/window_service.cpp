/*
 * Computes window geometry from the primary display and drives the native window through its
 * set-up, minimizing and restoring. Each set-up coroutine waits for the window, reads the display,
 * fills in the options, and shows the window only after these are applied. Both run under one time
 * limit that turns failures into log records. The sizing functions are pure arithmetic and can be
 * used without a window.
 */
#include "core/startup/window_service.h"

#include "core/startup/root_zone.h"
#include "core/startup/startup_diagnostics.h"
#include "platform/display_info.h"

#include <QtMath>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace velmoro {
namespace {

const QColor launcherBackground = QColor::fromRgba(0xFFF1F2F2);

// The exception ends the set-up that asked and is logged by configureWithin.
DisplayArea primaryDisplay(const DisplayInfo &display)
{
    const std::optional<DisplayArea> area = display.primaryDisplay();
    if (!area)
        throw std::runtime_error("no primary display");
    return *area;
}

} // namespace

// Window and display are held by reference and must outlive the service. The service in turn must
// outlive a set-up that is still running after its time limit.
DesktopWindowService::DesktopWindowService(WindowControl &window, const DisplayInfo &display,
                                           std::chrono::milliseconds setupLimit)
    : m_window(window)
    , m_display(display)
    , m_setupLimit(setupLimit)
{}

QCoro::Task<> DesktopWindowService::configureInitialWindow()
{
    co_await configureWithin(setUpInitialWindow(), QStringLiteral("Initial window setup failed or timed out"));
}

QCoro::Task<> DesktopWindowService::configureNotificationWindow()
{
    co_await configureWithin(setUpNotificationWindow(),
                             QStringLiteral("Notification window setup failed or timed out"));
}

QCoro::Task<> DesktopWindowService::configureWithin(QCoro::Task<> setup, QString context)
{
    // Stays true when the set-up throws, so a failure is logged once and not a second time as a
    // time-out.
    bool inTime = true;
    try {
        inTime = co_await awaitWithin(std::move(setup), m_setupLimit);
    } catch (...) {
        StartupDiagnostics::recordError(context, std::current_exception());
    }
    if (!inTime)
        StartupDiagnostics::recordError(context, QStringLiteral("no answer within %1 ms").arg(m_setupLimit.count()));
}

QCoro::Task<> DesktopWindowService::setUpInitialWindow()
{
    co_await m_window.ensureInitialized();
    const DisplayArea area = primaryDisplay(m_display);
    // The full size stands in when the display reports no visible area.
    const QSizeF limited = screenLimitedSize(area.visibleSize.value_or(area.fullSize));
    WindowOptions options;
    options.title = QStringLiteral("Velmoro Launcher");
    options.size = launcherSizeFor(limited);
    options.center = true;
    options.minimumSize = launcherMinimumSizeFor(limited);
    options.background = launcherBackground;
    options.titleBarHidden = true;
    options.windowButtonsHidden = true;
    co_await m_window.readyToShow(options);
    m_window.show();
    m_window.focus();
}

QCoro::Task<> DesktopWindowService::setUpNotificationWindow()
{
    co_await m_window.ensureInitialized();
    const DisplayArea area = primaryDisplay(m_display);
    const QPointF position =
        notificationPositionFor(area.visiblePosition.value_or(QPointF(0, 0)), area.visibleSize.value_or(area.fullSize));
    WindowOptions options;
    options.title = QStringLiteral("Velmoro");
    options.size = notificationSize;
    // Equal minimum and maximum sizes pin the toast to one size.
    options.minimumSize = QSizeF(notificationSize);
    options.maximumSize = notificationSize;
    options.alwaysOnTop = true;
    options.background = QColor(0, 0, 0, 0);
    options.skipTaskbar = true;
    options.titleBarHidden = true;
    options.windowButtonsHidden = true;
    co_await m_window.readyToShow(options);
    // Placed before it is shown, so that the toast does not appear elsewhere and then jump.
    m_window.setPosition(position);
    m_window.setResizable(false);
    m_window.show();
    m_window.focus();
}

QCoro::Task<> DesktopWindowService::minimize()
{
    try {
        m_window.minimize();
    } catch (...) {}
    co_return;
}

QCoro::Task<> DesktopWindowService::restore()
{
    try {
        // Only a minimized window is restored; showing and focusing happen either way.
        if (m_window.isMinimized())
            m_window.restore();
        m_window.show();
        m_window.focus();
    } catch (...) {}
    co_return;
}

QCoro::Task<GameWindowSize> DesktopWindowService::gameLaunchSize()
{
    try {
        co_return gameLaunchSizeFor(m_window.size());
    } catch (...) {
        co_return GameWindowSize::fallback();
    }
}

// Takes 80 percent of each side and at least 1: 1920 x 1080 gives 1536 x 864.
QSizeF DesktopWindowService::screenLimitedSize(const QSizeF &size)
{
    return {std::max(1.0, 0.8 * size.width()), std::max(1.0, 0.8 * size.height())};
}

// Fits a 16:9 window into the limits, at most 1440 wide. 1536 x 864 gives 1440 x 810; with 1536 x
// 600 the height decides, giving 1066 x 600. Rounding down keeps the result within the limits.
QSize DesktopWindowService::launcherSizeFor(const QSizeF &limited)
{
    qreal width = std::min(1440.0, limited.width());
    qreal height = width / (16.0 / 9.0);
    if (limited.height() < height) {
        height = limited.height();
        width = limited.height() * 16.0 / 9.0;
    }
    return {int(std::floor(width)), int(std::floor(height))};
}

// On a small screen the minimum shrinks to the limited size, so it never demands more than that.
QSizeF DesktopWindowService::launcherMinimumSizeFor(const QSizeF &limited)
{
    return {std::min(960.0, limited.width()), std::min(540.0, limited.height())};
}

// Bottom right corner with a margin of 18: a visible area of 1920 x 1040 at the origin gives
// (1534, 910). In an area narrower than 398 the offset stays at 12, so the toast's left edge
// remains inside.
QPointF DesktopWindowService::notificationPositionFor(const QPointF &visibleOrigin, const QSizeF &visibleSize)
{
    const qreal x = std::max(12.0, visibleSize.width() - notificationSize.width() - 18);
    const qreal y = std::max(12.0, visibleSize.height() - notificationSize.height() - 18);
    return visibleOrigin + QPointF(x, y);
}

GameWindowSize DesktopWindowService::gameLaunchSizeFor(const QSizeF &windowSize)
{
    // A size that is not a number (or absurdly large) counts as a failed read.
    if (!std::isfinite(windowSize.width()) || !std::isfinite(windowSize.height()) || windowSize.width() > 1e6
        || windowSize.height() > 1e6)
        return GameWindowSize::fallback();
    // Each side is raised on its own, so the aspect ratio may change: 800 x 1000 becomes 854 x
    // 1000. The upper bound above keeps the conversion to int in range.
    const qreal width = std::max(854.0, windowSize.width());
    const qreal height = std::max(480.0, windowSize.height());
    return {int(std::round(width)), int(std::round(height))};
}

} // namespace velmoro
