/*
 * Takes the process from its raw arguments to a running event loop and tears it down afterwards.
 * runApplication starts the log, creates the application object and runs runLauncher under a
 * guard, which opens either a toast or the launcher's placeholder window. Both paths store their
 * window and its helpers in one LauncherProcess that outlives the event loop, and leave the window
 * set-up to a callback after the first frame. The argument readers depend on the argument list
 * alone and give absent for what they cannot read. A toast takes its text from a hand-off file
 * that is deleted once it has been read.
 */
#include "main.h"

#include "platform/display_info.h"
#include "platform/process_info.h"
#include "platform/self_launcher.h"
#include "services/desktop/desktop_platform_bootstrap.h"
#include "services/desktop/screenshot_gallery_service.h"
#include "services/friend_invite_links.h"
#include "services/startup_diagnostics.h"
#include "services/window_service.h"
#include "ui/first_frame_watcher.h"
#include "ui/guarded_application.h"
#include "ui/notification_window.h"
#include "ui/placeholder_window.h"
#include "ui/widget_window_control.h"
#include "utils/root_zone.h"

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

// 1 << 20 is 1 048 576 bytes; a larger hand-off file is removed without being parsed.
constexpr qint64 maxHandOffFileSize = 1 << 20;

// Everything a process keeps alive until its event loop ends.
struct LauncherProcess {
    SystemSelfLauncher selfLauncher;
    ScreenDisplayInfo display;
    // Members are destroyed in reverse order, so the window has to stand before the control built
    // on it, and the control before the service that is given a reference to it.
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

std::optional<QUrl> linkFrom(const QString &argument)
{
    // Strict mode rejects malformed text instead of repairing it. A plain option can still pass as
    // a relative URL, so a valid result alone does not mean the argument is a link.
    const QUrl url(argument.trimmed(), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

QString jsonText(const nlohmann::ordered_json &value)
{
    // dump() would keep the quotes around a string, so strings are taken as they are: the number
    // 42 and the string "42" both give the text 42.
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString::fromStdString(value.dump());
}

std::optional<QString> jsonTextAt(const std::optional<nlohmann::ordered_json> &file, const char *key)
{
    // A key holding null counts as missing, so the caller's default applies to both.
    if (!file || !file->contains(key) || file->at(key).is_null())
        return std::nullopt;
    return jsonText(file->at(key));
}

// The action is taken by value so that the coroutine frame owns it: the callback that starts the
// task returns while the set-up may still be suspended, and a reference could dangle by then.
QCoro::Task<> configureWindow(std::function<QCoro::Task<>()> action)
{
    // The call itself is inside the try too, which covers an action that throws before it hands
    // back a task. A failure is logged and goes no further.
    try {
        co_await action();
    } catch (...) {
        StartupDiagnostics::recordError(QStringLiteral("Desktop window configuration failed"), std::current_exception());
    }
}

void configureWindowAfterFirstFrame(PostFrameScheduler &frames, std::function<QCoro::Task<>()> action)
{
    frames.addPostFrameCallback([action] { startGuarded(configureWindow(action), QStringLiteral("window set-up")); });
}

void attachWindow(LauncherProcess &process, std::unique_ptr<QWidget> window)
{
    // The window is stored first because the watcher, the control and the service are all built
    // from process.window or from each other, in this order.
    process.window = std::move(window);
    process.frames = new FirstFrameWatcher(process.window.get());
    process.windowControl = std::make_unique<WidgetWindowControl>(process.window.get());
    process.windowService = std::make_unique<DesktopWindowService>(*process.windowControl, process.display);
}

void startNotificationWindow(const QStringList &arguments, std::optional<qint64> initialDialogId, LauncherProcess &process)
{
    // A missing or refused file is not an error here: the content below then falls back to its
    // defaults and the toast is still shown.
    const auto file = readNotificationFile(argumentValue(arguments, QStringLiteral("--notification-file")), QDir::tempPath());
    const NotificationContent content = notificationContentFrom(file, initialDialogId);
    auto toast = std::make_unique<NotificationWindow>(content.title, content.body, content.dialogId, process.selfLauncher);
    // A tool window does not count as the last window, so the toast ends the process itself.
    QObject::connect(toast.get(), &NotificationWindow::closed, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    attachWindow(process, std::move(toast));
    process.window->show();
    StartupDiagnostics::record(QStringLiteral("Notification window user interface started"));
    StartupDiagnostics::registerFirstFrameSignal(arguments, *process.frames);
    // The callback captures the bare service pointer, which stays valid because runApplication
    // resets the service only after the event loop has ended.
    DesktopWindowService *service = process.windowService.get();
    configureWindowAfterFirstFrame(*process.frames, [service] { return service->configureNotificationWindow(); });
}

void startLauncherWindow(const QStringList &arguments, LauncherProcess &process)
{
    // Read before the window is made, since the placeholder needs the messenger flag.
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
    // An absent option becomes empty text, which the decimal check refuses, so a missing and a
    // malformed dialog id both end as absent.
    const std::optional<qint64> initialDialogId =
        parseDecimalInteger(argumentValue(arguments, QStringLiteral("--dialog-id")).value_or(QString()));
    // The main and messenger modes share the second branch; only the flag in the start values
    // tells them apart.
    if (processModeFor(arguments) == ProcessMode::notificationWindow)
        startNotificationWindow(arguments, initialDialogId, process);
    else
        startLauncherWindow(arguments, process);
}

} // namespace

int runApplication(int argc, char **argv)
{
    // The log needs the arguments before there is an application object, so they cannot come from
    // QCoreApplication::arguments().
    const QStringList arguments = processArguments(argc, argv);
    StartupDiagnostics::initialize(arguments);
    GuardedApplication application(argc, argv);
    // Declared after the application and therefore destroyed before it: widgets must not outlive
    // the QApplication.
    LauncherProcess process;
    runGuarded([&] { runLauncher(arguments, process); }, QStringLiteral("launcher start"));
    const int code = application.exec();
    // Users go before what they use: the service, then its control, then the window. Deleting the
    // window also deletes the frame watcher, so process.frames must not be touched after that.
    process.windowService.reset();
    process.windowControl.reset();
    process.window.reset();
    return code;
}

ProcessMode processModeFor(const QStringList &arguments)
{
    if (arguments.contains(QStringLiteral("--notification-window")))
        return ProcessMode::notificationWindow;
    if (arguments.contains(QStringLiteral("--messenger-window")))
        return ProcessMode::messengerWindow;
    return ProcessMode::mainWindow;
}

std::optional<QString> argumentValue(const QStringList &arguments, const QString &name)
{
    // With "=" in the prefix, "--dialog-id=5" gives "5" and "--dialog-id=" gives empty text rather
    // than absent, while a bare "--dialog-id" is passed over.
    const QString prefix = name + QLatin1Char('=');
    for (const QString &argument : arguments) {
        if (argument.startsWith(prefix))
            return argument.mid(prefix.size());
    }
    return std::nullopt;
}

std::optional<qint64> parseDecimalInteger(const QString &text)
{
    // The pattern settles the form and the conversion the range: "+42" gives 42, "4 2" fails here,
    // and 9223372036854775808, one above the largest qint64, matches but fails to convert.
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    const QString trimmed = text.trimmed();
    if (!decimal.match(trimmed).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<QString> gameInviteIdFrom(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        const std::optional<QUrl> url = linkFrom(argument);
        if (!url || url->scheme().compare(QStringLiteral("velmoro"), Qt::CaseInsensitive) != 0)
            continue;
        const std::optional<QString> id = linkQueryParameter(*url, QStringLiteral("inviteId"));
        // An empty id does not end the search; a later link may still supply one.
        if (id && !id->isEmpty())
            return id;
    }
    return std::nullopt;
}

std::optional<QString> friendInviteTokenFrom(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        const std::optional<QUrl> url = linkFrom(argument);
        if (!url)
            continue;
        // There is no scheme test here: friendInviteTokenFromUri decides whether a link carries a
        // token.
        if (std::optional<QString> token = friendInviteTokenFromUri(*url))
            return token;
    }
    return std::nullopt;
}

LauncherStartValues launcherStartValuesFrom(const QStringList &arguments)
{
    LauncherStartValues values;
    values.messengerWindow = arguments.contains(QStringLiteral("--messenger-window"));
    values.initialDialogId = parseDecimalInteger(argumentValue(arguments, QStringLiteral("--dialog-id")).value_or(QString()));
    values.gameInviteId = gameInviteIdFrom(arguments);
    values.friendInviteToken = friendInviteTokenFrom(arguments);
    return values;
}

bool isNotificationHandOffName(const QString &fileName)
{
    // Two digit groups are required: "velmoro-notification-12-7.json" matches,
    // "velmoro-notification-12.json" does not.
    static const QRegularExpression name(QStringLiteral("^velmoro-notification-[0-9]+-[0-9]+\\.json$"));
    return name.match(fileName).hasMatch();
}

std::optional<nlohmann::ordered_json> readNotificationFile(const std::optional<QString> &path,
                                                          const QString &handOffFolder)
{
    if (!path || path->trimmed().isEmpty())
        return std::nullopt;
    const QFileInfo info(path->trimmed());
    // Canonical paths let two spellings of one folder compare equal. A folder that does not exist
    // gives an empty path, which must be refused below, or two missing folders would match each
    // other.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    // Only a hand-off file the main window could have written is read and removed.
    if (!isNotificationHandOffName(info.fileName()) || info.isSymLink() || !info.isFile() || folder.isEmpty() ||
        folder != QFileInfo(handOffFolder).canonicalFilePath())
        return std::nullopt;
    std::optional<nlohmann::ordered_json> result;
    QFile file(info.absoluteFilePath());
    // A file that cannot be opened, is too large or holds no JSON object leaves the result absent,
    // yet the removal below is still attempted.
    if (file.open(QIODevice::ReadOnly)) {
        // One byte more than allowed is requested, so an oversized file shows itself without being
        // read whole.
        const QByteArray bytes = file.read(maxHandOffFileSize + 1);
        // Closed before the removal, because Windows does not delete a file that is still held
        // open this way.
        file.close();
        if (bytes.size() <= maxHandOffFileSize) {
            // The last argument turns exceptions off; malformed text gives a discarded value,
            // which is not an object.
            auto json = nlohmann::ordered_json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
            if (json.is_object())
                result = std::move(json);
        }
    }
    QFile::remove(info.absoluteFilePath());
    return result;
}

NotificationContent notificationContentFrom(const std::optional<nlohmann::ordered_json> &file,
                                            std::optional<qint64> fallbackDialogId)
{
    NotificationContent content;
    content.title = jsonTextAt(file, "title").value_or(QStringLiteral("Velmoro"));
    content.body = jsonTextAt(file, "body").value_or(QString());
    // The id may be stored as a number or a string, as both 12 and "12" read as 12. A value such
    // as 12.5 is refused, and then the command line's id applies, or 0 without one.
    std::optional<qint64> dialogId;
    if (const std::optional<QString> text = jsonTextAt(file, "dialogId"))
        dialogId = parseDecimalInteger(*text);
    content.dialogId = dialogId.value_or(fallbackDialogId.value_or(0));
    return content;
}

} // namespace velmoro
