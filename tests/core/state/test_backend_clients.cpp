// The client bundle: one ServiceEndpoints value points every client, and the
// platform facade's managers, at one address.
#include "core/backend/auth_api.h"
#include "core/backend/launcher_api.h"
#include "core/backend/moderation_api.h"
#include "core/backend/payments_api.h"
#include "core/backend/registration_email_api.h"
#include "core/backend/users_api.h"
#include "core/install/game_client_manager.h"
#include "core/install/java_runtime_manager.h"
#include "core/install/launcher_data_store.h"
#include "core/install/runtime_manifest_api.h"
#include "core/state/backend_clients.h"
#include "core/update/launcher_update_api.h"
#include "core/update/launcher_update_manager.h"

#include "await_task.h"
#include "fake_backend.h"
#include "sample_users.h"

#include <QTemporaryDir>
#include <QTest>

using namespace velmoro;
using velmoro::testing::FakeBackend;

namespace {

using Call = QCoro::Task<> (*)(BackendClients &);

// Stands in for the signed-in user in the calls that need one; only the login differs from the
// sample user.
LauncherUser player()
{
    return velmoro::testing::sampleUser({.login = QStringLiteral("player")});
}

// Each reaches its service once; the fake answers 404, so most of them fail afterwards.
QCoro::Task<> signIn(BackendClients &c)
{
    // Here and in the functions below, the task is kept in a local, so it lives in this
    // coroutine's frame until the await is over. The bundle is taken by reference and must outlive
    // the call.
    auto t = c.auth().signIn(QStringLiteral("player"), QStringLiteral("secret-1"));
    co_await t;
}
QCoro::Task<> catalogue(BackendClients &c)
{
    auto t = c.launcher().fetchGameCatalog();
    co_await t;
}
QCoro::Task<> connectPoll(BackendClients &c)
{
    // A minimal game is enough, because only the request is checked. The call has to give up after
    // its first 404: a second poll would break the total of one request.
    auto game = std::make_shared<const LauncherGame>(LauncherGame::Fields{QStringLiteral("g1")});
    auto t = c.launcher().connectGame(game, player());
    co_await t;
}
QCoro::Task<> friends(BackendClients &c)
{
    auto t = c.users().fetchFriends(player());
    co_await t;
}
QCoro::Task<> moderationQueue(BackendClients &c)
{
    auto t = c.moderation().fetchPending(player());
    co_await t;
}
QCoro::Task<> topUpPackages(BackendClients &c)
{
    auto t = c.payments().fetchTopUpPackages();
    co_await t;
}
QCoro::Task<> registrationEmail(BackendClients &c)
{
    // The address uses the reserved .test domain, so it cannot belong to a real mailbox.
    auto t = c.registrationEmail().sendRegistrationPassword(QStringLiteral("p@example.test"), QStringLiteral("player"),
                                                            QStringLiteral("secret-1"));
    co_await t;
}
QCoro::Task<> gameManifest(BackendClients &c)
{
    auto t = c.runtimeManifests().fetchGameManifest();
    co_await t;
}
QCoro::Task<> launcherUpdate(BackendClients &c)
{
    // The platform becomes part of the request path. The matching row expects windows/x64, so it
    // presumes that this is what current() reports.
    auto t = c.launcherUpdate().fetchCurrent(RuntimePlatform::current(), QStringLiteral("1.0.0"));
    co_await t;
}

} // namespace

// Makes the function pointer type known to Qt's meta-type system, through which the data table
// stores and fetches the `call` column. The macro has to stand at global scope, hence outside the
// unnamed namespace.
Q_DECLARE_METATYPE(Call)

class BackendClientsTest : public QObject {
    Q_OBJECT

    FakeBackend m_backend;

private slots:
    // One server serves the whole class. If it does not start, the failed QVERIFY here keeps the
    // other tests from running.
    void initTestCase() { QVERIFY(m_backend.start()); }
    // Clears what earlier rows sent, so the request counts below belong to one row alone.
    void init() { m_backend.clearRequests(); }

    void everyClientReachesTheOneAddress_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QByteArray>("path");
        // The explicit Call and QByteArray match the column types exactly. Qt Test checks them
        // when the row is filled, and a bare string literal would be stored as a QString.
        QTest::newRow("account") << Call(signIn) << QByteArray("/login/launcherPC");
        QTest::newRow("games") << Call(catalogue) << QByteArray("/games");
        QTest::newRow("server allocation") << Call(connectPoll) << QByteArray("/launcher/games/connect");
        QTest::newRow("users") << Call(friends) << QByteArray("/friends");
        QTest::newRow("moderation") << Call(moderationQueue) << QByteArray("/launcher/moderation/pending");
        QTest::newRow("payments") << Call(topUpPackages) << QByteArray("/topup/packages");
        QTest::newRow("registration e-mail") << Call(registrationEmail) << QByteArray("/v1/registration-email");
        QTest::newRow("manifests") << Call(gameManifest) << QByteArray("/v1/game/current");
        QTest::newRow("launcher update") << Call(launcherUpdate) << QByteArray("/v1/launcher/current/windows/x64");
    }

    void everyClientReachesTheOneAddress()
    {
        QFETCH(Call, call);
        QFETCH(QByteArray, path);
        // A new bundle for each row, so no client carries state over from the previous call. It
        // outlives the awaited call, which holds a reference to it.
        BackendClients clients(ServiceEndpoints::loopback(m_backend.baseUrl(), m_backend.webSocketUrl()));
        try {
            velmoro::testing::awaitTask(call(clients));
        } catch (const std::exception &) {
            // the 404 of the fake; only the request matters here
        }
        // The first count shows that the request reached the expected path, the second that
        // nothing else was sent, such as a retry or a call to another path. A call that fails
        // before sending gives 0 and is caught here, although its exception was swallowed.
        QCOMPARE(m_backend.requestsTo(path).size(), 1);
        QCOMPARE(m_backend.requests().size(), 1);
    }

    void platformManagersUseTheLauncherBackendAddress()
    {
        // Declared first and so destroyed last: the data store bound to the facade works in this
        // directory.
        QTemporaryDir dir;
        BackendClients clients(ServiceEndpoints::loopback(m_backend.baseUrl()));
        DesktopPlatformBootstrap facade({}, clients.platformManagers());
        // The store is bound before the managers are asked for. The checks then compare configured
        // addresses only, and use a separate manager for each of Java, game client and updater.
        facade.bind(std::make_shared<LauncherDataStore>(dir.path()));
        QCOMPARE(facade.javaRuntime()->runtimeApi().baseUri(), m_backend.baseUrl());
        QCOMPARE(facade.client()->runtimeApi().baseUri(), m_backend.baseUrl());
        QCOMPARE(facade.updater()->api().baseUri(), m_backend.baseUrl());
    }

    void addressesFollowTheServiceTable()
    {
        const ServiceEndpoints builtIn = ServiceEndpoints::builtIn();
        // The built-in table is checked by how its entries relate, not by literal hosts, so moving
        // a service to a new host needs no change here as long as the shared entries move
        // together.
        QCOMPARE(builtIn.moderation, builtIn.games);
        QCOMPARE(builtIn.registrationEmail, builtIn.launcherBackend);
        // The socket address has to follow the messenger's host, with the wss scheme and the
        // /websocket path.
        QCOMPARE(builtIn.messengerWebSocket.toString(), "wss://" + builtIn.messenger.host() + "/websocket");

        const QUrl base(QStringLiteral("http://127.0.0.1:18765"));
        // No socket address is passed, so it is derived from the base: http becomes ws, host and
        // port 18765 stay, and /websocket is added. No request is made to this address, so nothing
        // has to listen there.
        const ServiceEndpoints demo = ServiceEndpoints::loopback(base);
        QCOMPARE(demo.account, base);
        QCOMPARE(demo.webSiteAssets, base);
        QCOMPARE(demo.messengerWebSocket, QUrl(QStringLiteral("ws://127.0.0.1:18765/websocket")));
        QCOMPARE(BackendClients(demo).webLinks().base, base);
    }
};

// Runs on a QCoreApplication without a GUI, which still provides the event loop that the network
// calls need.
QTEST_GUILESS_MAIN(BackendClientsTest)
#include "test_backend_clients.moc"
