#include "ui/entry/main.h"

#include "core/backend/credential_store.h"
#include "core/install/launcher_data_store.h"
#include "core/install/screenshot_gallery_service.h"
#include "core/launch/desktop_platform_bootstrap.h"
#include "core/launch/system_memory_service.h"
#include "core/startup/first_frame_gate.h"
#include "core/startup/launch_arguments.h"
#include "core/startup/notification_hand_off.h"
#include "core/startup/root_zone.h"
#include "core/startup/startup_diagnostics.h"
#include "core/startup/window_service.h"
#include "core/state/backend_clients.h"
#include "core/state/session_controller.h"
#include "platform/app_links.h"
#include "platform/data_protection.h"
#include "platform/display_info.h"
#include "platform/font_configuration.h"
#include "platform/process_info.h"
#include "platform/self_launcher.h"
#include "ui/app/velmoro_app.h"
#include "ui/entry/first_frame_watcher.h"
#include "ui/entry/guarded_application.h"
#include "ui/theme/artwork_warm_up.h"
#include "ui/theme/launcher_artwork.h"
#include "ui/theme/launcher_scroll_bars.h"
#include "ui/windows/notification_window.h"
#include "ui/windows/widget_window_control.h"
#include "velmoro_build_config.h"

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
    // What the window's session uses; the window goes first at the end.
    std::unique_ptr<BackendClients> clients;
    std::shared_ptr<LauncherDataStore> dataStore;
    std::unique_ptr<platform::DataProtection> protection;
    std::unique_ptr<CredentialStore> credentials;
    SystemMemoryService memory;
    // Handed to the application root: the facade starts unbound (the session
    // binds it to its data store), the gallery reads the default folder.
    std::unique_ptr<DesktopPlatformBootstrap> platform;
    std::unique_ptr<ScreenshotGalleryService> screenshots;
    std::unique_ptr<platform::CommandLineAppLinks> links;
    LauncherStartValues startValues;
    platform::FontConfigurationWarmUp *fontConfiguration = nullptr;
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
    const auto file = readNotificationFile(argumentValue(arguments, QStringLiteral("--notification-file")),
                                           notificationHandOffFolder());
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

ControllerPtr<SessionController> makeLauncherSession(LauncherProcess &process, bool backgroundBootstrapsEnabled)
{
    SessionController::Services services{
        .clients = *process.clients,
        .dataStore = process.dataStore,
        .credentialStore = *process.credentials,
        .platformBootstrap = *process.platform,
        .windowService = process.windowService.get(),
        .systemMemoryService = process.memory,
    };
    return makeController<SessionController>(std::move(services), backgroundBootstrapsEnabled);
}

#ifdef VELMORO_DEV_BUILD
// The demo script names an owner-only file holding the demo account (login and
// password, one line each) so that no password travels in the arguments. The
// file is read once and deleted.
void applyDemoSignIn(VelmoroLauncherApp &root)
{
    const QString path = qEnvironmentVariable("VELMORO_DEMO_SIGN_IN_FILE");
    qunsetenv("VELMORO_DEMO_SIGN_IN_FILE");
    if (path.isEmpty())
        return;
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    const QStringList lines = opened ? QString::fromUtf8(file.read(4096)).split(QLatin1Char('\n')) : QStringList();
    file.close();
    QFile::remove(path);
    if (lines.size() >= 2 && !lines.at(0).trimmed().isEmpty())
        root.signInWhenShown(lines.at(0).trimmed(), QString(lines.at(1)).remove(QLatin1Char('\r')));
}
#endif

void startLauncherWindow(const QStringList &arguments, LauncherProcess &process)
{
    process.startValues = launcherStartValuesFrom(arguments);
    process.screenshots = std::make_unique<ScreenshotGalleryService>();
    process.clients = std::make_unique<BackendClients>();
    process.dataStore = std::make_shared<LauncherDataStore>();
    process.protection = platform::createUserDataProtection();
    process.credentials =
        std::make_unique<CredentialStore>(LauncherDataStore::defaultRootDirectory(), *process.protection);
    process.platform =
        std::make_unique<DesktopPlatformBootstrap>(GameClientLauncher{}, process.clients->platformManagers());
    process.links = std::make_unique<platform::CommandLineAppLinks>(arguments);
    LauncherProcess *owner = &process;
    process.fontConfiguration->wait();
    auto root = std::make_unique<VelmoroLauncherApp>(
        VelmoroLauncherApp::Services{
            .makeSession = [owner](bool background) { return makeLauncherSession(*owner, background); },
            .appLinks = *process.links,
            .screenshotService = process.screenshots.get(),
        },
        process.startValues);
    VelmoroLauncherApp *app = root.get();
    attachWindow(process, std::move(root));
#ifdef VELMORO_DEV_BUILD
    if (!process.startValues.messengerWindow)
        applyDemoSignIn(*app);
#endif
    // The session starts before the first frame is drawn, so that frame already
    // shows its state; its network and install work waits for that frame.
    first_frame_gate::close();
    app->start();
    process.window->show();
    StartupDiagnostics::record(QStringLiteral("Main user interface started"));
    StartupDiagnostics::registerFirstFrameSignal(arguments, *process.frames);
    process.frames->addPostFrameCallback([] { first_frame_gate::open(); });
    // The scroll bars' look re-polishes every widget: not before the first frame.
    process.frames->addPostFrameCallback([] { theme::installLauncherScrollBars(); });
    DesktopWindowService *service = process.windowService.get();
    configureWindowAfterFirstFrame(*process.frames, [service] { return service->configureInitialWindow(); });
}

void runLauncher(const QStringList &arguments, LauncherProcess &process)
{
    StartupDiagnostics::installErrorHandlers();
    StartupDiagnostics::record(QStringLiteral("Qt application initialised"));
    const std::optional<qint64> initialDialogId =
        parseDecimalInteger(argumentValue(arguments, QStringLiteral("--dialog-id")).value_or(QString()));
    if (processModeFor(arguments) == ProcessMode::notificationWindow) {
        process.fontConfiguration->wait();
        startNotificationWindow(arguments, initialDialogId, process);
    } else {
        startLauncherWindow(arguments, process);
    }
}

} // namespace

int runApplication(int argc, char **argv)
{
#ifndef Q_OS_WIN
    // Without TZ the C library checks the zone file on every local-time
    // conversion; message lists convert thousands of times. Same zone, read once.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
#endif
    // First, so that it runs beside everything up to the first window.
    platform::FontConfigurationWarmUp fontConfiguration;
    const QStringList arguments = processArguments(argc, argv);
    // The title bar's logo, for the windows that have one (the toast has none).
    const artwork::StoredArtworkWarmUp artworkWarmUp(
        processModeFor(arguments) == ProcessMode::notificationWindow ? QStringList() : QStringList{artwork::logo});
    StartupDiagnostics::initialize(arguments);
    // No Qt::AA_ShareOpenGLContexts here: with it the application makes its
    // shared OpenGL context at once, loading the GL driver (with a software
    // driver, a quarter of a second) for pages that are all raster. The web
    // view loader sets up the shared context before the module loads.
    GuardedApplication application(argc, argv);
    LauncherProcess process;
    process.fontConfiguration = &fontConfiguration;
    runGuarded([&] { runLauncher(arguments, process); }, QStringLiteral("launcher start"));
    const int code = application.exec();
    process.windowService.reset();
    process.windowControl.reset();
    process.window.reset();
    return code;
}

} // namespace velmoro
