#include "ui/entry/main.h"

#include "core/install/screenshot_gallery_service.h"
#include "core/launch/desktop_platform_bootstrap.h"
#include "core/startup/launch_arguments.h"
#include "core/startup/notification_hand_off.h"
#include "core/startup/root_zone.h"
#include "core/startup/startup_diagnostics.h"
#include "core/startup/window_service.h"
#include "platform/display_info.h"
#include "platform/process_info.h"
#include "platform/self_launcher.h"
#include "ui/entry/first_frame_watcher.h"
#include "ui/entry/guarded_application.h"
#include "ui/windows/notification_window.h"
#include "ui/windows/placeholder_window.h"
#include "ui/windows/widget_window_control.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <functional>
#include <memory>

namespace velmoro {
namespace {

// Everything a process keeps alive until its event loop ends.
struct LauncherProcess {
    SystemSelfLauncher selfLauncher;
    ScreenDisplayInfo display;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<WidgetWindowControl> windowControl;
    std::unique_ptr<DesktopWindowService> windowService;
    FirstFrameWatcher *frames = nullptr; // owned by the window
    // Handed to the application root: the facade starts unbound (the session
    // binds it to its data store), the gallery reads the default folder.
    std::unique_ptr<DesktopPlatformBootstrap> platform;
    std::unique_ptr<ScreenshotGalleryService> screenshots;
    LauncherStartValues startValues;
};

QCoro::Task<> configureWindow(std::function<QCoro::Task<>()> action)
{
    try {
        co_await action();
    } catch (...) {
        StartupDiagnostics::recordError(QStringLiteral("Desktop window configuration failed"),
                                        std::current_exception());
    }
}

void configureWindowAfterFirstFrame(PostFrameScheduler &frames, std::function<QCoro::Task<>()> action)
{
    frames.addPostFrameCallback([action] { startGuarded(configureWindow(action), QStringLiteral("window set-up")); });
}

void attachWindow(LauncherProcess &process, std::unique_ptr<QWidget> window)
{
    process.window = std::move(window);
    process.frames = new FirstFrameWatcher(process.window.get());
    process.windowControl = std::make_unique<WidgetWindowControl>(process.window.get());
    process.windowService = std::make_unique<DesktopWindowService>(*process.windowControl, process.display);
}

void startNotificationWindow(const QStringList &arguments, std::optional<qint64> initialDialogId,
                             LauncherProcess &process)
{
    const auto file =
        readNotificationFile(argumentValue(arguments, QStringLiteral("--notification-file")), QDir::tempPath());
    const NotificationContent content = notificationContentFrom(file, initialDialogId);
    auto toast =
        std::make_unique<NotificationWindow>(content.title, content.body, content.dialogId, process.selfLauncher);
    // A tool window does not count as the last window, so the toast ends the process itself.
    QObject::connect(toast.get(), &NotificationWindow::closed, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    attachWindow(process, std::move(toast));
    process.window->show();
    StartupDiagnostics::record(QStringLiteral("Notification window user interface started"));
    StartupDiagnostics::registerFirstFrameSignal(arguments, *process.frames);
    DesktopWindowService *service = process.windowService.get();
    configureWindowAfterFirstFrame(*process.frames, [service] { return service->configureNotificationWindow(); });
}

void startLauncherWindow(const QStringList &arguments, LauncherProcess &process)
{
    process.startValues = launcherStartValuesFrom(arguments);
    process.platform = std::make_unique<DesktopPlatformBootstrap>(GameClientLauncher{});
    process.screenshots = std::make_unique<ScreenshotGalleryService>();
    // Both window modes show the placeholder until the application root exists.
    attachWindow(process, std::make_unique<PlaceholderWindow>(process.startValues.messengerWindow));
    process.window->show();
    StartupDiagnostics::record(QStringLiteral("Main user interface started"));
    StartupDiagnostics::registerFirstFrameSignal(arguments, *process.frames);
    DesktopWindowService *service = process.windowService.get();
    configureWindowAfterFirstFrame(*process.frames, [service] { return service->configureInitialWindow(); });
}

void runLauncher(const QStringList &arguments, LauncherProcess &process)
{
    StartupDiagnostics::installErrorHandlers();
    StartupDiagnostics::record(QStringLiteral("Qt application initialised"));
    const std::optional<qint64> initialDialogId =
        parseDecimalInteger(argumentValue(arguments, QStringLiteral("--dialog-id")).value_or(QString()));
    if (processModeFor(arguments) == ProcessMode::notificationWindow)
        startNotificationWindow(arguments, initialDialogId, process);
    else
        startLauncherWindow(arguments, process);
}

} // namespace

int runApplication(int argc, char **argv)
{
    const QStringList arguments = processArguments(argc, argv);
    StartupDiagnostics::initialize(arguments);
    // The web view module may load later; its contexts must be shareable from the start.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    GuardedApplication application(argc, argv);
    LauncherProcess process;
    runGuarded([&] { runLauncher(arguments, process); }, QStringLiteral("launcher start"));
    const int code = application.exec();
    process.windowService.reset();
    process.windowControl.reset();
    process.window.reset();
    return code;
}

} // namespace velmoro
