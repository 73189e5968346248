/*
 * Checks the catalogue part of a session against a fake HTTP backend: merging, access rights,
 * favourites, the version picker and web links. CatalogSession sets the default answers and starts
 * the session; its signIn() also waits for the loads that follow, so routes set before it shape
 * the first lists. Routes set afterwards answer later requests, and a signal spy made then counts
 * only what the test itself causes. Several tests delay a reply and act before it lands, to fix
 * what a request under way may still change.
 */
#include "await_task.h"
#include "core/backend/launcher_api_exception.h"
#include "core/state/state_error.h"
#include "session_fixture.h"

#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include <functional>

using namespace velmoro;
using namespace velmoro::testing;
using Json = nlohmann::ordered_json;

namespace {

// Expected as it stands in errorMessage(), and behind StateError::prefix() in thrown errors.
const QString kSessionExpired = QStringLiteral("Session expired. Sign in again.");
// The characters +, / and = can be altered in a URL query unless they are encoded, so webLinks()
// can tell whether the token arrives intact.
const QString kToken = QStringLiteral("t+1/=");

// The title starts as the id, which labelsOf() prints as a bare id. The edit runs before the game
// is built, since the finished game is const and can no longer be changed.
LauncherGamePtr makeGame(const QString &id, const std::function<void(LauncherGame::Fields &)> &edit = {})
{
    LauncherGame::Fields fields;
    fields.id = id;
    fields.title = id;
    if (edit)
        edit(fields);
    return std::make_shared<const LauncherGame>(std::move(fields));
}

// "id:title" for each game; a bare "id" has its id as title.
QList<LauncherGamePtr> gamesFrom(const QStringList &labels)
{
    QList<LauncherGamePtr> games;
    for (const QString &label : labels) {
        // Takes the text before the first colon, so "a:1" gives the id "a" and the title "1".
        const QString id = label.section(QLatin1Char(':'), 0, 0);
        const QString title = label.contains(QLatin1Char(':')) ? label.section(QLatin1Char(':'), 1) : id;
        games.append(makeGame(id, [&](LauncherGame::Fields &f) { f.title = title; }));
    }
    return games;
}

// The reverse of gamesFrom(), so the merge rows can be written and compared in the same notation.
QStringList labelsOf(const QList<LauncherGamePtr> &games)
{
    QStringList labels;
    for (const LauncherGamePtr &game : games)
        labels.append(game->id() == game->title() ? game->id() : game->id() + QLatin1Char(':') + game->title());
    return labels;
}

QStringList idsOf(const QList<LauncherGamePtr> &games)
{
    QStringList ids;
    for (const LauncherGamePtr &game : games)
        ids.append(game->id());
    return ids;
}

// Answers for the first game with the id. A missing game gives -1, which cannot be confused with a
// real counter of 0.
qint64 counterOf(const QList<LauncherGamePtr> &games, const QString &id)
{
    for (const LauncherGamePtr &game : games) {
        if (game->id() == id)
            return game->favorites();
    }
    return -1;
}

// Leaves out the published and private flags; such a game counts as published and public, as the
// discoverable lists below show.
Json gameJson(const QString &id, qint64 favorites = 0)
{
    return Json{{"id", id.toStdString()}, {"favorites", favorites}};
}

// The reply is held back so that a test can act while the request is still under way.
FakeReply delayed(FakeReply reply, int ms)
{
    reply.delayBeforeHeadersMs = ms;
    return reply;
}

// A session over the fake backend; sign-in answers for the user id in `userId`.
struct CatalogSession {
    SessionFixture f;
    // Read when the sign-in request arrives, so signIn() can change the player without setting the
    // route again.
    QString userId = QStringLiteral("7");

    explicit CatalogSession(std::function<void(ServiceEndpoints &)> endpoints = {})
    {
        // Passed on before f.start() below, as are the routes, so that all of it is in place when
        // the session starts.
        f.adjustEndpoints = std::move(endpoints);
        // The handler keeps a pointer to this object, so a CatalogSession must stay where it was
        // built for as long as the backend may call it.
        f.backend.route("POST", "/login/launcherPC", [this](const FakeRequest &) {
            return FakeReply::json(Json{{"type", "success"},
                                        {"userId", userId.toStdString()},
                                        {"token", kToken.toStdString()},
                                        {"login", "demo"}});
        });
        // An empty catalogue by default; a test that calls routeCatalog() again replaces this
        // answer.
        routeCatalog(Json{{"games", Json::array()}});
        f.start(false);
    }

    SessionController &session() { return *f.session; }
    void routeCatalog(const Json &reply) { f.backend.route("GET", "/games", FakeReply::json(reply)); }
    void routeCreatorGames(const Json &games)
    {
        f.backend.route("GET", "/creator/games", FakeReply::json(Json{{"games", games}}));
    }

    // Signs in as the given player and returns once the loads begun by the sign-in are over.
    // Otherwise their signals and requests would mix with those a test counts.
    SessionController &signIn(const QString &id = QStringLiteral("7"))
    {
        userId = id;
        awaitTask(session().signIn(QStringLiteral("demo"), QStringLiteral("secret")));
        // qFail() records the failure but does not leave this function, so the session is returned
        // in either case.
        if (!f.waitForSignInLoads())
            QTest::qFail("the loads begun by the sign-in did not end", __FILE__, __LINE__);
        return session();
    }
};

} // namespace

class SessionCatalogTest : public QObject {
    Q_OBJECT
private slots:
    void mergeGames_data()
    {
        QTest::addColumn<QStringList>("catalog");
        QTest::addColumn<QStringList>("creator");
        QTest::addColumn<QStringList>("merged");
        // With nothing to merge, the catalogue passes through untouched, both entries for a
        // included.
        QTest::newRow("no creator games keeps duplicates")
            << QStringList{"a:1", "a:2", "b"} << QStringList{} << QStringList{"a:1", "a:2", "b"};
        // A single creator game is enough to make ids unique: a:2 takes the place of a:1, ahead of
        // b, and c is appended.
        QTest::newRow("catalogue duplicate replaces in the first place")
            << QStringList{"a:1", "b", "a:2"} << QStringList{"c"} << QStringList{"a:2", "b", "c"};
        // The creator's version of b wins over the catalogue's and keeps its second place.
        QTest::newRow("creator game replaces the catalogue game in its place")
            << QStringList{"a", "b:cat"} << QStringList{"b:mine"} << QStringList{"a", "b:mine"};
        // c:1 and d are appended in turn, then c:2 replaces c:1 where it stands, so c still comes
        // before d.
        QTest::newRow("new creator ids appended, later wins")
            << QStringList{"a"} << QStringList{"c:1", "d", "c:2"} << QStringList{"a", "c:2", "d"};
        QTest::newRow("empty catalogue") << QStringList{} << QStringList{"x"} << QStringList{"x"};
    }

    void mergeGames()
    {
        QFETCH(QStringList, catalog);
        QFETCH(QStringList, creator);
        QFETCH(QStringList, merged);
        QCOMPARE(labelsOf(SessionController::mergeGames(gamesFrom(catalog), gamesFrom(creator))), merged);
    }

    void discoverableNeedsPublishedAndPublic()
    {
        // Two open games stand at either end of the three excluded ones, so the result also shows
        // that the order is kept.
        const QList<LauncherGamePtr> games = {
            makeGame("open"),
            makeGame("private", [](auto &f) { f.isPrivate = true; }),
            makeGame("draft", [](auto &f) { f.published = false; }),
            makeGame("hidden draft", [](auto &f) { f.published = false, f.isPrivate = true; }),
            makeGame("open2"),
        };
        QCOMPARE(idsOf(SessionController::discoverableGamesOf(games)), (QStringList{"open", "open2"}));
    }

    void accessRoles_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("creator");
        QTest::addColumn<bool>("owner");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<bool>("select");
        // The role is compared without surrounding blanks and without regard to case. An owner
        // passes all three checks.
        QTest::newRow("owner with blanks and capitals") << true << " Owner "
                                                        << "" << true << true << true;
        // An admin may edit and select versions without counting as the owner.
        QTest::newRow("admin") << true << "ADMIN"
                               << "" << false << true << true;
        QTest::newRow("developer") << true << "developer"
                                   << "" << false << true << true;
        // A tester may select a version but not edit the game.
        QTest::newRow("tester") << true << "tester"
                                << "" << false << false << true;
        QTest::newRow("no role") << true << ""
                                 << "" << false << false << false;
        QTest::newRow("viewer") << true << "viewer"
                                << "" << false << false << false;
        QTest::newRow("moderation") << true << "moderation"
                                    << "" << false << false << false;
        // The creator id matches the signed-in user 7 once its blanks are removed, which gives
        // full rights without any role.
        QTest::newRow("creator with blanks") << true << ""
                                             << " 7 " << true << true << true;
        QTest::newRow("other creator") << true << ""
                                       << "8" << false << false << false;
        // A creator made of blanks matches nobody.
        QTest::newRow("blank creator") << true << ""
                                       << "  " << false << false << false;
        // The owner role counts only while somebody is signed in, unlike the admin and tester
        // roles further down.
        QTest::newRow("signed out owner role") << false << "owner"
                                               << "" << false << false << false;
        // Without a user there is no id to compare with the creator.
        QTest::newRow("signed out creator") << false << ""
                                            << "7" << false << false << false;
        // An admin or tester role is judged from the game alone, so it still holds after the
        // sign-out; only the ownership check needs a user.
        QTest::newRow("signed out admin") << false << " admin"
                                          << "" << false << true << true;
        QTest::newRow("signed out tester") << false << "Tester"
                                           << "" << false << false << true;
    }

    void accessRoles()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, role);
        QFETCH(QString, creator);
        QFETCH(bool, owner);
        QFETCH(bool, edit);
        QFETCH(bool, select);
        CatalogSession s;
        if (signedIn)
            QVERIFY(s.signIn().isSignedIn());
        const LauncherGamePtr game = makeGame("g", [&](LauncherGame::Fields &f) {
            f.accessRole = role;
            // An empty column leaves the creator unset, so the row with blanks is the one that
            // tests a creator that is present but blank.
            if (!creator.isEmpty())
                f.creator = creator;
        });
        QCOMPARE(s.session().isGameOwner(*game), owner);
        QCOMPARE(s.session().canEditGameInfo(*game), edit);
        QCOMPARE(s.session().canSelectGameVersion(*game), select);
    }

    void signedInLoadFillsListsAndDerivedViews()
    {
        CatalogSession s;
        // Sent twice in the catalogue below, to show which lists keep a duplicate and which do
        // not.
        const Json tester = Json{{"id", "t"}, {"accessRole", " Tester "}, {"published", false}};
        s.routeCatalog(Json{{"games",
                             {gameJson("open"), Json{{"id", "mine"}, {"creator", " 7 "}, {"isPrivate", true}}, tester,
                              Json{{"id", "other"}, {"creator", "8"}}, tester}},
                            {"newGames", {gameJson("other"), Json{{"id", "hidden"}, {"isPrivate", true}}}},
                            {"favorites", {gameJson("open"), gameJson("gone")}},
                            {"categories", {"Adventure"}}});
        SessionController &session = s.signIn();
        QVERIFY(session.isSignedIn());
        // The main list keeps what the service sent, with t in it twice.
        QCOMPARE(idsOf(session.games()), (QStringList{"open", "mine", "t", "other", "t"}));
        // The private game mine and the unpublished t drop out.
        QCOMPARE(idsOf(session.discoverableGames()), (QStringList{"open", "other"}));
        // The new games pass through the same filter, which removes the private one.
        QCOMPARE(idsOf(session.newGames()), QStringList{"other"});
        // mine belongs here by its creator and t by its tester role. Although t is in the
        // catalogue twice, it is listed once.
        QCOMPARE(idsOf(session.myGames()), (QStringList{"mine", "t"}));
        // A favourite stays listed even when the catalogue does not contain it, as with gone.
        QCOMPARE(idsOf(session.favoriteGames()), (QStringList{"open", "gone"}));
        QCOMPARE(session.favoriteGameIds(), (QSet<QString>{"open", "gone"}));
        QVERIFY(session.isFavoriteGame("gone"));
        QCOMPARE(session.categories().size(), 1);
        // value(0) gives an empty request if none was sent, so the check below fails cleanly
        // instead of reading past the end.
        const FakeRequest request = s.f.backend.requestsTo("/creator/games").value(0);
        QCOMPARE(request.queryValue("userId"), QStringLiteral("7"));

        awaitTask(session.signOut());
        // The derived list must empty together with the catalogue it is built from.
        QVERIFY(session.myGames().isEmpty());
        QVERIFY(session.games().isEmpty());
    }

    void creatorGamesMergeIntoTheCatalogue()
    {
        CatalogSession s;
        s.routeCatalog(Json{{"games", {gameJson("a"), gameJson("b", 1)}}});
        s.routeCreatorGames(Json{gameJson("b", 9), gameJson("c")});
        SessionController &session = s.signIn();
        // b keeps its place and c is appended; the counter of 9 shows that the creator's copy of b
        // replaced the one counting 1.
        QCOMPARE(idsOf(session.games()), (QStringList{"a", "b", "c"}));
        QCOMPARE(counterOf(session.games(), "b"), 9);
    }

    void refreshNotifiesAroundTheLoadAndIgnoresASecondCall()
    {
        CatalogSession s;
        SessionController &session = s.signIn();
        // Set after the sign-in, so only the refresh gets this answer. The 200 ms keep it under
        // way while the second call is made.
        s.f.backend.route("GET", "/games", delayed(FakeReply::json(Json{{"games", {gameJson("fresh")}}}), 200));
        // The sign-in has already asked for /games; clearing its requests lets the final count of
        // 1 stand for the refresh alone.
        s.f.backend.clearRequests();
        QSignalSpy changes(&session, &SessionController::changed);

        // The call runs up to its first wait, so the flag and the first notification can be seen
        // before the event loop turns.
        auto first = session.refreshGames();
        QVERIFY(session.gamesRefreshing());
        QCOMPARE(changes.count(), 1);
        awaitTask(session.refreshGames()); // already running: nothing
        QCOMPARE(changes.count(), 1);
        awaitTask(std::move(first));

        QVERIFY(!session.gamesRefreshing());
        // One signal when the refresh began and one when it ended; the ignored call in between
        // added none.
        QCOMPARE(changes.count(), 2);
        QCOMPARE(idsOf(session.games()), QStringList{"fresh"});
        QCOMPARE(s.f.backend.requestsTo("/games").size(), 1);
        QVERIFY(!session.errorMessage());
    }

    void refreshSignedOutDoesNothing()
    {
        CatalogSession s;
        QSignalSpy changes(&s.session(), &SessionController::changed);
        awaitTask(s.session().refreshGames());
        QCOMPARE(changes.count(), 0);
        QVERIFY(s.f.backend.requestsTo("/games").isEmpty());
    }

    // A load for a player who signed out (and perhaps another who signed in), or whose
    // record was replaced meanwhile, must not land.
    void staleCatalogueIsDropped_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QStringList>("games");
        QTest::addColumn<int>("notifications");
        // The count covers only the landing, after the sign-out is over. The dropped reply must
        // leave the list empty and send no signal.
        QTest::newRow("sign-out") << "sign-out" << QStringList{} << 0;
        // The list that the second player's sign-in loaded must survive the late reply meant for
        // the first.
        QTest::newRow("sign-out, then another player") << "other player" << QStringList{"eight"} << 0;
        // The same player is still signed in, so the refresh ends with its usual signal, but the
        // list it fetched for the replaced record is not taken over.
        QTest::newRow("user record replaced") << "new e-mail" << QStringList{"old"} << 1;
    }

    void staleCatalogueIsDropped()
    {
        QFETCH(QString, meanwhile);
        QFETCH(QStringList, games);
        QFETCH(int, notifications);
        CatalogSession s;
        s.routeCatalog(Json{{"games", {gameJson("old")}}});
        SessionController &session = s.signIn();
        QCOMPARE(idsOf(session.games()), QStringList{"old"});
        // Player 7 waits 300 ms for "seven" while any other player is answered at once. The old
        // refresh therefore lands after the change, and the list shows whose answer was kept.
        s.f.backend.route("GET", "/games", [](const FakeRequest &request) {
            if (request.queryValue("userId") == QLatin1String("7"))
                return delayed(FakeReply::json(Json{{"games", {gameJson("seven")}}}), 300);
            return FakeReply::json(Json{{"games", {gameJson("eight")}}});
        });
        s.f.backend.route("GET", "/email/bind/check",
                          FakeReply::json(Json{{"type", "success"}, {"email", "new@example.test"}}));

        auto refresh = session.refreshGames();
        if (meanwhile == "new e-mail") {
            // The check brings a new address, which replaces the user record without a sign-out.
            awaitTask(session.friendsProfile().refreshEmailBinding());
            QCOMPARE(session.user()->email().value_or(QString()), QStringLiteral("new@example.test"));
        } else {
            // The sign-out has to raise the generation and drop the refreshing flag itself,
            // without waiting for the reply still under way.
            const quint64 generation = session.gamesGeneration();
            awaitTask(session.signOut());
            QVERIFY(session.gamesGeneration() > generation);
            QVERIFY(!session.gamesRefreshing());
            if (meanwhile == "other player")
                QVERIFY(s.signIn("8").isSignedIn());
        }
        // Made only now, so signals from the sign-out, the new sign-in or the changed record are
        // not counted.
        QSignalSpy changes(&session, &SessionController::changed);
        awaitTask(std::move(refresh));

        QCOMPARE(changes.count(), notifications);
        QCOMPARE(idsOf(session.games()), games);
        QVERIFY(!session.gamesRefreshing());
        QVERIFY(!session.errorMessage());
    }

    void toggleFavorite_data()
    {
        QTest::addColumn<QString>("gameId");
        QTest::addColumn<bool>("refused");
        // What the service says when asked for the favourite state after the change was sent.
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("favorite");
        QTest::addColumn<qint64>("counter");
        QTest::addColumn<int>("notifications");
        QTest::addColumn<bool>("succeeded");
        // "a" is a favourite whose counter is already 0; "b" is not one and counts 5.
        QTest::newRow("off at zero stays zero") << "a" << false << false << false << qint64(0) << 1 << true;
        // The counter goes from 5 to 6 at once, and as the service agrees, one signal is enough.
        QTest::newRow("on") << "b" << false << true << true << qint64(6) << 1 << true;
        // The game is first shown as a favourite with 6; the service then answers no, so the state
        // returns to 5 with a second signal. The call still counts as successful.
        QTest::newRow("service says the opposite") << "b" << false << false << false << qint64(5) << 2 << true;
        // The change itself is turned down, so the favourite and the counter of 5 are put back,
        // the call answers false and the service's text becomes the error message.
        QTest::newRow("refused: restored") << "b" << true << false << false << qint64(5) << 2 << false;
    }

    void toggleFavorite()
    {
        QFETCH(QString, gameId);
        QFETCH(bool, refused);
        QFETCH(bool, answer);
        QFETCH(bool, favorite);
        QFETCH(qint64, counter);
        QFETCH(int, notifications);
        QFETCH(bool, succeeded);
        CatalogSession s;
        s.routeCatalog(Json{{"games", {gameJson("a"), gameJson("b", 5)}},
                            {"newGames", {gameJson("b", 5)}},
                            {"favorites", {gameJson("a")}}});
        // The refusal is told by the type in the reply body; no failing HTTP status is set here.
        s.f.backend.route("POST", "/games/favorite/interaction",
                          FakeReply::json(refused ? Json{{"type", "error"}, {"error", "Slow down"}} : Json::object()));
        s.f.backend.route("GET", "/games/favorite", FakeReply::json(Json{{"isFavorite", answer}}));
        SessionController &session = s.signIn();
        const LauncherGamePtr game = session.games().at(gameId == "a" ? 0 : 1);
        QSignalSpy changes(&session, &SessionController::changed);

        QCOMPARE(awaitTask(session.toggleFavorite(game)), succeeded);

        // A second signal appears just where the state shown first had to be taken back.
        QCOMPARE(changes.count(), notifications);
        QCOMPARE(session.isFavoriteGame(gameId), favorite);
        // For a, already at 0, taking the favourite away must not lead to -1.
        QCOMPARE(counterOf(session.games(), gameId), counter);
        // b is also among the new games, and both lists must show the same counter.
        if (gameId == "b")
            QCOMPARE(counterOf(session.catalogNewGames(), gameId), counter);
        QCOMPARE(idsOf(session.favoriteGames()).contains(gameId), favorite);
        // A game just made a favourite goes to the front of the list, and its entry there carries
        // the raised counter too.
        if (favorite) {
            QCOMPARE(session.favoriteGames().first()->id(), gameId);
            QCOMPARE(session.favoriteGames().first()->favorites(), counter);
        }
        QCOMPARE(session.errorMessage().value_or(QString()), refused ? QStringLiteral("Slow down") : QString());
        QCOMPARE(game->favorites(), gameId == "a" ? 0 : 5); // the caller's game is never changed
    }

    void toggleShowsTheOptimisticStateAtOnce()
    {
        CatalogSession s;
        s.routeCatalog(Json{{"games", {gameJson("b", 5)}}});
        // With the reply held back, the checks right after the call see the state before the
        // service has said anything.
        s.f.backend.route("POST", "/games/favorite/interaction", delayed(FakeReply::json(Json::object()), 200));
        s.f.backend.route("GET", "/games/favorite", FakeReply::json(Json{{"isFavorite", true}}));
        SessionController &session = s.signIn();
        auto toggling = session.toggleFavorite(session.games().first());
        QVERIFY(session.isFavoriteGame("b"));
        QCOMPARE(counterOf(session.games(), "b"), 6);
        QVERIFY(awaitTask(std::move(toggling)));
        // The confirmation must not count the same favourite a second time and give 7.
        QCOMPARE(counterOf(session.games(), "b"), 6);
    }

    void toggleSignedOutAsksToSignIn()
    {
        CatalogSession s;
        QSignalSpy changes(&s.session(), &SessionController::changed);
        // Refused before any request is sent. The call answers false and leaves a message, which
        // accounts for the single signal.
        QVERIFY(!awaitTask(s.session().toggleFavorite(makeGame("a"))));
        QCOMPARE(s.session().errorMessage().value_or(QString()), kSessionExpired);
        QCOMPARE(changes.count(), 1);
        QVERIFY(s.f.backend.requestsTo("/games/favorite/interaction").isEmpty());
    }

    void toggleLandingAfterSignOutChangesNothing()
    {
        CatalogSession s;
        s.routeCatalog(Json{{"games", {gameJson("b", 5)}}});
        // The reply comes well after the sign-out, so the toggle resumes in a session that no
        // longer has the player.
        s.f.backend.route("POST", "/games/favorite/interaction", delayed(FakeReply::json(Json::object()), 300));
        s.f.backend.route("GET", "/games/favorite", FakeReply::json(Json{{"isFavorite", false}}));
        SessionController &session = s.signIn();
        auto toggling = session.toggleFavorite(session.games().first());
        awaitTask(session.signOut());
        // The overtaken toggle reports failure. It must not put back a favourite or a game into
        // the lists that the sign-out emptied.
        QVERIFY(!awaitTask(std::move(toggling)));
        QVERIFY(session.favoriteGameIds().isEmpty());
        QVERIFY(session.games().isEmpty());
        QVERIFY(session.favoriteGames().isEmpty());
    }

    void favouriteReReadCorrectsStateButNoCounter()
    {
        CatalogSession s;
        s.routeCatalog(Json{{"games", {gameJson("a"), gameJson("b", 5)}}, {"favorites", {gameJson("a")}}});
        // b is reported as a favourite although the catalogue did not list it, and the query for a
        // fails, so the two calls below take different paths.
        s.f.backend.route("GET", "/games/favorite", [](const FakeRequest &request) {
            if (request.queryValue("gameId") == QLatin1String("b"))
                return FakeReply::json(Json{{"isFavorite", true}});
            return FakeReply::json(Json::object(), 500);
        });
        SessionController &session = s.signIn();
        QSignalSpy changes(&session, &SessionController::changed);

        awaitTask(session.refreshFavoriteState(session.games().at(1)));
        QCOMPARE(changes.count(), 1);
        QCOMPARE(session.favoriteGameIds(), (QSet<QString>{"a", "b"}));
        // The newly found favourite is put in front of the one already there.
        QCOMPARE(idsOf(session.favoriteGames()), (QStringList{"b", "a"}));
        // The answer says only whether the game is a favourite, so the counter stays at 5, unlike
        // after a toggle.
        QCOMPARE(counterOf(session.games(), "b"), 5);
        QCOMPARE(session.favoriteGames().first()->favorites(), 5);

        awaitTask(session.refreshFavoriteState(session.games().at(0))); // fails: ignored
        QCOMPARE(changes.count(), 1);
        QVERIFY(session.isFavoriteGame("a"));
        QVERIFY(!session.errorMessage());
    }

    void gameDetailRereadsTheFavouriteWhenSignedIn()
    {
        CatalogSession s;
        s.routeCatalog(Json{{"games", {gameJson("b", 5)}}});
        SessionController &session = s.signIn();
        // The detail comes from the same path as the catalogue, so this route is set only after
        // the sign-in has loaded the list.
        s.f.backend.route("GET", "/games", FakeReply::json(Json{{"game", gameJson("b", 9)}}));
        s.f.backend.route("GET", "/games/favorite", FakeReply::json(Json{{"isFavorite", true}}));

        const LauncherGamePtr detailed = awaitTask(session.fetchGameDetail(session.games().first()));
        QCOMPARE(detailed->favorites(), 9);
        QCOMPARE(s.f.backend.requestsTo("/games").last().queryValue("gameId"), QStringLiteral("b"));
        // The favourite query may still be running when the detail has been handed out, so the
        // result is polled for.
        QTRY_VERIFY(session.isFavoriteGame("b"));
        // The counter of 9 belongs to the returned game alone; the entry in the catalogue keeps 5.
        QCOMPARE(counterOf(session.games(), "b"), 5);
    }

    void versionPicker_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<int>("coreStatus");
        QTest::addColumn<int>("coreRequests");
        QTest::addColumn<QString>("latest");
        QTest::newRow("editor gets the core version") << "developer" << 200 << 1 << "1.4";
        // The core version is an extra: if its request fails, the picker still opens without it.
        QTest::newRow("editor, core version fails") << "admin" << 500 << 1 << "";
        // A tester may select versions but not edit, so the request is not even sent.
        QTest::newRow("tester: not asked") << "tester" << 200 << 0 << "";
    }

    void versionPicker()
    {
        QFETCH(QString, role);
        QFETCH(int, coreStatus);
        QFETCH(QString, latest);
        QFETCH(int, coreRequests);
        CatalogSession s;
        s.f.backend.route("GET", "/launcher/games/versions",
                          FakeReply::json(Json{{"versions", {{{"version", "1.0"}}, {{"version", "2.0"}}}}}));
        s.f.backend.route("GET", "/creator/games/core-versions", FakeReply::json(Json{{"latest", "1.4"}}, coreStatus));
        SessionController &session = s.signIn();
        const LauncherGamePtr game = makeGame("g", [&](auto &f) { f.accessRole = role; });
        QSignalSpy changes(&session, &SessionController::changed);

        auto loading = session.loadGameVersionPicker(game);
        // The game is marked as busy before the first wait, so the mark is visible while the
        // versions are being fetched.
        QVERIFY(session.gameLaunch().isLaunchingGame("g"));
        const auto picker = awaitTask(std::move(loading));

        QVERIFY(picker);
        QCOMPARE(picker->versions.size(), 2);
        QCOMPARE(picker->versions.at(1).name(), QStringLiteral("2.0"));
        // Both a failed and an omitted request leave the core version absent, which the table
        // writes as an empty text.
        QCOMPARE(picker->latestCoreVersion.value_or(QString()), latest);
        QCOMPARE(s.f.backend.requestsTo("/creator/games/core-versions").size(), coreRequests);
        QCOMPARE(s.f.backend.requestsTo("/launcher/games/versions").value(0).queryValue("gameId"), QStringLiteral("g"));
        QVERIFY(!session.gameLaunch().launchingGameId());
        // One signal for setting the busy mark and one for clearing it.
        QCOMPARE(changes.count(), 2);
    }

    void versionPickerExcludesASecondLoad()
    {
        CatalogSession s;
        s.f.backend.route("GET", "/launcher/games/versions",
                          delayed(FakeReply::json(Json{{"versions", Json::array()}}), 200));
        SessionController &session = s.signIn();
        auto first = session.loadGameVersionPicker(makeGame("g"));
        // Made after the first load has begun, so it would catch only signals caused by the second
        // call.
        QSignalSpy changes(&session, &SessionController::changed);
        // The refusal does not depend on the game: h is turned away while g is loading, gets an
        // empty answer, and must not take over the mark.
        QVERIFY(!awaitTask(session.loadGameVersionPicker(makeGame("h"))));
        QCOMPARE(changes.count(), 0);
        QCOMPARE(session.gameLaunch().launchingGameId().value_or(QString()), QStringLiteral("g"));
        QVERIFY(awaitTask(std::move(first)));
        QVERIFY(!session.gameLaunch().launchingGameId());
    }

    void versionPickerFailurePassesOn()
    {
        CatalogSession s;
        // Without the list of versions there is nothing to pick from, so this failure reaches the
        // caller, unlike that of the core version.
        s.f.backend.route("GET", "/launcher/games/versions", FakeReply::json(Json::object(), 500));
        SessionController &session = s.signIn();
        QSignalSpy changes(&session, &SessionController::changed);
        const QString text = failureText<LauncherApiException>(session.loadGameVersionPicker(makeGame("g")));
        QCOMPARE(text, QStringLiteral("Games service returned HTTP 500."));
        // The mark must be cleared on the way out through the exception too, or later picker loads
        // would be refused.
        QVERIFY(!session.gameLaunch().launchingGameId());
        QCOMPARE(changes.count(), 2);
    }

    void signedOutVersionRequestsAskToSignIn()
    {
        CatalogSession s;
        SessionController &session = s.session();
        // These calls throw instead of leaving a message in errorMessage(), and the exception text
        // puts the prefix before the sentence.
        const QString expected = StateError::prefix() + kSessionExpired;
        QCOMPARE(failureText<StateError>(session.fetchGameVersions(makeGame("g"))), expected);
        QCOMPARE(failureText<StateError>(session.fetchLatestGameCoreVersion()), expected);
        // The admin role grants editing even when signed out, so the refusal here has to come from
        // the missing sign-in and not from the rights.
        QCOMPARE(failureText<StateError>(
                     session.loadGameVersionPicker(makeGame("g", [](auto &f) { f.accessRole = "admin"; }))),
                 expected);
        // The refused picker must not leave the game marked as busy.
        QVERIFY(!session.gameLaunch().launchingGameId());
        QVERIFY(s.f.backend.requestsTo("/launcher/games/versions").isEmpty());
    }

    void webLinks_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("built");
        // The base has a path of its own, which is why the pages are compared with the end of the
        // link's path.
        QTest::newRow("https, signed in") << "https://web.example.test/site" << true << true;
        // Links are built without a user as well, but then carry neither token nor user id.
        QTest::newRow("https, signed out") << "https://web.example.test" << false << true;
        // The link of a signed-in player carries the access token, which plain http would send
        // unencrypted.
        QTest::newRow("plain http refused") << "http://web.example.test" << true << false;
        QTest::newRow("other scheme refused") << "ftp://web.example.test" << true << false;
        QTest::newRow("no base") << "" << true << false;
    }

    void webLinks()
    {
        QFETCH(QString, base);
        QFETCH(bool, signedIn);
        QFETCH(bool, built);
        CatalogSession s([&](ServiceEndpoints &endpoints) { endpoints.webSite = QUrl(base); });
        if (signedIn)
            QVERIFY(s.signIn().isSignedIn());
        SessionController &session = s.session();
        // The blank in the id has to appear as %20 in the path.
        const LauncherGamePtr game = makeGame("g 1");
        const QList<QPair<QUrl, QString>> links = {
            {session.characterSetupUri(true), "/character"},
            {session.creatorGameEditUri(*game), "/creator/games/g%201/edit"},
            {session.creatorGameVersionsUri(*game), "/creator/games/g%201/versions"},
        };
        for (const auto &[link, page] : links) {
            // A refused base gives an empty link instead of an error.
            QCOMPARE(link.isEmpty(), !built);
            if (!built)
                continue;
            QCOMPARE(link.scheme(), QStringLiteral("https"));
            // Asks for the encoded path, since the default form would turn %20 back into a blank
            // and miss the comparison.
            QVERIFY2(link.path(QUrl::FullyEncoded).endsWith(page), qPrintable(link.path(QUrl::FullyEncoded)));
            const QUrlQuery query(link);
            QCOMPARE(query.queryItemValue("launcher"), QStringLiteral("1"));
            // Decoding fully brings back the +, / and = of the token. An item that is not in the
            // query reads as an empty text, which covers the signed-out row.
            QCOMPARE(query.queryItemValue("launcherAccessToken", QUrl::FullyDecoded), signedIn ? kToken : QString());
            QCOMPARE(query.queryItemValue("launcherUserId"), signedIn ? QStringLiteral("7") : QString());
        }
        // Only the first link was requested with true, which adds the onboarding item.
        if (built)
            QCOMPARE(QUrlQuery(links.first().first).queryItemValue("onboarding"), QStringLiteral("1"));
    }
};

QTEST_GUILESS_MAIN(SessionCatalogTest)
#include "test_session_catalog.moc"
