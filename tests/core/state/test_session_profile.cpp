// The session's profile and friends side against the fake backend: loads and
// their fallbacks, saves and their texts, e-mail and password, friends with
// presence, stale loads, friend actions, search and invitations.
#include "await_task.h"
#include "session_fixture.h"

#include "core/backend/users_api.h"
#include "core/state/state_error.h"

#include <QSignalSpy>
#include <QTest>

using namespace velmoro;
using namespace velmoro::testing;
using Json = nlohmann::ordered_json;

namespace {

// Both answers come with HTTP 200 and differ only in their type field. They stand for a backend
// that was reached and said yes or no, while unavailable() stands for one that fails as a service.
const Json kOk{{"type", "success"}};
const Json kRefused{{"type", "error"}};

FakeReply delayed(const Json &body, int delayMs)
{
    // Holding back the headers keeps the call waiting on the network, so a test can sign out,
    // start a second load or free the session before the answer lands.
    FakeReply reply = FakeReply::json(body);
    reply.delayBeforeHeadersMs = delayMs;
    return reply;
}

FakeReply unavailable()
{
    return FakeReply::json(Json::object(), 503);
}

// The named text of the session's language, or the key itself as a literal text.
QString textFor(const AppStrings &strings, const QString &key)
{
    using Text = QString (AppStrings::*)() const;
    // The table holds pointers to the getters and not their texts, because the text depends on the
    // strings object passed in, while the table is built once for all rows.
    static const QHash<QString, Text> texts = {
        {"profileLoginError", &AppStrings::profileLoginError},
        {"profileLoginAllowedError", &AppStrings::profileLoginAllowedError},
        {"profileRealNameError", &AppStrings::profileRealNameError},
        {"profileStatusError", &AppStrings::profileStatusError},
        {"profileSaved", &AppStrings::profileSaved},
        {"emailConfirmationSent", &AppStrings::emailConfirmationSent},
        {"emailConfirmationSentForChange", &AppStrings::emailConfirmationSentForChange},
        {"technicalProblems", &AppStrings::technicalProblems},
        {"passwordChanged", &AppStrings::passwordChanged},
        {"friendRequestAccepted", &AppStrings::friendRequestAccepted},
        {"friendRequestDeclined", &AppStrings::friendRequestDeclined},
        {"friendRequestCancelled", &AppStrings::friendRequestCancelled},
        {"friendRemoved", &AppStrings::friendRemoved},
        {"friendRequestSent", &AppStrings::friendRequestSent},
        {"navFriends", &AppStrings::navFriends},
    };
    const auto found = texts.constFind(key);
    // A key without an entry comes back unchanged. Data rows use this to give literal Russian
    // texts in the same column, so a new text key must be added to the table or it would be
    // compared as a literal. The expression dereferences the iterator and calls the getter it
    // finds on strings.
    return found == texts.constEnd() ? key : (strings.**found)();
}

// The catalogue that names the presences' games.
void routeCatalogue(FakeBackend &backend)
{
    // Has to be routed before the sign-in: profileLoadFillsProfileSettingsPrivacyAndUser finds the
    // games loaded right after it. Only "lumen" is listed, so a presence in another game gets no
    // title.
    backend.route("GET", "/games", FakeReply::json(Json::parse(R"({"games":[{"id":"lumen","name":"Lumen Isles"}]})")));
}

// Signs the demo player (id 7) in over the fake backend; the request record starts empty afterwards.
bool signInDemo(SessionFixture &f)
{
    if (!f.signIn({.login = QStringLiteral("demo")}, QStringLiteral("secret1")))
        return false;
    // Forgets the requests the sign-in itself made, so tests can count from zero and take the
    // first recorded request as their own.
    f.backend.clearRequests();
    return f.session->isSignedIn();
}

// One player for each list: 42 is a friend, 50 has asked us with request 501, and 60 was asked by
// us. Player 42 plays a game from the catalogue and player 50 one that is not in it, so both
// outcomes of the title lookup can be checked.
const Json kFriends = Json::parse(R"({"type":"success",
    "list":{"42":{"login":"fox"}},
    "requestsToMe":{"50":{"login":"ember","requestId":501}},
    "requestsFromMe":{"60":{"login":"moth"}},
    "presence":{"42":{"state":"PLAYING","gameId":"lumen"},"50":{"state":"PLAYING","gameId":"elsewhere"}}})");

// Without a request id the result stands for someone who has no request to answer, which
// acceptFriendRequest and declineFriendRequest must turn down.
LauncherFriend friendWith(const QString &userId, std::optional<qint64> requestId)
{
    LauncherFriend::Fields fields;
    fields.userId = userId;
    fields.login = QStringLiteral("fox");
    fields.requestId = requestId;
    return LauncherFriend(std::move(fields));
}

} // namespace

// Each test signs in on its own SessionFixture, routes the answers it needs and calls the
// friendsProfile() side of the session. It then checks the returned value, the session's texts,
// the number of changed signals and the requests that were sent. The count of signals matters as
// much as the texts: it shows that an action is announced once and that a call with nothing to do
// stays silent.
class SessionProfileTest : public QObject {
    Q_OBJECT
private slots:
    void profileLoadFillsProfileSettingsPrivacyAndUser()
    {
        SessionFixture f;
        // Comes before signInDemo, since the game titles expected below need the catalogue to be
        // loaded already.
        routeCatalogue(f.backend);
        QVERIFY(signInDemo(f));
        auto &session = *f.session;
        QVERIFY(!session.games().isEmpty());
        // The three friends cover the three presence cases: 42 plays a listed game, 43 an unlisted
        // one, and 44 has no entry in the presence answer.
        f.backend.route("GET", "/profile", FakeReply::json(Json::parse(R"({"type":"success","id":"7","login":"nova",
            "realName":"Nova Star","friends":{"42":{"login":"fox"},"43":{"login":"moth"},"44":{"login":"ash"}}})")));
        f.backend.route("GET", "/settings/info",
                        FakeReply::json({{"type", "success"}, {"login", "nova"}, {"status", "hello"}}));
        f.backend.route("GET", "/settings/privacy",
                        FakeReply::json({{"type", "success"}, {"privateProfile", true}, {"messages", "friends"}}));
        f.backend.route("GET", "/presence/friends", FakeReply::json(Json::parse(R"({"type":"success","items":{
            "42":{"state":"PLAYING","gameId":"lumen"},"43":{"state":"PLAYING","gameId":"gone"}}})")));

        awaitTask(session.friendsProfile().refreshUserProfile());

        QVERIFY(session.friendsProfile().profile());
        QCOMPARE(session.friendsProfile().profile()->login(), "nova");
        const auto friends = session.friendsProfile().profile()->friends();
        QCOMPARE(friends.size(), 3);
        QCOMPARE(friends.at(0).presence()->gameTitle().value_or(QString()), "Lumen Isles");
        QCOMPARE(friends.at(1).presence()->gameId(), "gone"); // not in the catalogue: keeps its own (no) title
        QVERIFY(!friends.at(1).presence()->gameTitle());
        QVERIFY(!friends.at(2).presence()); // no entry: unchanged
        QCOMPARE(session.friendsProfile().profileSettings()->status(), "hello");
        QVERIFY(session.friendsProfile().privacySettings()->privateProfile());
        QCOMPARE(session.friendsProfile().privacySettings()->messages(), "friends");
        // The load also renews the signed-in user's record, with the login and name from the
        // profile. The access token must survive that, as the profile answer carries none.
        QCOMPARE(session.user()->login(), "nova");
        QCOMPARE(session.user()->displayName(), "Nova Star");
        QCOMPARE(session.user()->accessToken(), "tok");
    }

    void profileLoadFallbacks()
    {
        SessionFixture f;
        // The steps of this test build on each other: the profile, settings and routes left by one
        // load are the starting point of the next, so their order cannot be changed.
        QVERIFY(signInDemo(f));
        auto &session = *f.session;
        f.backend.route("GET", "/profile", unavailable());

        // No profile can be read and none is there: a minimal one from the user record.
        awaitTask(session.friendsProfile().refreshUserProfile());
        QVERIFY(session.friendsProfile().profile());
        QCOMPARE(session.friendsProfile().profile()->userId(), "7");
        QCOMPARE(session.friendsProfile().profile()->login(), "demo");
        // The user record gives the id, login and display name. Status and friends are not known
        // from it and stay empty.
        QCOMPARE(session.friendsProfile().profile()->realName(), session.user()->displayName());
        QVERIFY(session.friendsProfile().profile()->status().isEmpty());
        QVERIFY(session.friendsProfile().profile()->friends().isEmpty());
        QVERIFY(session.friendsProfile().profile()->isMyAccount());
        QVERIFY(f.backend.requestsTo("/settings/privacy").isEmpty()); // a failed first step ends the load

        // Privacy unreadable and none loaded yet: the defaults.
        f.backend.route(
            "GET", "/profile",
            FakeReply::json(Json::parse(R"({"type":"success","id":"7","login":"nova","friends":{"42":{}}})")));
        // This time the profile and its settings can be read, so the load gets as far as the
        // privacy step and only that one fails.
        f.backend.route("GET", "/settings/info", FakeReply::json({{"type", "success"}, {"login", "nova"}}));
        f.backend.route("GET", "/settings/privacy", unavailable());
        awaitTask(session.friendsProfile().refreshUserProfile());
        QCOMPARE(session.friendsProfile().profile()->login(), "nova");
        QVERIFY(session.friendsProfile().privacySettings());
        QVERIFY(!session.friendsProfile().privacySettings()->privateProfile());
        // In the defaults all five audiences are open and the profile is not private.
        for (const QString &audience : {session.friendsProfile().privacySettings()->messages(),
                                        session.friendsProfile().privacySettings()->gameInvites(),
                                        session.friendsProfile().privacySettings()->groupInvites(),
                                        session.friendsProfile().privacySettings()->friendRequests(),
                                        session.friendsProfile().privacySettings()->presence()})
            QCOMPARE(audience, "everyone");

        // Read once, then unreadable: the loaded settings stay. Presence failing keeps friends without it.
        f.backend.route("GET", "/settings/privacy", FakeReply::json({{"type", "success"}, {"privateProfile", true}}));
        awaitTask(session.friendsProfile().refreshUserProfile());
        f.backend.route("GET", "/settings/privacy", unavailable());
        f.backend.route("GET", "/profile", unavailable());
        awaitTask(session.friendsProfile().refreshUserProfile());
        QVERIFY(session.friendsProfile().privacySettings()->privateProfile());
        QCOMPARE(session.friendsProfile().profile()->login(), "nova"); // a failed read keeps the profile it has
        QCOMPARE(session.friendsProfile().profile()->friends().size(), 1);
        // This test routes no presence answer, and the friend is listed all the same, just without
        // a presence.
        QVERIFY(!session.friendsProfile().profile()->friends().at(0).presence());
    }

    // The rows sit on both sides of the limits: a login of 2 or 16 characters is refused and one
    // of 3 is accepted, a name may have 30 but not 31, and a status 150 but not 151.
    void profileSettingsChecks_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("realName");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("expected"); // the error's text key, or profileSaved
        QTest::newRow("two characters") << "ab"
                                        << ""
                                        << ""
                                        << "profileLoginError";
        QTest::newRow("sixteen characters") << "abcdefghijklmnop"
                                            << ""
                                            << ""
                                            << "profileLoginError";
        // Without the outer spaces this is "ab cd", five characters and so of a fitting length. It
        // is the space inside that gets it refused, with the text about allowed characters and not
        // the one about length.
        QTest::newRow("space inside") << "  ab cd  "
                                      << ""
                                      << ""
                                      << "profileLoginAllowedError";
        QTest::newRow("not latin") << "növa"
                                   << ""
                                   << ""
                                   << "profileLoginAllowedError";
        QTest::newRow("name of 31") << "nova" << QString(31, 'n') << ""
                                    << "profileRealNameError";
        QTest::newRow("status of 151") << "nova"
                                       << "" << QString(151, 's') << "profileStatusError";
        // The login has seven characters as typed and three once trimmed. Name and status are
        // exactly as long as allowed, so this row fails if a limit is counted one short.
        QTest::newRow("trimmed, at the limits") << "  a_1  " << QString(30, 'n') << QString(150, 's') << "profileSaved";
    }

    void profileSettingsChecks()
    {
        QFETCH(QString, login);
        QFETCH(QString, realName);
        QFETCH(QString, status);
        QFETCH(QString, expected);
        SessionFixture f;
        QVERIFY(signInDemo(f));
        auto &session = *f.session;
        // The backend would accept every row, so a refusal can only come from the check made
        // before sending.
        f.backend.route("POST", "/settings/info/change", FakeReply::json(kOk));
        f.backend.route("GET", "/settings/info", FakeReply::json({{"type", "success"}, {"login", "a_1"}}));
        QSignalSpy changes(&session, &SessionController::changed);

        const bool saved = awaitTask(session.friendsProfile().updateProfileSettings(
            LauncherProfileSettings({.login = login, .status = status, .realName = realName})));

        const QString text = textFor(session.strings(), expected);
        const bool accepted = expected == QLatin1String("profileSaved");
        QCOMPARE(saved, accepted);
        QVERIFY(!session.busy());
        QVERIFY(changes.size() >= 2); // busy on and off
        const auto sent = f.backend.requestsTo("/settings/info/change");
        if (accepted) {
            QCOMPARE(session.successMessage().value_or(QString()), text);
            QVERIFY(!session.errorMessage());
            QCOMPARE(sent.size(), 1);
            // The trimmed login is what must be sent, not the text as it was typed.
            QCOMPARE(sent.at(0).json()["login"], "a_1");
            QCOMPARE(session.friendsProfile().profileSettings()->login(), "a_1");
        } else {
            QCOMPARE(session.errorMessage().value_or(QString()), text);
            // A value that fails the check never reaches the backend.
            QVERIFY(sent.isEmpty());
        }
    }

    void savesReportTheirOutcome()
    {
        SessionFixture f;
        auto &signedOut = f.start(false);
        QSignalSpy quiet(&signedOut, &SessionController::changed);
        // Signed out, these three saves return false and do nothing else: no text, no signal, no
        // request. The e-mail and password calls differ, see emailBindingRefreshAndSignedOut.
        QVERIFY(!awaitTask(signedOut.friendsProfile().updatePrivacySettings(LauncherPrivacySettings())));
        QVERIFY(!awaitTask(signedOut.friendsProfile().uploadProfileImageBytes("\xFF\xD8", ProfileImageTarget::avatar)));
        QVERIFY(
            !awaitTask(signedOut.friendsProfile().updateProfileSettings(LauncherProfileSettings({.login = "nova"}))));
        QCOMPARE(quiet.size(), 0);
        QVERIFY(f.backend.requests().isEmpty());

        QVERIFY(signInDemo(f));
        auto &session = *f.session;
        f.backend.route("POST", "/settings/privacy/change",
                        FakeReply::json({{"type", "success"}, {"presence", "nobody"}}));
        // Changes one field of the default settings; both the request and the settings kept by the
        // session must then show it.
        QVERIFY(awaitTask(session.friendsProfile().updatePrivacySettings(
            LauncherPrivacySettings().copyWith({.presence = "nobody"}))));
        QCOMPARE(f.backend.requestsTo("/settings/privacy/change").value(0).json()["presence"], "nobody");
        QCOMPARE(session.friendsProfile().privacySettings()->presence(), "nobody");
        QCOMPARE(session.successMessage().value_or(QString()), session.strings().privacySaved());

        f.backend.route("POST", "/avatar/upload", FakeReply::json(kOk));
        f.backend.route("POST", "/header/upload", FakeReply::json(kOk));
        QVERIFY(awaitTask(session.friendsProfile().uploadProfileImageBytes("\xFF\xD8", ProfileImageTarget::avatar)));
        QCOMPARE(session.successMessage().value_or(QString()), session.strings().avatarUpdated());
        QVERIFY(awaitTask(session.friendsProfile().uploadProfileImageBytes("\xFF\xD8", ProfileImageTarget::header)));
        QCOMPARE(session.successMessage().value_or(QString()), session.strings().headerUpdated());
        // Two uploads succeeded since signInDemo cleared the record, so there are two profile
        // requests.
        QCOMPARE(f.backend.requestsTo("/profile").size(), 2); // each upload reloads the profile

        // Failures: the failure's own text, busy off.
        f.backend.route("POST", "/settings/privacy/change", unavailable());
        QVERIFY(!awaitTask(session.friendsProfile().updatePrivacySettings(LauncherPrivacySettings())));
        QCOMPARE(session.errorMessage().value_or(QString()), "Users service returned HTTP 503.");
        // The refusal comes with HTTP 200 and a code, and the code picks the text. A 503 has no
        // code, so the privacy save above reports the status itself.
        f.backend.route("POST", "/avatar/upload", FakeReply::json({{"type", "error"}, {"error", 14}}));
        QVERIFY(!awaitTask(session.friendsProfile().uploadProfileImageBytes("\xFF\xD8", ProfileImageTarget::avatar)));
        QCOMPARE(session.errorMessage().value_or(QString()), "Image does not match size or format requirements.");
        f.backend.route("POST", "/settings/info/change", FakeReply::json({{"type", "error"}, {"error", 1}}));
        // The login passes the local checks, so it is the backend's answer that makes this save
        // fail.
        QVERIFY(!awaitTask(session.friendsProfile().updateProfileSettings(LauncherProfileSettings({.login = "nova"}))));
        QCOMPARE(session.errorMessage().value_or(QString()), "Login is already used.");
        QVERIFY(!session.busy());
    }

    // A users-service connection that drops reads like any other failure of
    // that step: the session's own texts, or the failure's text for a save.
    void droppedConnectionsGiveTheSessionTexts()
    {
        SessionFixture f;
        QVERIFY(signInDemo(f));
        auto &session = *f.session;
        FakeReply dropped;
        // The connection is closed with no answer at all, so there is neither a status nor a body
        // to read an error from.
        dropped.closeWithoutReply = true;
        for (const char *path : {"/profile", "/friends"})
            f.backend.route("GET", path, dropped);
        for (const char *path : {"/friends/delete", "/friends/invite/redeem", "/settings/privacy/change"})
            f.backend.route("POST", path, dropped);

        // None of these calls may throw out of the session. Loads, friend actions and redeems each
        // have a text of their own for the failure, and the cause is not shown.
        awaitTask(session.friendsProfile().refreshUserProfile());
        QCOMPARE(session.friendsProfile().profile()->userId(), "7"); // the minimal profile
        awaitTask(session.friendsProfile().refreshFriends(false));
        QCOMPARE(session.friendsProfile().friendsError().value_or(QString()), session.strings().friendsLoadFailed());
        QVERIFY(!awaitTask(session.friendsProfile().removeFriend("42")));
        QCOMPARE(session.errorMessage().value_or(QString()), session.strings().friendActionFailed());
        QVERIFY(!awaitTask(session.friendsProfile().redeemFriendInvite("t1")));
        QCOMPARE(session.errorMessage().value_or(QString()), session.strings().inviteInvalid());

        QVERIFY(!awaitTask(session.friendsProfile().updatePrivacySettings(LauncherPrivacySettings())));
        const QString saveText = session.errorMessage().value_or(QString());
        // A save shows the failure's own text, which names the host here. The text must not
        // contain "accessToken", so the request's parameters do not end up on the player's screen.
        QVERIFY2(saveText.contains(QLatin1String("127.0.0.1")) && !saveText.contains(QLatin1String("accessToken")),
                 qPrintable(saveText));
        QVERIFY(!session.busy());
    }

    void emailBinding_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("expected"); // text key; the success rows end in "Sent"/"ForChange"
        QTest::newRow("one link") << "new@b.c" << 200 << QByteArray(R"({"type":"success"})") << "emailConfirmationSent";
        QTest::newRow("old and new") << "new@b.c" << 200
                                     << QByteArray(R"({"type":"success","requiresOldAndNewConfirmation":true})")
                                     << "emailConfirmationSentForChange";
        // A refusal with a code has a fixed Russian text of its own, so the row gives the text and
        // not a key; textFor hands it back unchanged.
        QTest::newRow("refused") << "new@b.c" << 200 << QByteArray(R"({"type":"error","error":7})")
                                 << "Вы уже изменяли почту один раз. Повторная смена запрещена.";
        QTest::newRow("unavailable") << "new@b.c" << 503 << QByteArray("{}") << "technicalProblems";
        // The backend would accept this one. That the call still fails shows that the address is
        // checked before it is sent.
        QTest::newRow("not an address") << "nope" << 200 << QByteArray(R"({"type":"success"})")
                                        << "Введите корректный email.";
    }

    void emailBinding()
    {
        QFETCH(QString, address);
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QString, expected);
        SessionFixture f;
        QVERIFY(signInDemo(f));
        auto &session = *f.session;
        f.backend.route("POST", "/email/bind/send", FakeReply::text(reply, status, "application/json"));
        // Answers the check of the binding. After a success the session's binding and the user
        // record are expected to carry this address.
        f.backend.route("GET", "/email/bind/check", FakeReply::json({{"type", "success"}, {"email", "new@b.c"}}));

        const bool sent = awaitTask(session.friendsProfile().sendEmailBinding(address));

        const QString text = textFor(session.strings(), expected);
        // The two keys for success share this beginning, so it alone decides which half of the
        // checks applies to a row.
        const bool succeeds = expected.startsWith(QLatin1String("emailConfirmation"));
        QCOMPARE(sent, succeeds);
        QVERIFY(!session.busy());
        if (succeeds) {
            QCOMPARE(session.successMessage().value_or(QString()), text);
            QCOMPARE(session.friendsProfile().emailBinding()->email(), "new@b.c");
            QCOMPARE(session.user()->email().value_or(QString()), "new@b.c");
        } else {
            // A failed attempt leaves an error and no success text beside it.
            QCOMPARE(session.errorMessage().value_or(QString()), text);
            QVERIFY(!session.successMessage());
        }
    }

    void emailBindingRefreshAndSignedOut()
    {
        SessionFixture f;
        auto &signedOut = f.start(false);
        QSignalSpy outChanges(&signedOut, &SessionController::changed);
        QVERIFY(!awaitTask(signedOut.friendsProfile().sendEmailBinding("a@b.c")));
        // These two calls do tell a signed-out player that the session has expired, each with one
        // signal, and still send nothing.
        QCOMPARE(signedOut.errorMessage().value_or(QString()), signedOut.strings().sessionExpired());
        QVERIFY(!awaitTask(signedOut.friendsProfile().changePassword("newpass1", "secret1")));
        QCOMPARE(signedOut.errorMessage().value_or(QString()), signedOut.strings().sessionExpired());
        QCOMPARE(outChanges.size(), 2);
        QVERIFY(f.backend.requests().isEmpty());

        QVERIFY(signInDemo(f));
        auto &session = *f.session;
        f.backend.route("GET", "/email/bind/check",
                        FakeReply::json({{"type", "success"}, {"email", "a@b.c"}, {"isConfirmedEmail", true}}));
        QSignalSpy changes(&session, &SessionController::changed);
        awaitTask(session.friendsProfile().refreshEmailBinding());
        // A refresh is announced once, after both the binding and the user's address have been
        // taken over.
        QCOMPARE(changes.size(), 1);
        QVERIFY(session.friendsProfile().emailBinding()->isConfirmedEmail());
        QCOMPARE(session.user()->email().value_or(QString()), "a@b.c");

        // A failing check is ignored: the binding stays.
        f.backend.route("GET", "/email/bind/check", unavailable());
        awaitTask(session.friendsProfile().refreshEmailBinding());
        // The failed check is announced as well, so the count goes from 1 to 2 although the
        // binding is the same as before.
        QCOMPARE(changes.size(), 2);
        QCOMPARE(session.friendsProfile().emailBinding()->email(), "a@b.c");
    }

    void passwordChange_data()
    {
        QTest::addColumn<QString>("newPassword");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("expected");
        QTest::newRow("changed") << "newpass1" << 200 << QByteArray(R"({"type":"success"})") << "passwordChanged";
        // The code comes as a string here, while the refused row of emailBinding has it as a
        // number.
        QTest::newRow("wrong current") << "newpass1" << 200 << QByteArray(R"({"type":"error","error":"2"})")
                                       << "Старый пароль неправильный.";
        // Five characters with a backend that would say yes, so the refusal is made on our side.
        QTest::newRow("too short") << "12345" << 200 << QByteArray(R"({"type":"success"})")
                                   << "Новый пароль должен быть длиннее 6 символов.";
        QTest::newRow("unavailable") << "newpass1" << 503 << QByteArray("{}") << "technicalProblems";
    }

    void passwordChange()
    {
        QFETCH(QString, newPassword);
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QString, expected);
        SessionFixture f;
        QVERIFY(signInDemo(f));
        auto &session = *f.session;
        f.backend.route("POST", "/changePassword", FakeReply::text(reply, status, "application/json"));

        // A message handler is a plain function pointer, so the lambda can capture nothing and
        // needs a static list. The list outlives a row and has to be emptied for the next one.
        static QStringList logged;
        logged.clear();
        const auto previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &message) { logged.append(message); });
        const bool changed = awaitTask(session.friendsProfile().changePassword(newPassword, "secret1"));
        // Put back before the first check. A failing QVERIFY returns at once and would otherwise
        // leave the collecting handler installed for the tests that follow.
        qInstallMessageHandler(previous);

        // Neither the old nor the new password may appear in a log line, whichever way the change
        // ends.
        for (const QString &line : logged)
            QVERIFY2(!line.contains(newPassword) && !line.contains("secret1"), qPrintable(line));
        const QString text = textFor(session.strings(), expected);
        QVERIFY(!session.busy());
        QCOMPARE(changed, expected == QLatin1String("passwordChanged"));
        if (changed) {
            QCOMPARE(session.successMessage().value_or(QString()), text);
            // The saved credentials must take over the new password together with the login and
            // user id, so that a later sign-in does not use the old one.
            QCOMPARE(session.savedCredentials()->login(), "demo");
            QCOMPARE(session.savedCredentials()->password(), newPassword);
            QCOMPARE(session.savedCredentials()->userId().value_or(QString()), "7");
        } else {
            QCOMPARE(session.errorMessage().value_or(QString()), text);
            // After any failure the old password stays saved, since it is still the valid one.
            QCOMPARE(session.savedCredentials()->password(), "secret1");
        }
    }

    // A password change answered after the player signed out must not write the ended session back.
    void passwordChangeAfterSignOutSavesNoSession()
    {
        SessionFixture f;
        QVERIFY(signInDemo(f));
        auto &session = *f.session;
        // The delay leaves time for the sign-out to run while the change is still waiting for its
        // answer.
        f.backend.route("POST", "/changePassword", delayed(kOk, 300));
        auto changing = session.friendsProfile().changePassword("newpass1", "secret1");
        awaitTask(session.signOut());
        // The backend did change the password, so the call still reports success to its caller.
        QVERIFY(awaitTask(std::move(changing)));
        QVERIFY(session.savedCredentials());
        // The saved record may stay, but it must hold no session. The stored copy is read as well,
        // because a late write could bring the session back there while the copy in memory looks
        // right.
        QVERIFY(!session.savedCredentials()->hasSession());
        const auto stored = awaitTask(f.credentials->read());
        QVERIFY(!stored || !stored->hasSession());
    }

    void friendsLoadWithAndWithoutLoader()
    {
        SessionFixture f;
        routeCatalogue(f.backend);
        QVERIFY(signInDemo(f));
        auto &session = *f.session;
        f.backend.route("GET", "/friends", FakeReply::json(kFriends));
        QList<bool> loadingSeen;
        // Notes the loading flag at every change signal, which gives the order in which the loader
        // was shown and taken away.
        connect(&session, &SessionController::changed, this,
                [&] { loadingSeen.append(session.friendsProfile().friendsLoading()); });

        awaitTask(session.friendsProfile().refreshFriends(false));
        // With false the load announces its loader first and its result second. With true, as
        // below, it shows no loader and signals only once, at the end.
        QCOMPARE(loadingSeen, (QList<bool>{true, false}));
        QCOMPARE(session.friendsProfile().friends().friends().size(), 1);
        QCOMPARE(session.friendsProfile().friends().outgoing().at(0).login(), "moth");
        QCOMPARE(session.friendsProfile().incomingFriendRequests(), 1);
        QCOMPARE(session.friendsProfile().friends().friends().at(0).presence()->gameTitle().value_or(QString()),
                 "Lumen Isles");
        // Player 50's game is not in the catalogue, so the presence is kept but has no title.
        QVERIFY(!session.friendsProfile().friends().incoming().at(0).presence()->gameTitle());
        QCOMPARE(session.friendsProfile().profile()->friends().size(), 1); // the profile carries the new list
        QCOMPARE(session.friendsProfile().profile()->friends().at(0).userId(), "42");

        loadingSeen.clear();
        f.backend.route("GET", "/friends", unavailable());
        awaitTask(session.friendsProfile().refreshFriends(true));
        QCOMPARE(loadingSeen, QList<bool>{false});
        QCOMPARE(session.friendsProfile().friendsError().value_or(QString()), session.strings().friendsLoadFailed());
        // A failed load sets the error and leaves the old list in place; the next load that works
        // takes the error away again.
        QCOMPARE(session.friendsProfile().friends().friends().size(), 1); // kept

        f.backend.route("GET", "/friends", FakeReply::json(kFriends));
        awaitTask(session.friendsProfile().refreshFriends(true));
        QVERIFY(!session.friendsProfile().friendsError());
    }

    void staleFriendsLoadIsDropped_data()
    {
        QTest::addColumn<int>("firstDelay");
        QTest::addColumn<int>("secondDelay");
        // Run in both orders because they fail in different ways: an old answer that comes first
        // could end the newer load's loader, and one that comes last could overwrite the newer
        // list.
        QTest::newRow("first lands first") << 50 << 500;
        QTest::newRow("first lands last") << 500 << 50;
    }

    void staleFriendsLoadIsDropped()
    {
        QFETCH(int, firstDelay);
        QFETCH(int, secondDelay);
        SessionFixture f;
        QVERIFY(signInDemo(f));
        auto &session = *f.session;
        const Json stale = Json::parse(R"({"type":"success","list":{"1":{"login":"old"}}})");
        const Json fresh = Json::parse(R"({"type":"success","list":{"2":{"login":"new"}}})");
        f.backend.route("GET", "/friends", delayed(stale, firstDelay));
        auto first = session.friendsProfile().refreshFriends(false);
        // The route is changed only after the first request has arrived. Otherwise the first load
        // could be given the answer meant for the second.
        QTRY_COMPARE(f.backend.requestsTo("/friends").size(), 1);
        f.backend.route("GET", "/friends", delayed(fresh, secondDelay));
        auto second = session.friendsProfile().refreshFriends(false);
        QTRY_COMPARE(f.backend.requestsTo("/friends").size(), 2);

        if (firstDelay < secondDelay) {
            awaitTask(std::move(first));
            QVERIFY(session.friendsProfile().friendsLoading()); // the second load's loader stays
            // The older answer has landed by now, yet its list must not be shown even for the time
            // until the newer one is there.
            QVERIFY(session.friendsProfile().friends().friends().isEmpty());
            awaitTask(std::move(second));
        } else {
            awaitTask(std::move(second));
            // The first load is awaited last, so its late answer has come in before the list is
            // checked.
            awaitTask(std::move(first));
        }
        QVERIFY(!session.friendsProfile().friendsLoading());
        QCOMPARE(session.friendsProfile().friends().friends().size(), 1);
        QCOMPARE(session.friendsProfile().friends().friends().at(0).login(), "new");
    }

    // Answers that arrive after a sign-out store nothing for the next player.
    void loadsOfASignedOutPlayerStoreNothing()
    {
        SessionFixture f;
        QVERIFY(signInDemo(f));
        auto &session = *f.session;
        // All four answers are held back for 300 ms, so that none of them is there before the
        // sign-out.
        f.backend.route("GET", "/friends", delayed(kFriends, 300));
        f.backend.route("GET", "/profile", delayed(Json{{"type", "success"}, {"id", "7"}, {"login", "nova"}}, 300));
        f.backend.route("GET", "/email/bind/check", delayed(Json{{"type", "success"}, {"email", "a@b.c"}}, 300));
        f.backend.route(
            "POST", "/friends/invite/create",
            delayed(Json{{"type", "success"}, {"token", "t1"}, {"url", "velmoro://friends?invite=t1"}}, 300));
        auto friends = session.friendsProfile().refreshFriends(false);
        auto profile = session.friendsProfile().refreshUserProfile();
        auto binding = session.friendsProfile().refreshEmailBinding();
        auto invite = session.friendsProfile().createFriendInvite();
        // Waits for the request of the last call started, so the sign-out meets calls that are
        // really under way.
        QTRY_COMPARE(f.backend.requestsTo("/friends/invite/create").size(), 1);
        awaitTask(session.signOut());
        QVERIFY(!session.isSignedIn());

        // Each call must still end normally. Awaiting them all also makes sure that every late
        // answer has been dealt with before the checks.
        awaitTask(std::move(friends));
        awaitTask(std::move(profile));
        awaitTask(std::move(binding));
        awaitTask(std::move(invite));
        QVERIFY(session.friendsProfile().friends().friends().isEmpty());
        // The sign-out has to end the loader too, since the load that raised it no longer may.
        QVERIFY(!session.friendsProfile().friendsLoading());
        QVERIFY(!session.friendsProfile().friendsError());
        QVERIFY(!session.friendsProfile().profile());
        QVERIFY(!session.friendsProfile().emailBinding());
        QVERIFY(!session.friendsProfile().friendInvite());
        QVERIFY(!session.user());
    }

    // Accept and decline name the request, while the other three name a player. The field for the
    // player differs as well: it is toUserId for cancel and send, and friendUserId for remove.
    void friendActions_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("field"); // the body field that names the target
        QTest::addColumn<QString>("expected");
        QTest::newRow("accept") << "accept" << QByteArray("/friends/request/accept") << "requestId"
                                << "friendRequestAccepted";
        QTest::newRow("decline") << "decline" << QByteArray("/friends/request/decline") << "requestId"
                                 << "friendRequestDeclined";
        QTest::newRow("cancel") << "cancel" << QByteArray("/friends/request/cancel") << "toUserId"
                                << "friendRequestCancelled";
        QTest::newRow("remove") << "remove" << QByteArray("/friends/delete") << "friendUserId"
                                << "friendRemoved";
        QTest::newRow("send") << "send" << QByteArray("/friends/request/create") << "toUserId"
                              << "friendRequestSent";
    }

    void friendActions()
    {
        QFETCH(QString, action);
        QFETCH(QByteArray, path);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        SessionFixture f;
        QVERIFY(signInDemo(f));
        auto &session = *f.session;
        f.backend.route("GET", "/friends", FakeReply::json(kFriends));
        // Runs the row's action, first against an accepting backend and then against a refusing
        // one. Cancel is given a friend without a request id, because the user id is all it needs.
        const auto run = [&] {
            const LauncherFriend target = friendWith("42", 5);
            if (action == "accept")
                return awaitTask(session.friendsProfile().acceptFriendRequest(target));
            if (action == "decline")
                return awaitTask(session.friendsProfile().declineFriendRequest(target));
            if (action == "cancel")
                return awaitTask(session.friendsProfile().cancelFriendRequest(friendWith("42", std::nullopt)));
            if (action == "remove")
                return awaitTask(session.friendsProfile().removeFriend("42"));
            return awaitTask(session.friendsProfile().sendFriendRequest("42"));
        };
        QSignalSpy changes(&session, &SessionController::changed);

        f.backend.route("POST", path, FakeReply::json(kOk));
        QVERIFY(run());
        // The action reloads the friends as well, yet everything is announced with one signal.
        QCOMPARE(changes.size(), 1);
        QCOMPARE(session.successMessage().value_or(QString()), textFor(session.strings(), expected));
        QVERIFY(!session.friendsProfile().friendsError());
        QCOMPARE(session.friendsProfile().friends().friends().size(), 1); // reloaded
        const Json body = f.backend.requestsTo(path).value(0).json();
        QCOMPARE(body["userId"], "7");
        // The request id is sent as a number and a user id as a string, so each is read by its own
        // type. Request 5 gives "5" and player 42 gives "42".
        QCOMPARE(field == "requestId" ? QString::number(body[field.toStdString()].get<qint64>())
                                      : QString::fromStdString(body[field.toStdString()].get<std::string>()),
                 field == "requestId" ? "5" : "42");
        QCOMPARE(body.contains("requestId"), action == "accept" || action == "decline");

        // Clears what the first run sent, so the check at the end sees only the refused run.
        f.backend.clearRequests();
        changes.clear();
        f.backend.route("POST", path, FakeReply::json(kRefused));
        QVERIFY(!run());
        QCOMPARE(changes.size(), 1);
        const QString failed = session.strings().friendActionFailed();
        // A refusal shows in both places, in the friends' own error and in the session's message.
        QCOMPARE(session.friendsProfile().friendsError().value_or(QString()), failed);
        QCOMPARE(session.errorMessage().value_or(QString()), failed);
        // A refused action changed nothing on the backend, so the friends are not loaded again.
        QVERIFY(f.backend.requestsTo("/friends").isEmpty());
    }

    void friendActionsWithoutTargetOrPlayerDoNothing()
    {
        SessionFixture f;
        auto &signedOut = f.start(false);
        // Without a signed-in player an action returns false and a search an empty list, and no
        // request is made.
        QVERIFY(!awaitTask(signedOut.friendsProfile().removeFriend("42")));
        QVERIFY(awaitTask(signedOut.friendsProfile().searchPlayers("fox")).isEmpty());
        QVERIFY(f.backend.requests().isEmpty());

        QVERIFY(signInDemo(f));
        auto &session = *f.session;
        QSignalSpy changes(&session, &SessionController::changed);
        // There is no request id to send, so the call ends before it reaches the backend and
        // leaves no text or signal behind.
        QVERIFY(!awaitTask(session.friendsProfile().acceptFriendRequest(friendWith("42", std::nullopt))));
        QVERIFY(!awaitTask(session.friendsProfile().declineFriendRequest(friendWith("42", std::nullopt))));
        QCOMPARE(changes.size(), 0);
        QVERIFY(!session.successMessage() && !session.errorMessage());
        QVERIFY(f.backend.requests().isEmpty());
    }

    void searchPlayers()
    {
        SessionFixture f;
        QVERIFY(signInDemo(f));
        auto &session = *f.session;
        QSignalSpy changes(&session, &SessionController::changed);
        f.backend.route("GET", "/friends/search",
                        FakeReply::json(Json::parse(R"({"type":"success","items":{"8":{"login":"granite"}}})")));
        const auto found = awaitTask(session.friendsProfile().searchPlayers(" gr "));
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.at(0).login(), "granite");
        // The result goes to the caller alone and is not kept in the session, so there is nothing
        // to announce.
        QCOMPARE(changes.size(), 0);

        f.backend.route("GET", "/friends/search", unavailable());
        // A failed search does not throw. It gives an empty list, and only the friends' error
        // tells it apart from a search without matches.
        QVERIFY(awaitTask(session.friendsProfile().searchPlayers("gr")).isEmpty());
        QCOMPARE(changes.size(), 1);
        QCOMPARE(session.friendsProfile().friendsError().value_or(QString()), session.strings().friendsLoadFailed());
    }

    void pendingInvitation()
    {
        SessionFixture f;
        auto &session = f.start(false);
        QSignalSpy changes(&session, &SessionController::changed);
        session.friendsProfile().queueFriendInvite("  t1 ");
        session.friendsProfile().queueFriendInvite("t1");
        session.friendsProfile().queueFriendInvite("   ");
        // Only the first call counts: the token is trimmed to "t1", the second call brings the
        // same token again, and the third is blank.
        QCOMPARE(changes.size(), 1);
        QCOMPARE(session.friendsProfile().pendingFriendInviteToken().value_or(QString()), "t1");
        session.friendsProfile().queueFriendInvite("t2");
        // A different token replaces the waiting one and is announced.
        QCOMPARE(changes.size(), 2);
        session.friendsProfile().clearPendingFriendInvite();
        session.friendsProfile().clearPendingFriendInvite();
        // The second clear finds nothing to remove and stays silent, so the count rises by one
        // only.
        QCOMPARE(changes.size(), 3);
        QVERIFY(!session.friendsProfile().pendingFriendInviteToken());

        // Signed out, a redeem only queues the token.
        QVERIFY(!awaitTask(session.friendsProfile().redeemFriendInvite(" t3 ")));
        QCOMPARE(session.friendsProfile().pendingFriendInviteToken().value_or(QString()), "t3");
        QVERIFY(f.backend.requests().isEmpty());
    }

    // The status decides the text: a player who is a friend already gets the friends page's title,
    // and a new request gets the text of a sent one.
    void redeemInvitation_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("expected"); // empty: the redeem fails
        QTest::newRow("already friends") << QByteArray(R"({"type":"success","status":"already_friends"})")
                                         << "navFriends";
        QTest::newRow("request sent") << QByteArray(R"({"type":"success","status":"created"})") << "friendRequestSent";
        QTest::newRow("invalid") << QByteArray(R"({"type":"error","error":"expired"})") << "";
    }

    void redeemInvitation()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, expected);
        SessionFixture f;
        QVERIFY(signInDemo(f));
        auto &session = *f.session;
        f.backend.route("POST", "/friends/invite/redeem", FakeReply::text(reply, 200, "application/json"));
        f.backend.route("GET", "/friends", FakeReply::json(kFriends));
        // Queued first, so the test can see whether the redeem takes the waiting token away or
        // leaves it.
        session.friendsProfile().queueFriendInvite("t1");
        QSignalSpy changes(&session, &SessionController::changed);

        const bool redeemed = awaitTask(session.friendsProfile().redeemFriendInvite("t1"));

        // One signal covers the text, the token and, after a success, the reloaded friends.
        QCOMPARE(changes.size(), 1);
        QCOMPARE(f.backend.requestsTo("/friends/invite/redeem").value(0).json()["token"], "t1");
        if (expected.isEmpty()) {
            QVERIFY(!redeemed);
            QCOMPARE(session.errorMessage().value_or(QString()), session.strings().inviteInvalid());
            // A failed redeem keeps the token waiting, so it is not lost to the player.
            QCOMPARE(session.friendsProfile().pendingFriendInviteToken().value_or(QString()), "t1");
        } else {
            QVERIFY(redeemed);
            QCOMPARE(session.successMessage().value_or(QString()), textFor(session.strings(), expected));
            QVERIFY(!session.friendsProfile().pendingFriendInviteToken());
            QCOMPARE(session.friendsProfile().friends().friends().size(), 1);
        }
    }

    // An invitation queued while another one is redeemed stays offered.
    void redeemKeepsAnInvitationQueuedMeanwhile()
    {
        SessionFixture f;
        QVERIFY(signInDemo(f));
        auto &session = *f.session;
        f.backend.route("POST", "/friends/invite/redeem", delayed({{"type", "success"}, {"status", "created"}}, 200));
        session.friendsProfile().queueFriendInvite("t1");
        auto redeeming = session.friendsProfile().redeemFriendInvite("t1");
        // Replaces the waiting token while the redeem of "t1" is still unanswered.
        session.friendsProfile().queueFriendInvite("t2");
        QVERIFY(awaitTask(std::move(redeeming)));
        // A finished redeem may take away only the token it was given. Clearing whatever is
        // waiting would drop "t2" unseen.
        QCOMPARE(session.friendsProfile().pendingFriendInviteToken().value_or(QString()), "t2");
    }

    // A friend action or a redeem answered after its player signed out (and
    // perhaps another signed in) shows nothing to whoever is there now.
    void lateFriendAnswersAfterSignOutAreDropped_data()
    {
        // The rows cover a success and a refusal, because each has a text of its own that could
        // reach the wrong player.
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("otherPlayer");
        QTest::addColumn<bool>("refused");
        QTest::newRow("send, signed out") << "send" << false << false;
        QTest::newRow("send, another player") << "send" << true << false;
        QTest::newRow("send refused, signed out") << "send" << false << true;
        QTest::newRow("redeem, another player") << "redeem" << true << false;
        QTest::newRow("redeem refused, signed out") << "redeem" << false << true;
    }
    void lateFriendAnswersAfterSignOutAreDropped()
    {
        QFETCH(QString, action);
        QFETCH(bool, otherPlayer);
        QFETCH(bool, refused);
        SessionFixture f;
        QVERIFY(signInDemo(f));
        auto &session = *f.session;
        f.backend.route("GET", "/friends", FakeReply::json(kFriends));
        // Both actions share one test, as the same answers fit either of them; the status field
        // matters to a redeem only.
        const QByteArray path = action == "send" ? "/friends/request/create" : "/friends/invite/redeem";
        // Long enough for the sign-out and the next sign-in to finish first.
        f.backend.route("POST", path,
                        delayed(refused ? kRefused : Json{{"type", "success"}, {"status", "created"}}, 1500));
        auto running = action == "send" ? session.friendsProfile().sendFriendRequest("42")
                                        : session.friendsProfile().redeemFriendInvite("t1");
        // The request has to be at the backend before the sign-out, otherwise there would be no
        // late answer to drop.
        QTRY_COMPARE(f.backend.requestsTo(path).size(), 1);
        awaitTask(session.signOut());
        if (otherPlayer) {
            QVERIFY(f.signIn({.userId = "8", .login = "bea", .accessToken = "tok-8"}, QStringLiteral("secret2")));
        }

        // The result is false even where the backend accepted, since the player who asked is no
        // longer there.
        QVERIFY(!awaitTask(std::move(running)));
        QVERIFY(!session.successMessage());
        QVERIFY(!session.errorMessage());
        QVERIFY(!session.friendsProfile().friendsError());
        // The redeem was given "t1", and that must not be left waiting as an invitation for the
        // next player.
        QVERIFY(!session.friendsProfile().pendingFriendInviteToken());
    }

    void invitationLinksAndOtherProfiles()
    {
        SessionFixture f;
        auto &signedOut = f.start(false);
        const QString expired = StateError::prefix() + signedOut.strings().sessionExpired();
        // These two calls hand back an object, so they have no false to return and throw a
        // StateError instead.
        QCOMPARE(failureText<StateError>(signedOut.friendsProfile().createFriendInvite()), expired);
        QCOMPARE(failureText<StateError>(signedOut.friendsProfile().fetchUserProfile("42")), expired);
        // A preview needs no sign-in; its failures pass through.
        f.backend.route("GET", "/friends/invite/preview",
                        FakeReply::json(Json::parse(R"({"type":"success","profile":{"userId":"42","login":"fox"}})")));
        QCOMPARE(awaitTask(signedOut.friendsProfile().previewFriendInvite("t1")).invitingFriend().login(), "fox");
        f.backend.route("GET", "/friends/invite/preview", FakeReply::json(kRefused));
        QCOMPARE(failureText<UsersApiException>(signedOut.friendsProfile().previewFriendInvite("t1")),
                 "Users service request failed.");

        QVERIFY(signInDemo(f));
        auto &session = *f.session;
        QSignalSpy changes(&session, &SessionController::changed);
        f.backend.route("POST", "/friends/invite/create", FakeReply::json(kRefused));
        // This failure reaches the caller as an exception and is also kept as the friends' error,
        // with one signal.
        QCOMPARE(failureText<UsersApiException>(session.friendsProfile().createFriendInvite()),
                 "Users service request failed.");
        QCOMPARE(session.friendsProfile().friendsError().value_or(QString()), session.strings().friendActionFailed());
        QCOMPARE(changes.size(), 1);

        f.backend.route(
            "POST", "/friends/invite/create",
            FakeReply::json({{"type", "success"}, {"token", "t1"}, {"url", "velmoro://friends?invite=t1"}}));
        const LauncherFriendInvite invite = awaitTask(session.friendsProfile().createFriendInvite());
        QCOMPARE(invite.uri().toString(), "velmoro://friends?invite=t1");
        QCOMPARE(session.friendsProfile().friendInvite()->uri(), invite.uri());
        // The invitation that worked clears the error left by the refused one and is kept in the
        // session for later use.
        QVERIFY(!session.friendsProfile().friendsError());
        QCOMPARE(changes.size(), 2);

        f.backend.route("GET", "/profile",
                        FakeReply::json({{"type", "success"}, {"id", "42"}, {"login", "fox"}, {"realName", "Fox"}}));
        const LauncherUserProfile other = awaitTask(session.friendsProfile().fetchUserProfile("42"));
        QCOMPARE(other.login(), "fox");
        // The id goes along as a query value. It is the first profile request since signInDemo
        // cleared the record.
        QCOMPARE(f.backend.requestsTo("/profile").value(0).queryValue("profileUserId"), "42");
        f.backend.route("GET", "/profile", unavailable());
        QCOMPARE(failureText<UsersApiException>(session.friendsProfile().fetchUserProfile("42")),
                 "Users service returned HTTP 503.");
        QCOMPARE(changes.size(), 2); // another player's profile changes nothing here
        // The profile the session holds, if there is one, must still be the signed-in player's and
        // not the one just looked at.
        QVERIFY(!session.friendsProfile().profile() || session.friendsProfile().profile()->userId() == "7");
    }

    // The session freed while the feature's calls wait on the network: each
    // ends quietly and none reaches back into the freed session.
    void sessionFreedDuringProfileCallsTouchesNothing()
    {
        SessionFixture f;
        QVERIFY(signInDemo(f));
        // The controller is reached through the session, so this reference must not be used after
        // the reset below. The tasks are therefore started first and only awaited later.
        FriendsProfileController &people = f.session->friendsProfile();
        f.backend.route("GET", "/profile", delayed(Json{{"type", "success"}, {"id", "7"}, {"login", "nova"}}, 200));
        f.backend.route("POST", "/changePassword", delayed(kOk, 200));
        f.backend.route("POST", "/friends/request/create", delayed(kOk, 200));
        auto profile = people.refreshUserProfile();
        auto password = people.changePassword("newpass1", "secret1");
        auto request = people.sendFriendRequest("42");
        // Waits for the request of the last call started, so that the session is freed in the
        // middle of the network wait.
        QTRY_COMPARE(f.backend.requestsTo("/friends/request/create").size(), 1);
        f.session.reset();

        awaitTask(std::move(profile));
        // Both answers are successes, but there is no session left to apply them to, so the calls
        // report false.
        QVERIFY(!awaitTask(std::move(password)));
        QVERIFY(!awaitTask(std::move(request)));
        const auto stored = awaitTask(f.credentials->read());
        // The fixture's credential store outlives the session. It must still hold the old
        // password, because the late answer may not write through a session that is gone.
        QVERIFY(stored && stored->password() == "secret1");
    }
};

// Runs the tests on a QCoreApplication without a GUI; its event loop carries the delayed answers
// and the retries. The moc include below is needed because the class with Q_OBJECT is declared in
// this source file and not in a header.
QTEST_GUILESS_MAIN(SessionProfileTest)
#include "test_session_profile.moc"
