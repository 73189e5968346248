#pragma once
// A session over the fake backend, in a temporary data root, with fake user
// data protection and a recording process starter:
//
//   SessionFixture f;                 // backend started, nothing routed yet
//   f.backend.route("POST", "/api/v1/auth/login", FakeReply::json(...));
//   auto &session = f.start();        // builds the controller (main window)
//   QSignalSpy changes(&session, &SessionController::changed);
//
// Everything the controller refers to lives in the fixture and outlives it.

#include "await_task.h"
#include "client_lifetime.h"
#include "core/backend/credential_store.h"
#include "core/install/launcher_data_store.h"
#include "core/launch/desktop_platform_bootstrap.h"
#include "core/launch/system_memory_service.h"
#include "core/state/backend_clients.h"
#include "core/state/messenger/messenger_controller.h"
#include "core/state/session_controller.h"
#include "fake_backend.h"
#include "platform/data_protection_fake.h"
#include "platform/fakes/fake_environment.h"
#include "sample_users.h"

#include <QPair>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace velmoro::testing {

// The player signIn() signs in unless a test names another.
inline SampleUser demoPlayer()
{
    return {.userId = QStringLiteral("7"), .login = QStringLiteral("ann"), .accessToken = QStringLiteral("tok-7")};
}

// The account service's reply to a successful sign-in of `user`.
inline FakeReply signInReply(const SampleUser &user = demoPlayer())
{
    return FakeReply::json({{"type", "success"},
                            {"userId", user.userId.toStdString()},
                            {"token", user.accessToken.toStdString()},
                            {"login", user.login.toStdString()}});
}

class SessionFixture {
public:
    SessionFixture()
    {
        backend.start();
        backend.startWebSocket();
        environment = FakeEnvironment({"HOME=" + dir.filePath("home"), "APPDATA=" + dir.filePath("appdata")});
    }

    // Background installs may outlive a test: the session goes first, then
    // the runs in flight end before the managers they run in are freed.
    ~SessionFixture()
    {
        session.reset();
        // Detached programs a test started: only those still carrying their arguments.
        for (const auto &[processId, marker] : std::as_const(runningProcesses))
            platform::endDetached(processId, marker);
        if (bootstrap) {
            bootstrap->cancelClientDownload();
            bootstrap->cancelRuntimeDownload();
            QCoro::waitFor(bootstrap->waitForDownloadsToEnd());
            QCoro::waitFor(bootstrap->waitForUpdateCheckToEnd());
        }
        retireClient(std::move(clients));
    }

    QString root() const { return dir.filePath("root"); }

    // The recording starter: detached, as the session's own; the session's arguments follow processArguments.
    platform::ProcessStart startProcess(const QStringList &arguments)
    {
        startedProcesses.append(arguments);
        if (!processProgram)
            return {};
        const platform::ProcessStart start = platform::spawnDetached(*processProgram, processArguments + arguments);
        if (start.started && !arguments.isEmpty())
            runningProcesses.append({start.processId, arguments.last()});
        return start;
    }

    // Builds the controller once; later calls return it.
    SessionController &start(bool backgroundBootstrapsEnabled = true)
    {
        if (session)
            return *session;
        ServiceEndpoints endpoints = ServiceEndpoints::loopback(backend.baseUrl(), backend.webSocketUrl());
        if (adjustEndpoints)
            adjustEndpoints(endpoints);
        clients = std::make_unique<BackendClients>(endpoints);
        store = std::make_shared<LauncherDataStore>(root());
        credentials = std::make_unique<CredentialStore>(root(), protection, environment);
        bootstrap = std::make_unique<DesktopPlatformBootstrap>(
            GameClientLauncher(GameClientLauncher::Options{.authFolder = dir.filePath("auth")}),
            clients->platformManagers());
        SessionController::Services services{
            .clients = *clients,
            .dataStore = store,
            .credentialStore = *credentials,
            .platformBootstrap = *bootstrap,
            .windowService = windowService,
            .systemMemoryService = memory,
            .clock = [this] { return clock; },
            .windows = {
                .startLauncherProcess = {},
                .endLauncherProcess =
                    [this](qint64 processId, const QString &marker) {
                        endedProcesses.append({processId, int(startedProcesses.size())});
                        platform::endDetached(processId, marker);
                    },
                .deferStep =
                    [this](std::chrono::milliseconds delay, std::function<void()> step) {
                        if (holdDeferredSteps)
                            deferredSteps.append(std::move(step));
                        else
                            QTimer::singleShot(delay, std::move(step));
                    },
                .handOffFolder = dir.filePath("handoff"),
            },
        };
        if (!startOwnExecutable)
            services.windows.startLauncherProcess = [this](const QStringList &arguments) {
                return startProcess(arguments);
            };
        session = makeController<SessionController>(std::move(services), backgroundBootstrapsEnabled);
        return *session;
    }

    // Waits for the loads a sign-in leaves running (wallet, moderation queue,
    // the messenger's first list): each notifies the session as it ends, so a
    // count of notifications starts after them. False when they did not end.
    bool waitForSignInLoads()
    {
        return QTest::qWaitFor([this] {
            const MessengerController *messenger = session->messenger();
            return !session->walletModeration().walletLoading() && !session->walletModeration().moderationLoading()
                   && (!messenger || !messenger->loading());
        });
    }

    // Serves `user`'s sign-in, starts the session if no test did (without
    // background bootstraps), signs in and waits for the sign-in's loads.
    bool signIn(const SampleUser &user = demoPlayer(), const QString &password = QStringLiteral("secret"))
    {
        backend.route("POST", "/login/launcherPC", signInReply(user));
        SessionController &signingIn = start(false);
        return awaitTask(signingIn.signIn(user.login, password)) && waitForSignInLoads();
    }

    QTemporaryDir dir;
    FakeBackend backend;
    platform::FakeDataProtection protection;
    FakeEnvironment environment;
    SystemMemoryService memory{[]() -> QCoro::Task<std::optional<qint64>> { co_return 8192; }};
    QDateTime clock = QDateTime(QDate(2026, 12, 15), QTime(12, 0));
    // Arguments of every launcher process the session asked to start.
    QList<QStringList> startedProcesses;
    // When set, a started launcher process really runs this program instead.
    std::optional<QString> processProgram;
    QStringList processArguments;
    // Set before start(): the session starts our own executable with its own starter.
    bool startOwnExecutable = false;
    // (process id, startedProcesses.size() at that moment) of every window the session ended.
    QList<QPair<qint64, int>> endedProcesses;
    QList<QPair<qint64, QString>> runningProcesses;
    // Set: steps the session defers wait here until the test runs them.
    bool holdDeferredSteps = false;
    QList<std::function<void()>> deferredSteps;
    // When set, changes the fake backend's addresses before the clients are built (e.g. the web site).
    std::function<void(ServiceEndpoints &)> adjustEndpoints;
    // When set before start(), the launcher window minimised and restored around a game.
    DesktopWindowService *windowService = nullptr;

    std::unique_ptr<BackendClients> clients;
    std::shared_ptr<LauncherDataStore> store;
    std::unique_ptr<CredentialStore> credentials;
    std::unique_ptr<DesktopPlatformBootstrap> bootstrap;
    ControllerPtr<SessionController> session;
};

} // namespace velmoro::testing
