// The wallet and moderation side of the session against the fake backend:
// balance, top-up packages and checkout link, moderation rights, the review
// queue, one review and the refusals of a review launch.
#include "await_task.h"
#include "session_fixture.h"

#include "core/backend/moderation_json_readers.h"
#include "core/state/state_error.h"

#include <QSignalSpy>
#include <QTest>

using namespace velmoro;
using namespace velmoro::testing;
using Json = nlohmann::ordered_json;

// Drives a SessionController with scripted HTTP replies and checks what its wallet, moderation and
// launch areas report afterwards. WalletSession owns the fixture; a test routes a reply, signs in
// if it needs an account, awaits a task, then reads the getters, the backend's request log and the
// changed signals. A sign-in loads the balance and the review queue by itself. So a reply meant
// for that load is routed before signIn(), and a reply for an explicit refresh after it. The two
// metatype declarations let the data tables carry replies and JSON.
Q_DECLARE_METATYPE(velmoro::testing::FakeReply)
Q_DECLARE_METATYPE(nlohmann::ordered_json)

namespace {

// Holds one test's backend, routes and session together, so they share one lifetime and nothing
// leaks into the next test or data row.
struct WalletSession {
    SessionFixture f;
    bool languageSet = false;

    // In English, whatever the machine's language; no background installs
    // (the messenger window's session), so only this area notifies.
    SessionController &session()
    {
        // Runs on each call, also from signIn(). Tests keep an earlier reference across a second
        // signIn(), so they rely on getting the same session back while it lives.
        SessionController &s = f.start(false);
        // Switches once only, so that a later signIn() does not undo a language the test has
        // chosen since.
        if (!languageSet) {
            languageSet = true;
            awaitTask(s.updateLanguage(QStringLiteral("en")));
        }
        return s;
    }

    // Signs in and lets the loads that a sign-in starts in the background end.
    SessionController &signIn(bool moderator = false, const QString &token = QStringLiteral("tok-1"))
    {
        // The user id is 7 at each sign-in, so signing in twice gives the same player under a new
        // sign-in. The late-answer test depends on that.
        Json player = {{"type", "success"}, {"userId", 7}, {"token", token.toStdString()}};
        // Without the flag the rights key is absent, not false: the player then simply has no
        // claim.
        if (moderator)
            player["rights"] = {{"games.moderate", true}};
        // The login and logout replies are set here, but those for the background loads are the
        // caller's: route them before signIn() when their outcome matters.
        f.backend.route("POST", "/login/launcherPC", FakeReply::json(player));
        f.backend.route("GET", "/logout", FakeReply::json({{"type", "success"}}));
        SessionController &s = session();
        awaitTask(s.signIn(QStringLiteral("demo"), QStringLiteral("secret")));
        // QFAIL would need a plain return, which a function returning a reference cannot have.
        // qFail records the failure and lets the helper go on.
        if (!settle())
            QTest::qFail("the loads begun by the sign-in did not end", __FILE__, __LINE__);
        return s;
    }

    // False means that the background loads had not ended, so counts and getters read after it
    // could still move.
    bool settle() { return f.waitForSignInLoads(); }

    // Replaces the queue reply for requests still to come. To overtake a load, first wait until
    // its request is active, then route the next reply.
    void routeQueue(const FakeReply &reply) { f.backend.route("GET", "/launcher/moderation/pending", reply); }
};

// The smallest review the tests need. It carries no snapshot flag and no names, so a test can add
// just the field it is about, and an empty versionId gives an invalid review.
Json reviewJson(const QString &versionId, const QString &gameId = QStringLiteral("g1"))
{
    return {{"versionId", versionId.toStdString()}, {"gameId", gameId.toStdString()}};
}

// Goes through the production reader, so missing fields get the same defaults as in a server
// reply. An empty object works too and serves as a fallback value.
ModerationReview reviewOf(const Json &json)
{
    return moderation_json::reviewFromJson(json);
}

// Takes the reply by value, so the caller's copy keeps its own timing. The pause before the
// headers leaves the call open long enough to look at the loading state or to start something
// else.
FakeReply delayed(FakeReply reply, int ms)
{
    reply.delayBeforeHeadersMs = ms;
    return reply;
}

// Gives no HTTP status at all, so the client sees a lost connection and not a server error. The
// top-up table expects a different text for each.
FakeReply closedConnection()
{
    FakeReply reply;
    reply.closeWithoutReply = true;
    return reply;
}

// Turns the outcome of a task into text, so one QCOMPARE covers the expected error, a wrong kind
// of error and no error. The markers in angle brackets match no expected message and show in the
// test log what happened instead. StateError has to be caught before the general handler.
QString stateMessage(QCoro::Task<ModerationReview> task)
{
    try {
        awaitTask(std::move(task));
    } catch (const StateError &error) {
        return error.message();
    } catch (const std::exception &error) {
        return QStringLiteral("<other: %1>").arg(QString::fromUtf8(error.what()));
    }
    return QStringLiteral("<no error>");
}

} // namespace

// Each slot builds its own WalletSession, and a slot with a _data partner runs once per row. Rows
// can therefore be added or reordered freely.
class SessionWalletTest : public QObject {
    Q_OBJECT
private slots:
    // Follows the balance from 1 at sign-in to 120 after a refresh, and expects 120 to survive a
    // failed refresh.
    void balanceRefreshLoadsNotifiesAndKeepsOldOnFailure()
    {
        WalletSession w;
        // The sign-in load stores 1, so a later 120 can only come from the refresh under test.
        w.f.backend.route("POST", "/balance", FakeReply::json({{"type", "success"}, {"balance", 1}}));
        SessionController &session = w.signIn();
        w.f.backend.route("POST", "/balance", delayed(FakeReply::json({{"type", "success"}, {"balance", 120}}), 200));
        QSignalSpy changes(&session, &SessionController::changed);
        QList<bool> loadingSeen;
        // Reads the flag inside the signal, as a screen would. The list is {true, false} only if
        // the flag changes before each notification goes out.
        connect(&session, &SessionController::changed, this,
                [&] { loadingSeen.append(session.walletModeration().walletLoading()); });
        awaitTask(session.walletModeration().refreshWalletBalance());
        QCOMPARE(session.walletModeration().walletBalance()->balance(), 120);
        QVERIFY(!session.walletModeration().walletLoading());
        QCOMPARE(loadingSeen, (QList<bool>{true, false})); // start and end, nothing else

        // The failed refresh throws nothing to its caller: the task ends normally, the old balance
        // stays and the loading flag is down again.
        w.f.backend.route("POST", "/balance", FakeReply::text("down", 503));
        awaitTask(session.walletModeration().refreshWalletBalance());
        QCOMPARE(session.walletModeration().walletBalance()->balance(), 120);
        QVERIFY(!session.walletModeration().walletLoading());
    }

    // Covers both ends of a sign-in: before it a refresh sends no request, after it neither the
    // old balance nor a late answer may remain.
    void balanceIsNotLoadedSignedOutNorKeptAfterSignOut()
    {
        WalletSession w;
        SessionController &signedOut = w.session();
        QSignalSpy changes(&signedOut, &SessionController::changed);
        awaitTask(signedOut.walletModeration().refreshWalletBalance());
        QVERIFY(w.f.backend.requestsTo("/balance").isEmpty());
        QVERIFY(!signedOut.walletModeration().walletLoading());

        SessionController &session = w.signIn();
        w.f.backend.route("POST", "/balance", delayed(FakeReply::json({{"type", "success"}, {"balance", 50}}), 300));
        // A QCoro task starts running when it is called, so the refresh is under way while the
        // test goes on to sign out. It is awaited later, so that its end is included in the
        // checks.
        auto refreshing = session.walletModeration().refreshWalletBalance();
        QVERIFY(QTest::qWaitFor([&] { return !w.f.backend.requestsTo("/balance").isEmpty(); }));
        awaitTask(session.signOut());
        awaitTask(std::move(refreshing));
        // Checked after both tasks have ended. A 50 stored by the refresh after the sign-out would
        // show here.
        QVERIFY(!session.isSignedIn());
        QVERIFY(!session.walletModeration().walletBalance());
    }

    // A wallet call holds the wallet, not the session: an answer for an earlier
    // sign-in of the same player is dropped, and a session freed under a call
    // leaves it to end without touching the session (the sanitizers watch).
    void aWalletCallEndsWithItsSignInAndOutlivesItsSession()
    {
        WalletSession w;
        w.f.backend.route("POST", "/balance", FakeReply::json({{"type", "success"}, {"balance", 1}}));
        SessionController &session = w.signIn();
        bool released = false;
        FakeReply held = FakeReply::json({{"type", "success"}, {"balance", 99}});
        // The lambda reads the local variable by reference, so the test decides when the answer
        // leaves. Setting the variable back to false lets the same reply be held a second time.
        held.holdUntil = [&] { return released; };
        w.f.backend.route("POST", "/balance", held);
        auto earlier = session.walletModeration().refreshWalletBalance();
        // Two requests: one from the sign-in and one from this refresh. From here on the refresh
        // holds the reply with 99.
        QVERIFY(QTest::qWaitFor([&] { return w.f.backend.requestsTo("/balance").size() == 2; }));
        awaitTask(session.signOut());
        // The second sign-in loads 5 in the background, while the first refresh still waits for
        // its 99.
        w.f.backend.route("POST", "/balance", FakeReply::json({{"type", "success"}, {"balance", 5}}));
        w.signIn();
        QCOMPARE(session.walletModeration().walletBalance()->balance(), 5);
        // The 99 arrives while player 7 is signed in again. Comparing user ids would accept it, so
        // the wallet must tell sign-ins apart, and the balance stays 5.
        released = true;
        awaitTask(std::move(earlier));
        QCOMPARE(session.walletModeration().walletBalance()->balance(), 5);

        // Has to come before the next refresh, or the held reply would go out at once and the
        // session would not be freed under a running call.
        released = false;
        w.f.backend.route("POST", "/balance", held);
        // Counts from the present number, because the sign-ins and the earlier refresh have
        // already asked.
        const qsizetype asked = w.f.backend.requestsTo("/balance").size();
        auto orphan = session.walletModeration().refreshWalletBalance();
        QVERIFY(QTest::qWaitFor([&] { return w.f.backend.requestsTo("/balance").size() > asked; }));
        // The session reference dangles from this line on, so only the task and the backend may be
        // used below.
        w.f.session.reset();
        released = true;
        awaitTask(std::move(orphan));
    }

    // The texts separate two cases only: no connection, and any failure the service itself
    // answered with.
    void topUpPackagesAreCachedAndFailuresAskAgain_data()
    {
        QTest::addColumn<FakeReply>("failure");
        QTest::addColumn<QString>("text");
        QTest::newRow("no connection") << closedConnection()
                                       << "No connection to the payment service. Check your internet and try again.";
        QTest::newRow("server error") << FakeReply::text("down", 500)
                                      << "The payment service is not responding. We know about it, try again later.";
        // A refusal inside a JSON reply gets the same text as HTTP 500. The server's own word
        // "closed" is not shown to the player.
        QTest::newRow("refusal") << FakeReply::json({{"type", "error"}, {"message", "closed"}})
                                 << "The payment service is not responding. We know about it, try again later.";
    }
    // Walks one session through failure, empty list, filled list and cached list. The order
    // matters, since once a filled list is stored no further request is made.
    void topUpPackagesAreCachedAndFailuresAskAgain()
    {
        QFETCH(FakeReply, failure);
        QFETCH(QString, text);
        WalletSession w;
        // No sign-in here: the packages can be loaded without an account.
        SessionController &session = w.session();
        w.f.backend.route("GET", "/topup/packages", failure);
        QSignalSpy changes(&session, &SessionController::changed);
        // A failed load returns an empty list and does not throw. The reason is found in
        // topUpError(), and one notification tells the screens.
        QVERIFY(awaitTask(session.walletModeration().loadTopUpPackages()).isEmpty());
        QCOMPARE(session.walletModeration().topUpError(), std::optional<QString>(text));
        QCOMPARE(changes.count(), 1);

        // An empty answer is stored but not cached: the next call asks again.
        w.f.backend.route("GET", "/topup/packages",
                          FakeReply::json({{"type", "success"}, {"packages", Json::array()}}));
        const auto asked = [&] { return w.f.backend.requestsTo("/topup/packages").size(); };
        qsizetype before = asked();
        QVERIFY(awaitTask(session.walletModeration().loadTopUpPackages()).isEmpty());
        QVERIFY(!session.walletModeration().topUpError());
        QVERIFY(asked() > before);

        // The additional braces around the package make an array with one object in it. One
        // package is enough for the list to be cached.
        w.f.backend.route("GET", "/topup/packages",
                          FakeReply::json({{"type", "success"},
                                           {"packages", {{{"id", "p100"}, {"ormelsAmount", 100}, {"price", 99}}}}}));
        before = asked();
        // The fallback package has no fields set, so an empty list fails the comparison instead of
        // reading out of range.
        QCOMPARE(awaitTask(session.walletModeration().loadTopUpPackages()).value(0, LauncherTopUpPackage({})).id(),
                 QString("p100"));
        QVERIFY(asked() > before);
        // The loads above have notified too. Clearing here makes the final zero speak for the
        // cached call alone.
        changes.clear();
        before = asked();
        QCOMPARE(awaitTask(session.walletModeration().loadTopUpPackages()).size(), 1);
        QCOMPARE(asked(), before); // served from memory
        QCOMPARE(session.walletModeration().topUpPackages().size(), 1);
        QCOMPARE(changes.count(), 0);
    }

    // The link is built from the language, the package id and the web site endpoint, with no
    // sign-in.
    void checkoutLinkAndStorePrice()
    {
        WalletSession w;
        SessionController &session = w.session();
        // The language code "uk" becomes "ua" in the site's path, so the link begins with /ua.
        awaitTask(session.updateLanguage(QStringLiteral("uk")));
        // The blanks around the id must not reach the link: " p-50 " becomes packageId=p-50.
        const LauncherTopUpPackage plain({.id = QStringLiteral(" p-50 ")});
        const LauncherTopUpPackage apple({.id = QStringLiteral("p-51"), .appleProductId = QStringLiteral("ormels.51")});
        const QUrl link = session.walletModeration().topUpCheckoutUri(plain);
        QCOMPARE(link.host(), QString("127.0.0.1"));
        QCOMPARE(link.path(), QString("/ua/balance"));
        QCOMPARE(link.query(), QString("launcher=1&packageId=p-50"));
        QVERIFY(!session.walletModeration().storePriceFor(plain));
        // A product id alone gives no price, because the list of store prices is empty here.
        QVERIFY(!session.walletModeration().storePriceFor(apple));
        QVERIFY(session.walletModeration().storePrices().isEmpty());

        WalletSession insecure;
        // Set before the first session() call, as that call starts the session with its endpoints.
        insecure.f.adjustEndpoints = [](ServiceEndpoints &endpoints) {
            endpoints.webSite = QUrl(QStringLiteral("http://shop.example.com"));
        };
        // A plain http address on a public host yields an empty link, while the loopback host
        // above is accepted.
        QVERIFY(insecure.session().walletModeration().topUpCheckoutUri(plain).isEmpty());
    }

    // The claim comes from the sign-in reply, the queue column from the server's later answer.
    // When the server answers about the right, its answer wins in both directions.
    void moderationRightFollowsClaimThenServer_data()
    {
        QTest::addColumn<bool>("claim");
        QTest::addColumn<FakeReply>("queue");
        QTest::addColumn<bool>("right");
        QTest::addColumn<bool>("error");
        const FakeReply open = FakeReply::json({{"canModerate", true}, {"reviews", Json::array()}});
        QTest::newRow("claim, server agrees") << true << open << true << false;
        QTest::newRow("no claim, server allows") << false << open << true << false;
        QTest::newRow("claim, server says no") << true << FakeReply::json({{"canModerate", false}}) << false << false;
        // A 403 counts as an answer and not as a fault: the right is withdrawn although the claim
        // is there, and no error is shown.
        QTest::newRow("claim, access denied") << true << FakeReply::text("no", 403) << false << false;
        // A 500 says nothing about the right, so the claim stands as it was and the error is set.
        // The next row shows the same without a claim.
        QTest::newRow("claim, service down") << true << FakeReply::text("down", 500) << true << true;
        QTest::newRow("no claim, service down") << false << FakeReply::text("down", 500) << false << true;
    }
    void moderationRightFollowsClaimThenServer()
    {
        QFETCH(bool, claim);
        QFETCH(FakeReply, queue);
        QFETCH(bool, right);
        QFETCH(bool, error);
        WalletSession w;
        QVERIFY(!w.session().walletModeration().canModerate());
        // Routed before signIn(), because the load under test is the one the sign-in starts.
        w.routeQueue(queue);
        SessionController &session = w.signIn(claim); // the sign-in loads the queue silently
        QCOMPARE(session.walletModeration().canModerate(), right);
        QCOMPARE(session.walletModeration().moderationError().has_value(), error);
        QVERIFY(!session.walletModeration().moderationLoading());
    }

    // The pending count is the larger of the reported total and the list length: total 5 with 2
    // reviews gives 5, total 1 with 2 reviews gives 2.
    void queueCountsAndItems_data()
    {
        QTest::addColumn<Json>("reply");
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("pending");
        const Json two = Json::array({reviewJson("v1"), reviewJson("v2")});
        QTest::newRow("total above the list") << Json{{"canModerate", true}, {"reviews", two}, {"total", 5}} << 2 << 5;
        QTest::newRow("total below the list") << Json{{"canModerate", true}, {"reviews", two}, {"total", 1}} << 2 << 2;
        QTest::newRow("no total") << Json{{"canModerate", true}, {"reviews", two}} << 2 << 2;
        // Without the right, both the listed reviews and the total of 5 are discarded, so items
        // and count are 0.
        QTest::newRow("no right, reviews listed")
            << Json{{"canModerate", false}, {"reviews", two}, {"total", 5}} << 0 << 0;
    }
    void queueCountsAndItems()
    {
        QFETCH(Json, reply);
        QFETCH(int, items);
        QFETCH(int, pending);
        WalletSession w;
        SessionController &session = w.signIn(true);
        // Routed after the sign-in, so that only the explicit refresh gets this reply and the spy
        // counts that load alone.
        w.routeQueue(FakeReply::json(reply));
        QSignalSpy changes(&session, &SessionController::changed);
        awaitTask(session.walletModeration().refreshModerationQueue());
        QCOMPARE(session.walletModeration().moderationItems().size(), items);
        QCOMPARE(session.walletModeration().moderationPendingCount(), pending);
        QVERIFY(!session.walletModeration().moderationError());
        // One notification when the load starts and one when it ends.
        QCOMPARE(changes.count(), 2);
    }

    // A silent load must not make an error flicker away before it knows better, while a load the
    // player asked for drops it at once.
    void silentLoadKeepsTheLastErrorUntilItsResult()
    {
        WalletSession w;
        w.routeQueue(FakeReply::text("down", 500));
        SessionController &session = w.signIn(true);
        QCOMPARE(session.walletModeration().moderationError(),
                 std::optional<QString>("Unable to load the review queue."));

        // The 200 ms leave time to read the state while the load is running.
        w.routeQueue(delayed(FakeReply::json({{"canModerate", true}, {"reviews", Json::array()}}), 200));
        auto silent = session.walletModeration().refreshModerationQueue(true);
        QVERIFY(session.walletModeration().moderationLoading());
        QVERIFY(session.walletModeration().moderationError()); // kept while the silent load runs
        awaitTask(std::move(silent));
        QVERIFY(!session.walletModeration().moderationError());

        w.routeQueue(FakeReply::text("down", 500));
        // A failing silent load sets the error again, so the second half also starts from a
        // visible error.
        awaitTask(session.walletModeration().refreshModerationQueue(true));
        w.routeQueue(delayed(FakeReply::json({{"canModerate", true}, {"reviews", Json::array()}}), 200));
        auto loud = session.walletModeration().refreshModerationQueue();
        QVERIFY(!session.walletModeration().moderationError()); // a load the player asked for clears it at once
        awaitTask(std::move(loud));
    }

    // Two things make an answer stale: a newer load and a sign-out. In both cases the task still
    // ends normally, but its reviews are not stored.
    void queueAnswersOfAnOvertakenLoadAreDropped()
    {
        WalletSession w;
        SessionController &session = w.signIn(true);
        const quint64 before = session.walletModeration().moderationGeneration();

        // A newer load overtakes: the older answer lands last and is ignored.
        w.routeQueue(delayed(FakeReply::json({{"canModerate", true}, {"reviews", {reviewJson("old")}}}), 400));
        auto older = session.walletModeration().refreshModerationQueue();
        // The older request must have reached the backend before the route changes, or it could
        // receive the "new" reply and the test would prove nothing.
        QVERIFY(QTest::qWaitFor([&] { return w.f.backend.activeRequests() > 0; }));
        w.routeQueue(FakeReply::json({{"canModerate", true}, {"reviews", {reviewJson("new")}}}));
        awaitTask(session.walletModeration().refreshModerationQueue());
        awaitTask(std::move(older));
        QCOMPARE(session.walletModeration().moderationItems().value(0, reviewOf(Json::object())).versionId(),
                 QString("new"));
        // Two loads ran and the number rose by two, although only one of the answers was kept.
        QCOMPARE(session.walletModeration().moderationGeneration(), before + 2);

        // A sign-out while a load runs: nothing of it is stored.
        w.routeQueue(delayed(FakeReply::json({{"canModerate", true}, {"reviews", {reviewJson("late")}}}), 300));
        auto late = session.walletModeration().refreshModerationQueue();
        QVERIFY(QTest::qWaitFor([&] { return w.f.backend.activeRequests() > 0; }));
        awaitTask(session.signOut());
        awaitTask(std::move(late));
        QVERIFY(session.walletModeration().moderationItems().isEmpty());
        // The sign-out takes away the server's word and the claim alike, so the player who signed
        // in as a moderator has no right left.
        QVERIFY(!session.walletModeration().canModerateServer());
        QVERIFY(!session.walletModeration().canModerate());
    }

    // A 403 and the two known codes have texts of their own. Other failures share the general
    // text.
    void fetchReviewTurnsRefusalsIntoStateErrors_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("message");
        QTest::newRow("access denied") << FakeReply::text("no", 403)
                                       << "You do not have permission to run moderation reviews.";
        QTest::newRow("not awaiting review") << FakeReply::json({{"type", "error"}, {"code", "review_not_found"}})
                                             << "This version is no longer awaiting review.";
        QTest::newRow("snapshot gone") << FakeReply::json(
            {{"type", "error"}, {"code", "submission_snapshot_unavailable"}})
                                       << "The frozen version snapshot is unavailable. Review launch is blocked.";
        // A missing endpoint and a body that is not JSON both end in the general text, so no
        // parser or HTTP wording reaches the screen.
        QTest::newRow("endpoint missing") << FakeReply::text("none", 404) << "Unable to load the review queue.";
        QTest::newRow("bad reply") << FakeReply::text("oops", 200) << "Unable to load the review queue.";
    }
    void fetchReviewTurnsRefusalsIntoStateErrors()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QString, message);
        WalletSession w;
        // The queue has to grant the right first, or the fetch would stop at its own check and
        // never see the routed reply.
        w.routeQueue(FakeReply::json({{"canModerate", true}, {"reviews", Json::array()}}));
        SessionController &session = w.signIn(true);
        w.f.backend.route("GET", "/launcher/moderation/review", reply);
        QSignalSpy changes(&session, &SessionController::changed);
        QCOMPARE(stateMessage(session.walletModeration().fetchModerationReview(reviewOf(reviewJson("v1")))), message);
        // The fetch reports by exception alone. It does not notify, so the caller decides what to
        // show.
        QCOMPARE(changes.count(), 0);
    }

    // The sign-in is checked before the right, and both before any request goes out.
    void fetchReviewChecksSessionAndRightFirst()
    {
        WalletSession w;
        SessionController &signedOut = w.session();
        QCOMPARE(stateMessage(signedOut.walletModeration().fetchModerationReview(reviewOf(reviewJson("v1")))),
                 QString("Session expired. Sign in again."));

        // The sign-in claims the right but the server denies it, and the denial decides.
        w.routeQueue(FakeReply::json({{"canModerate", false}}));
        SessionController &session = w.signIn(true);
        QCOMPARE(stateMessage(session.walletModeration().fetchModerationReview(reviewOf(reviewJson("v1")))),
                 QString("You do not have permission to run moderation reviews."));
        QVERIFY(w.f.backend.requestsTo("/launcher/moderation/review").isEmpty());

        w.routeQueue(FakeReply::json({{"canModerate", true}, {"reviews", Json::array()}}));
        // The right comes back only with a new queue answer, so the queue is loaded again before
        // the fetch.
        awaitTask(session.walletModeration().refreshModerationQueue());
        // The reply names only the version. The game id "g1" checked below therefore comes from
        // the review passed in, which fills what the reply leaves out.
        w.f.backend.route("GET", "/launcher/moderation/review",
                          FakeReply::json({{"review", {{"versionName", "Second"}}}}));
        const ModerationReview fetched =
            awaitTask(session.walletModeration().fetchModerationReview(reviewOf(reviewJson("v1"))));
        QCOMPARE(fetched.versionName(), QString("Second"));
        QCOMPARE(fetched.gameId(), QString("g1"));
    }

    // The last column tells whether the launch service may be asked: the first three rows have to
    // be refused locally, without a request.
    void reviewLaunchRefusals_data()
    {
        QTest::addColumn<Json>("review");
        QTest::addColumn<bool>("right");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("asked");
        Json frozen = reviewJson("v1");
        frozen["snapshotAvailable"] = false;
        QTest::newRow("no right") << reviewJson("v1") << false
                                  << "You do not have permission to run moderation reviews." << false;
        QTest::newRow("no version id") << reviewJson("", "g1") << true << "The review has no valid game or version ID."
                                       << false;
        QTest::newRow("snapshot false") << frozen << true
                                        << "The frozen version snapshot is unavailable. Review launch is blocked."
                                        << false;
        // An absent snapshot flag counts as available: the service is asked, and refuses here.
        QTest::newRow("snapshot absent, service refuses")
            << reviewJson("v1") << true << "This version is no longer awaiting review." << true;
    }
    // Unlike the fetch, a refused launch does not throw: it returns false, puts its text into the
    // session's errorMessage() and notifies once.
    void reviewLaunchRefusals()
    {
        QFETCH(Json, review);
        QFETCH(bool, right);
        QFETCH(QString, message);
        QFETCH(bool, asked);
        WalletSession w;
        // The same value feeds the server's answer and the claim, so the two never contradict each
        // other in this test.
        w.routeQueue(FakeReply::json({{"canModerate", right}, {"reviews", Json::array()}}));
        w.f.backend.route("GET", "/launcher/moderation/launch",
                          FakeReply::json({{"type", "error"}, {"code", "review_not_found"}}));
        SessionController &session = w.signIn(right);
        QSignalSpy changes(&session, &SessionController::changed);
        QVERIFY(!awaitTask(session.gameLaunch().launchModerationReview(reviewOf(review))));
        QCOMPARE(session.errorMessage(), std::optional<QString>(message));
        QCOMPARE(changes.count(), 1);
        QCOMPARE(!w.f.backend.requestsTo("/launcher/moderation/launch").isEmpty(), asked);
    }

    // Gets past the checks and the service, and shows that the normal game launch then starts for
    // the game of the review.
    void authorisedReviewLaunchRunsTheGameLaunch()
    {
        WalletSession w;
        w.routeQueue(FakeReply::json({{"canModerate", true}, {"reviews", Json::array()}}));
        w.f.backend.route(
            "GET", "/launcher/moderation/launch",
            FakeReply::json({{"launch", {{"reviewId", "v1"}, {"gameId", "g1"}, {"gameVersionId", "v1"}}}}));
        // Signs in without a claim, so the right comes from the queue answer alone.
        SessionController &session = w.signIn();
        QStringList launching;
        // The launching id is recorded at each notification, because by the time the call has
        // returned the launch has already failed.
        connect(&session, &SessionController::changed, this, [&] {
            if (session.gameLaunch().launchingGameId())
                launching.append(*session.gameLaunch().launchingGameId());
        });
        // No Java runtime here: the game launch itself stops with its own message.
        QVERIFY(!awaitTask(session.gameLaunch().launchModerationReview(reviewOf(reviewJson("v1")))));
        QCOMPARE(launching.value(0), QString("g1"));
        QVERIFY(session.errorMessage());
        const FakeRequest asked = w.f.backend.requestsTo("/launcher/moderation/launch").value(0);
        // Both ids travel in the query, so the service can match the version with its game.
        QCOMPARE(asked.queryValue("versionId"), QString("v1"));
        QCOMPARE(asked.queryValue("gameId"), QString("g1"));
    }
};

QTEST_GUILESS_MAIN(SessionWalletTest)
#include "test_session_wallet.moc"
