#pragma once
// Sizes, places and shows the window of each application process, and moves
// the launcher window out of the way while a game runs.

#include <QColor>
#include <QPointF>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

namespace velmoro {

class DisplayInfo;

class GameWindowSize {
public:
    GameWindowSize() = default; // the fallback size
    GameWindowSize(int width, int height)
        : m_width(width)
        , m_height(height)
    {}
    static GameWindowSize fallback() { return {1280, 720}; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    bool operator==(const GameWindowSize &) const = default;

private:
    int m_width = 1280;
    int m_height = 720;
};

// What the ready-to-show step applies; an absent flag is left as the window has it.
struct WindowOptions {
    QString title;
    QSize size;
    bool center = false;
    std::optional<QSizeF> minimumSize;
    std::optional<QSize> maximumSize;
    QColor background;
    bool titleBarHidden = false;
    bool windowButtonsHidden = false;
    std::optional<bool> alwaysOnTop;
    std::optional<bool> skipTaskbar;
};

// The native window of this process. Calls may throw; the service catches.
class WindowControl {
public:
    virtual ~WindowControl() = default;
    virtual QCoro::Task<> ensureInitialized() = 0;
    // Sets the title bar style, leaves full-screen, maximized or minimized state,
    // then applies the options.
    virtual QCoro::Task<> readyToShow(const WindowOptions &options) = 0;
    virtual void show() = 0;
    virtual void focus() = 0;
    virtual void setPosition(const QPointF &position) = 0;
    virtual void setResizable(bool resizable) = 0;
    virtual void minimize() = 0;
    virtual bool isMinimized() const = 0;
    virtual void restore() = 0;
    virtual QSizeF size() const = 0;
};

class DesktopWindowService {
public:
    static constexpr std::chrono::milliseconds defaultSetupLimit{8000};
    static constexpr QSize notificationSize{368, 112};

    DesktopWindowService(WindowControl &window, const DisplayInfo &display,
                         std::chrono::milliseconds setupLimit = defaultSetupLimit);

    // Both never fail: a failure or the time limit goes to the start-up log.
    QCoro::Task<> configureInitialWindow();
    QCoro::Task<> configureNotificationWindow();
    // Never fail: errors are ignored.
    QCoro::Task<> minimize();
    QCoro::Task<> restore();
    // The launcher window's size, at least 854 x 480; 1280 x 720 when it cannot be read.
    QCoro::Task<GameWindowSize> gameLaunchSize();

    static QSizeF screenLimitedSize(const QSizeF &size);
    static QSize launcherSizeFor(const QSizeF &limited);
    static QSizeF launcherMinimumSizeFor(const QSizeF &limited);
    static QPointF notificationPositionFor(const QPointF &visibleOrigin, const QSizeF &visibleSize);
    static GameWindowSize gameLaunchSizeFor(const QSizeF &windowSize);

private:
    QCoro::Task<> configureWithin(QCoro::Task<> setup, QString context);
    QCoro::Task<> setUpInitialWindow();
    QCoro::Task<> setUpNotificationWindow();

    WindowControl &m_window;
    const DisplayInfo &m_display;
    std::chrono::milliseconds m_setupLimit;
};

} // namespace velmoro
