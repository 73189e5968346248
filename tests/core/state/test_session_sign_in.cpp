// The session core over the fake backend: notifications, the saved session,
// sign-in, registration, sign-out, settings and language.

#include "await_task.h"
#include "full_disk.h"
#include "session_fixture.h"

#include "core/install/launcher_settings_file.h"
#include "core/launch/desktop_platform_bootstrap.h"
#include "core/startup/root_zone.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace velmoro;
using namespace velmoro::testing;

namespace {

using Json = nlohmann::ordered_json;

// Both /login/launcherPC and /register/launcherPC get this reply. The default id "7" is the one
// saveOnDisk stores, while the token "t-1" differs from its "saved-token", so a test can tell a
// new session from the saved one.
FakeReply accountOk(const char *userId = "7", const char *token = "t-1")
{
    return FakeReply::json({{"type", "success"}, {"userId", userId}, {"token", token}});
}

// The reply is taken by value, so the caller's copy keeps its own timing. The delay holds the
// request in flight long enough for a test to look at the session, sign out or dispose it before
// the answer arrives.
FakeReply delayed(FakeReply reply, int ms)
{
    reply.delayBeforeHeadersMs = ms;
    return reply;
}

// The local start, and its launcher update check ended (it fails: nothing
// serves it), so that nothing reports in later.
void startLocally(SessionController &session)
{
    // The task's end is not enough, because the update check can report afterwards and would add a
    // notification to a spy. The record in downloads() marks that it has reported. A failed
    // QTRY_VERIFY here returns from this helper alone, and the calling test goes on with a failure
    // recorded.
    awaitTask(session.initializeLocalEnvironment());
    QTRY_VERIFY(!session.gameLaunch().downloads().isEmpty());
}

// A saved file as a previous run would leave it.
void saveOnDisk(SessionFixture &f, bool withSession)
{
    // Without a session the user id, token and display name stay unset, which leaves a login and
    // password to fill the form but no token to check. The store writes the file directly, so the
    // session does not know of it until it restores.
    SaveCredentialsArgs args;
    args.login = QStringLiteral("player");
    args.password = QStringLiteral("old-secret");
    if (withSession) {
        args.userId = QStringLiteral("7");
        args.accessToken = QStringLiteral("saved-token");
        args.displayName = QStringLiteral("Player");
    }
    awaitTask(f.credentials->save(args));
}

// Reads through the store instead of session.savedCredentials(), so a test can check the file and
// the session's copy in memory separately.
std::optional<SavedCredentials> readDisk(SessionFixture &f)
{
    return awaitTask(f.credentials->read());
}

// Looks at the file itself, which tells a removed file from one that is still there with its
// session part taken out.
bool sessionFileExists(SessionFixture &f)
{
    return QFile::exists(f.credentials->_sessionFile());
}

// Matches by prefix for paths whose tail the tests leave open: "/v1/launcher/current/" followed by
// anything counts as one. The count covers the fixture's whole life, so a repeated preparation
// shows as 2, not as 1 again.
int requestsStartingWith(const FakeBackend &backend, const QByteArray &prefix)
{
    int count = 0;
    for (const FakeRequest &request : backend.requests())
        count += request.path.startsWith(prefix) ? 1 : 0;
    return count;
}

// The background preparations of the game runtime and client ask these first.
const QByteArray kJavaManifest = "/v1/manifest/runtime/java17/";
const QByteArray kClientCurrent = "/v1/game/current";

// Has to run before startLocally, which reads the settings. The folder is made first because QFile
// does not create missing directories, and the file is flushed and closed when it goes out of
// scope on return.
void writeSettingsFile(SessionFixture &f, const LauncherSettings &settings)
{
    QDir().mkpath(f.root());
    QFile file(f.store->settingsFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(launcher_settings_file::toFileBytes(settings));
}

} // namespace

// Qt Test runs the private slots one by one, and a slot with a matching _data function once per
// row. Each run builds its own SessionFixture, so routes, files and request counts do not carry
// over from one case to the next.
class SessionSignInTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this once before the other slots, so the locale is set before the first
    // session is made.
    void initTestCase()
    {
        // Texts below are the English ones: the session takes the process locale.
        qputenv("LC_ALL", "en_US.UTF-8");
    }

    // Pins the exact number of changed() signals for each operation. An extra signal fails just as
    // a missing one does, so a change to when the session notifies has to be matched by the row's
    // number here.
    void notifiesOnlyWhereTheOperationSays()
    {
        // One case: prepare sets up the disk and routes, run is the operation under the spy, and
        // notifications is the expected count of changed() signals.
        struct Row {
            const char *name;
            std::function<void(SessionFixture &)> prepare;
            // The coroutine lambdas stored here capture nothing, and the session they take by
            // reference outlives the await, so nothing dangles when one of them suspends.
            std::function<QCoro::Task<>(SessionController &)> run;
            int notifications;
        };
        // A do-nothing function instead of an empty std::function, since calling an empty one
        // would throw std::bad_function_call.
        const auto none = [](SessionFixture &) {};
        const QList<Row> rows = {
            {"clear error with nothing set", none,
             [](SessionController &s) -> QCoro::Task<> {
                 // The call is synchronous; the co_return after it turns the lambda into a
                 // coroutine, so that it fits the task type of the row.
                 s.clearErrorMessage();
                 co_return;
             },
             0},
            {"clear success with nothing set", none,
             [](SessionController &s) -> QCoro::Task<> {
                 s.clearSuccessMessage();
                 co_return;
             },
             0},
            {"clear onboarding when not set", none,
             [](SessionController &s) -> QCoro::Task<> {
                 s.clearCharacterOnboarding();
                 co_return;
             },
             0},
            // The store read notifies; there is no check without autoSignIn.
            {"fill the form, nothing saved", none,
             [](SessionController &s) { return s.restoreSavedCredentials(false); }, 1},
            // check on, store read, check off
            {"restore, nothing saved", none, [](SessionController &s) { return s.restoreSavedCredentials(true); }, 3},
            {"restore, only login saved", [](SessionFixture &f) { saveOnDisk(f, false); },
             [](SessionController &s) { return s.restoreSavedCredentials(true); }, 3},
            // check on, read, busy on, session expired, busy off, check off
            {"restore, token refused",
             [](SessionFixture &f) {
                 // The file must hold a session, or the token check would not be reached: the row
                 // with just a login saved ends after 3 notifications, the same as with nothing
                 // saved.
                 saveOnDisk(f, true);
                 f.backend.route("GET", "/loginToken", FakeReply::json({{"type", "error"}}));
             },
             [](SessionController &s) { return s.restoreSavedCredentials(true); }, 6},
            // check on, read, busy on, busy off, check off
            {"restore, service down",
             [](SessionFixture &f) {
                 saveOnDisk(f, true);
                 // The body says success but the status is 503, so the row also shows that the
                 // status decides. There is no expired-session step, hence 5 notifications where
                 // the refused token gives 6.
                 f.backend.route("GET", "/loginToken", FakeReply::json({{"type", "success"}}, 503));
             },
             [](SessionController &s) { return s.restoreSavedCredentials(true); }, 5},
            {"sign-in refused",
             [](SessionFixture &f) {
                 f.backend.route("POST", "/login/launcherPC", FakeReply::json({{"type", "error"}}));
             },
             [](SessionController &s) -> QCoro::Task<> {
                 // signIn yields a bool while the row wants a task without a result, so this
                 // coroutine awaits it and drops the value. The first of the two notifications
                 // comes as the sign-in begins, before the backend answers.
                 auto signingIn = s.signIn(QStringLiteral("player"), QStringLiteral("secret"));
                 co_await signingIn;
             },
             2},
            {"sign-out while signed out", none, [](SessionController &s) { return s.signOut(); }, 2},
            {"language unchanged", none, [](SessionController &s) { return s.updateLanguage(QStringLiteral("en")); },
             0},
            {"language changed", none, [](SessionController &s) { return s.updateLanguage(QStringLiteral("de")); }, 1},
            {"settings saved", none,
             [](SessionController &s) -> QCoro::Task<> {
                 // The settings are passed back unchanged and the save still notifies twice,
                 // whereas setting the language already in force notifies not at all.
                 auto saving = s.updateSettings(*s.settings());
                 co_await saving;
             },
             2},
        };
        for (const Row &row : rows) {
            // A new fixture for each row, so that a file or route made by one row cannot change
            // the count of the next.
            SessionFixture f;
            // The messenger window: no background preparation reports into the counts.
            SessionController &session = f.start(false);
            // Comes before the spy, so the notifications of the start and of its update check are
            // not counted. prepare runs after it, so the start does not see the row's file or
            // routes.
            startLocally(session);
            row.prepare(f);
            QSignalSpy changes(&session, &SessionController::changed);
            awaitTask(row.run(session));
            // The rows share one test function and a failure leaves it at once, so the message
            // carries the row's name and the count that was seen.
            QVERIFY2(changes.count() == row.notifications,
                     qPrintable(QStringLiteral("%1: %2 notifications").arg(row.name).arg(changes.count())));
        }
    }

    // Checks what is ready at the first notification, before the task is awaited, and then what
    // the finished start leaves behind.
    void initializingNotifiesOnceAfterReadingTheSettings()
    {
        SessionFixture f;
        SessionController &session = f.start(false);
        QSignalSpy changes(&session, &SessionController::changed);
        // A QCoro task runs at once up to its first suspension. The event loop has not turned
        // between this call and the checks below, so what they see was done inside the call
        // itself.
        auto initializing = session.initializeLocalEnvironment();
        // Reading a local file does not wait on the network: done by the first notification.
        QCOMPARE(changes.count(), 1);
        QVERIFY(session.settings());
        QCOMPARE(session.languageCode(), QStringLiteral("en"));
        // The update check is already marked as started here, though its request is waited for
        // further down.
        QVERIFY(session.gameLaunch().updateBootstrapStarted());
        awaitTask(std::move(initializing));
        // This test writes no settings file of its own, so finding one shows that the start saved
        // the settings it settled on.
        QVERIFY(QFile::exists(f.store->settingsFile()));
        // The update check runs in the messenger window too.
        QTRY_COMPARE(requestsStartingWith(f.backend, "/v1/launcher/current/"), 1);
        // Waits until the failed check has left its record, so that it does not report while the
        // fixture is being torn down.
        QTRY_VERIFY(!session.gameLaunch().downloads().isEmpty());
    }

    // Records the state seen at each notification, not just how many there were.
    void restoreWithNothingSavedOnlyShowsTheCheck()
    {
        SessionFixture f;
        SessionController &session = f.start(false);
        QList<bool> checking;
        connect(&session, &SessionController::changed, this, [&] { checking.append(session.checkingSavedSession()); });
        awaitTask(session.restoreSavedCredentials(true));
        // The three values are check on, store read with the check still on, and check off, the
        // same 3 that the notification table expects for this case.
        QCOMPARE(checking, (QList<bool>{true, true, false}));
        // With no saved token there is nothing to ask the backend, so an empty store can end
        // neither in a refusal nor in a connection error.
        QVERIFY(f.backend.requestsTo("/loginToken").isEmpty());
        QVERIFY(!session.connectionUnavailable());
        QVERIFY(!session.savedCredentials());
        QVERIFY(session.credentialsLoaded());
        QVERIFY(!session.errorMessage());
    }

    // The saved token is checked with the backend and then used on as it is; no new one is issued.
    void restoreSignsInWithTheSavedToken()
    {
        SessionFixture f;
        SessionController &session = f.start(false);
        saveOnDisk(f, true);
        // The reply carries no token, so the one the user holds afterwards can come from nowhere
        // but the saved file.
        f.backend.route("GET", "/loginToken", FakeReply::json({{"type", "success"}, {"login", "player"}}));
        awaitTask(session.restoreSavedCredentials(true));
        QVERIFY(session.isSignedIn());
        QCOMPARE(session.user()->accessToken(), QStringLiteral("saved-token"));
        // value(0) gives a default request when none was made, so a missing request fails the
        // comparison instead of reading past the end of the list.
        QCOMPARE(f.backend.requestsTo("/loginToken").value(0).queryValue("token"), QStringLiteral("saved-token"));
        QVERIFY(!session.checkingSavedSession());
        QVERIFY(!session.connectionUnavailable());
        QVERIFY(!session.busy());
        QVERIFY(session.settings()); // read by the load, signed in without a local start
        const auto disk = readDisk(f);
        QVERIFY(disk && disk->hasSession());
        // Signing in by token involves no password, and the stored one must come through the save
        // unchanged.
        QCOMPARE(disk->password(), QStringLiteral("old-secret"));
    }

    // A refusal costs the session part alone, in memory and on disk, so the form can still be
    // filled. This differs from a refused password, which removes the whole file.
    void refusedTokenKeepsLoginAndPassword()
    {
        SessionFixture f;
        SessionController &session = f.start(false);
        saveOnDisk(f, true);
        // Status 200 with type "error" counts as an answer about the token. Compare the 503 in the
        // outage test, which says nothing about the token and leaves it saved.
        f.backend.route("GET", "/loginToken", FakeReply::json({{"type", "error"}}));
        awaitTask(session.restoreSavedCredentials(true));
        QVERIFY(!session.isSignedIn());
        QCOMPARE(session.errorMessage(), std::optional(QStringLiteral("Session expired. Sign in again.")));
        QVERIFY(session.savedCredentials());
        QCOMPARE(session.savedCredentials()->login(), QStringLiteral("player"));
        QCOMPARE(session.savedCredentials()->password(), QStringLiteral("old-secret"));
        QVERIFY(!session.savedCredentials()->hasSession());
        const auto disk = readDisk(f);
        QVERIFY(disk);
        QCOMPARE(disk->login(), QStringLiteral("player"));
        QCOMPARE(disk->password(), QStringLiteral("old-secret"));
        QVERIFY(!disk->hasSession());
        // The service did answer, so the error belongs on the sign-in screen and not on the
        // connection screen.
        QVERIFY(!session.connectionUnavailable());
        QVERIFY(!session.checkingSavedSession());
    }

    // Goes through an outage and then a retry in the same session: the saved token has to survive
    // the first so that the second can sign in with it.
    void serviceDownShowsTheConnectionErrorUntilARetry()
    {
        SessionFixture f;
        SessionController &session = f.start(false);
        saveOnDisk(f, true);
        f.backend.route("GET", "/loginToken", FakeReply::json({{"type", "success"}}, 503));
        awaitTask(session.restoreSavedCredentials(true));
        QVERIFY(session.connectionUnavailable());
        QCOMPARE(session.errorMessage(), std::optional(session.strings().connectionUnavailableMessage()));
        QVERIFY(!session.isSignedIn());
        QVERIFY(readDisk(f)->hasSession()); // an outage does not cost the saved session

        // Routing the same path again replaces the 503. The 100 ms delay keeps the retry
        // unanswered while the two checks after the call look at the state in between.
        f.backend.route("GET", "/loginToken", delayed(FakeReply::json({{"type", "success"}}), 100));
        auto retry = session.restoreSavedCredentials(true);
        // The retry shows the check screen at once, not the error screen.
        QVERIFY(!session.connectionUnavailable());
        QVERIFY(session.checkingSavedSession());
        // Ends the retry that was left running, after which the same flags are checked in their
        // final state.
        awaitTask(std::move(retry));
        QVERIFY(session.isSignedIn());
        QVERIFY(!session.connectionUnavailable());
        QVERIFY(!session.checkingSavedSession());
        // The store is read once per process.
        QVERIFY(session.credentialsLoaded());
    }

    // Each row pairs a backend answer with what must become of the session, the message and the
    // saved file. fileKept covers both the file on disk and the copy in memory.
    void signInOutcomes_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("fileKept");
        QTest::newRow("accepted") << QByteArray(R"({"type":"success","userId":"7","token":"t-1"})") << 200 << true
                                  << QString() << true;
        // The saved password is the wrong one: the whole file goes.
        QTest::newRow("wrong password") << QByteArray(R"({"type":"error"})") << 200 << false
                                        << QStringLiteral("Incorrect password. Enter the password again.") << false;
        // This answer and the wrong password both have status 200 and type "error"; the added
        // "error":0 is what tells them apart. The saved password was not judged here, so the file
        // stays.
        QTest::newRow("unknown player") << QByteArray(R"({"type":"error","error":0})") << 200 << false
                                        << QStringLiteral("Такой пользователь не найден.") << true;
        // "connection" is a marker and not the expected text: the wording comes from the session's
        // strings, and no session exists yet while the rows are built.
        QTest::newRow("service down") << QByteArray("{}") << 502 << false << QStringLiteral("connection") << true;
    }

    // Starts from a saved login with a session, already loaded, so that each outcome has something
    // to keep, replace or remove.
    void signInOutcomes()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, status);
        QFETCH(bool, signedIn);
        QFETCH(QString, error);
        QFETCH(bool, fileKept);
        SessionFixture f;
        SessionController &session = f.start(false);
        saveOnDisk(f, true);
        // Passing false loads the file without checking the token. Without this step
        // savedCredentials() would be empty from the start, and the wrong password row would pass
        // without anything having been cleared.
        awaitTask(session.restoreSavedCredentials(false));
        f.backend.route("POST", "/login/launcherPC", FakeReply::json(Json::parse(reply.toStdString()), status));

        // The login is trimmed and the password is not: "  player " is saved as "player", while "
        // pass word " keeps its outer spaces, which may be part of it.
        const bool result = awaitTask(session.signIn(QStringLiteral("  player "), QStringLiteral(" pass word ")));

        QCOMPARE(result, signedIn);
        QCOMPARE(session.isSignedIn(), signedIn);
        QVERIFY(!session.busy());
        QCOMPARE(sessionFileExists(f), fileKept);
        QCOMPARE(session.savedCredentials().has_value(), fileKept);
        QVERIFY(!session.connectionUnavailable()); // the sign-in screen stays
        // Swaps the marker from the data row for the real text of this session.
        if (error == QLatin1String("connection"))
            error = session.strings().connectionUnavailableMessage();
        // An accepted sign-in has no message, and value_or turns that into the null QString its
        // row holds, so one comparison serves all the rows.
        QCOMPARE(session.errorMessage().value_or(QString()), error);
        if (signedIn) {
            const auto disk = readDisk(f);
            QCOMPARE(disk->login(), QStringLiteral("player"));
            QCOMPARE(disk->password(), QStringLiteral(" pass word "));
            // The new token has replaced "saved-token" on disk, and the next check looks for the
            // same in memory.
            QCOMPARE(disk->accessToken(), std::optional(QStringLiteral("t-1")));
            QCOMPARE(session.savedCredentials()->accessToken(), std::optional(QStringLiteral("t-1")));
        }
    }

    // The account reply is the same for all rows; what varies is the answer about the mail, and it
    // changes the success text but not the outcome.
    void registrationOutcomes_data()
    {
        QTest::addColumn<int>("mailStatus");
        QTest::addColumn<QByteArray>("mailReply");
        QTest::addColumn<QString>("success");
        QTest::newRow("mailed") << 200 << QByteArray(R"({"status":"sent"})")
                                << QStringLiteral(
                                       "Registration complete. The password was sent to the specified email.");
        QTest::newRow("mail off") << 200 << QByteArray(R"({"status":"disabled"})")
                                  << QStringLiteral("Registration complete. Account created and credentials saved "
                                                    "locally in the launcher file.");
        // The account exists: a failed mail is no failure of the registration.
        QTest::newRow("mail failed") << 500 << QByteArray(R"({"status":"sent"})")
                                     << QStringLiteral("Registration complete. The password email could not be sent "
                                                       "now, but the account was created.");
    }

    // Follows one registration from the typed values through both requests to the saved file,
    // checking at each point that the tidied values are the ones used.
    void registrationOutcomes()
    {
        QFETCH(int, mailStatus);
        QFETCH(QByteArray, mailReply);
        QFETCH(QString, success);
        SessionFixture f;
        SessionController &session = f.start(false);
        // The id "12" differs from the default "7", so the check on the saved file shows that the
        // id was taken from this reply.
        f.backend.route("POST", "/register/launcherPC", accountOk("12", "t-new"));
        f.backend.route("POST", "/v1/registration-email",
                        FakeReply::json(Json::parse(mailReply.toStdString()), mailStatus));

        const bool result = awaitTask(session.registerAccount(QStringLiteral("  New.Player@Example.COM "),
                                                              QStringLiteral("Secret 1"), QStringLiteral(" newbie ")));

        QVERIFY(result);
        QVERIFY(session.isSignedIn());
        QVERIFY(session.characterOnboarding());
        QVERIFY(!session.errorMessage());
        QCOMPARE(session.successMessage(), std::optional(success));
        const Json account = f.backend.requestsTo("/register/launcherPC").value(0).json();
        QCOMPARE(account["email"], Json("new.player@example.com"));
        QCOMPARE(account["login"], Json("newbie"));
        QCOMPARE(account["password"], Json("Secret 1"));
        // The account is created with the session's language, which is English under the locale
        // set in initTestCase.
        QCOMPARE(account["defaultLanguage"], Json("en"));
        const Json mail = f.backend.requestsTo("/v1/registration-email").value(0).json();
        QCOMPARE(mail["email"], Json("new.player@example.com"));
        QCOMPARE(mail["login"], Json("newbie"));
        const auto disk = readDisk(f);
        QCOMPARE(disk->login(), QStringLiteral("newbie"));
        QCOMPARE(disk->password(), QStringLiteral("Secret 1"));
        QCOMPARE(disk->userId(), std::optional(QStringLiteral("12")));
        QCOMPARE(disk->email(), std::optional(QStringLiteral("new.player@example.com")));
    }

    // At sign-in this answer would remove the saved file. At registration it says nothing about
    // the saved login, which may belong to another account, so both the file and the loaded copy
    // must stay.
    void refusedRegistrationKeepsTheSavedFile()
    {
        SessionFixture f;
        SessionController &session = f.start(false);
        saveOnDisk(f, true);
        // Loads the file first, so that the later check on savedCredentials() shows that the copy
        // was kept.
        awaitTask(session.restoreSavedCredentials(false));
        // The answer that means a wrong password at sign-in.
        f.backend.route("POST", "/register/launcherPC", FakeReply::json({{"type", "error"}}));
        const bool result = awaitTask(
            session.registerAccount(QStringLiteral("a@b.cd"), QStringLiteral("secret1"), QStringLiteral("newbie")));
        QVERIFY(!result);
        QVERIFY(!session.isSignedIn());
        QVERIFY(!session.characterOnboarding());
        QVERIFY(session.errorMessage());
        QVERIFY(!session.successMessage());
        QVERIFY(sessionFileExists(f));
        QVERIFY(session.savedCredentials());
        // The mail is asked for after the account exists, so a refused registration must not reach
        // that request.
        QVERIFY(f.backend.requestsTo("/v1/registration-email").isEmpty());
    }

    // Fills as much signed-in state as it can, signs out, compares what was reset with what was
    // kept, and signs in again to see that the reset flags have an effect.
    void signOutResetsTheSignedInStateOnly()
    {
        SessionFixture f;
        // With true the background preparations of the Java runtime and the client do run, unlike
        // the sessions started with false. The checks on both flags and both request counts depend
        // on it.
        SessionController &session = f.start(true);
        startLocally(session);
        f.backend.route("POST", "/register/launcherPC", accountOk());
        f.backend.route("POST", "/v1/registration-email", FakeReply::json({{"status", "sent"}}));
        f.backend.route("POST", "/login/launcherPC", accountOk());
        QVERIFY(awaitTask(
            session.registerAccount(QStringLiteral("a@b.cd"), QStringLiteral("secret1"), QStringLiteral("newbie"))));
        // Waits for each preparation's first request before waiting for the downloads to end.
        // Otherwise that wait could return before a preparation had begun, and its request would
        // be counted after the sign-out.
        QTRY_COMPARE(requestsStartingWith(f.backend, kJavaManifest), 1);
        QTRY_COMPARE(requestsStartingWith(f.backend, kClientCurrent), 1);
        awaitTask(f.bootstrap->waitForDownloadsToEnd());
        QVERIFY(!session.games().isEmpty());
        QVERIFY(session.settings());
        QVERIFY(session.messenger());
        QVERIFY(session.gameLaunch().javaBootstrapStarted());
        QVERIFY(session.gameLaunch().clientBootstrapStarted());
        // The generation numbers are taken before the sign-out, since what matters later is that
        // they have grown, not their exact values.
        const auto friends = session.friendsProfile().friendsGeneration();
        const auto games = session.gamesGeneration();
        const auto moderation = session.walletModeration().moderationGeneration();
        const auto success = session.successMessage();
        // Makes sure there is a confirmation to keep; without it, comparing two empty values after
        // the sign-out would prove nothing.
        QVERIFY(success);

        awaitTask(session.signOut());

        QCOMPARE(f.backend.requestsTo("/logout").size(), 1);
        QVERIFY(!session.isSignedIn());
        QVERIFY(!session.busy());
        QVERIFY(!session.friendsProfile().profile());
        QVERIFY(session.games().isEmpty());
        QVERIFY(session.favoriteGameIds().isEmpty());
        QVERIFY(session.categories().isEmpty());
        QVERIFY(session.gameLaunch().downloads().isEmpty());
        // The settings are dropped from memory and not from disk, which is why the sign-in at the
        // end can read them again.
        QVERIFY(!session.settings());
        QVERIFY(!session.messenger());
        QVERIFY(!session.characterOnboarding());
        // Resetting this flag is what lets the next sign-in prepare the client again. The Java
        // flag stays set, and so the runtime is not asked for a second time.
        QVERIFY(!session.gameLaunch().clientBootstrapStarted());
        QVERIFY(session.friendsProfile().friends().friends().isEmpty());
        QVERIFY(session.friendsProfile().friendsGeneration() > friends);
        QVERIFY(session.gamesGeneration() > games);
        QVERIFY(session.walletModeration().moderationGeneration() > moderation);
        // Kept: the saved login, the one-shot confirmation, the Java preparation and the language.
        QVERIFY(session.gameLaunch().javaBootstrapStarted());
        QVERIFY(session.gameLaunch().updateBootstrapStarted());
        QCOMPARE(session.successMessage(), success);
        QCOMPARE(session.languageCode(), QStringLiteral("en"));
        QVERIFY(session.savedCredentials());
        QCOMPARE(session.savedCredentials()->login(), QStringLiteral("newbie"));
        // A sign-out removes the token but leaves the login and password, so the form can be
        // filled next time.
        QVERIFY(!session.savedCredentials()->hasSession());
        const auto disk = readDisk(f);
        QCOMPARE(disk->password(), QStringLiteral("secret1"));
        QVERIFY(!disk->hasSession());

        // The next sign-in prepares the game client again, not the Java runtime.
        QVERIFY(awaitTask(session.signIn(QStringLiteral("newbie"), QStringLiteral("secret1"))));
        QTRY_COMPARE(requestsStartingWith(f.backend, kClientCurrent), 2);
        // The Java count is compared once, without waiting, so the downloads have to end first; a
        // late extra request would otherwise go unseen.
        awaitTask(f.bootstrap->waitForDownloadsToEnd());
        QCOMPARE(requestsStartingWith(f.backend, kJavaManifest), 1);
        QVERIFY(session.settings()); // read again by the sign-in
    }

    // A Java path is dropped when it points to an old runtime inside the launcher's own runtimes
    // folder. Both slash styles appear because the stored path may have either.
    void normalizationOfStoredSettings_data()
    {
        QTest::addColumn<QString>("javaPath");
        QTest::addColumn<bool>("kept");
        QTest::newRow("old java11, windows")
            << QStringLiteral("C:\\Users\\x\\Velmoro\\runtimes\\java11\\bin\\java.exe") << false;
        QTest::newRow("old java8") << QStringLiteral("/home/x/Velmoro/runtimes/java8/bin/java") << false;
        QTest::newRow("java17 runtime") << QStringLiteral("C:\\Users\\x\\Velmoro\\runtimes\\java17\\bin\\java.exe")
                                        << true;
        // The folder is also called java11 but does not lie under Velmoro's runtimes, so it is the
        // player's own choice and must stay.
        QTest::newRow("own java11") << QStringLiteral("C:\\Java\\java11\\bin\\java.exe") << true;
    }

    // Stores values that need correcting and checks them after the start: language "UA" is read as
    // "uk" and memory 6144 as 1024, while the install folder and closeOnLaunch are left as they
    // were.
    void normalizationOfStoredSettings()
    {
        QFETCH(QString, javaPath);
        QFETCH(bool, kept);
        SessionFixture f;
        SessionController &session = f.start(false);
        // Written before startLocally, so that the start meets this file instead of making one
        // with defaults.
        writeSettingsFile(
            f, LauncherSettings(QStringLiteral("UA"), f.dir.filePath("games"), 6144, false, false, false, javaPath));
        startLocally(session);
        QVERIFY(session.settings());
        QCOMPARE(session.settings()->maxMemoryMb(), 1024);
        // A dropped path becomes nullopt, not an empty string.
        QCOMPARE(session.settings()->javaExecutablePath(), kept ? std::optional(javaPath) : std::nullopt);
        QCOMPARE(session.settings()->languageCode(), QStringLiteral("uk"));
        QCOMPARE(session.languageCode(), QStringLiteral("uk"));
        QCOMPARE(session.settings()->closeOnLaunch(), false);
        // Both sides are cleaned, so a difference in separators or a trailing slash does not count
        // as a changed folder.
        QCOMPARE(QDir::cleanPath(session.settings()->installPath()), QDir::cleanPath(f.dir.filePath("games")));
    }

    void updateSettingsMigratesOnlyANewInstallPath_data()
    {
        QTest::addColumn<bool>("moved");
        QTest::newRow("language only") << false;
        QTest::newRow("new install folder") << true;
    }

    // Saves either a new language alone or a new language with a new folder, and uses a marker
    // file to see whether the content was moved.
    void updateSettingsMigratesOnlyANewInstallPath()
    {
        QFETCH(bool, moved);
        SessionFixture f;
        SessionController &session = f.start(true);
        startLocally(session);
        QTRY_COMPARE(requestsStartingWith(f.backend, kJavaManifest), 1);
        QTRY_COMPARE(requestsStartingWith(f.backend, kClientCurrent), 1);
        // The first round has to be over before the settings change. The counts then stand at 1,
        // and no download writes into the folder that is about to move.
        awaitTask(f.bootstrap->waitForDownloadsToEnd());
        const QString oldRoot = session.settings()->installPath();
        const QString newRoot = f.dir.filePath("elsewhere");
        // open() does not create folders, so this also relies on the start having made "clients"
        // under the install folder.
        QFile marker(QDir(oldRoot).filePath("clients/marker.txt"));
        QVERIFY(marker.open(QIODevice::WriteOnly));
        // Closed before the move, since Windows does not let an open file be moved.
        marker.close();

        // nullopt leaves the install path as it is, so in the first row the language is the sole
        // difference.
        const LauncherSettings next =
            session.settings()->copyWith(QStringLiteral("ru"), moved ? std::optional(newRoot) : std::nullopt);
        QVERIFY(awaitTask(session.updateSettings(next)));

        QVERIFY(!session.errorMessage());
        QCOMPARE(session.languageCode(), QStringLiteral("ru"));
        QCOMPARE(session.settings()->languageCode(), QStringLiteral("ru"));
        // The two checks together tell a move from a copy: after a move the marker is gone from
        // the old folder and present in the new one.
        QCOMPARE(QFile::exists(QDir(oldRoot).filePath("clients/marker.txt")), !moved);
        QCOMPARE(QFile::exists(QDir(newRoot).filePath("clients/marker.txt")), moved);
        // Both preparations start again, forced, either way.
        QTRY_COMPARE(requestsStartingWith(f.backend, kJavaManifest), 2);
        QTRY_COMPARE(requestsStartingWith(f.backend, kClientCurrent), 2);
        QVERIFY(session.gameLaunch().javaBootstrapStarted());
        QVERIFY(session.gameLaunch().clientBootstrapStarted());
        awaitTask(f.bootstrap->waitForDownloadsToEnd());
    }

    // The save must fail in a way the player can see, with the session no longer busy and the
    // former install folder still in force.
    void failedSettingsSaveReportsAndReturnsFalse()
    {
        SessionFixture f;
        SessionController &session = f.start(false);
        startLocally(session);
        // A copy, not a reference, so that it still holds the old values if the session replaces
        // its settings.
        const LauncherSettings before = *session.settings();
        // A file where the new install folder should be: it cannot be made.
        QFile blocker(f.dir.filePath("blocked"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // The language is the one already in use, so the folder that cannot be made is what the
        // save fails on.
        const bool saved =
            awaitTask(session.updateSettings(before.copyWith(QStringLiteral("en"), f.dir.filePath("blocked"))));
        QVERIFY(!saved);
        QCOMPARE(session.errorMessage(), std::optional(QStringLiteral("Unable to save launcher settings.")));
        QVERIFY(!session.busy());
        QCOMPARE(session.settings()->installPath(), before.installPath());
    }

    // A full disk is named, and the settings the player had stay in force.
    void fullDiskSettingsSaveSaysSo()
    {
        SessionFixture f;
        SessionController &session = f.start(false);
        startLocally(session);
        const LauncherSettings before = *session.settings();
        // The lambda has to return an int, and QVERIFY leaves with a plain return, so it cannot be
        // used inside. Both conditions are folded into the code instead: 0 when the save failed
        // with the no-space text, 1 otherwise.
        const int code = exitCodeOnFullDisk([&] {
            const bool saved = awaitTask(session.updateSettings(before.copyWith(QStringLiteral("en"))));
            return !saved && session.errorMessage() == session.strings().settingsSaveNoSpace() ? 0 : 1;
        });
        QCOMPARE(code, 0);
        QCOMPARE(session.strings().settingsSaveNoSpace(), "Not enough disk space to save the launcher settings.");
        // Reads the file again through the store, so this is about what stayed on disk and not
        // about the session's memory.
        QCOMPARE(awaitTask(f.store->readSettings("en")).installPath(), before.installPath());
    }

    // The code is normalized before it is compared with the current one, so another spelling of
    // the same language is no change.
    void updateLanguage()
    {
        SessionFixture f;
        SessionController &session = f.start(false);
        writeSettingsFile(f, LauncherSettings(QStringLiteral("uk"), f.dir.filePath("games")));
        startLocally(session);
        QCOMPARE(session.languageCode(), QStringLiteral("uk"));
        // Taken after the start, which may rewrite the file itself, so that a later difference can
        // come from updateLanguage alone.
        const auto stamp = QFileInfo(f.store->settingsFile()).lastModified();
        QSignalSpy changes(&session, &SessionController::changed);

        // "ua" becomes "uk", which is already set: no notification and no write, as the unchanged
        // timestamp shows.
        awaitTask(session.updateLanguage(QStringLiteral("ua")));
        QCOMPARE(changes.count(), 0);
        QCOMPARE(QFileInfo(f.store->settingsFile()).lastModified(), stamp);

        // "ru-RU" is cut to "ru", and it is the short form that reaches the session, its settings
        // and the file.
        awaitTask(session.updateLanguage(QStringLiteral("ru-RU")));
        QCOMPARE(changes.count(), 1);
        QCOMPARE(session.languageCode(), QStringLiteral("ru"));
        QCOMPARE(session.settings()->languageCode(), QStringLiteral("ru"));
        QVERIFY(QFile(f.store->settingsFile()).open(QIODevice::ReadOnly));
        QFile file(f.store->settingsFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(Json::parse(file.readAll().toStdString())["languageCode"], Json("ru"));
    }

    // Needs an error and the onboarding flag set at the same time: the registration raises the
    // flag, and the refused sign-in after it adds the error without clearing the flag.
    void clearOperationsClearAndNotifyOnce()
    {
        SessionFixture f;
        SessionController &session = f.start(false);
        f.backend.route("POST", "/register/launcherPC", accountOk());
        f.backend.route("POST", "/v1/registration-email", FakeReply::json({{"status", "sent"}}));
        f.backend.route("POST", "/login/launcherPC", FakeReply::json({{"type", "error"}}));
        QVERIFY(awaitTask(
            session.registerAccount(QStringLiteral("a@b.cd"), QStringLiteral("secret1"), QStringLiteral("newbie"))));
        QVERIFY(!awaitTask(session.signIn(QStringLiteral("newbie"), QStringLiteral("wrong"))));
        QVERIFY(session.errorMessage());
        QVERIFY(session.characterOnboarding());
        // Created after the setup, so that just the clear calls are counted.
        QSignalSpy changes(&session, &SessionController::changed);
        session.clearErrorMessage();
        // The second call finds nothing to clear and stays silent. One notification for the error
        // and one for the onboarding make the 2 expected below.
        session.clearErrorMessage();
        QVERIFY(!session.errorMessage());
        session.clearCharacterOnboarding();
        session.clearCharacterOnboarding();
        QVERIFY(!session.characterOnboarding());
        QCOMPARE(changes.count(), 2);
    }

    // Records that land while the downloads request runs are newer than its answer.
    void downloadsAnswerDoesNotOverwriteNewerRecords()
    {
        SessionFixture f;
        SessionController &session = f.start(false);
        f.backend.route("POST", "/login/launcherPC", accountOk());
        // The wallet is asked for just before the downloads request starts: from
        // here on a launcher update check reports its failure while it runs.
        bool triggered = false;
        // The handler captures the session and the flag by reference. Both live until the end of
        // the test, past the last moment the backend can call it from the awaited sign-in.
        f.backend.route("POST", "/balance", [&](const FakeRequest &) {
            // Starts the check once, even if the balance is asked for again.
            if (!triggered) {
                triggered = true;
                // The zero timer puts the start into the event loop instead of running it inside
                // the backend's handler. With the session as its context object, it does not fire
                // once the session is gone.
                QTimer::singleShot(0, &session, [&session] { startGuarded(session.initializeLocalEnvironment()); });
            }
            // A balance that cannot be read does not fail the sign-in, which still returns true
            // below.
            return FakeReply::json({{"error", "none"}}, 404);
        });
        QVERIFY(awaitTask(session.signIn(QStringLiteral("player"), QStringLiteral("secret"))));
        QVERIFY(triggered);
        // On a loaded machine the check may report only after the sign-in: its record stays either way.
        QTRY_COMPARE(session.gameLaunch().downloads().size(), 1);
        QCOMPARE(session.gameLaunch().downloads().first().id(), QStringLiteral("launcher-update"));
    }

    // The sign-out overtakes a login the backend is going to accept. The late answer must neither
    // sign the player in nor leave a message.
    void signOutDuringSignInDropsTheLateAnswer()
    {
        SessionFixture f;
        SessionController &session = f.start(false);
        f.backend.route("POST", "/login/launcherPC", delayed(accountOk(), 300));
        // Not awaited yet: the request is on its way and the 300 ms delay leaves room for the
        // sign-out to finish first.
        auto signingIn = session.signIn(QStringLiteral("player"), QStringLiteral("secret"));
        awaitTask(session.signOut());
        // False although the reply says success, because the sign-out has ended the attempt it
        // belongs to.
        QVERIFY(!awaitTask(std::move(signingIn)));
        QVERIFY(!session.isSignedIn());
        QVERIFY(!session.busy());
        QVERIFY(!session.errorMessage());
        QVERIFY(!sessionFileExists(f)); // no session saved behind the sign-out
        // The games are loaded after a successful sign-in, so no request for them shows that the
        // late answer did not get that far.
        QVERIFY(f.backend.requestsTo("/games").isEmpty());
    }

    // Once disposed, the session must not notify, save or send further requests, even though its
    // sign-in is still running.
    void disposeDuringSignInTouchesNothing()
    {
        SessionFixture f;
        SessionController &session = f.start(false);
        f.backend.route("POST", "/login/launcherPC", delayed(accountOk(), 200));
        QSignalSpy changes(&session, &SessionController::changed);
        auto signingIn = session.signIn(QStringLiteral("player"), QStringLiteral("secret"));
        // The sign-in has notified once before its first wait. This is the number that has to stay
        // the same after the disposal.
        QCOMPARE(changes.count(), 1);
        // From here on the session reference is no longer used; the checks go through the spy, the
        // store and the backend.
        f.session.reset(); // disposed now, freed when the sign-in ends
        QVERIFY(!awaitTask(std::move(signingIn)));
        // Still 1, so not even the end of the busy state was announced.
        QCOMPARE(changes.count(), 1);
        QVERIFY(!sessionFileExists(f));
        QVERIFY(f.backend.requestsTo("/games").isEmpty());
    }
};

// Runs the tests under a QCoreApplication: the tasks and timers need an event loop but no GUI. The
// .moc include after it is required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(SessionSignInTest)
#include "test_session_sign_in.moc"
