// Users service client against the fake backend: request shapes, reply
// failures, the envelope tables, the lenient readers and the upload form.
#include "await_task.h"
#include "fake_backend.h"
#include "sample_users.h"

#include "core/backend/users_api.h"
#include "core/net/json_request.h"

#include <QTest>

#include <optional>

using namespace velmoro;
using velmoro::testing::awaitTask;
using velmoro::testing::failureText;
using velmoro::testing::FakeBackend;
using velmoro::testing::FakeReply;
using velmoro::testing::FakeRequest;
using Json = nlohmann::ordered_json;

namespace {

// The path part matters: an address starting with a slash replaces "/base/", while one without is
// joined below it.
const QUrl kCdn(QStringLiteral("https://cdn.example.test/base/"));

// The token holds "+" and "/" on purpose for the checks: a query has to escape them, as
// tok%2Ben%2F1, while the upload form carries them as they are.
LauncherUser demoUser()
{
    return velmoro::testing::sampleUser({.userId = "7", .login = "demo", .accessToken = "tok+en/1"});
}

// Returns the keys in the order they were sent, because ordered_json keeps it. Comparing the list
// therefore checks order as well as presence, and shows when an optional key is left out.
QStringList keysOf(const Json &object)
{
    QStringList keys;
    for (const auto &[key, value] : object.items())
        keys.append(QString::fromStdString(key));
    return keys;
}

} // namespace

// One server and one client serve the whole run. Recorded requests are cleared before each case,
// but routes stay until the same path is set again, so a case must set each reply it relies on.
class UsersApiTest : public QObject {
    Q_OBJECT

private:
    FakeBackend m_backend;
    std::unique_ptr<UsersApi> m_api;
    const LauncherUser m_user = demoUser();

    // Setting the same method and path again replaces the earlier reply, which lets one case go
    // through several answers.
    void reply(const QByteArray &method, const QByteArray &path, const Json &body)
    {
        m_backend.route(method, path, FakeReply::json(body));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_backend.start());
        // Built after start(), because the client is given the address of the running server.
        m_api = std::make_unique<UsersApi>(m_backend.baseUrl(), kCdn);
    }

    // QTest calls this before each case and each data row, so last() and isEmpty() speak of the
    // current row's requests alone.
    void init() { m_backend.clearRequests(); }

    void requestShapes()
    {
        // The bare success envelope is enough for these calls: missing lists and fields are read
        // as empty instead of failing, which leaves the case free to look at requests.
        const Json ok{{"type", "success"}};
        // The method follows from the end of the path: "change" and "cancel" are posts, the rest
        // are reads.
        for (const char *path : {"/friends", "/friends/request/cancel", "/settings/info/change", "/settings/info",
                                 "/profile", "/friends/search"})
            m_backend.route(QByteArray(path).endsWith("change") || QByteArray(path).endsWith("cancel") ? "POST" : "GET",
                            path, FakeReply::json(ok));

        awaitTask(m_api->fetchFriends(m_user));
        FakeRequest friends = m_backend.requestsTo("/friends").last();
        // The own id goes out twice, as the account and as the profile whose friends are wanted.
        // The "+" has to become %2B, since a bare plus in a query is often read as a blank.
        QCOMPARE(friends.rawQuery, QByteArray("userId=7&accessToken=tok%2Ben%2F1&profileId=7"));
        QCOMPARE(friends.header("accept"), QByteArray("application/json"));
        QCOMPARE(friends.header("user-agent"), QByteArray("VelmoroLauncher/1.0"));
        // The credentials travel in the query, and no second copy goes into a header.
        QVERIFY(friends.header("authorization").isEmpty());

        // Without a request id the key is left out altogether, not sent as null. The next call
        // passes 9 and gets the extra key before "toUserId".
        awaitTask(m_api->cancelFriendRequest(std::nullopt, QStringLiteral("42"), m_user));
        QCOMPARE(keysOf(m_backend.requestsTo("/friends/request/cancel").last().json()),
                 (QStringList{"userId", "accessToken", "toUserId"}));
        awaitTask(m_api->cancelFriendRequest(9, QStringLiteral("42"), m_user));
        QCOMPARE(keysOf(m_backend.requestsTo("/friends/request/cancel").last().json()),
                 (QStringList{"userId", "accessToken", "requestId", "toUserId"}));

        // The fields are given by position, so a swapped pair would still compile. The last one,
        // 2001, must arrive as "birthYear".
        const LauncherProfileSettings settings(
            LauncherProfileSettings::Fields{QStringLiteral("nova"), {}, {}, 1, 2, 3, 2001});
        awaitTask(m_api->saveSettingsInfo(settings, m_user));
        const Json saved = m_backend.requestsTo("/settings/info/change").last().json();
        QCOMPARE(keysOf(saved), (QStringList{"userId", "accessToken", "login", "status", "realName", "gender",
                                             "birthDay", "birthMonth", "birthYear"}));
        QCOMPARE(saved["birthYear"].get<int>(), 2001);
        QCOMPARE(m_backend.requestsTo("/settings/info").size(), 1); // the save reads the settings back

        awaitTask(m_api->fetchProfile(QStringLiteral("42"), m_user));
        // The viewed profile's id comes first and under its own key, so that it cannot be confused
        // with the "userId" of the one who asks.
        QCOMPARE(m_backend.requestsTo("/profile").last().rawQuery,
                 QByteArray("profileUserId=42&userId=7&accessToken=tok%2Ben%2F1"));

        // A search shorter than two characters sends nothing.
        QVERIFY(awaitTask(m_api->searchPlayers(QStringLiteral("  a  "), m_user)).isEmpty());
        // "  a  " is five characters long but one after trimming, so the length rule applies to
        // the trimmed text.
        QVERIFY(m_backend.requestsTo("/friends/search").isEmpty());
        // Two characters after trimming is the shortest search that goes out, and it is sent
        // without the blanks.
        awaitTask(m_api->searchPlayers(QStringLiteral(" ab "), m_user));
        QCOMPARE(m_backend.requestsTo("/friends/search").last().queryValue(QStringLiteral("query")),
                 QStringLiteral("ab"));
    }

    void replyFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected"); // empty: any parse error text
        QTest::newRow("status") << 503 << QByteArray("{}") << QStringLiteral("Users service returned HTTP 503.");
        // Valid JSON, but the envelope has to be an object; a list gets the same text as broken
        // JSON would suggest.
        QTest::newRow("array") << 200 << QByteArray("[1]") << QStringLiteral("Users service returned invalid JSON.");
        QTest::newRow("not json") << 200 << QByteArray("<html>") << QString();
        // A success status does not make up for a missing body: without an envelope there is
        // nothing that says the call worked.
        QTest::newRow("204 empty") << 204 << QByteArray() << QString();
    }

    void replyFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        m_backend.route("GET", "/settings/privacy", FakeReply::text(body, status, "application/json"));
        // Privacy settings stand in for the other reads here: the rows differ in status and body,
        // not in the call.
        const QString text = failureText<UsersApiException>(m_api->fetchPrivacySettings(m_user));
        // The exact wording belongs to the JSON parser, so just its shape is checked: some text,
        // and not one that opens with the reply's own markup.
        if (expected.isEmpty())
            QVERIFY2(!text.startsWith(QLatin1Char('<')) && !text.isEmpty(), qPrintable(text));
        else
            QCOMPARE(text, expected);
    }

    // A dropped connection or a reply that is no HTTP reaches the caller as
    // the request helper's own failure, not wrapped in this client's.
    void transportFailuresPassUnchanged_data()
    {
        // The path also decides the HTTP method and which client call is made, so a new row needs
        // a matching branch in the test body.
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<bool>("garbage");
        QTest::newRow("get dropped") << QByteArray("/settings/privacy") << false;
        QTest::newRow("post dropped") << QByteArray("/friends/request/create") << false;
        QTest::newRow("upload dropped") << QByteArray("/avatar/upload") << false;
        // Here bytes do arrive, but not as an HTTP reply. That has to count as a transport
        // failure, like a dropped connection.
        QTest::newRow("get not http") << QByteArray("/settings/privacy") << true;
    }

    void transportFailuresPassUnchanged()
    {
        QFETCH(QByteArray, path);
        QFETCH(bool, garbage);
        FakeReply failing;
        if (garbage)
            failing.raw = QByteArray("HELLO THERE\r\n\r\n");
        else
            failing.closeWithoutReply = true;
        m_backend.route(path == "/settings/privacy" ? "GET" : "POST", path, failing);
        // Holds a copy of the failure, so it can be checked after the catch block has ended. It
        // stays empty if the call succeeds or its branch does not throw.
        std::optional<TransportError> caught;
        try {
            if (path == "/settings/privacy")
                awaitTask(m_api->fetchPrivacySettings(m_user));
            else if (path == "/avatar/upload")
                awaitTask(m_api->uploadProfileImageBytes("\xFF\xD8", ProfileImageTarget::avatar, m_user));
            else
                awaitTask(m_api->sendFriendRequest(QStringLiteral("42"), m_user));
        } catch (const UsersApiException &e) {
            // Caught ahead of the transport error so that a wrapped failure is reported with its
            // text, instead of just as a missing one.
            QFAIL(qPrintable(QStringLiteral("wrapped: ") + e.message()));
        } catch (const TransportError &e) {
            caught = e;
        }
        QVERIFY(caught);
        // The error names the host it failed to reach, without the rest of the address.
        QCOMPARE(caught->host(), QStringLiteral("127.0.0.1"));
        // "tok" is how the access token begins, and for the read it is part of the query. Finding
        // it here would mean that the full address got into the text.
        QVERIFY2(!caught->message().contains(QLatin1String("tok")), qPrintable(caught->message())); // no query
    }

    void envelopes_data()
    {
        // The path picks the rule under test: friend requests use the plain one, presence the
        // settings table and the avatar the upload table. The same code can therefore give
        // different texts.
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("expected");
        // Plain rule: the service's code or text.
        QTest::newRow("code") << QByteArray("/friends/request/create") << QByteArray(R"({"type":"error","error":3})")
                              << "3";
        // The service's own message is passed on to the user, trimmed.
        QTest::newRow("message") << QByteArray("/friends/request/create")
                                 << QByteArray(R"({"type":"error_message","message":" Too many requests "})")
                                 << "Too many requests";
        QTest::newRow("neither") << QByteArray("/friends/request/create") << QByteArray(R"({"type":"error"})")
                                 << "Users service request failed.";
        // Success has to be stated. An empty object is a failure with the general text, not an
        // empty success.
        QTest::newRow("no type") << QByteArray("/friends/request/create") << QByteArray("{}")
                                 << "Users service request failed.";
        // Settings table.
        QTest::newRow("presence 0") << QByteArray("/presence/friends") << QByteArray(R"({"type":"error","error":0})")
                                    << "Session expired. Sign in again.";
        // The code may come as text, so "5" finds the same entry as 5 would, and the unknown type
        // "x" is no success either.
        QTest::newRow("presence text 5") << QByteArray("/presence/friends") << QByteArray(R"({"type":"x","error":"5"})")
                                         << "Login must contain 3-15 letters, numbers, or underscores.";
        // A code missing from the table falls back to the table's general text, here the one about
        // saving, even though this call only reads presence. The missing type fails as well.
        QTest::newRow("presence other") << QByteArray("/presence/friends") << QByteArray(R"({"error":99})")
                                        << "Unable to save profile settings.";
        // Upload table.
        QTest::newRow("upload 14") << QByteArray("/avatar/upload") << QByteArray(R"({"type":"error","error":14})")
                                   << "Image does not match size or format requirements.";
        QTest::newRow("upload 11") << QByteArray("/avatar/upload") << QByteArray(R"({"type":"error","error":11})")
                                   << "You do not have permission to upload this image.";
        // The upload table has its own fallback, used for codes it does not list.
        QTest::newRow("upload 99") << QByteArray("/avatar/upload") << QByteArray(R"({"type":"error","error":99})")
                                   << "Unable to upload image.";
    }

    void envelopes()
    {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, reply);
        QFETCH(QString, expected);
        // Sent with status 200 in each row, so the failure can come from the envelope alone and
        // not from the HTTP check.
        m_backend.route(path == "/presence/friends" ? "GET" : "POST", path,
                        FakeReply::text(reply, 200, "application/json"));
        QString text;
        if (path == "/presence/friends")
            text = failureText<UsersApiException>(m_api->fetchFriendPresence(m_user));
        else if (path == "/avatar/upload")
            text = failureText<UsersApiException>(
                m_api->uploadProfileImageBytes("\xFF\xD8", ProfileImageTarget::avatar, m_user));
        else
            text = failureText<UsersApiException>(m_api->sendFriendRequest(QStringLiteral("42"), m_user));
        QCOMPARE(text, expected);
    }

    void settingsReadUnlessExplicitError()
    {
        // "error_message" is not the one type that stops this reader, so the fields beside it are
        // still read. This is more lenient than the friend request rule above, where the same type
        // fails.
        reply("GET", "/settings/info", Json{{"type", "error_message"}, {"login", " nova "}, {"gender", 1.6}});
        const LauncherProfileSettings settings = awaitTask(m_api->fetchSettingsInfo(m_user));
        QCOMPARE(settings.login(), QStringLiteral("nova"));
        // The number is rounded, so 1.6 becomes 2.
        QCOMPARE(settings.gender(), 2);
        // Missing numbers read as 0, so 0 means "not given" and not a year.
        QCOMPARE(settings.birthYear(), 0);
        QVERIFY(!settings.avatar());
        // Now the type is exactly "error", and code 0 goes through the settings table.
        reply("GET", "/settings/info", Json{{"type", "error"}, {"error", 0}});
        QCOMPARE(failureText<UsersApiException>(m_api->fetchSettingsInfo(m_user)),
                 QStringLiteral("Session expired. Sign in again."));
    }

    void privacyAudiences()
    {
        // Five ways to state a setting, with "friendRequests" left out as the sixth. Matching
        // ignores case and outer blanks, so " Friends " is read as "friends".
        reply("GET", "/settings/privacy",
              Json{{"type", "success"},
                   {"privateProfile", "YES"},
                   {"messages", " Friends "},
                   {"gameInvites", "nobody"},
                   {"groupInvites", "strangers"},
                   {"presence", 3}});
        const LauncherPrivacySettings privacy = awaitTask(m_api->fetchPrivacySettings(m_user));
        // The flag is given as the text "YES", which counts as true.
        QVERIFY(privacy.privateProfile());
        QCOMPARE(privacy.messages(), QStringLiteral("friends"));
        QCOMPARE(privacy.gameInvites(), QStringLiteral("nobody"));
        // "strangers" is not a known audience, so the default is used. The two checks below get it
        // for a missing key and for a number.
        QCOMPARE(privacy.groupInvites(), QStringLiteral("everyone"));
        QCOMPARE(privacy.friendRequests(), QStringLiteral("everyone"));
        QCOMPARE(privacy.presence(), QStringLiteral("everyone"));
    }

    void friendsSnapshot()
    {
        reply("GET", "/friends", Json::parse(R"({"type":"success",
                "list":{"42":{"profile":{"realName":"Nova"},"relationship":{"state":"incoming","requestId":"5"}},
                        "43":{"profile":{"userId":"2002","login":"fox"}},
                        "44":"not an object"},
                "requestsToMe":{"50":{"userId":"50","login":"ember","requestId":501}},
                "requestsFromMe":[{"userId":"60"}],
                "presence":{"42":{"state":"PLAYING","gameId":"lumen","mapName":" ","joinedAt":1700000000000},
                            "x":{"userId":"2002"}}})"));
        const LauncherFriendsSnapshot snapshot = awaitTask(m_api->fetchFriends(m_user));
        // "44" is not an object and is skipped, which leaves two of the three entries.
        QCOMPARE(snapshot.friends().size(), 2);
        const LauncherFriend &first = snapshot.friends().at(0);
        // This profile has no "userId", so the key of the entry is used. The login is then made
        // from it, as "User 42".
        QCOMPARE(first.userId(), QStringLiteral("42"));
        QCOMPARE(first.login(), QStringLiteral("User 42"));
        QCOMPARE(first.realName(), QStringLiteral("Nova"));
        QVERIFY(first.relationship() == LauncherFriendRelationship::friends); // the list decides
        // The request id came as the text "5" and is still read as a number.
        QVERIFY(first.requestId() == std::optional<qint64>(5));
        QVERIFY(first.presence() && first.presence()->isPlaying());
        // A blank map name counts as none, so callers need not test for blanks.
        QVERIFY(!first.presence()->mapName());
        QCOMPARE(first.presence()->joinedAt()->toMSecsSinceEpoch(), Q_INT64_C(1700000000000));
        const LauncherFriend &second = snapshot.friends().at(1);
        // The profile's own "userId" outranks the key "43" under which the entry is listed.
        QCOMPARE(second.userId(), QStringLiteral("2002"));
        // The entry's key is "x", so a lookup by key would miss it. It gives no state either, and
        // OFFLINE is what a presence without one reads as.
        QCOMPARE(second.presence()->state(), QStringLiteral("OFFLINE")); // keyed by its "userId"
        QVERIFY(snapshot.incoming().at(0).relationship() == LauncherFriendRelationship::incoming);
        // Here the fields sit in the entry itself, without a "profile" level, and are found all
        // the same.
        QVERIFY(snapshot.incoming().at(0).requestId() == std::optional<qint64>(501));
        QVERIFY(snapshot.outgoing().isEmpty()); // a list, not an object
    }

    void searchTakesEachEntrysRelationship()
    {
        reply(
            "GET", "/friends/search",
            Json::parse(
                R"({"type":"success","items":{"8":{"profile":{"login":"granite"},"relationship":{"state":" Outgoing "}},
                              "9":{"login":"moth"}}})"));
        const QList<LauncherFriend> found = awaitTask(m_api->searchPlayers(QStringLiteral("gr"), m_user));
        QCOMPARE(found.size(), 2);
        // Search results come from no particular list, so the entry's own state counts, whatever
        // its case and blanks. In the friends list above, a state of "incoming" was overruled.
        QVERIFY(found.at(0).relationship() == LauncherFriendRelationship::outgoing);
        // Without a relationship the result is "none", a definite value and not a missing one.
        QVERIFY(found.at(1).relationship() == LauncherFriendRelationship::none);
        QCOMPARE(found.at(1).login(), QStringLiteral("moth"));
    }

    void profileAndImages()
    {
        // One reply that mixes good, missing and broken values: each bad one may cost its own
        // field or entry, but not the profile.
        reply("GET", "/profile",
              Json{{"type", "success"},
                   {"id", "42"},
                   {"login", "nova"},
                   {"avatar", {{"originalUrl", "/avatars/null?size=64"}, {"thumbnail", "/avatars/7.jpg"}}},
                   {"header", "https://img.example.test:port/header.png"},
                   {"friends",
                    {{"42", {{"avatar", "https://cdn.example.test/a/thumbnailnull.png"}}},
                     {"43", {{"login", "fox"}}},
                     {"44", 7}}},
                   {"auth", {{"isMyAccount", "1"}, {"friendsStatus", 2.4}, {"requestId", "x"}}}});
        const LauncherUserProfile profile = awaitTask(m_api->fetchProfile(QStringLiteral("42"), m_user));
        QCOMPARE(profile.userId(), QStringLiteral("42"));
        QVERIFY(profile.avatar());
        QVERIFY(!profile.avatar()->originalUrl()); // placeholder
        // The address starts with a slash, so it replaces the "/base/" path of the CDN address and
        // keeps just its host.
        QCOMPARE(profile.avatar()->thumbnailUrl().value_or(QString()),
                 QStringLiteral("https://cdn.example.test/avatars/7.jpg"));
        // An address that does not parse drops that image only; the rest of the reply is read.
        QVERIFY(!profile.header());
        // The entry "44" is a number and is skipped.
        QCOMPARE(profile.friends().size(), 2);
        QCOMPARE(profile.friends().at(0).userId(), QStringLiteral("42"));
        // Without a login the bare id is used here, "42", not the "User 42" that the friends
        // snapshot makes.
        QCOMPARE(profile.friends().at(0).login(), QStringLiteral("42"));
        // "thumbnailnull" is a placeholder file name too. It was the only address given, so there
        // is no avatar at all, unlike the profile's own avatar, which still has a thumbnail.
        QVERIFY(!profile.friends().at(0).avatar());
        QCOMPARE(profile.friends().at(1).login(), QStringLiteral("fox"));
        // The text "1" counts as true.
        QVERIFY(profile.isMyAccount());
        // 2.4 is rounded to 2, whereas "x" below is no number and leaves the request id empty.
        QVERIFY(profile.friendsStatus() == std::optional<qint64>(2));
        QVERIFY(!profile.requestId());
    }

    void imageAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("expected"); // empty: no address
        // The leading slash makes the address count from the root of the host, so "/base/" is
        // lost. The next row has no slash and keeps it.
        QTest::newRow("relative") << "/avatars/7.jpg"
                                  << "https://cdn.example.test/avatars/7.jpg";
        QTest::newRow("relative no slash") << "7.jpg"
                                           << "https://cdn.example.test/base/7.jpg";
        // An absolute address ignores the CDN base. Its scheme is matched whatever the case and
        // comes out in lower case.
        QTest::newRow("absolute") << "HTTPS://img.example.test/a.png"
                                  << "https://img.example.test/a.png";
        // Absolute as well, but the scheme is not one that images are loaded from.
        QTest::newRow("ftp") << "ftp://img.example.test/a.png"
                             << "";
        // The word itself means "no image", whatever its case and the blanks round it. Without
        // this rule it would be joined to the base as a file called NULL.
        QTest::newRow("null word") << " NULL "
                                   << "";
        // The last part of the path is "null". The query behind it must not hide that.
        QTest::newRow("null path") << "/avatars/null?size=64"
                                   << "";
        // Caught by the end of the file name before its extension, though the path has a real
        // directory in front.
        QTest::newRow("original null") << "/x/originalnull.jpg"
                                       << "";
        // The port is not a number, so the address cannot be parsed. That gives no address, not an
        // exception.
        QTest::newRow("bad port") << "http://img.example.test:99x/a.png"
                                  << "";
    }

    void imageAddresses()
    {
        QFETCH(QString, address);
        QFETCH(QString, expected);
        const Json value = address.toStdString();
        // Calls the reader directly, without a request. It takes a pointer to the value and gives
        // an empty optional for an address it refuses, which shows here as an empty string.
        QCOMPARE(users_json::absoluteUrl(&value, kCdn).value_or(QString()), expected);
    }

    void invites_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("expected"); // empty: success
        QTest::newRow("ok") << QByteArray("{\"type\":\"success\",\"token\":\"t1\",\"url\":\"velmoro:/"
                                          "/friends?invite=t1\"}")
                            << "";
        // The address would parse as a relative one, but an invite link has to name its scheme to
        // be of use outside the launcher.
        QTest::newRow("no scheme") << QByteArray(R"({"type":"success","token":"t1","url":"friends?invite=t1"})")
                                   << "Users service returned invalid invite.";
        // The address is fine here, and the blank token alone makes the invite invalid.
        QTest::newRow("no token") << QByteArray("{\"type\":\"success\",\"token\":\" \",\"url\":\"velmoro:/"
                                                "/friends\"}")
                                  << "Users service returned invalid invite.";
    }

    void invites()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, expected);
        m_backend.route("POST", "/friends/invite/create", FakeReply::text(reply, 200, "application/json"));
        // The link has to come back as the service sent it, with its query.
        if (expected.isEmpty())
            QCOMPARE(awaitTask(m_api->createFriendInvite(m_user)).uri().toString(),
                     QStringLiteral("velmoro://friends?invite=t1"));
        else
            QCOMPARE(failureText<UsersApiException>(m_api->createFriendInvite(m_user)), expected);
    }

    void invitePreview()
    {
        // The profile has a login but no user id. A friend cannot be made without an id, so the
        // preview fails although the envelope says success.
        reply("GET", "/friends/invite/preview", Json{{"type", "success"}, {"profile", Json{{"login", "moth"}}}});
        QCOMPARE(failureText<UsersApiException>(m_api->previewFriendInvite(QStringLiteral("t+1"))),
                 QStringLiteral("Friend invite profile is unavailable."));
        // The token is the whole query: a preview needs no account. Its "+" is escaped as %2B, as
        // in the signed-in calls.
        QCOMPARE(m_backend.requestsTo("/friends/invite/preview").last().rawQuery, QByteArray("token=t%2B1"));
        // The id is a number this time and is turned into text. The missing login is then built
        // from it as "User 2006".
        reply("GET", "/friends/invite/preview", Json{{"type", "success"}, {"profile", Json{{"userId", 2006}}}});
        const LauncherFriendInvitePreview preview = awaitTask(m_api->previewFriendInvite(QStringLiteral("t1")));
        QCOMPARE(preview.invitingFriend().login(), QStringLiteral("User 2006"));
    }

    void uploadForm()
    {
        reply("POST", "/header/upload", Json{{"type", "success"}});
        // The length is given because the data holds a zero byte, at which a plain C string would
        // end. The line break and the two dashes resemble a part delimiter, so the upload must
        // copy the bytes without touching or splitting them.
        const QByteArray jpeg("\xFF\xD8\x00\x01\r\n--", 8);
        awaitTask(m_api->uploadProfileImageBytes(jpeg, ProfileImageTarget::header, m_user));
        const FakeRequest request = m_backend.requestsTo("/header/upload").last();
        const QByteArray type = request.header("content-type");
        QVERIFY2(type.startsWith("multipart/form-data; boundary=----velmoro-launcher-"), type.constData());
        // Skips the nine characters of "boundary=" and takes the rest of the header as the
        // boundary.
        const QByteArray boundary = type.mid(type.indexOf("boundary=") + 9);
        // "----velmoro-launcher-" is 21 characters long; what follows has to be a positive number.
        QVERIFY(boundary.mid(21).toLongLong() > 0); // microseconds since 1970
        // The boundary changes from run to run, so the expected body is built round the one just
        // received. Two dashes go before it at each part and two more after it at the end. The
        // token stands unescaped, since form parts are not percent-encoded.
        const QByteArray expected = "--" + boundary
                                    + "\r\nContent-Disposition: form-data; name=\"userId\"\r\n\r\n7\r\n"
                                      "--"
                                    + boundary
                                    + "\r\nContent-Disposition: form-data; name=\"accessToken\"\r\n\r\ntok+en/1\r\n"
                                      "--"
                                    + boundary
                                    + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"header.jpg\"\r\n"
                                      "Content-Type: image/jpeg\r\n\r\n"
                                    + jpeg + "\r\n--" + boundary + "--\r\n";
        // The whole body is compared, so a missing line break or a change in the order of the
        // parts fails, as does a cut at the zero byte.
        QCOMPARE(request.body, expected);
        QCOMPARE(request.header("accept"), QByteArray("application/json"));
    }
};

// The cases need an event loop for the network but no window, so this main creates no GUI
// application and the test can run without a display.
QTEST_GUILESS_MAIN(UsersApiTest)
#include "test_users_api.moc"
