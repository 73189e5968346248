// The demo services answer the games, allocation, users and moderation
// clients end to end: the real binary on loopback, driven by the real clients.
#include "await_task.h"
#include "demo_services_process.h"
#include "sample_users.h"

#include "core/backend/auth_api.h"
#include "core/backend/launcher_api.h"
#include "core/backend/moderation_api.h"
#include "core/backend/users_api.h"

#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using namespace velmoro;
using velmoro::testing::awaitTask;
using velmoro::testing::stopDemoServices;

// The slots share one service process and run in declaration order, so each inherits the state the
// earlier ones left. Counts such as three friends or no favourites hold only because earlier slots
// undo their changes; a new slot that adds a friend or a favourite for demo has to take it away
// again.
class DemoServicesTest : public QObject {
    Q_OBJECT

private:
    QProcess m_demo;
    QUrl m_base;
    // Created in initTestCase, since the client needs the address that the running program prints.
    std::unique_ptr<LauncherApi> m_games;
    LauncherUser m_user = velmoro::testing::sampleUser({});   // "demo", the moderator
    LauncherUser m_player = velmoro::testing::sampleUser({}); // "player", who is not

    // Blocks until the reply ends or 10 seconds pass. A failed download is not reported here: the
    // bytes then do not decode, and the caller sees a null image. The reply is declared after the
    // manager so that it is destroyed first.
    QByteArray fetched(const QString &url)
    {
        QNetworkAccessManager network;
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(url))));
        (void)QTest::qWaitFor([&] { return reply->isFinished(); }, 10000);
        return reply->readAll();
    }

    // Reads the catalogue again on each call, so the game reflects the service's present state. An
    // id that is not listed gives null.
    LauncherGamePtr gameNamed(const QString &id)
    {
        const LauncherGameCatalog catalog = awaitTask(m_games->fetchGameCatalog(m_user));
        for (const auto &game : catalog.games())
            if (game->id() == id)
                return game;
        return nullptr;
    }

    // An exception escaping a test slot aborts the whole run; fail just that test.
    template <typename Body> static void failOnThrow(Body body)
    {
        // QCOMPARE, QVERIFY and QFAIL end only the function they stand in. Inside a body they
        // leave the lambda, and the slot goes on after failOnThrow, so nothing that depends on the
        // body should follow the call. The body must return void for the same macros to compile.
        try {
            body();
        } catch (const std::exception &error) {
            QFAIL(error.what());
        }
    }

private slots:
    void initTestCase()
    {
        m_demo.start(QStringLiteral(VELMORO_DEMO_SERVICES_PROGRAM), {QStringLiteral("--port"), QStringLiteral("0")});
        QVERIFY(m_demo.waitForStarted());
        QString output;
        // The macro evaluates its condition again on each try, and readAllStandardOutput empties
        // the buffer. Appending to output keeps the earlier pieces when the line arrives in parts.
        QTRY_VERIFY_WITH_TIMEOUT(
            (output += QString::fromUtf8(m_demo.readAllStandardOutput())).contains(QLatin1Char('\n')), 10000);
        const auto match = QRegularExpression(QStringLiteral("(http://127\\.0\\.0\\.1:\\d+)")).match(output);
        QVERIFY2(match.hasMatch(), qPrintable(output));
        m_base = QUrl(match.captured(1));
        // The second address is the one site assets are resolved against; here the demo program
        // plays both roles.
        m_games = std::make_unique<LauncherApi>(m_base, m_base);
        ConnectTiming quick = ConnectTiming::standard();
        // The sleep finishes at once, so the polls of connectGame follow each other without real
        // waiting. The rest of the timing stays standard.
        quick.sleep = [](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; };
        m_games->setConnectTiming(quick);
        AuthApi auth(m_base);
        failOnThrow([&] {
            // Both sessions last for the whole run. A slot that signed one of them out would break
            // the slots after it.
            m_user = awaitTask(auth.signIn("demo", "velmoro-demo"));
            m_player = awaitTask(auth.signIn("player", "player-demo"));
        });
    }

    void cleanupTestCase() { stopDemoServices(m_demo); }

    void catalogueAndFavourites()
    {
        failOnThrow([&] {
            const LauncherGameCatalog catalog = awaitTask(m_games->fetchGameCatalog(m_user));
            QCOMPARE(catalog.games().size(), 3);
            QCOMPARE(catalog.games().at(0)->id(), QStringLiteral("lumen-isles")); // not the built-in stand-in
            QCOMPARE(catalog.categories().size(), 3);
            QVERIFY(catalog.games().at(0)->mainVersion());
            QCOMPARE(awaitTask(m_games->fetchGameDetail(QStringLiteral("forge-keep"), m_user)).game()->title(),
                     QStringLiteral("Forge Keep"));
            // The toggle answers the new state: true when the favourite is set here, false when
            // the second call removes it, which brings demo back to none.
            QVERIFY(awaitTask(m_games->toggleFavorite(QStringLiteral("starlight-race"), m_user)));
            QCOMPARE(awaitTask(m_games->fetchGameCatalog(m_user)).favorites().size(), 1);
            QVERIFY(!awaitTask(m_games->toggleFavorite(QStringLiteral("starlight-race"), m_user)));
            QCOMPARE(awaitTask(m_games->fetchGameVersions(catalog.games().at(0), m_user)).size(), 4);
            QCOMPARE(awaitTask(m_games->fetchLatestGameCoreVersion(m_user)).value_or(QString()),
                     QStringLiteral("1.4.0"));
            // Favourites are the account's own.
            QVERIFY(awaitTask(m_games->toggleFavorite(QStringLiteral("lumen-isles"), m_player)));
            // Zero for demo relies on the starlight-race toggle having been undone above. The
            // player's favourite stays set after this slot.
            QCOMPARE(awaitTask(m_games->fetchGameCatalog(m_user)).favorites().size(), 0);
            QCOMPARE(awaitTask(m_games->fetchGameCatalog(m_player)).favorites().size(), 1);
        });
    }

    // Every game has a drawn icon and cover, so no card falls back to a letter tile.
    void gamesHavePictures()
    {
        failOnThrow([&] {
            const LauncherGameCatalog catalog = awaitTask(m_games->fetchGameCatalog(m_user));
            for (const auto &game : catalog.games()) {
                // The icon address is optional and the screenshots may be empty, so both are
                // checked before they are dereferenced below.
                QVERIFY2(game->iconUrl(), qPrintable(game->id()));
                QVERIFY2(!game->screenshots().isEmpty(), qPrintable(game->id()));
                const QImage icon = QImage::fromData(fetched(*game->iconUrl()));
                // A null image is 0 by 0 and would pass as square, so isNull has to be tested as
                // well.
                QVERIFY2(!icon.isNull() && icon.width() == icon.height(), qPrintable(*game->iconUrl()));
                const QImage cover = QImage::fromData(fetched(game->screenshots().first().originalUrl()));
                // No null check is needed here: an image that did not decode gives 0 > 0, which
                // already fails.
                QVERIFY(cover.width() > cover.height());
            }
        });
    }

    // A session opens only its own account; a token with another account's
    // id, or one never issued, opens none.
    void tokensBelongToTheirAccount_data()
    {
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("token");
        QTest::newRow("another account's id") << QStringLiteral("1002") << QString();
        QTest::newRow("a token never issued") << QStringLiteral("1001") << QStringLiteral("demo-token");
    }
    void tokensBelongToTheirAccount()
    {
        QFETCH(QString, userId);
        QFETCH(QString, token);
        // A row without a token borrows demo's live one, so the id is the only thing wrong with
        // it. A row with a token sends that text instead.
        const LauncherUser forged = velmoro::testing::sampleUser(
            {.userId = userId, .login = "demo", .accessToken = token.isEmpty() ? m_user.accessToken() : token});
        UsersApi users(m_base, m_base);
        // The refusal is checked through three clients, for reads and for a write, and each client
        // reports it with its own exception type.
        QVERIFY_THROWS_EXCEPTION(UsersApiException, awaitTask(users.fetchFriends(forged)));
        QVERIFY_THROWS_EXCEPTION(LauncherApiException, awaitTask(m_games->fetchLatestGameCoreVersion(forged)));
        QVERIFY_THROWS_EXCEPTION(LauncherApiException,
                                 awaitTask(m_games->toggleFavorite(QStringLiteral("lumen-isles"), forged)));
        ModerationApi moderation(m_base);
        QVERIFY_THROWS_EXCEPTION(ModerationApiException, awaitTask(moderation.fetchPending(forged)));
    }

    // Each account has its own profile and friends; a request between the two
    // reaches the other side.
    void profilesAndFriendsPerAccount()
    {
        failOnThrow([&] {
            UsersApi users(m_base, m_base);
            // Without an id the service answers the profile of the account that asks, so the same
            // call gives different people for m_player and m_user.
            const LauncherUserProfile mine = awaitTask(users.fetchProfile(QString(), m_player));
            QCOMPARE(mine.login(), QStringLiteral("player"));
            QVERIFY(mine.realName() != QStringLiteral("Demo Player"));
            QCOMPARE(awaitTask(users.fetchSettingsInfo(m_player)).login(), QStringLiteral("player"));
            QCOMPARE(awaitTask(users.fetchProfile(QString(), m_user)).realName(), QStringLiteral("Demo Player"));
            const LauncherFriendsSnapshot before = awaitTask(users.fetchFriends(m_player));
            QCOMPARE(before.friends().size(), 1);
            QCOMPARE(before.friends().at(0).login(), QStringLiteral("riverfox"));

            QCOMPARE(awaitTask(users.sendFriendRequest(m_user.userId(), m_player)), QStringLiteral("created"));
            const LauncherFriendsSnapshot demoSide = awaitTask(users.fetchFriends(m_user));
            // Demo has another incoming request besides this one, which the friends slot counts
            // later, so the player's request is looked up by login and not by position.
            const auto incoming = std::find_if(demoSide.incoming().begin(), demoSide.incoming().end(),
                                               [](const LauncherFriend &f) { return f.login() == "player"; });
            QVERIFY(incoming != demoSide.incoming().end() && incoming->requestId());
            awaitTask(users.acceptFriendRequest(*incoming->requestId(), m_user));
            // Fetches a new snapshot on each call; an older snapshot would not show the acceptance
            // or the removal. It holds no test macros because it returns a value.
            const auto friendsOf = [&](const LauncherUser &user) {
                QStringList logins;
                const LauncherFriendsSnapshot snapshot = awaitTask(users.fetchFriends(user));
                for (const LauncherFriend &f : snapshot.friends())
                    logins << f.login();
                return logins;
            };
            QVERIFY(friendsOf(m_player).contains(QStringLiteral("demo")));
            QVERIFY(friendsOf(m_user).contains(QStringLiteral("player")));
            // The player removes the friendship and demo's list is checked, which shows that
            // removal works on both sides. It also restores the three friends that the friends
            // slot expects.
            awaitTask(users.removeFriend(m_user.userId(), m_player));
            QVERIFY(!friendsOf(m_user).contains(QStringLiteral("player")));
        });
    }

    void allocationAndWorldType()
    {
        failOnThrow([&] {
            // This game gets a server at the first call, in contrast to forge-keep below, which
            // asks for a world type before it has one.
            const LauncherGameServer server =
                awaitTask(m_games->connectGame(gameNamed(QStringLiteral("lumen-isles")), m_user));
            QCOMPARE(server.endpoint().value_or(QString()), QStringLiteral("127.0.0.1:25565"));
            QString requestId;
            try {
                awaitTask(m_games->connectGame(gameNamed(QStringLiteral("forge-keep")), m_user));
                QFAIL("expected a world-type demand");
            } catch (const LauncherWorldTypeRequiredException &demand) {
                // The id from the demand has to go back together with the chosen type, so that the
                // second call answers this demand and does not open a new request.
                requestId = demand.requestId();
                QVERIFY(demand.allowedWorldTypes().contains(QStringLiteral("flat")));
            }
            const LauncherGameServer built = awaitTask(m_games->connectGame(
                gameNamed(QStringLiteral("forge-keep")), m_user, std::nullopt, QStringLiteral("flat"), requestId));
            QCOMPARE(built.port().value_or(0), 25566);
        });
    }

    void friends()
    {
        failOnThrow([&] {
            UsersApi users(m_base, m_base);
            LauncherFriendsSnapshot snapshot = awaitTask(users.fetchFriends(m_user));
            // Demo starts with three friends, one incoming and one outgoing request. Accepting the
            // incoming one moves it over: 3 + 1 = 4 friends and no incoming left.
            QCOMPARE(snapshot.friends().size(), 3);
            QVERIFY(snapshot.friends().at(0).presence() && snapshot.friends().at(0).presence()->isPlaying());
            QCOMPARE(snapshot.incoming().size(), 1);
            QCOMPARE(snapshot.outgoing().size(), 1);
            awaitTask(users.acceptFriendRequest(*snapshot.incoming().at(0).requestId(), m_user));
            snapshot = awaitTask(users.fetchFriends(m_user));
            QCOMPARE(snapshot.friends().size(), 4);
            QVERIFY(snapshot.incoming().isEmpty());
            QCOMPARE(awaitTask(users.searchPlayers(QStringLiteral("gra"), m_user)).at(0).login(),
                     QStringLiteral("granite"));
            QCOMPARE(awaitTask(users.sendFriendRequest(QStringLiteral("2007"), m_user)), QStringLiteral("created"));
            const LauncherFriendInvite invite = awaitTask(users.createFriendInvite(m_user));
            QCOMPARE(invite.uri().scheme(), QStringLiteral("velmoro"));
            // The length is given explicitly: four escaped bytes and the four letters make 8. A
            // hex escape swallows any hex digit after it, so text placed right behind \xE0 must
            // not start with a to f or a digit.
            awaitTask(users.uploadProfileImageBytes(QByteArray("\xFF\xD8\xFF\xE0jpeg", 8), ProfileImageTarget::avatar,
                                                    m_user));
            const LauncherProfileSettings settings = awaitTask(users.fetchSettingsInfo(m_user));
            // The avatar is tested first, as it is optional. The address has to lie under the demo
            // service, or the download further down would go elsewhere.
            QVERIFY(settings.avatar() && settings.avatar()->bestUrl()->startsWith(m_base.toString()));
            // Each upload gets a new address (image caches key on it) serving the newest bytes.
            const QByteArray second = QByteArray("\xFF\xD8\xFF\xE0", 4) + "second";
            awaitTask(users.uploadProfileImageBytes(second, ProfileImageTarget::avatar, m_user));
            const QString next = *awaitTask(users.fetchSettingsInfo(m_user)).avatar()->bestUrl();
            QVERIFY(next != *settings.avatar()->bestUrl());
            QNetworkAccessManager network;
            // Declared after network, so the reply goes first when the body ends. Comparing with
            // second shows that the new address does not serve the first upload's bytes.
            std::unique_ptr<QNetworkReply> served(network.get(QNetworkRequest(QUrl(next))));
            QTRY_VERIFY(served->isFinished());
            QCOMPARE(served->readAll(), second);
        });
    }

    void moderation()
    {
        failOnThrow([&] {
            ModerationApi api(m_base);
            const ModerationQueue queue = awaitTask(api.fetchPending(m_user));
            QVERIFY(queue.canModerate());
            QCOMPARE(queue.reviews().size(), 2);
            // A reference into the queue, so queue must stay alive for as long as newest is used
            // in this body.
            const ModerationReview &newest = *queue.reviews().at(0);
            QVERIFY(newest.canLaunch());
            const ModerationReview again = awaitTask(api.fetchReview(newest, m_user));
            QCOMPARE(again.versionId(), newest.versionId());
            QVERIFY(!queue.reviews().at(1)->changes().isEmpty()); // worked out from the snapshots
            const ModerationLaunchDescriptor launch = awaitTask(api.fetchLaunch(newest, m_user));
            // The descriptor is fetched on its own, so it is checked to belong to the review that
            // was asked for.
            QVERIFY(launch.matches(newest));
            // The submission under review has no world yet: the launch asks for a type first.
            const auto game = std::make_shared<const LauncherGame>(newest.toLauncherGame());
            QCOMPARE(game->id(), QStringLiteral("moss-garden"));
            QString requestId;
            try {
                awaitTask(m_games->connectModerationGame(game, m_user, newest.toLauncherVersion()));
                QFAIL("expected a world-type demand");
            } catch (const LauncherWorldTypeRequiredException &demand) {
                requestId = demand.requestId();
                QVERIFY(demand.allowedWorldTypes().contains(QStringLiteral("void")));
            }
            QVERIFY(!requestId.isEmpty());
            // Repeats the launch with the type that was chosen and the id of the demand, as for an
            // ordinary game.
            const LauncherGameServer server = awaitTask(m_games->connectModerationGame(
                game, m_user, newest.toLauncherVersion(), QStringLiteral("void"), requestId));
            QVERIFY(server.host());

            // The review right is the moderator's alone.
            QVERIFY(!awaitTask(api.fetchPending(m_player)).canModerate());
            // The two calls refuse a player differently: the queue is answered normally but with
            // canModerate false, while reading a single review throws accessDenied.
            try {
                awaitTask(api.fetchReview(newest, m_player));
                QFAIL("a player read a review");
            } catch (const ModerationApiException &error) {
                QCOMPARE(error.failure(), ModerationApiFailure::accessDenied);
            }
            // The player sends the same game, version, world type and request id that just worked
            // for demo. Only the account differs, so only the account can cause the refusal.
            try {
                awaitTask(m_games->connectModerationGame(game, m_player, newest.toLauncherVersion(),
                                                         QStringLiteral("void"), requestId));
                QFAIL("a player launched a review");
            } catch (const LauncherApiException &error) {
                QCOMPARE(error.message(), QStringLiteral("MODERATION_ACCESS_DENIED"));
            }
        });
    }
};

// QImage decodes without a GUI application, so the core application is enough even for the picture
// test; it supplies the event loop the process and network calls need.
QTEST_GUILESS_MAIN(DemoServicesTest)
#include "test_demo_services_games.moc"
